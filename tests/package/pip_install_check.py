"""What pip_install_test.sh checks in a venv it made: the package is the venv's (its files, the
library it loaded), has its metadata, version and names, and downloads a file from a loopback
HTTP server byte for byte.

    python pip_install_check.py VERSION FOLDER
"""

import functools
import http.server
import importlib.metadata
import inspect
import os
import pathlib
import sys
import threading

import skiffline

version, folder = sys.argv[1], pathlib.Path(sys.argv[2])
prefix = pathlib.Path(sys.prefix)
assert prefix != pathlib.Path(sys.base_prefix), "not run in a venv"
assert pathlib.Path(skiffline.__file__).is_relative_to(prefix), skiffline.__file__
with open("/proc/self/maps") as maps:
    loaded = {line.split()[-1] for line in maps if "libskiffline.so" in line}
assert loaded and all(pathlib.Path(path).is_relative_to(prefix) for path in loaded), loaded
assert importlib.metadata.version("skiffline") == skiffline.__version__ == version
assert {"HTTP", "FTP", "URLParts", "Error", "FileDialog"} <= set(skiffline.__all__)
assert skiffline.HTTP.__module__ == "skiffline"
assert "OverWriteIfPresent" in inspect.signature(skiffline.HTTP.Download).parameters
assert pathlib.Path(skiffline.__file__).with_name("py.typed").exists()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


body = os.urandom(300000)
(folder / "file.bin").write_bytes(body)
server = http.server.ThreadingHTTPServer(
    ("127.0.0.1", 0), functools.partial(Quiet, directory=str(folder)))
threading.Thread(target=server.serve_forever, daemon=True).start()
try:
    target = folder / "copy.bin"
    with skiffline.HTTP() as client:
        client.Connect("http://127.0.0.1:%d/file.bin" % server.server_port)
        client.OpenRequest()
        client.Download(str(target), OverWriteIfPresent=True)
    assert target.read_bytes() == body
finally:
    server.shutdown()
print("ok: skiffline %s from %s" % (skiffline.__version__, pathlib.Path(skiffline.__file__).parent))
