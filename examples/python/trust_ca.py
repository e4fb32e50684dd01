"""Trusts a private certificate authority for HTTPS and FTPS. Certificates and host names are
always verified, against the system's authorities unless SSL_CERT_FILE (a PEM file) or
SSL_CERT_DIR (a hashed folder) names others; the library reads them at each connection.

Usage: trust_ca.py CA-FILE URL   (https://, ftpes:// or ftps://)
"""

import os
import sys

import skiffline


def main() -> int:
    if len(sys.argv) != 3:
        print("usage: trust_ca.py CA-FILE URL", file=sys.stderr)
        return 2
    # os.environ changes the process's environment too, where the library reads it. Set it
    # before any thread starts: the environment is not safe to change later.
    os.environ["SSL_CERT_FILE"] = sys.argv[1]
    url = sys.argv[2]
    try:
        if url.startswith("https://"):
            http = skiffline.HTTP()
            http.Connect(url)
            http.OpenRequest()
            status = http.QueryInfo(skiffline.SKL_HTTP_QUERY_STATUS_CODE)
            print("HTTPS status:", status)
            http.Disconnect()
        else:
            with skiffline.FTP() as ftp:
                ftp.RaiseInternetAPIErrors = True
                ftp.Connect(url, UsePassiveMode=True)
                folder = ftp.CurrentDirectory()
                print("FTPS log-in done, in", folder)
    except skiffline.Error as e:
        # An unknown authority is 12045, a wrong name 12038, an expired certificate 12037.
        print("Error %d (%s): %s" % (e.Number, e.Source, e.Description), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
