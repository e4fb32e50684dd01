"""The error convention: one kind of error, skiffline.Error, and the switch that decides
whether a failed Internet call raises it.

Usage: errors.py FTP-URL MISSING-REMOTE-FILE MISSING-LOCAL-FILE
"""

import os
import sys

import skiffline
from skiffline import SKL_INTERNET_FLAG_TRANSFER_BINARY as BINARY


def show(e: skiffline.Error) -> str:
    return "Error %d (%s): %s" % (e.Number, e.Source, e.Description)


def main() -> int:
    if len(sys.argv) != 4:
        print("usage: errors.py FTP-URL MISSING-REMOTE-FILE MISSING-LOCAL-FILE", file=sys.stderr)
        return 2
    remote, local = sys.argv[2], sys.argv[3]
    with skiffline.FTP() as ftp:  # stopped at the end of the block, whatever happens
        try:
            ftp.Connect(sys.argv[1], UsePassiveMode=True)

            # Off (an FTP object's default): the failed download ends quietly.
            ftp.Download(BINARY, remote, OverWriteIfPresent=False, LocalFileName=local)
            print("switch off: nothing raised,", local,
                  "exists" if os.path.exists(local) else "not created")

            # On: the same failure is raised, with the server's reply as its description.
            ftp.RaiseInternetAPIErrors = True
            try:
                ftp.Download(BINARY, remote, OverWriteIfPresent=False, LocalFileName=local)
            except skiffline.Error as e:
                print("switch on:", show(e))

            # The library's own errors are raised whatever the switch says: here the system's
            # code for a local file that is not there (2).
            ftp.RaiseInternetAPIErrors = False
            try:
                ftp.Upload(BINARY, LocalFileName=local, UploadURL=remote)
            except skiffline.Error as e:
                print("local file:", show(e))
        except skiffline.Error as e:
            print(show(e))
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
