#!/usr/bin/python3
"""The form handler of the Skifftest demo: nginx passes it the POSTs it cannot answer itself.

Usage: form_server.py PORT_FILE LOG_FILE

POST /search/...  answers with an HTML page that lists the form fields it got.
POST /junk/...    reads the uploaded bytes and answers how many arrived (nothing is stored).
GET  /search/...  answers with a small search form that posts to itself.

Binds a free port on 127.0.0.1 itself and writes it to PORT_FILE once it listens.
"""
import html
import logging
import os
import sys
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# Bodies above this size are refused; a form is small and the uploads are demo files.
MAX_BODY = 1 << 30
CHUNK = 1 << 16


class FormHandler(BaseHTTPRequestHandler):
    server_version = "SkifftestForms/1.0"

    def log_message(self, fmt, *args):
        logging.info("%s %s", self.address_string(), fmt % args)

    def _answer(self, status, content_type, text):
        body = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _body_length(self):
        try:
            length = int(self.headers.get("Content-Length", ""))
        except ValueError:
            return None
        return length if 0 <= length <= MAX_BODY else None

    def do_GET(self):
        if not self.path.startswith("/search/"):
            self._answer(404, "text/plain; charset=utf-8", "Not found.\n")
            return
        self._answer(200, "text/html; charset=utf-8",
                     "<!DOCTYPE html>\n<html><head><title>Search</title></head><body>\n"
                     f'<form action="{html.escape(self.path)}" method="POST">\n'
                     '<input name="search" value="skiffline">\n'
                     '<input type="hidden" name="VTI-GROUP" value="0">\n'
                     '<input type="submit" value="Search">\n</form>\n</body></html>\n')

    def do_POST(self):
        length = self._body_length()
        if length is None:
            self._answer(411, "text/plain; charset=utf-8",
                         "A Content-Length of at most 1 GiB is required.\n")
            return
        if self.path.startswith("/junk/"):
            remaining = length
            while remaining > 0:
                piece = self.rfile.read(min(CHUNK, remaining))
                if not piece:
                    break
                remaining -= len(piece)
            received = length - remaining
            self._answer(200, "text/plain; charset=utf-8",
                         f"Received {received} bytes for {self.path}.")
            return
        if self.path.startswith("/search/"):
            if length > CHUNK:
                self._answer(413, "text/plain; charset=utf-8", "The form is too large.\n")
                return
            text = self.rfile.read(length).decode("utf-8", "replace")
            fields = urllib.parse.parse_qsl(text, keep_blank_values=True)
            rows = "".join(f"<li>{html.escape(name)} = {html.escape(value)}</li>\n"
                           for name, value in fields)
            self._answer(200, "text/html; charset=utf-8",
                         "<!DOCTYPE html>\n<html><head><title>Search results</title></head>"
                         f"<body>\n<h1>The form handler got {len(fields)} fields</h1>\n"
                         f"<ul>\n{rows}</ul>\n</body></html>\n")
            return
        self._answer(404, "text/plain; charset=utf-8", "Not found.\n")


def main():
    port_file, log_file = sys.argv[1:3]
    logging.basicConfig(filename=log_file, level=logging.INFO)
    server = ThreadingHTTPServer(("127.0.0.1", 0), FormHandler)
    server.daemon_threads = True
    port = server.server_address[1]
    tmp = port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(f"{port}\n")
    os.replace(tmp, port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
