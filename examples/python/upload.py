"""Sends a local file as the body of a POST or a PUT and prints the server's answer.

Usage: upload.py POST|PUT URL FILE
"""

import sys

import skiffline


def main() -> int:
    verb = sys.argv[1] if len(sys.argv) == 4 else ""
    if verb not in ("POST", "PUT"):
        print("usage: upload.py POST|PUT URL FILE", file=sys.stderr)
        return 2
    try:
        http = skiffline.HTTP()
        http.Connect(sys.argv[2])
        http.OpenRequest(skiffline.SKL_HTTP_REQUEST_TYPE_POST if verb == "POST"
                         else skiffline.SKL_HTTP_REQUEST_TYPE_PUT)
        # The file goes out in 4,096-byte chunks; a POST returns the answer's body.
        answer = http.Upload(sys.argv[3])
        print("status:", http.QueryInfo(skiffline.SKL_HTTP_QUERY_STATUS_CODE))
        print(answer, end="")
        http.Disconnect()
    except skiffline.Error as e:
        print("Error %d (%s): %s" % (e.Number, e.Source, e.Description), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
