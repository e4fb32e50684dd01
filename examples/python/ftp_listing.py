"""Logs in to an FTP, FTPS or SFTP server, enters a folder and lists it.

Usage: ftp_listing.py URL [FOLDER [USER PASSWORD]]
  URL: ftp://, ftpes:// (explicit TLS), ftps:// (implicit TLS) or sftp://, with the port if
  not the scheme's own. Without USER the log-in is anonymous.
"""

import sys

import skiffline


def main() -> int:
    if len(sys.argv) not in (2, 3, 5):
        print("usage: ftp_listing.py URL [FOLDER [USER PASSWORD]]", file=sys.stderr)
        return 2
    user, password = (sys.argv[3], sys.argv[4]) if len(sys.argv) == 5 else (None, None)
    # The with-statement stops the object at its end: an FTP object's destructor closes nothing.
    with skiffline.FTP() as ftp:
        ftp.RaiseInternetAPIErrors = True  # an FTP object is quiet about failures unless asked
        try:
            ftp.Connect(sys.argv[1], UsePassiveMode=True, UserName=user, Password=password)
            if len(sys.argv) > 2:
                ftp.ChangeDirectory(sys.argv[2])
            folder = ftp.CurrentDirectory()
            ftp.EnumerateFolder()
            print("in", folder)
            for sub in ftp.Folders:
                print("  [%s]" % sub.Path)
            for file in ftp.Files:
                print("  %s  %d bytes  %s" % (file.Name, file.Size, file.TimeLastWritten))
            print("%d folders, %d files" % (len(ftp.Folders), len(ftp.Files)))
        except skiffline.Error as e:
            print("Error %d (%s): %s" % (e.Number, e.Source, e.Description), file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
