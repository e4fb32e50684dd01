#!/usr/bin/python3
"""Twisted's FTP server on 127.0.0.1 and a free port, serving ROOT to anonymous sessions, which
may write there (Twisted's own anonymous shell is read-only).

Usage: twisted_ftp_server.py ROOT PORT_FILE
Writes the port it listens on into PORT_FILE once it listens, and runs until it is ended.
"""
import pathlib
import sys

from twisted.cred.checkers import AllowAnonymousAccess
from twisted.cred.portal import IRealm, Portal
from twisted.internet import reactor
from twisted.protocols.ftp import FTPFactory, FTPShell, IFTPShell
from twisted.python import filepath
from zope.interface import implementer


@implementer(IRealm)
class WritableRealm:
    def __init__(self, root):
        self.root = filepath.FilePath(root)

    def requestAvatar(self, avatar_id, mind, *interfaces):
        if IFTPShell not in interfaces:
            raise NotImplementedError("only FTP shells")
        return IFTPShell, FTPShell(self.root), lambda: None


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    root, port_file = sys.argv[1], pathlib.Path(sys.argv[2])
    factory = FTPFactory(Portal(WritableRealm(root), [AllowAnonymousAccess()]))
    factory.allowAnonymous = True
    factory.welcomeMessage = "Skiffline test server (Twisted) ready."
    listening = reactor.listenTCP(0, factory, interface="127.0.0.1")
    temporary = port_file.with_suffix(".tmp")
    temporary.write_text(f"{listening.getHost().port}\n")
    temporary.replace(port_file)
    reactor.run()


if __name__ == "__main__":
    main()
