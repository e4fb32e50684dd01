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
  stallstor  STOR sends 150 and takes the data connection, then never reads from it
  noconnect  RETR sends 150 and then never makes the active data connection it was given
  hugelist   LIST and MLSD send 65 MiB of listing lines
  longline   LIST sends one good line, a 20,000-byte line, and another good line
  idleclose  after a CWD, closes the control connection when it is idle for half a second;
             every log-in of this fault is logged ("log-in idleclose"), so that a test can
             tell that a client came back
  longreply  MKD replies with a line of 20,000 bytes
  echotype   RETR sends the argument of the last TYPE command as the file's content
  pasvport   PASV names the data port with numbers above 255 that a client wrapping them
             modulo 256 would still turn into the listening port (EPSV is refused)
  pasvaddr   PASV names an address with a number above 255 and the right port (EPSV refused)
  epsvbig    EPSV names the data port plus 65,536 (PASV is refused)
  epsvopen   EPSV replies "(|||port)", without the closing delimiter (PASV is refused)
  epsvmixed  EPSV replies "(|!|port|)", with delimiters that differ (PASV is refused)
  nulpwd     PWD replies 257 with a NUL inside the quoted path
  hugereply  MKD replies with a line of 70,000 bytes
  manylines  FEAT replies with 10,000 continuation lines
  lineflood  MKD replies "257-" and then empty continuation lines, up to 64 MiB of them
  cutreply   FEAT sends the first two lines of a multi-line reply and closes the connection
  cutlogin   PASS sends the first line of a multi-line reply and closes the connection
  list100k   LIST sends 100,000 entries, f000000 .. f099999
  badnames   LIST sends entries whose names hold CR, LF, NUL, "/" or "../", or are "." or
             ".." as files and as folders, among the plain names "good.txt" and "folder"
  tinyflood  LIST sends 60 MiB of entry lines as short as a listing line can be, all named "a"
  stranger   in active mode, a connection from 127.0.0.2 reaches the client's data port first
             with 1,000 other bytes; the server's own follows with the file
  strangeronly  in active mode, only the connection from 127.0.0.2 comes
  nosize     SIZE is refused with 550 for every file; RETR serves "data.bin" as usual
  norest     REST is refused with 502; STOR and APPE keep what they receive in memory, under
             the name they were given, for every connection of this fault, and SIZE and RETR
             serve those files: a client can go on with an upload only by APPE. A passive
             data connection that no transfer took is logged ("norest: data connection
             unused") when the next EPSV or PASV replaces it or the connection ends
  longiso    LIST sends the plain listing's "data.bin" and "folder" with the ISO dates of GNU
             ls, "2024-03-01 10:00" and "2023-12-31 23:59:59.000000000 +0000"
  unreadable LIST in "/" sends a "total 2" line and two lines in a form that is no LIST form
             the client reads; in any other folder the plain listing
  totalzero  LIST sends only the line "total 0"
  ffpwd      PWD replies with a path that holds the bytes 0xFF 0xF4 0xFF 0xF2; CWD refuses
             with 550 a path that holds the byte 0xFF, and after any other the server hangs
             up when the connection is idle for half a second
  restzero   SIZE, REST and RETR of "big.bin" (100,000 bytes, each 8-byte word its own index,
             little-endian): REST is answered 350 and the RETR after it sends the file from
             byte 0 all the same
  badsize-neg, badsize-plus, badsize-hex, badsize-frac
             SIZE replies "213 -40000", "213 +40000", "213 0x9C40" or "213 40000.5"; every REST,
             RETR, STOR and APPE is logged ("badsize: COMMAND ARGUMENT") and answered as usual
any other    a plain server with the file "data.bin" of 1,000 bytes and a short listing; CWD
             and PWD keep track of a current directory (no folder is ever missing); REST N
             makes the next RETR begin at byte N (554 when N is past the end)
Every connection is bounded in time: a stalled connection is dropped after 60 seconds.
"""
import os
import posixpath
import socket
import socketserver
import sys
import threading
import time

DATA = bytes(i % 251 for i in range(1000))
LISTING = (
    b"-rw-r--r--    1 0        0            1000 Jan 02 03:04 data.bin\r\n"
    b"drwxr-xr-x    2 0        0            4096 Jan 02  2020 folder\r\n"
)
STALL_SECONDS = 60
BIG = b"".join(i.to_bytes(8, "little") for i in range(100000 // 8))
BAD_SIZES = {"badsize-neg": "-40000", "badsize-plus": "+40000", "badsize-hex": "0x9C40",
             "badsize-frac": "40000.5"}
# The files that the connections of the fault "norest" stored, by name.
STORED = {}
STORED_LOCK = threading.Lock()


def entry(name, folder=False):
    mode = b"drwxr-xr-x" if folder else b"-rw-r--r--"
    return mode + b"    1 0        0            1000 Jan 02 03:04 " + name + b"\r\n"


BAD_NAMES_LISTING = b"".join([
    entry(b"good.txt"),
    entry(b"cr\rname.txt"),
    entry(b"nul\0name.txt"),
    entry(b"evil.txt\n-rw-r--r--    1 0        0            1000 Jan 02 03:04 ../../up.txt"),
    entry(b"../escape.txt"),
    entry(b"/etc/passwd"),
    entry(b"sub/inner.txt"),
    entry(b"."),
    entry(b".."),
    entry(b"folder", folder=True),
    entry(b"../up", folder=True),
    entry(b".", folder=True),
    entry(b"..", folder=True),
])


# --- listings in other forms, and a current directory with Telnet bytes ----------------
LONG_ISO_LISTING = (
    b"total 8\r\n"
    b"-rw-r--r-- 1 ftp ftp 1000 2024-03-01 10:00 data.bin\r\n"
    b"drwxr-xr-x 2 ftp ftp 4096 2023-12-31 23:59:59.000000000 +0000 folder\r\n"
)
UNREADABLE_LISTING = (
    b"total 2\r\n"
    b"+i8388621.29609,m824255902,r,s1000,\tdata.bin\r\n"
    b"+i8388621.44468,m839956783,/,\tfolder\r\n"
)


def other_listing(fault, cwd):
    """The listing of one of the faults above; None for the others."""
    if fault == "longiso":
        return LONG_ISO_LISTING
    if fault == "unreadable":
        return UNREADABLE_LISTING if not cwd.strip("/") else LISTING
    if fault == "totalzero":
        return b"total 0\r\n"
    return None


def other_command(session, command, argument):
    """Answers a command the way the faults above do; False when they answer it as usual."""
    if session.fault in BAD_SIZES:
        if command in ("REST", "RETR", "STOR", "APPE") and LOG_FILE:
            with open(LOG_FILE, "a") as log:
                log.write(f"badsize: {command} {argument}\n")
        if command == "SIZE":
            session.reply("213 " + BAD_SIZES[session.fault])
            return True
        return False
    if session.fault != "ffpwd":
        return False
    if command == "PWD":
        session.wfile.write(b'257 "/pub\xff\xf4\xff\xf2" is the current directory\r\n')
        session.wfile.flush()
        return True
    if command == "CWD" and "\xff" in argument:  # the line was read as Latin-1
        session.reply("550 No such directory")
        return True
    if command == "CWD":
        session.cwd = posixpath.normpath(posixpath.join(session.cwd, argument))
        session.reply("250 Directory changed")
        session.request.settimeout(0.5)  # the command loop ends when this passes idle
        return True
    return False


class Session(socketserver.StreamRequestHandler):
    timeout = STALL_SECONDS

    def setup(self):
        super().setup()
        self.fault = ""
        self.type = ""
        self.cwd = "/"
        self.passive = None
        self.active = None
        self.rest = 0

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
            if other_command(self, command, argument):
                continue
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
        if self.fault == "idleclose" and LOG_FILE:
            with open(LOG_FILE, "a") as log:
                log.write("log-in idleclose\n")
        if self.fault == "cutlogin":
            self.reply("230-Welcome")
            return False
        self.reply("230 Logged in")

    def do_PWD(self, _):
        if self.fault == "noquote":
            self.reply('257 "/unterminated/path')
        elif self.fault == "nulpwd":
            self.reply('257 "/pub\0/etc" is the current directory')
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
        if self.fault == "hugereply":
            argument = "p" * 70000
        if self.fault == "lineflood":
            self.reply("257-Creating")
            empty = b"\r\n" * 65536
            try:
                for _ in range((64 << 20) // len(empty)):
                    self.wfile.write(empty)
                self.wfile.flush()
            except OSError:
                return False
            time.sleep(STALL_SECONDS)
            return False
        self.reply(f'257 "{argument}" created')

    def do_TYPE(self, argument):
        self.type = argument
        self.reply("200 Type set")

    def do_FEAT(self, _):
        if self.fault == "manylines":
            self.reply("211-Features:\r\n" + "".join(f" F{i}\r\n" for i in range(10000)) +
                       " SIZE\r\n211 End")
        elif self.fault == "cutreply":
            self.reply("211-Features:\r\n SIZE")
            return False
        else:
            self.reply("211-Features:\r\n SIZE\r\n211 End")

    def do_SIZE(self, argument):
        if self.fault == "norest":
            with STORED_LOCK:
                stored = STORED.get(argument)
            self.reply("550 No such file" if stored is None else f"213 {len(stored)}")
        elif self.fault == "nosize":
            self.reply("550 SIZE not allowed here")
        elif self.fault == "echotype":
            self.reply(f"213 {len(self.type)}")
        elif self.fault == "restzero":
            self.reply(f"213 {len(BIG)}" if argument == "big.bin" else "550 No such file")
        else:
            self.reply("213 100" if self.fault == "short" else f"213 {len(DATA)}")

    def do_REST(self, argument):
        if self.fault == "norest":
            self.reply("502 REST not implemented")
            return
        if not argument.isdigit():
            self.reply("501 REST needs a byte offset")
            return
        self.rest = int(argument)
        self.reply(f"350 Restarting at {self.rest}")

    def do_QUIT(self, _):
        self.reply("221 Bye")
        return False

    def do_EPSV(self, _):
        if not self.fault.startswith("epsv"):
            self.reply("500 EPSV not understood")
            return
        port = self.listen()
        text = {"epsvbig": f"(|||{port + 65536}|)", "epsvopen": f"(|||{port})",
                "epsvmixed": f"(|!|{port}|)"}.get(self.fault, f"(|||{port}|)")
        self.reply(f"229 Entering Extended Passive Mode {text}")

    def do_EPRT(self, _):
        self.reply("500 EPRT not understood")

    # --- data connections -----------------------------------------------------------------
    def drop_listener(self):
        """Closes a passive data listener that no transfer took, and logs that for "norest"."""
        if self.passive is None:
            return
        self.passive.close()
        self.passive = None
        if self.fault == "norest" and LOG_FILE:
            with open(LOG_FILE, "a") as log:
                log.write("norest: data connection unused\n")

    def finish(self):
        self.drop_listener()
        super().finish()

    def listen(self):
        """Opens the passive data listener; its port."""
        self.drop_listener()
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        listener.settimeout(STALL_SECONDS)
        self.passive = listener
        return listener.getsockname()[1]

    def do_PASV(self, _):
        if self.fault.startswith("epsv"):
            self.reply("500 PASV not understood")
            return
        port = self.listen()
        host = {"pasvother": "127,0,0,2", "pasvaddr": "127,0,0,300"}.get(self.fault, "127,0,0,1")
        high, low = port >> 8, port & 255
        if self.fault == "pasvport":
            high, low = high - 1, low + 256
        self.reply(f"227 Entering Passive Mode ({host},{high},{low})")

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
            if self.fault in ("stranger", "strangeronly"):
                self.stranger_connects(self.active)
                if self.fault == "strangeronly":
                    time.sleep(STALL_SECONDS)
                    return None
            data = socket.create_connection(self.active, timeout=STALL_SECONDS)
            self.active = None
        else:
            self.reply("425 Use PASV or PORT first")
            return None
        data.settimeout(STALL_SECONDS)
        return data

    def stranger_connects(self, address):
        """Another host of the loopback network reaches the client's data port first."""
        stranger = socket.create_connection(address, timeout=STALL_SECONDS,
                                            source_address=("127.0.0.2", 0))
        try:
            stranger.sendall(b"X" * len(DATA))
        except OSError:
            pass  # refused at once: all the better
        self.strangers = getattr(self, "strangers", []) + [stranger]
        time.sleep(0.2)

    def send_data(self, payload, announce=None):
        size = f" ({announce} bytes)" if announce is not None else ""
        self.reply(f"150 Opening BINARY mode data connection{size}")
        data = self.open_data()
        if data is None:
            return None
        with data:
            data.sendall(payload)
        return True

    def do_RETR(self, argument):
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
        payload = DATA
        if self.fault == "restzero":
            self.rest = 0  # taken with 350, and then forgotten
            payload = BIG
        if self.fault == "norest":
            with STORED_LOCK:
                payload = STORED.get(argument)
            if payload is None:
                self.reply("550 No such file")
                return
        rest, self.rest = self.rest, 0
        if rest > len(payload):
            self.reply("554 Restart offset past the end of the file")
            return
        if self.send_data(payload[rest:], announce=len(payload) - rest):
            if self.fault == "failclose":
                self.reply("451 Local error in processing")
            else:
                self.reply("226 Transfer complete")

    def do_STOR(self, argument, append=False):
        self.rest = 0
        self.reply("150 Ok to send data")
        data = self.open_data()
        if data is None:
            return
        if self.fault == "stallstor":
            time.sleep(STALL_SECONDS)
            data.close()
            return False
        received = []
        with data:
            while True:
                piece = data.recv(65536)
                if not piece:
                    break
                if self.fault == "norest":
                    received.append(piece)
        if self.fault == "norest":
            with STORED_LOCK:
                kept = STORED.get(argument, b"") if append else b""
                STORED[argument] = kept + b"".join(received)
        if self.fault == "failclose":
            self.reply("451 Local error in processing")
        else:
            self.reply("226 Transfer complete")

    def do_APPE(self, argument):
        if self.fault != "norest":
            self.reply("502 Command not implemented")
            return
        self.do_STOR(argument, append=True)

    def listing(self):
        if self.fault == "hugelist":
            line = b"-rw-r--r--    1 0        0               1 Jan 02 03:04 " + b"x" * 60 + b"\r\n"
            return line * ((65 << 20) // len(line) + 1)
        if self.fault == "list100k":
            return b"".join(b"-rw-r--r--    1 0        0               1 Jan 02 03:04 f%06d\r\n" % i
                            for i in range(100000))
        if self.fault == "badnames":
            return BAD_NAMES_LISTING
        if self.fault == "tinyflood":
            line = b"-rw-r--r-- 1 Jan 02 2020 a\n"
            return line * ((60 << 20) // len(line))
        if self.fault == "longline":
            long_line = b"-rw-r--r--    1 0        0               1 Jan 02 03:04 " + b"y" * 20000
            return LISTING[:LISTING.index(b"\n") + 1] + long_line + b"\r\n" + LISTING[LISTING.index(b"\n") + 1:]
        other = other_listing(self.fault, self.cwd)
        return LISTING if other is None else other

    def do_LIST(self, _):
        if self.send_data(self.listing()):
            self.reply("226 Transfer complete")

    do_NLST = do_LIST


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


LOG_FILE = None


def main():
    global LOG_FILE
    port_file, log_file = sys.argv[1:3]
    LOG_FILE = log_file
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
