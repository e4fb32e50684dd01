"""Saves any resource (text or binary) to a local file, streaming it to disk.

Usage: save_file.py URL FILE
"""

import sys

import skiffline


def main() -> int:
    if len(sys.argv) != 3:
        print("usage: save_file.py URL FILE", file=sys.stderr)
        return 2
    try:
        http = skiffline.HTTP()
        http.Connect(sys.argv[1])
        http.OpenRequest()
        # An answer such as 404 is no error: its body (an error page) would be saved.
        status = http.QueryInfo(skiffline.SKL_HTTP_QUERY_STATUS_CODE | skiffline.SKL_HTTP_QUERY_FLAG_NUMBER)
        if status != 200:
            print("the server answered", status, file=sys.stderr)
            return 1
        # Replaces FILE when it exists (OverWriteIfPresent); returns the path written.
        saved = http.Download(sys.argv[2], OverWriteIfPresent=True)
        print("saved %d bytes to %s" % (http.Size, saved))
        http.Disconnect()
    except skiffline.Error as e:
        print("Error %d (%s): %s" % (e.Number, e.Source, e.Description), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
