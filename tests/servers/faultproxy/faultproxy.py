#!/usr/bin/python3
"""A loopback TCP proxy that breaks one connection on purpose, for the fault tests.

Usage: faultproxy.py UPSTREAM_PORT [--ftp] [--fault KIND] [--after BYTES] [--command VERB]
       faultproxy.py UPSTREAM_PORT [--ftp] --random-reset N --random-stall M --span BYTES
                     [--seed SEED] [--log FILE]

Listens on a free port of 127.0.0.1, writes that port as one line to standard output, and
forwards every connection to 127.0.0.1:UPSTREAM_PORT until standard input closes (the test
that started it ended). With --ftp the stream is an FTP control connection: the passive
replies (227, 229) are rewritten to a data port of the proxy's own, which forwards to the
server's, so that data connections pass through the proxy too (active mode passes untouched).

The fault strikes once, on the first connection it fits; later connections pass untouched.
"Downstream" is what the server sends to the client.
  reset          after BYTES downstream, the client's connection is reset (RST)
  close          after BYTES downstream, the client's connection is closed (FIN)
  stall          after BYTES downstream, nothing more passes either way; the connection
                 stays open until the client closes it
  trickle        after BYTES downstream, the rest passes one byte every TRICKLE seconds
  data-reset     reset, on the first FTP data connection
  data-stall     stall, on the first FTP data connection
  control-close  once the first FTP data connection carried BYTES downstream, the control
                 connection is closed (FIN); the data connection goes on
  control-stall  when the client sends the command VERB on the control connection, that
                 command and everything after it on the control connection is held back

In the random mode every connection (with --ftp the control connections and every data
connection too) draws its own fate: one in N is reset (RST) and one in M stalls (as above),
each after a number of downstream bytes drawn from [0, BYTES); the rest pass untouched. A
connection that carries more than BYTES (one kept for many transfers) draws again for each
next BYTES, as though each were a connection of its own. A fault drawn beyond the end of what
its connection carries never strikes. The draws come from SEED
(default: one of the clock's), in the order the connections open. The seed, each fault that
struck ("reset data 7 at 12345": the seventh connection, an FTP data one, after 12345 bytes)
and at the end a count of them go to FILE (and the seed and the count to standard error).
"""

import argparse
import random
import re
import select
import socket
import struct
import sys
import threading
import time

POLL = 0.2
ACCEPT_TIMEOUT = 60.0
PIECE = 65536
TRICKLE = 2.0

PASV = re.compile(rb"^227 .*?(\d+),(\d+),(\d+),(\d+),(\d+),(\d+)")
EPSV = re.compile(rb"^229 .*?\(\|\|\|(\d+)\|\)")


class Fault:
    """The fault asked for; fire() is true exactly once."""

    def __init__(self, kind, after, command):
        self.kind = kind
        self.after = after
        self.command = command.upper() if command else None
        self._fired = False
        self._lock = threading.Lock()

    def armed(self):
        with self._lock:
            return not self._fired

    def fire(self):
        with self._lock:
            if self._fired:
                return False
            self._fired = True
            return True


class Link:
    """A client socket relayed to an upstream socket, both ways, with a hook on each piece.

    down(data) and up(data) return the bytes to forward. A hook may call freeze() (after the
    bytes it returned, nothing passes any more; the sockets stay open until the client closes)
    or end(how) with "reset" or "close" (after those bytes the link ends and the client's
    socket is reset or closed)."""

    def __init__(self, client, upstream):
        self.client = client
        self.upstream = upstream
        self.frozen = False
        self.ending = "close"
        self._stop = threading.Event()
        self._to_client = threading.Lock()  # held by whoever sends to the client

    def down(self, data):
        return data

    def up(self, data):
        return data

    def freeze(self):
        self.frozen = True

    def end(self, how):
        self.ending = how
        self._stop.set()

    def run(self):
        ways = [threading.Thread(target=self._pump, args=(self.upstream, self.client, True),
                                 daemon=True),
                threading.Thread(target=self._pump, args=(self.client, self.upstream, False),
                                 daemon=True)]
        for way in ways:
            way.start()
        for way in ways:
            way.join()
        if self.ending == "reset":
            self.client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        for s in (self.client, self.upstream):
            try:
                s.close()
            except OSError:
                pass

    def _pump(self, source, target, downstream):
        while not self._stop.is_set():
            try:
                ready, _, _ = select.select([source], [], [], POLL)
            except (OSError, ValueError):
                break
            if not ready:
                continue
            try:
                data = source.recv(PIECE)
            except OSError:
                data = b""
            if not data:
                if not downstream:
                    self._stop.set()  # the client went: the link is over
                elif not self.frozen:
                    try:
                        target.shutdown(socket.SHUT_WR)
                    except OSError:
                        pass
                break
            if self.frozen:
                continue
            # A hook's freeze() or end() takes effect after the bytes it returned.
            try:
                if downstream:
                    with self._to_client:
                        if self._stop.is_set():
                            break
                        data = self.down(data)
                        if data:
                            target.sendall(data)
                else:
                    if self._stop.is_set():
                        break
                    data = self.up(data)
                    if data:
                        target.sendall(data)
            except OSError:
                self._stop.set()
        if self.frozen:
            # A frozen link waits for the client, whatever the server did.
            self._stop.wait()


