"""Fetches a text document over HTTP or HTTPS and prints its status and its text.

Usage: fetch_text.py URL
"""

import sys

import skiffline


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: fetch_text.py URL", file=sys.stderr)
        return 2
    try:
        http = skiffline.HTTP()
        http.Connect(sys.argv[1])  # https:// in the URL makes it HTTPS
        # Always ask the server, never a cache.
        http.OpenRequest(skiffline.SKL_HTTP_REQUEST_TYPE_GET,
                         skiffline.SKL_INTERNET_FLAG_RELOAD | skiffline.SKL_INTERNET_FLAG_NO_CACHE_WRITE)
        # The first query sends the request; HTML then reads the body.
        status = http.QueryInfo(skiffline.SKL_HTTP_QUERY_STATUS_CODE)
        text = http.HTML()
        print("status:", status)
        print("size:", http.Size)
        print(text, end="")
        http.Disconnect()
    except skiffline.Error as e:
        print("Error %d (%s): %s" % (e.Number, e.Source, e.Description), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
