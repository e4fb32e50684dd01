#!/usr/bin/python3
"""The anonymous FTP server of the Skifftest demo (pyftpdlib).

Usage: ftp_server.py ROOT PORT PORT_FILE LOG_FILE

Serves ROOT on 127.0.0.1 to the anonymous user with read and write rights (the demo uploads
and deletes), and ROOT/pub, read only, to the user "skiff" with the password "demo" (a login
with a user name and a password). PORT 0 takes a free port; either way the port it listens on is written to
PORT_FILE once it listens.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer


def main():
    root, port, port_file, log_file = sys.argv[1:5]
    logging.basicConfig(filename=log_file, level=logging.INFO)

    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root, perm="elradfmwMT")
    authorizer.add_user("skiff", "demo", os.path.join(root, "pub"), perm="elr")

    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "Skiffline demo FTP server ready."
    handler.timeout = 300

    server = ThreadedFTPServer(("127.0.0.1", int(port)), handler)
    server.max_cons = 64
    tmp = port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(f"{server.socket.getsockname()[1]}\n")
    os.replace(tmp, port_file)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
