#!/usr/bin/python3
"""A small FTP server on 127.0.0.1 that misbehaves on purpose, for faults no real server shows.

Usage: bad_ftp_server.py PORT_FILE LOG_FILE

The user name chosen at login picks the fault for that control connection:
  pasvother  PASV replies name 127.0.0.2 although the data port listens on 127.0.0.1 only
             (EPSV is refused, so a client must use PASV)
  noquote    PWD replies 257 with a path whose closing quote is missing
  short      SIZE and the 150 reply announce 100 bytes, RETR sends 40 and reports success
  failclose  RETR sends all its data, STOR reads all of it, and both then reply 451
  stallcmd   MKD is never answered
  stalldata  RETR sends 150 and 1,000 bytes, then neither sends more nor closes
  noconnect  RETR sends 150 and then never makes the active data connection it was given
  hugelist   LIST and MLSD send 65 MiB of listing lines
  longline   LIST sends one good line, a 20,000-byte line, and another good line
  idleclose  after a CWD, closes the control connection when it is idle for half a second
  longreply  MKD replies with a line of 20,000 bytes
  echotype   RETR sends the argument of the last TYPE command as the file's content
any other    a plain server with the file "data.bin" of 1,000 bytes and a short listing; CWD
             and PWD keep track of a current directory (no folder is ever missing)
Every connection is bounded in time: a stalled connection is dropped after 60 seconds.
"""
import os
import posixpath
import socket
import socketserver
import sys
import time

DATA = bytes(i % 251 for i in range(1000))
LISTING = (
    b"-rw-r--r--    1 0        0            1000 Jan 02 03:04 data.bin\r\n"
    b"drwxr-xr-x    2 0        0            4096 Jan 02  2020 folder\r\n"
)
STALL_SECONDS = 60


class Session(socketserver.StreamRequestHandler):
    timeout = STALL_SECONDS

    def setup(self):
        super().setup()
        self.fault = ""
        self.type = ""
        self.cwd = "/"
        self.passive = None
        self.active = None

    def reply(self, text):
        self.wfile.write(text.encode() + b"\r\n")
        self.wfile.flush()

    def handle(self):
        self.reply("220 Skiffline misbehaving test server")
        while True:
            try:
                line = self.rfile.readline(4096)
            except OSError:
                return
            if not line:
                return
            command, _, argument = line.decode("latin-1").rstrip("\r\n").partition(" ")
            command = command.upper()
            handler = getattr(self, "do_" + command, None)
            if handler is None:
                self.reply("502 Command not implemented")
                continue
            if handler(argument) is False:
                return

    # --- login and plain commands -------------------------------------------------------
    def do_USER(self, argument):
        self.fault = argument.lower()
        self.reply("331 Password required")

    def do_PASS(self, _):
        self.reply("230 Logged in")

    def do_PWD(self, _):
        if self.fault == "noquote":
            self.reply('257 "/unterminated/path')

        else:
            self.reply(f'257 "{self.cwd}" is the current directory')

    def do_CWD(self, argument):
        self.cwd = posixpath.normpath(posixpath.join(self.cwd, argument))
        self.reply("250 Directory changed")
        if self.fault == "idleclose":
            self.request.settimeout(0.5)  # the command loop ends when this passes idle

    def do_MKD(self, argument):
        if self.fault == "stallcmd":
            time.sleep(STALL_SECONDS)
            return False
        if self.fault == "longreply":
            argument = "p" * 20000
        self.reply(f'257 "{argument}" created')

    def do_TYPE(self, argument):
        self.type = argument
        self.reply("200 Type set")

    def do_FEAT(self, _):
        self.reply("211-Features:\r\n SIZE\r\n211 End")

    def do_SIZE(self, _):
        if self.fault == "echotype":
            self.reply(f"213 {len(self.type)}")
        else:
            self.reply("213 100" if self.fault == "short" else f"213 {len(DATA)}")

    def do_QUIT(self, _):
        self.reply("221 Bye")
        return False

    def do_EPSV(self, _):
        self.reply("500 EPSV not understood")

    def do_EPRT(self, _):
        self.reply("500 EPRT not understood")

    # --- data connections -----------------------------------------------------------------
    def do_PASV(self, _):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        listener.settimeout(STALL_SECONDS)
        self.passive = listener
        port = listener.getsockname()[1]
        host = "127,0,0,2" if self.fault == "pasvother" else "127,0,0,1"
        self.reply(f"227 Entering Passive Mode ({host},{port >> 8},{port & 255})")

    def do_PORT(self, argument):
        parts = argument.split(",")
        if len(parts) != 6 or ".".join(parts[:4]) != "127.0.0.1":
            self.reply("501 Only loopback data connections")
            return
        self.active = ("127.0.0.1", int(parts[4]) * 256 + int(parts[5]))
        self.reply("200 PORT command successful")

    def open_data(self):
        if self.passive is not None:
            listener, self.passive = self.passive, None
            with listener:
                data, _ = listener.accept()
        elif self.active is not None:
            data = socket.create_connection(self.active, timeout=STALL_SECONDS)
            self.active = None
        else:
            self.reply("425 Use PASV or PORT first")
            return None
        data.settimeout(STALL_SECONDS)
        return data

    def send_data(self, payload, announce=None):
        size = f" ({announce} bytes)" if announce is not None else ""
        self.reply(f"150 Opening BINARY mode data connection{size}")
        data = self.open_data()
        if data is None:
            return None
        with data:
            data.sendall(payload)
        return True

    def do_RETR(self, _):
        if self.fault == "noconnect":
            self.reply("150 Opening BINARY mode data connection")
            time.sleep(STALL_SECONDS)
            return False
        if self.fault == "stalldata":
            self.reply(f"150 Opening BINARY mode data connection ({len(DATA)} bytes)")
            data = self.open_data()
            if data is not None:
                data.sendall(DATA)
                time.sleep(STALL_SECONDS)
                data.close()
            return False
        if self.fault == "echotype":
            if self.send_data(self.type.encode()):
                self.reply("226 Transfer complete")
            return
        if self.fault == "short":
            if self.send_data(DATA[:40], announce=100):
                self.reply("226 Transfer complete")
            return
        if self.send_data(DATA, announce=len(DATA)):
            if self.fault == "failclose":
                self.reply("451 Local error in processing")
            else:
                self.reply("226 Transfer complete")

    def do_STOR(self, _):
        self.reply("150 Ok to send data")
        data = self.open_data()
        if data is None:
            return
        with data:
            while data.recv(65536):
                pass
        if self.fault == "failclose":
            self.reply("451 Local error in processing")
        else:
            self.reply("226 Transfer complete")

    def listing(self):
        if self.fault == "hugelist":
            line = b"-rw-r--r--    1 0        0               1 Jan 02 03:04 " + b"x" * 60 + b"\r\n"
            return line * ((65 << 20) // len(line) + 1)
        if self.fault == "longline":
            long_line = b"-rw-r--r--    1 0        0               1 Jan 02 03:04 " + b"y" * 20000
            return LISTING[:LISTING.index(b"\n") + 1] + long_line + b"\r\n" + LISTING[LISTING.index(b"\n") + 1:]
        return LISTING

    def do_LIST(self, _):
        if self.send_data(self.listing()):
            self.reply("226 Transfer complete")

    do_NLST = do_LIST


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    port_file, log_file = sys.argv[1:3]
    server = Server(("127.0.0.1", 0), Session)
    with open(log_file, "a") as log:
        log.write(f"listening on {server.server_address}\n")
    tmp = port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(f"{server.server_address[1]}\n")
    os.replace(tmp, port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
