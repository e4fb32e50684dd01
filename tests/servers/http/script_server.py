#!/usr/bin/python3
"""The scripted HTTP test server: answers that nginx cannot give.

Listens on 127.0.0.1 on a free port, writes that port to <state>/script_port once it accepts
connections, and serves each connection on its own thread. A second port, written to
<state>/script_other_port before the first, gives the same answers as another origin. Every answer is HTTP/1.0 with
Connection: close.

Usage: script_server.py <state directory>
"""

import base64
import hashlib
import os
import secrets
import socket
import socketserver
import struct
import sys
import threading
import time
import urllib.parse

MAX_HEAD = 8 * 1024 * 1024  # bound on the request line and headers
IO_TIMEOUT = 30.0            # a client that stops talking is dropped
STALL_SECONDS = 120.0
REALM = "skiffline"

PATTERN = bytes(i % 251 for i in range(251 * 1024))  # 251 KiB of byte(i % 251)

# The answers of /versions so far, by key.
VERSIONS_SERVED = {}
VERSIONS_LOCK = threading.Lock()


class Request:
    def __init__(self, raw_head, method, target, headers):
        self.raw_head = raw_head
        self.method = method
        self.target = target
        self.headers = headers  # list of (name, value) in arrival order
        parsed = urllib.parse.urlsplit(target)
        self.path = parsed.path
        self.query = dict(urllib.parse.parse_qsl(parsed.query, keep_blank_values=True))
        self.query_pairs = urllib.parse.parse_qsl(parsed.query, keep_blank_values=True)
        self.body = b""

    def header(self, name):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    def content_length(self):
        value = self.header("Content-Length")
        try:
            return max(0, int(value)) if value is not None else 0
        except ValueError:
            return 0


def status_text(code):
    return {
        200: "OK", 301: "Moved Permanently", 302: "Found", 303: "See Other",
        307: "Temporary Redirect", 308: "Permanent Redirect", 206: "Partial Content",
        400: "Bad Request", 401: "Unauthorized",
        404: "Not Found", 407: "Proxy Authentication Required",
    }.get(code, "Status")