class CountingLink(Link):
    """A link that strikes once BYTES went downstream, if the fault fires. strike(link) returns
    whether it broke this link (then the rest of the piece is held back)."""

    def __init__(self, client, upstream, fault, strike):
        super().__init__(client, upstream)
        self.passed = 0
        self.fault = fault
        self.strike = strike

    def down(self, data):
        if self.fault is None:
            return data
        room = self.fault.after - self.passed
        if room > len(data):
            self.passed += len(data)
            return data
        fault, self.fault = self.fault, None
        if not fault.fire():
            return data
        if not self.strike(self):
            return data
        return data[:max(room, 0)]


class TricklingLink(CountingLink):
    """Once BYTES went downstream, the rest passes a byte at a time, TRICKLE seconds apart."""

    def __init__(self, client, upstream, fault):
        super().__init__(client, upstream, fault, lambda link: True)
        self.trickling = False

    def down(self, data):
        if not self.trickling:
            head = super().down(data)
            if len(head) == len(data):
                return data
            self.trickling = True
            self.client.sendall(head)
            data = data[len(head):]
        for i in range(len(data)):
            if self._stop.wait(TRICKLE):
                break
            self.client.sendall(data[i:i + 1])
        return b""


class CutLink(Link):
    """A link whose downstream pieces pass through cut(link, data) (see RandomFaults)."""

    def __init__(self, client, upstream, cut):
        super().__init__(client, upstream)
        self.cut = cut

    def down(self, data):
        return self.cut(self, data)


class RandomFaults:
    """The random mode's draws, one for each connection, and the record of what struck."""

    def __init__(self, reset, stall, span, seed, log):
        self.reset = 1.0 / reset if reset else 0.0
        self.stall = 1.0 / stall if stall else 0.0
        self.span = max(span, 1)
        self.seed = seed
        self._random = random.Random(seed)
        self._lock = threading.Lock()
        self._log = open(log, "a", buffering=1) if log else None
        self.connections = 0
        self.spans = 0
        self.struck = {"reset": 0, "stall": 0}
        self._write("seed %d" % seed)
        sys.stderr.write("faultproxy: seed %d\n" % seed)

    def cut(self, what):
        """A new connection's fate ("control", "data" or "stream"): cut(link, data), the bytes
        of each downstream piece to forward."""
        with self._lock:
            self.connections += 1
            number = self.connections
        state = {"start": 0, "passed": 0}

        def draw():
            with self._lock:
                self.spans += 1
                chance = self._random.random()
                state["at"] = state["start"] + self._random.randrange(self.span)
            state["kind"] = ("reset" if chance < self.reset
                             else "stall" if chance < self.reset + self.stall else None)
        draw()

        def cut(link, data):
            out = b""
            while data:
                room = state["at"] - state["passed"]
                if state["kind"] and room <= len(data):
                    kind = state["kind"]
                    with self._lock:
                        self.struck[kind] += 1
                    self._write("%s %s %d at %d" % (kind, what, number, state["at"]))
                    breaking(kind)(link)
                    return out + data[:room]
                # Up to the end of this span; the next one draws its own fate.
                take = min(len(data), state["start"] + self.span - state["passed"])
                out += data[:take]
                data = data[take:]
                state["passed"] += take
                if state["passed"] == state["start"] + self.span:
                    state["start"] = state["passed"]
                    draw()
            return out
        return cut

    def close(self):
        summary = "faults: %d reset, %d stall, of %d connections (%d spans)" % (
            self.struck["reset"], self.struck["stall"], self.connections, self.spans)
        self._write(summary)
        sys.stderr.write("faultproxy: seed %d, %s\n" % (self.seed, summary))

    def _write(self, line):
        if self._log:
            with self._lock:
                self._log.write(line + "\n")


def breaking(how):
    """The strike that breaks the link itself: "stall", "reset" or "close"."""
    def strike(link):
        if how == "stall":
            link.freeze()
        else:
            link.end(how)
        return True
    return strike


def connect_upstream(port):
    upstream = socket.create_connection(("127.0.0.1", port), timeout=30)
    upstream.settimeout(None)
    return upstream


