"""Reads the body of any resource into memory (JSON, an image, an archive: any content type),
giving up on a server that stays silent for longer than a receive time-out of its own.

Usage: read_body.py URL [RECEIVE_TIMEOUT_MS]
"""

import sys

import skiffline


def main() -> int:
    if len(sys.argv) not in (2, 3):
        print("usage: read_body.py URL [RECEIVE_TIMEOUT_MS]", file=sys.stderr)
        return 2
    try:
        http = skiffline.HTTP()
        # 5 seconds without a byte ends the read with Error 12002 (30 seconds by default).
        http.SetTimeout(skiffline.SKL_INTERNET_OPTION_RECEIVE_TIMEOUT,
                        int(sys.argv[2]) if len(sys.argv) == 3 else 5000)
        http.Connect(sys.argv[1])
        http.OpenRequest()
        # Body sends the request and returns the bytes, whatever the Content-Type says.
        body = http.Body()
        print("type:", http.QueryInfo(skiffline.SKL_HTTP_QUERY_CONTENT_TYPE, ""))
        print("bytes:", len(body))
        print("starts:" + "".join(" %02x" % byte for byte in body[:4]))
        http.Disconnect()
    except skiffline.Error as e:
        print("Error %d (%s): %s" % (e.Number, e.Source, e.Description), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
