"""Fetches a URL through an HTTP proxy, except for the hosts of the bypass list.

Usage: proxy.py HOST:PORT URL [BYPASS]
  BYPASS: the hosts reached directly, separated by spaces, commas or semicolons.
"""

import sys

import skiffline


def main() -> int:
    if len(sys.argv) not in (3, 4):
        print("usage: proxy.py HOST:PORT URL [BYPASS]", file=sys.stderr)
        return 2
    try:
        http = skiffline.HTTP()
        # Named before Connect, which would otherwise open a session of the preconfigured
        # kind (the http_proxy, https_proxy and no_proxy variables).
        http.InternetStart(skiffline.SKL_INTERNET_OPEN_TYPE_PROXY, ProxyName=sys.argv[1],
                           ProxyBypass=sys.argv[3] if len(sys.argv) == 4 else "")
        http.Connect(sys.argv[2])
        http.OpenRequest()
        status = http.QueryInfo(skiffline.SKL_HTTP_QUERY_STATUS_CODE)
        print("status:", status)
        print(http.HTML(), end="")
        http.Disconnect()
    except skiffline.Error as e:
        print("Error %d (%s): %s" % (e.Number, e.Source, e.Description), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
