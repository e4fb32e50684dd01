#!/usr/bin/python3
"""A small HTTPS server that asks for Basic credentials, for the HTTP class's secure sends.

Usage: tls_auth_server.py <certificate> <key> <user> <password>
Prints its port on one line once it listens on 127.0.0.1. /form answers with the body it got;
every other request gets 401
(WWW-Authenticate: Basic realm="skiffline", body "unauthorized") until the request carries the
credentials, then with 200 text/plain "authorized". Ends when its standard input closes, or
after 120 seconds at the latest.
"""

import base64
import socket
import ssl
import sys
import threading

LIFETIME = 120.0
IO_TIMEOUT = 10.0


def answer(connection, expected):
    connection.settimeout(IO_TIMEOUT)
    head = b""
    while b"\r\n\r\n" not in head and len(head) < 65536:
        data = connection.recv(4096)
        if not data:
            return
        head += data
    head, _, body = head.partition(b"\r\n\r\n")
    if head.split(b" ")[1:2] == [b"/form"]:
        length = next((int(line.split(b":", 1)[1]) for line in head.split(b"\r\n")
                       if line.lower().startswith(b"content-length:")), 0)
        while len(body) < length:
            data = connection.recv(4096)
            if not data:
                break
            body += data
        reply(connection, b"200 OK", b"", body[:length])
        return
    authorized = any(line.lower().startswith(b"authorization: basic ") and
                     line.split(b" ", 2)[2].strip() == expected
                     for line in head.split(b"\r\n"))
    if authorized:
        status, extra, body = b"200 OK", b"", b"authorized"
    else:
        status, extra, body = (b"401 Unauthorized", b'WWW-Authenticate: Basic realm="skiffline"\r\n',
                               b"unauthorized")
    reply(connection, status, extra, body)


def reply(connection, status, extra, body):
    connection.sendall(b"HTTP/1.0 " + status + b"\r\n" + extra +
                       b"Content-Type: text/plain\r\nContent-Length: " + str(len(body)).encode() +
                       b"\r\nConnection: close\r\n\r\n" + body)


def serve(listener, context, expected):
    while True:
        try:
            raw, _ = listener.accept()
        except OSError:
            return
        try:
            with context.wrap_socket(raw, server_side=True) as connection:
                answer(connection, expected)
        except (OSError, ssl.SSLError):
            pass


def main():
    certificate, key, user, password = sys.argv[1:5]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    expected = base64.b64encode(("%s:%s" % (user, password)).encode())
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    threading.Thread(target=serve, args=(listener, context, expected), daemon=True).start()
    stopper = threading.Thread(target=sys.stdin.read, daemon=True)
    stopper.start()
    stopper.join(LIFETIME)


if __name__ == "__main__":
    main()