class ControlLink(Link):
    """An FTP control connection: passive replies rewritten, commands watched.

    For control-close, the replies that follow a transfer's opening reply (1xx) are held back
    until its data connection ended: the server's verdict must not slip through before the
    control connection is closed in the middle of the data."""

    def __init__(self, client, upstream, fault, faults=None):
        super().__init__(client, upstream)
        self.fault = fault
        self.faults = faults  # the random mode's, if it is on
        self._cut = faults.cut("control") if faults else None
        self._reply_rest = b""
        self._command_rest = b""
        self._holding = False
        self._held = b""

    def down(self, data):
        lines = (self._reply_rest + data).split(b"\n")
        self._reply_rest = lines.pop()
        out = b""
        for line in lines:
            reply = self._reply(line + b"\n")
            if self._holding:
                self._held += reply
                continue
            out += reply
            if (line[:1] == b"1" and self.fault and self.fault.kind == "control-close"
                    and self.fault.armed()):
                self._holding = True
        return self._cut(self, out) if self._cut else out

    def release(self):
        """The data connection ended: what was held back goes to the client."""
        with self._to_client:
            held, self._held, self._holding = self._held, b"", False
            try:
                if held and not self._stop.is_set():
                    self.client.sendall(held)
            except OSError:
                pass

    def up(self, data):
        lines = (self._command_rest + data).split(b"\n")
        self._command_rest = lines.pop()
        out = b""
        for line in lines:
            verb = line.split(b" ", 1)[0].strip().upper().decode("ascii", "replace")
            if (self.fault and self.fault.kind == "control-stall" and verb == self.fault.command
                    and self.fault.fire()):
                self.freeze()
                return out
            out += line + b"\n"
        return out

    def _reply(self, line):
        found = PASV.match(line)
        if found:
            numbers = [int(n) for n in found.groups()]
            port = self._data_port(numbers[4] * 256 + numbers[5])
            return b"227 Entering Passive Mode (127,0,0,1,%d,%d).\r\n" % (port >> 8, port & 255)
        found = EPSV.match(line)
        if found:
            port = self._data_port(int(found.group(1)))
            return b"229 Entering Extended Passive Mode (|||%d|)\r\n" % port
        return line

    def _data_port(self, server_port):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        listener.settimeout(ACCEPT_TIMEOUT)
        threading.Thread(target=self._serve_data, args=(listener, server_port),
                         daemon=True).start()
        return listener.getsockname()[1]

    def _serve_data(self, listener, server_port):
        try:
            client, _ = listener.accept()
        except OSError:
            return
        finally:
            listener.close()
        client.settimeout(None)
        try:
            upstream = connect_upstream(server_port)
        except OSError:
            client.close()
            return
        fault = self.fault
        if self.faults:
            link = CutLink(client, upstream, self.faults.cut("data"))
        elif fault and fault.kind == "control-close":
            def strike(link):
                self.end("close")
                return False
            link = CountingLink(client, upstream, fault, strike)
        elif fault and fault.kind in ("data-reset", "data-stall"):
            link = CountingLink(client, upstream, fault, breaking(fault.kind[len("data-"):]))
        else:
            link = Link(client, upstream)
        link.run()
        self.release()


def serve(listener, upstream_port, ftp, fault, faults):
    while True:
        try:
            client, _ = listener.accept()
        except OSError:
            return
        threading.Thread(target=relay, args=(client, upstream_port, ftp, fault, faults),
                         daemon=True).start()


def relay(client, upstream_port, ftp, fault, faults):
    try:
        upstream = connect_upstream(upstream_port)
    except OSError:
        client.close()
        return
    if ftp:
        link = ControlLink(client, upstream, fault, faults)
    elif faults:
        link = CutLink(client, upstream, faults.cut("stream"))
    elif fault and fault.kind in ("reset", "close", "stall"):
        link = CountingLink(client, upstream, fault, breaking(fault.kind))
    elif fault and fault.kind == "trickle":
        link = TricklingLink(client, upstream, fault)
    else:
        link = Link(client, upstream)
    link.run()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("upstream_port", type=int)
    parser.add_argument("--ftp", action="store_true")
    parser.add_argument("--fault", choices=["reset", "close", "stall", "trickle", "data-reset",
                                            "data-stall", "control-close", "control-stall"])
    parser.add_argument("--after", type=int, default=0)
    parser.add_argument("--command")
    parser.add_argument("--random-reset", type=int, default=0, metavar="N")
    parser.add_argument("--random-stall", type=int, default=0, metavar="M")
    parser.add_argument("--span", type=int, default=1 << 20, metavar="BYTES")
    parser.add_argument("--seed", type=int)
    parser.add_argument("--log")
    args = parser.parse_args()
    fault = Fault(args.fault, args.after, args.command) if args.fault else None
    faults = None
    if args.random_reset or args.random_stall:
        seed = args.seed if args.seed is not None else time.time_ns() % (1 << 31)
        faults = RandomFaults(args.random_reset, args.random_stall, args.span, seed, args.log)

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    threading.Thread(target=serve, args=(listener, args.upstream_port, args.ftp, fault, faults),
                     daemon=True).start()
    sys.stdout.write("%d\n" % listener.getsockname()[1])
    sys.stdout.flush()
    # The test holds standard input open for as long as it needs the proxy.
    while sys.stdin.buffer.read(4096):
        pass
    if faults:
        faults.close()


if __name__ == "__main__":
    main()
