"""Downloads a remote file, or uploads a local one, over FTP, FTPS or SFTP.

Usage: ftp_transfer.py get|put URL REMOTE LOCAL [USER PASSWORD]
  REMOTE is relative to the log-in folder (sub/file.txt) or absolute.
"""

import sys

import skiffline
from skiffline import SKL_INTERNET_FLAG_TRANSFER_BINARY as BINARY


def main() -> int:
    direction = sys.argv[1] if len(sys.argv) in (5, 7) else ""
    if direction not in ("get", "put"):
        print("usage: ftp_transfer.py get|put URL REMOTE LOCAL [USER PASSWORD]", file=sys.stderr)
        return 2
    url, remote, local = sys.argv[2:5]
    user, password = (sys.argv[5], sys.argv[6]) if len(sys.argv) == 7 else (None, None)
    with skiffline.FTP() as ftp:
        ftp.RaiseInternetAPIErrors = True
        try:
            ftp.Connect(url, UsePassiveMode=True, UserName=user, Password=password)
            if direction == "get":
                ftp.Download(BINARY, remote, OverWriteIfPresent=True, LocalFileName=local)
                print("downloaded", remote, "to", local)
            else:
                ftp.Upload(BINARY, LocalFileName=local, UploadURL=remote)
                print("uploaded", local, "as", remote)
        except skiffline.Error as e:
            print("Error %d (%s): %s" % (e.Number, e.Source, e.Description), file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
