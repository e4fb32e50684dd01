#!/usr/bin/python3
"""A pyftpdlib server on 127.0.0.1 for the FTP tests.

Usage: pyftpd_server.py ROOT PORT_FILE LOG_FILE

Serves ROOT to the anonymous user and to skiff/skiffpass, both with full read and write
rights. Binds a free port itself and writes it to PORT_FILE once it listens, so that no other
process can take the port between the choice and the bind.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer

FULL_RIGHTS = "elradfmwMT"


def main():
    root, port_file, log_file = sys.argv[1:4]
    logging.basicConfig(filename=log_file, level=logging.INFO)

    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root, perm=FULL_RIGHTS)
    authorizer.add_user("skiff", "skiffpass", root, perm=FULL_RIGHTS)

    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "Skiffline test server (pyftpdlib) ready."
    # Idle control connections are dropped after a while, so that a test that forgets to
    # close cannot keep a thread of the server busy for ever.
    handler.timeout = 120

    server = ThreadedFTPServer(("127.0.0.1", 0), handler)
    server.max_cons = 512
    server.max_cons_per_ip = 0
    port = server.socket.getsockname()[1]
    tmp = port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(f"{port}\n")
    os.replace(tmp, port_file)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
