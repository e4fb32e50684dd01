"""Connects to an SFTP server, asking on the terminal whether to trust a host key that
~/.ssh/known_hosts does not hold. A trusted key is added to that file.

Usage: sftp_host_key.py URL USER PASSWORD   (then answer y to trust the key)
"""

import sys
from typing import Optional

import skiffline


class HostKeyQuestion(skiffline.DialogBackend):
    """Asks about host keys; every other dialog answers as cancelled."""

    def ConfirmHostKey(self, request: skiffline.HostKeyRequest) -> bool:
        print("The host key of %s:%d is not known." % (request.host, request.port))
        print("%s key fingerprint is %s." % (request.keyType, request.fingerprint))
        print("Trust it (y/N)? ", end="", flush=True)
        return sys.stdin.readline().removesuffix("\n") in ("y", "yes")

    def ShowFileDialog(self, request: skiffline.FileDialogRequest) -> Optional[str]:
        return None

    def BrowseForFolder(self, request: skiffline.FolderDialogRequest) -> Optional[str]:
        return None

    def PromptForCredentials(self, request: skiffline.CredentialsRequest) -> Optional[skiffline.Credentials]:
        return None


def main() -> int:
    if len(sys.argv) != 4:
        print("usage: sftp_host_key.py URL USER PASSWORD", file=sys.stderr)
        return 2
    skiffline.SetThreadDialogBackend(HostKeyQuestion())
    with skiffline.FTP() as ftp:
        ftp.RaiseInternetAPIErrors = True
        try:
            ftp.Connect(sys.argv[1], UserName=sys.argv[2], Password=sys.argv[3])
            folder = ftp.CurrentDirectory()
            print("logged in, in", folder)
        except skiffline.Error as e:
            # Cancel, a changed key or a revoked one refuse the connection.
            print("Error %d (%s): %s" % (e.Number, e.Source, e.Description), file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
