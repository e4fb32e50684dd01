"""What the Python module's tests share: the test servers' addresses from their state folders,
the pattern of the servers' files, and a bounded wait."""

import os
import pathlib
import time

import pytest


def _state_value(variable, name):
    folder = os.environ.get(variable)
    if not folder:
        pytest.skip("%s is not set: the test servers' fixture did not run" % variable)
    return (pathlib.Path(folder) / name).read_text().strip()


class HttpServers:
    """The HTTP fixture's servers (SKIFFLINE_HTTP_ENV): the scripted server and nginx."""

    def value(self, name):
        return _state_value("SKIFFLINE_HTTP_ENV", name)

    def script(self, target):
        return "http://127.0.0.1:%s%s" % (self.value("script_port"), target)

    def nginx(self, target):
        return "http://127.0.0.1:%s%s" % (self.value("nginx_port"), target)

    def tls(self, target):
        return "https://localhost:%s%s" % (self.value("nginx_tls_port"), target)

    @property
    def docroot(self):
        return pathlib.Path(self.value("docroot"))


class FtpServer:
    """One server of the FTP fixture (SKIFFLINE_FTP_ENV): "pyftpdlib" or "vsftpd"."""

    def __init__(self, name):
        self.name = name

    @property
    def address(self):
        return "127.0.0.1:" + _state_value("SKIFFLINE_FTP_ENV", self.name + "_port")

    @property
    def root(self):
        return pathlib.Path(_state_value("SKIFFLINE_FTP_ENV", self.name + "_root"))

    def __repr__(self):
        return self.name


def pattern_bytes(size, start=0):
    """size bytes of byte(i % 251), the servers' pattern."""
    return bytes((start + i) % 251 for i in range(size))


def wait_until(condition, seconds=20.0):
    """Whether condition() came true within the bound."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.01)
    return condition()
