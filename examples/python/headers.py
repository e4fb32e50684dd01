"""Adds request headers, then reads the status, the response headers and the body.

Usage: headers.py URL ["Name: value" ...]
"""

import sys

from skiffline import (HTTP, SKL_HTTP_ADDREQ_FLAG_ADD, SKL_HTTP_ADDREQ_FLAG_REPLACE,
                       SKL_HTTP_QUERY_CONTENT_LENGTH, SKL_HTTP_QUERY_CONTENT_TYPE,
                       SKL_HTTP_QUERY_FLAG_NUMBER, SKL_HTTP_QUERY_RAW_HEADERS_CRLF,
                       SKL_HTTP_QUERY_STATUS_CODE, SKL_HTTP_QUERY_STATUS_TEXT, Error)


def main() -> int:
    if len(sys.argv) < 2:
        print('usage: headers.py URL ["Name: value" ...]', file=sys.stderr)
        return 2
    try:
        http = HTTP()
        http.Connect(sys.argv[1])
        http.OpenRequest()
        for line in sys.argv[2:]:
            http.AddHeaders(line, SKL_HTTP_ADDREQ_FLAG_ADD | SKL_HTTP_ADDREQ_FLAG_REPLACE)
        http.SendRequest()

        print("status:", http.QueryInfo(SKL_HTTP_QUERY_STATUS_CODE), http.QueryInfo(SKL_HTTP_QUERY_STATUS_TEXT))
        # As a number (an int); a default makes an absent header no error.
        length = http.QueryInfo(SKL_HTTP_QUERY_CONTENT_LENGTH | SKL_HTTP_QUERY_FLAG_NUMBER, -1)
        print("content length:", length)
        print("content type:", http.QueryInfo(SKL_HTTP_QUERY_CONTENT_TYPE, "(none)"))
        # Every header line as it came, the status line first, then the body.
        print(http.QueryInfo(SKL_HTTP_QUERY_RAW_HEADERS_CRLF), http.HTML(), sep="", end="")
        http.Disconnect()
    except Error as e:
        print("Error %d (%s): %s" % (e.Number, e.Source, e.Description), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