def pattern_chunks(size, start=0, shift=0):
    """Yields size bytes of byte((i + shift) % 251) from position start, in large pieces."""
    position = start + shift
    end = position + size
    while position < end:
        offset = position % 251
        take = min(end - position, len(PATTERN) - offset)
        yield PATTERN[offset:offset + take]
        position += take


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.request.settimeout(IO_TIMEOUT)
        self.buffer = b""

    # --- reading ----------------------------------------------------------------------------

    def read_head(self):
        while b"\r\n\r\n" not in self.buffer:
            if len(self.buffer) > MAX_HEAD:
                return None
            data = self.request.recv(65536)
            if not data:
                return None
            self.buffer += data
        end = self.buffer.index(b"\r\n\r\n") + 4
        raw_head, self.buffer = self.buffer[:end], self.buffer[end:]
        lines = raw_head[:-4].split(b"\r\n")
        parts = lines[0].decode("latin-1").split(" ")
        if len(parts) < 2:
            return None
        headers = []
        for line in lines[1:]:
            name, _, value = line.decode("latin-1").partition(":")
            headers.append((name.strip(), value.strip()))
        return Request(raw_head, parts[0], parts[1], headers)

    def read_body(self, request):
        """Reads the request's body (up to its Content-Length) into request.body."""
        wanted = request.content_length()
        chunks = [self.buffer[:wanted]]
        have = len(chunks[0])
        self.buffer = self.buffer[wanted:]
        while have < wanted:
            data = self.request.recv(min(1 << 20, wanted - have))
            if not data:
                break
            chunks.append(data)
            have += len(data)
        request.body = b"".join(chunks)

    def drain_body(self, request):
        """Reads and drops the request's body, so that an early answer is not cut by a reset."""
        left = request.content_length() - len(self.buffer)
        self.buffer = b""
        while left > 0:
            data = self.request.recv(min(1 << 20, left))
            if not data:
                break
            left -= len(data)

    # --- writing ----------------------------------------------------------------------------

    def send_head(self, code, headers, reason=None):
        lines = ["HTTP/1.0 %d %s" % (code, reason or status_text(code))]
        lines += ["%s: %s" % (name, value) for name, value in headers]
        lines.append("Connection: close")
        self.request.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))

    def send(self, code, body=b"", content_type="text/plain", headers=()):
        head = list(headers)
        if content_type:
            head.append(("Content-Type", content_type))
        head.append(("Content-Length", str(len(body))))
        self.send_head(code, head)
        if body:
            self.request.sendall(body)

    # --- dispatch ---------------------------------------------------------------------------

    def handle(self):
        try:
            request = self.read_head()
            if request is None:
                return
            route = {
                "/echo": self.echo,
                "/bytes": self.pattern,
                "/nolength": self.nolength,
                "/redirect": self.redirect,
                "/basic": self.basic,
                "/digest": self.digest,
                "/proxyauth": self.proxyauth,
                "/retry": self.retry,
                "/stall": self.stall,
                "/reset": self.reset,
                "/headers": self.headers,
                "/bigheader": self.bigheader,
                "/form": self.form,
                "/chain": self.chain,
                "/nothttp": self.nothttp,
                "/lengths": self.lengths,
                "/chunked": self.chunked,
                "/manyheaders": self.manyheaders,
                # Peers that keep an exchange alive without moving it on.
                "/trickle": self.trickle,
                "/interim": self.interim,
                # What a server may say to dress itself up, or to make a client misjudge a body.
                "/realm": self.realm,
                "/chunkedlength": self.chunkedlength,
                "/badrange": self.badrange,
                "/part": self.part,
                "/versions": self.versions,
            }.get(request.path)
            # The request line as it arrived, for any path below /echo/ as well: the escapes
            # of a path reach it untouched.
            if route is None and request.path.startswith("/echo/"):
                route = self.echo
            # A slow body under a file's name (/trickle/NAME), for a client that shows names.
            if route is None and request.path.startswith("/trickle/"):
                route = self.trickle
            if route is None:
                self.drain_body(request)
                self.send(404, b"not found\n")
            else:
                route(request)
        except (OSError, ValueError):
            pass

    def finish(self):
        try:
            self.request.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def size_argument(self, request, name="size"):
        return max(0, int(request.query.get(name, "0")))

    def content_type(self, request):
        value = request.query.get("type", "application/octet-stream")
        return None if value == "none" else value

    def echo(self, request):
        self.read_body(request)
        self.send(200, request.raw_head + request.body)

    def pattern(self, request, with_length=True):
        self.drain_body(request)
        size = self.size_argument(request)
        head = []
        if self.content_type(request):
            head.append(("Content-Type", self.content_type(request)))
        if with_length:
            head.append(("Content-Length", str(size)))
        self.send_head(200, head)
        for chunk in pattern_chunks(size):
            self.request.sendall(chunk)

    def nolength(self, request):
        self.pattern(request, with_length=False)

    def redirect(self, request):
        self.drain_body(request)
        code = int(request.query.get("code", "302"))
        head = [("Location", request.query["to"])] if "to" in request.query else []
        self.send(code, b"", "text/plain", head)

    def basic_ok(self, request, header, user, password):
        value = request.header(header) or ""
        scheme, _, token = value.partition(" ")
        if scheme.lower() != "basic":
            return False
        try:
            given = base64.b64decode(token.strip(), validate=True).decode("utf-8")
        except (ValueError, UnicodeDecodeError):
            return False
        return given == "%s:%s" % (user, password)

    def basic(self, request, code=401, asked="Authorization", challenge="WWW-Authenticate",
              refusal=b"unauthorized"):
        self.drain_body(request)
        user, password = request.query.get("user", ""), request.query.get("pass", "")
        if self.basic_ok(request, asked, user, password):
            self.send(200, b"authorized")
        else:
            self.send(code, refusal, "text/plain", [(challenge, 'Basic realm="%s"' % REALM)])

    def digest(self, request):
        self.drain_body(request)
        user, password = request.query.get("user", ""), request.query.get("pass", "")
        if self.digest_ok(request, user, password):
            self.send(200, b"authorized")
        else:
            nonce = secrets.token_hex(16)
            challenge = 'Digest realm="%s", qop="auth", algorithm=MD5, nonce="%s", opaque="%s"' % (
                REALM, nonce, secrets.token_hex(8))
            self.send(401, b"unauthorized", "text/plain", [("WWW-Authenticate", challenge)])

    @staticmethod
    def digest_fields(value):
        fields = {}
        for item in split_auth_params(value):
            name, _, field = item.partition("=")
            fields[name.strip().lower()] = field.strip().strip('"')
        return fields

    def digest_ok(self, request, user, password):
        value = request.header("Authorization") or ""
        scheme, _, rest = value.partition(" ")
        if scheme.lower() != "digest":
            return False
        fields = self.digest_fields(rest)
        if fields.get("username") != user or fields.get("realm") != REALM:
            return False
        md5 = lambda text: hashlib.md5(text.encode("utf-8")).hexdigest()
        ha1 = md5("%s:%s:%s" % (user, REALM, password))
        ha2 = md5("%s:%s" % (request.method, fields.get("uri", "")))
        expected = md5(":".join([ha1, fields.get("nonce", ""), fields.get("nc", ""),
                                 fields.get("cnonce", ""), fields.get("qop", ""), ha2]))
        return fields.get("qop") == "auth" and secrets.compare_digest(expected, fields.get("response", ""))

    def proxyauth(self, request):
        self.basic(request, 407, "Proxy-Authorization", "Proxy-Authenticate",
                   b"proxy authentication required")

    def retry(self, request):
        if "early" in request.query and request.content_length() > 0:
            # Refuses before it has read the body, as a server that checks credentials first.
            self.send(401, b"unauthorized", "text/plain",
                      [("WWW-Authenticate", 'Basic realm="%s"' % REALM)])
            self.drain_body(request)
            return
        self.drain_body(request)
        has_body = request.content_length() > 0
        if not has_body:
            self.send(200, b"no body")
            return
        if "user" in request.query and self.basic_ok(
                request, "Authorization", request.query["user"], request.query.get("pass", "")):
            self.send(200, b"accepted")
            return
        self.send(401, b"unauthorized", "text/plain",
                  [("WWW-Authenticate", 'Basic realm="%s"' % REALM)])

    def stall(self, request):
        self.drain_body(request)
        after = self.size_argument(request, "after")
        self.send_head(200, [("Content-Type", "application/octet-stream"),
                             ("Content-Length", str(after + 1000))])
        for chunk in pattern_chunks(after):
            self.request.sendall(chunk)
        # Silence until the client gives up (or the time is over).
        self.request.settimeout(1.0)
        deadline = time.monotonic() + STALL_SECONDS
        while time.monotonic() < deadline:
            try:
                if not self.request.recv(65536):
                    return
            except socket.timeout:
                continue

    def reset(self, request):
        self.drain_body(request)
        size = self.size_argument(request)
        after = min(self.size_argument(request, "after"), size)
        head = [("Content-Length", str(size))]
        if self.content_type(request):
            head.append(("Content-Type", self.content_type(request)))
        self.send_head(200, head)
        for chunk in pattern_chunks(after):
            self.request.sendall(chunk)
        if "graceful" in request.query:
            return  # an orderly close: the body just ends short
        self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.request.close()

    def headers(self, request):
        self.drain_body(request)
        head = list(request.query_pairs)
        names = {name.lower() for name, _ in head}
        if "content-type" not in names:
            head.append(("Content-Type", "text/plain"))
        if "content-length" not in names:
            head.append(("Content-Length", "0"))
        self.send_head(200, head)

    def bigheader(self, request):
        self.drain_body(request)
        size = self.size_argument(request)
        self.send(200, b"big header", "text/plain", [("X-Big", "x" * size)])

    def form(self, request):
        self.read_body(request)
        fields = urllib.parse.parse_qsl(request.body.decode("latin-1"), keep_blank_values=True)
        body = "".join("%s=%s\n" % (name, value) for name, value in fields)
        self.send(200, body.encode("utf-8"))


    def chain(self, request):
        self.drain_body(request)
        left = self.size_argument(request, "n")
        if left == 0:
            self.send(200, b"end of chain")
        else:
            self.send(302, b"", "text/plain", [("Location", "/chain?n=%d" % (left - 1))])

    def nothttp(self, request):
        self.drain_body(request)
        self.request.sendall(b"SSH-2.0-NotHttp\r\nthis is not an HTTP reply\r\n\r\n")

    def lengths(self, request):
        """A Content-Length header per value of ?values=5,10 (with &list=1 one header listing
        them all), then a body of ?size= bytes (the largest value by default), of the content
        type ?type= (application/octet-stream by default)."""
        self.drain_body(request)
        values = [value.strip() for value in request.query.get("values", "0").split(",")]
        size = int(request.query["size"]) if "size" in request.query else max(map(int, values))
        if "list" in request.query:
            head = [("Content-Length", ", ".join(values))]
        else:
            head = [("Content-Length", value) for value in values]
        if self.content_type(request):
            head.append(("Content-Type", self.content_type(request)))
        self.send_head(200, head)
        for chunk in pattern_chunks(size):
            self.request.sendall(chunk)

    def chunked(self, request):
        """A chunked body of ?chunks= chunks of 1,000 bytes; ?end= says how it ends: "last"
        (the last chunk and an empty trailer, the default), "cut" (the connection closes
        after the chunks) or "badsize" (a chunk size that is no hexadecimal number)."""
        self.drain_body(request)
        chunks = self.size_argument(request, "chunks")
        end = request.query.get("end", "last")
        self.request.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n"
                             b"Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n")
        for i in range(chunks):
            self.request.sendall(b"3e8\r\n" + b"".join(pattern_chunks(1000, i * 1000)) + b"\r\n")
        if end == "last":
            self.request.sendall(b"0\r\n\r\n")
        elif end == "badsize":
            self.request.sendall(b"zz\r\n" + b"x" * 1000 + b"\r\n0\r\n\r\n")

    def manyheaders(self, request):
        """?n= header lines "X-Header-<i>: <i>" before an empty body."""
        self.drain_body(request)
        count = self.size_argument(request, "n")
        lines = "".join("X-Header-%d: %d\r\n" % (i, i) for i in range(count))
        self.request.sendall(("HTTP/1.0 200 OK\r\n%sContent-Length: 0\r\nConnection: close\r\n\r\n"
                              % lines).encode("latin-1"))

    def realm(self, request):
        """A 401 whose Basic challenge names the realm ?realm= as the percent-decoded bytes,
        whatever they are."""
        self.drain_body(request)
        realm = b""
        for pair in urllib.parse.urlsplit(request.target).query.split("&"):
            name, _, value = pair.partition("=")
            if name == "realm":
                realm = urllib.parse.unquote_to_bytes(value)
        body = b"unauthorized"
        self.request.sendall(b"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"" +
                             realm + b"\"\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n"
                             b"Connection: close\r\n\r\n" % len(body) + body)

    def chunkedlength(self, request):
        """An HTTP/1.1 chunked text body of ?size= bytes of the pattern, with a Content-Length
        of ?length= beside the transfer coding when given."""
        self.drain_body(request)
        size = self.size_argument(request)
        head = (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: text/plain\r\n"
                b"Connection: close\r\n")
        if "length" in request.query:
            head += b"Content-Length: %d\r\n" % self.size_argument(request, "length")
        self.request.sendall(head + b"\r\n")
        for piece in pattern_chunks(size):
            self.request.sendall(b"%x\r\n" % len(piece) + piece + b"\r\n")
        self.request.sendall(b"0\r\n\r\n")


    # --- slow peers ---------------------------------------------------------------------------

    def trickle(self, request):
        """The body in pieces of piece bytes (default 1), one every every milliseconds, of the
        content type ?type= (application/octet-stream by default)."""
        self.drain_body(request)
        size = self.size_argument(request)
        piece = max(1, self.size_argument(request, "piece") or 1)
        every = self.size_argument(request, "every") / 1000.0
        head = [("Content-Length", str(size))]
        if self.content_type(request):
            head.insert(0, ("Content-Type", self.content_type(request)))
        self.send_head(200, head)
        deadline = time.monotonic() + STALL_SECONDS
        sent = 0
        while sent < size and time.monotonic() < deadline:
            chunk = bytes((sent + i) % 251 for i in range(min(piece, size - sent)))
            self.request.sendall(chunk)
            sent += len(chunk)
            time.sleep(every)

    def badrange(self, request):
        """A part that does not begin where any range asked it to: bytes 0-99 of 100."""
        self.drain_body(request)
        self.send(206, bytes(i % 251 for i in range(100)), "application/octet-stream",
                  [("Content-Range", "bytes 0-99/100")])

    def range_start(self, request):
        """The first byte of a "Range: bytes=N-" the request asks for, or None."""
        value = (request.header("Range") or "").strip()
        if not value.startswith("bytes=") or not value.endswith("-"):
            return None
        try:
            return int(value[len("bytes="):-1])
        except ValueError:
            return None

    def part(self, request):
        """A resource of ?size= pattern bytes: the whole of it (200) without a range, else a
        206 for "Range: bytes=N-" bent as the query says: ?last= the range's last byte (size - 1
        by default), ?total= the length it names ("*": none; size by default), ?carry= the
        bytes of the body (those of the range by default) and ?length= its Content-Length
        ("none": no header; carry by default). The connection closes after the body."""
        self.drain_body(request)
        size = self.size_argument(request)
        first = self.range_start(request)
        if first is None:
            self.send_head(200, [("Content-Type", "application/octet-stream"),
                                 ("Content-Length", str(size))])
            for chunk in pattern_chunks(size):
                self.request.sendall(chunk)
            return
        last = int(request.query.get("last", size - 1))
        total = request.query.get("total", str(size))
        carry = int(request.query.get("carry", last - first + 1))
        head = [("Content-Type", "application/octet-stream"),
                ("Content-Range", "bytes %d-%d/%s" % (first, last, total))]
        length = request.query.get("length", str(carry))
        if length != "none":
            head.append(("Content-Length", length))
        self.send_head(206, head)
        for chunk in pattern_chunks(carry, first):
            self.request.sendall(chunk)

    def versions(self, request):
        """A resource of ?size= bytes that changes after its first answer for ?key=: version 1
        first (the pattern), then version 2 (the pattern shifted by 100). Its validator is an
        ETag ("v1", "v2") or with ?validator=date a Last-Modified date. A range is answered
        with a 206 of the current version whatever If-Range says, as a cache that ignores it."""
        self.drain_body(request)
        size = self.size_argument(request)
        with VERSIONS_LOCK:
            served = VERSIONS_SERVED.get(request.query.get("key", ""), 0)
            VERSIONS_SERVED[request.query.get("key", "")] = served + 1
        version = 1 if served == 0 else 2
        head = [("Content-Type", "application/octet-stream")]
        if request.query.get("validator") == "date":
            head.append(("Last-Modified", "Sat, 0%d Jan 2022 10:00:00 GMT" % version))
        else:
            head.append(("ETag", '"v%d"' % version))
        first = self.range_start(request)
        code = 200 if first is None else 206
        first = first or 0
        if code == 206:
            head.append(("Content-Range", "bytes %d-%d/%d" % (first, size - 1, size)))
        head.append(("Content-Length", str(size - first)))
        self.send_head(code, head)
        for chunk in pattern_chunks(size - first, first, 100 * (version - 1)):
            self.request.sendall(chunk)

    def interim(self, request):
        """"100 Continue" every every milliseconds, count times, then a small answer."""
        self.drain_body(request)
        every = self.size_argument(request, "every") / 1000.0
        count = self.size_argument(request, "count")
        deadline = time.monotonic() + STALL_SECONDS
        for _ in range(count):
            if time.monotonic() >= deadline:
                return
            self.request.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
            time.sleep(every)
        self.send(200, b"finally")


def split_auth_params(text):
    """Splits 'a="x, y", b=z' at the commas outside quotes."""
    items, current, quoted = [], [], False
    for char in text:
        if char == '"':
            quoted = not quoted
        if char == "," and not quoted:
            items.append("".join(current))
            current = []
        else:
            current.append(char)
    if current:
        items.append("".join(current))
    return [item.strip() for item in items if item.strip()]


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 128


def main():
    state = sys.argv[1]
    server = Server(("127.0.0.1", 0), Handler)
    port = server.server_address[1]
    # The same answers on a second port, another origin for redirects to lead to.
    other = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=other.serve_forever, daemon=True).start()
    temporary = os.path.join(state, "script_other_port.tmp")
    with open(temporary, "w") as out:
        out.write("%d\n" % other.server_address[1])
    os.replace(temporary, os.path.join(state, "script_other_port"))
    temporary = os.path.join(state, "script_port.tmp")
    with open(temporary, "w") as out:
        out.write("%d\n" % port)
    os.replace(temporary, os.path.join(state, "script_port"))
    server.serve_forever()


if __name__ == "__main__":
    main()
