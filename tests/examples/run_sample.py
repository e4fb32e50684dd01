#!/usr/bin/python3
"""Runs one of the guide's samples against the test servers, as a reader would run it, and
checks what it printed and the files it moved.

Usage: run_sample.py SAMPLE PROGRAM [ARGUMENT...]

SAMPLE names the scenario (the sample's name); PROGRAM and its ARGUMENTs are the command that
runs the sample: the built C++ sample, or an interpreter and the sample's Python twin (which
take the same command line and print the same, so the same checks apply). The servers' state
directories come from SKIFFLINE_HTTP_ENV, SKIFFLINE_FTP_ENV and SKIFFLINE_SECURE_ENV, as the
fixtures give them. Every run of the program is bounded; the scratch folder is removed at the
end. Exits 0 when every check held, 1 with the failed check and the program's output otherwise.
"""

import os
import re
import secrets
import shutil
import socket
import subprocess
import sys
import tempfile
import time

RUN_TIMEOUT = 60  # seconds for one run of a sample


class CheckFailed(Exception):
    pass


class Servers:
    """The values of the fixtures' state directories (one value per file)."""

    def __init__(self):
        self.dirs = {name: os.environ.get("SKIFFLINE_%s_ENV" % name.upper(), "")
                     for name in ("http", "ftp", "secure")}

    def path(self, kind, name):
        if not self.dirs[kind]:
            raise CheckFailed("SKIFFLINE_%s_ENV is not set: run through ctest" % kind.upper())
        return os.path.join(self.dirs[kind], name)

    def value(self, kind, name):
        with open(self.path(kind, name)) as source:
            return source.read().strip()

    def url(self, scheme, kind, port_name, host="127.0.0.1"):
        return "%s://%s:%s" % (scheme, host, self.value(kind, port_name))

    def account(self):
        return [self.value("secure", "test_user"), self.value("secure", "test_password")]


class Scenario:
    def __init__(self, program, servers, scratch):
        self.program = program  # the command, a list; the run's arguments follow it
        self.servers = servers
        self.scratch = scratch
        self.transcript = []

    def run(self, args, expect_rc=0, stdin="", env=None):
        """Runs the sample; returns stdout and stderr together."""
        environment = dict(os.environ)
        # Only what a scenario names is trusted: no CA file or SSH folder leaks in from outside.
        for name in ("SSL_CERT_FILE", "SSL_CERT_DIR", "SSH_AUTH_SOCK"):
            environment.pop(name, None)
        environment["HOME"] = self.home()
        environment.update(env or {})
        command = self.program + [str(arg) for arg in args]
        try:
            done = subprocess.run(command, input=stdin.encode(), capture_output=True,
                                  env=environment, cwd=self.scratch, timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise CheckFailed("%s did not end within %d s" % (command, RUN_TIMEOUT))
        output = done.stdout.decode(errors="replace")
        if output and not output.endswith("\n"):
            output += "\n"  # a prompt left open; the errors begin a line of their own
        output += done.stderr.decode(errors="replace")
        self.transcript.append("$ %s\n%s" % (" ".join(command), output))
        if done.returncode != expect_rc:
            raise CheckFailed("%s ended with %d, not %d" % (command, done.returncode, expect_rc))
        return output

    def home(self, name="home"):
        """A HOME of the scenario's own (made on first use), without ~/.ssh unless one is put there."""
        path = os.path.join(self.scratch, name)
        os.makedirs(path, exist_ok=True)
        return path

    def home_knowing_the_sftp_server(self):
        ssh = os.path.join(self.home(), ".ssh")
        os.makedirs(ssh, mode=0o700, exist_ok=True)
        shutil.copy(self.servers.path("secure", "known_hosts"), os.path.join(ssh, "known_hosts"))

    def file(self, name, data=None):
        """A path in the scratch folder; written with data when given."""
        path = os.path.join(self.scratch, name)
        if data is not None:
            with open(path, "wb") as out:
                out.write(data)
        return path


def expect(output, *patterns):
    for pattern in patterns:
        if not re.search(pattern, output, re.MULTILINE):
            raise CheckFailed("the output does not match %r" % pattern)


def refuse(output, *patterns):
    for pattern in patterns:
        if re.search(pattern, output, re.MULTILINE):
            raise CheckFailed("the output matches %r" % pattern)


def read(path):
    with open(path, "rb") as source:
        return source.read()


def same_bytes(copy, original):
    if not os.path.exists(copy):
        raise CheckFailed("%s was not written" % copy)
    if read(copy) != read(original):
        raise CheckFailed("%s differs from %s" % (copy, original))


def unique(stem):
    return "guide-%s-%s" % (stem, secrets.token_hex(4))


def refused_port():
    """A loopback socket bound but not listening: connections to its port are refused."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 0))
    return sock


# --- the scenarios, one per sample ----------------------------------------------------------

def fetch_text(s):
    www = s.servers.url("http", "http", "nginx_port")
    expect(s.run([www + "/page.html"]), r"^status: 200$", r"^size: 109$", r"Hello from the test server\.")
    # An error page is an answer, not an error.
    expect(s.run([www + "/absent.html"]), r"^status: 404$", r"404 Not Found")
    tls = s.servers.url("https", "http", "nginx_tls_port", host="localhost") + "/page.html"
    expect(s.run([tls], env={"SSL_CERT_FILE": s.servers.path("http", "ca.pem")}), r"^status: 200$")
    expect(s.run([tls], expect_rc=1), r"^Error 12045 \(HTTP -- SendRequest\): The certificate authority")
    closed = refused_port()
    expect(s.run(["http://127.0.0.1:%d/" % closed.getsockname()[1]], expect_rc=1),
           r"^Error 12029 \(HTTP -- SendRequest\)")
    closed.close()


def save_file(s):
    www = s.servers.url("http", "http", "nginx_port")
    saved = s.file("archive.zip")
    expect(s.run([www + "/archive.zip", saved]), r"^saved 4118 bytes to " + re.escape(saved) + "$")
    same_bytes(saved, os.path.join(s.servers.value("http", "docroot"), "archive.zip"))
    absent = s.file("absent.zip")
    expect(s.run([www + "/absent.zip", absent], expect_rc=1), r"^the server answered 404$")
    if os.path.exists(absent):
        raise CheckFailed("an error page was saved")


def read_body(s):
    www = s.servers.url("http", "http", "nginx_port")
    expect(s.run([www + "/archive.zip"]), r"^type: application/zip$", r"^bytes: 4118$",
           r"^starts: 50 4b 03 04$")
    script = s.servers.url("http", "http", "script_port")
    expect(s.run([script + "/bytes?type=application/json&size=300"]),
           r"^type: application/json$", r"^bytes: 300$", r"^starts: 00 01 02 03$")
    began = time.monotonic()
    expect(s.run([script + "/stall?after=5000", "500"], expect_rc=1),
           r"^Error 12002 \(HTTP -- Body\): ")
    if time.monotonic() - began > 5:
        raise CheckFailed("the stalled read took %.1f s, not about 0.5" % (time.monotonic() - began))


def upload(s):
    body = b"name=skiff&text=first+line\n"
    form = s.file("form.txt", body)
    answer = s.run(["POST", s.servers.url("http", "http", "script_port") + "/echo", form])
    expect(answer, r"^status: 200$", r"^POST /echo HTTP/1\.0\r$", r"^Content-Length: %d\r$" % len(body),
           re.escape(body.decode()))
    data = secrets.token_bytes(10000)
    local = s.file("up.bin", data)
    name = unique("put") + ".bin"
    target = s.servers.url("http", "http", "nginx_port") + "/dav/" + name
    expect(s.run(["PUT", target, local]), r"^status: 201$")
    stored = os.path.join(s.servers.value("http", "docroot"), "dav", name)
    same_bytes(stored, local)
    expect(s.run(["PUT", target, local]), r"^status: 204$")  # replaced
    os.remove(stored)
    expect(s.run(["PUT", target, s.file("absent.bin")], expect_rc=1),
           r"^Error 2 \(HTTP -- Upload\): The system cannot find the file specified\.")


def headers(s):
    script = s.servers.url("http", "http", "script_port")
    # The scripted server answers /headers with the headers its query names.
    expect(s.run([script + "/headers?X-Served-By=skiff"]), r"^status: 200 OK$", r"^content length: 0$",
           r"^content type: text/plain$", r"^HTTP/1\.0 200 OK\r$", r"^X-Served-By: skiff\r$")
    # /echo returns the request as it arrived: the added line, and Accept replaced.
    echoed = s.run([script + "/echo", "X-Request: one", "Accept: text/plain"])
    expect(echoed, r"^X-Request: one\r$", r"^Accept: text/plain\r$")
    refuse(echoed, r"^Accept: \*/\*")
    expect(s.run([s.servers.url("http", "http", "nginx_port") + "/page.html"]),
           r"^content length: 109$", r"^content type: text/html$", r"^ETag: ")


def progress(s):
    www = s.servers.url("http", "http", "nginx_port")
    saved = s.file("text.txt")
    output = s.run([www + "/text10000.txt", saved])
    expect(output, r"^status: Successfully initialized internet functions$",
           r"^progress 40\.96%\nprogress 81\.92%\nprogress 100%\nprogress 100%\n",
           r"^status: Successfully unloaded internet functions$")
    same_bytes(saved, os.path.join(s.servers.value("http", "docroot"), "text10000.txt"))
    # Without a Content-Length the factors are estimates until the end claims 100.
    expect(s.run([s.servers.url("http", "http", "script_port") + "/nolength?size=10000", saved]),
           r"^progress 0\.39%$", r"^progress 100%$")


def cancel_resume(s):
    docroot = s.servers.value("http", "docroot")
    name = unique("resume") + ".bin"
    original = os.path.join(docroot, "dav", name)
    with open(original, "wb") as out:
        out.write(secrets.token_bytes(20000))
    try:
        saved = s.file(name)
        output = s.run([s.servers.url("http", "http", "nginx_port") + "/dav/" + name, saved])
        expect(output, r"^progress 20\.48%\nprogress 40\.96%\nstopped: The operation was cancelled\. 8192 bytes kept$",
               r"^resumed: 20000 bytes$")
        same_bytes(saved, original)
        # The rest came as a part: the server logged one 206 of the 11,808 bytes after the kept ones.
        log = read(os.path.join(s.servers.dirs["http"], "nginx-access.log")).decode(errors="replace")
        expect(log, r'"GET /dav/%s HTTP/1\.[01]" 206 11808 ' % re.escape(name))
        # A stop that never comes: the download simply ends.
        expect(s.run([s.servers.url("http", "http", "nginx_port") + "/dav/" + name, saved, "101"]),
               r"^finished before the stop$")
    finally:
        os.remove(original)


def errors(s):
    output = s.run([s.servers.url("ftp", "ftp", "pyftpdlib_port"), "absent.bin", s.file("absent.bin")])
    expect(output, r"^switch off: nothing raised, .*absent\.bin not created$",
           r"^switch on: Error 12003 \(FTP -- Download\): 550 ",
           r"^local file: Error 2 \(FTP -- Upload\): The system cannot find the file specified\.")


def ftp_listing(s):
    ftp = s.servers.url("ftp", "ftp", "pyftpdlib_port")
    expect(s.run([ftp, "sub"]), r"^in /sub$", r"^  \[inner\]$", r"^1 folders, 0 files$")
    expect(s.run([ftp, "/", "skiff", "skiffpass"]), r"^  \[scratch\]$", r"^  ten000\.bin  10000 bytes  \S",
           r"^  name with spaces\.txt  ")
    expect(s.run([ftp, "/", "skiff", "wrong"], expect_rc=1), r"^Error 12015 \(FTP::Connect\)")
    expect(s.run([ftp, "absent"], expect_rc=1), r"^Error 12003 \(FTP -- ChangeDirectory\): 550 ")
    # Two names that differ only in case cannot both be keys of a listing.
    expect(s.run([s.servers.url("ftp", "ftp", "vsftpd_port"), "cases"], expect_rc=1), r"^Error 457 ")
    trust = {"SSL_CERT_FILE": s.servers.path("secure", "ca.pem")}
    explicit = s.servers.url("ftpes", "secure", "ftps_explicit_port")
    expect(s.run([explicit, "sub"] + s.servers.account(), env=trust), r"^  \[inner\]$")
    expect(s.run([s.servers.url("ftps", "secure", "ftps_implicit_port"), "sub"], env=trust), r"^  \[inner\]$")
    # ftpes:// requires TLS: the plain server refuses AUTH TLS.
    expect(s.run([s.servers.url("ftpes", "ftp", "vsftpd_port")], expect_rc=1), r"^Error 12157 ")
    s.home_knowing_the_sftp_server()
    home = os.path.realpath(s.servers.value("secure", "sftp_home"))
    expect(s.run([s.servers.url("sftp", "secure", "sftp_port"), "sub"] + s.servers.account()),
           r"^in %s/sub$" % re.escape(home), r"^  \[inner\]$")


def ftp_transfer(s):
    trust = {"SSL_CERT_FILE": s.servers.path("secure", "ca.pem")}
    s.home_knowing_the_sftp_server()
    account = s.servers.account()
    servers = [
        ("ftp", s.servers.url("ftp", "ftp", "vsftpd_port"), s.servers.value("ftp", "vsftpd_root"), []),
        ("ftp", s.servers.url("ftp", "ftp", "pyftpdlib_port"), s.servers.value("ftp", "pyftpdlib_root"),
         ["skiff", "skiffpass"]),
        ("ftpes", s.servers.url("ftpes", "secure", "ftps_explicit_port"),
         s.servers.value("secure", "ftps_explicit_root"), account),
        ("ftps", s.servers.url("ftps", "secure", "ftps_implicit_port"),
         s.servers.value("secure", "ftps_implicit_root"), account),
        ("sftp", s.servers.url("sftp", "secure", "sftp_port"), s.servers.value("secure", "sftp_home"), account),
    ]
    data = secrets.token_bytes(50000)
    local = s.file("up.bin", data)
    for scheme, url, tree, login in servers:
        fetched = s.file(unique(scheme) + ".bin")
        expect(s.run(["get", url, "ten000.bin", fetched] + login, env=trust), r"^downloaded ten000\.bin to ")
        same_bytes(fetched, os.path.join(tree, "ten000.bin"))
        expect(s.run(["get", url, "sub/inner/deep.txt", fetched] + login, env=trust), r"^downloaded ")
        same_bytes(fetched, os.path.join(tree, "sub", "inner", "deep.txt"))
        remote = "scratch/" + unique(scheme) + ".bin"
        expect(s.run(["put", url, remote, local] + login, env=trust), r"^uploaded ")
        same_bytes(os.path.join(tree, remote), local)
        os.remove(os.path.join(tree, remote))


def proxy(s):
    proxy_address = "127.0.0.1:" + s.servers.value("http", "script_port")
    # Nothing listens on 127.0.0.2:9; only a request that went through the proxy is answered.
    expect(s.run([proxy_address, "http://127.0.0.2:9/echo"]),
           r"^status: 200$", r"^GET http://127\.0\.0\.2:9/echo HTTP/1\.0\r$")
    closed = refused_port()
    dead_proxy = "127.0.0.1:%d" % closed.getsockname()[1]
    direct = s.servers.url("http", "http", "script_port") + "/echo"
    expect(s.run([dead_proxy, direct, "127.0.0.1"]), r"^GET /echo HTTP/1\.0\r$")
    expect(s.run([dead_proxy, direct], expect_rc=1), r"^Error 12029 ")
    closed.close()


def trust_ca(s):
    http_ca = s.servers.path("http", "ca.pem")
    tls = lambda port: s.servers.url("https", "http", port, host="localhost") + "/page.html"
    expect(s.run([http_ca, tls("nginx_tls_port")]), r"^HTTPS status: 200$")
    expect(s.run([http_ca, tls("nginx_tls_wrongname_port")], expect_rc=1), r"^Error 12038 ")
    expect(s.run([http_ca, tls("nginx_tls_expired_port")], expect_rc=1), r"^Error 12037 ")
    secure_ca = s.servers.path("secure", "ca.pem")
    expect(s.run([secure_ca, s.servers.url("ftpes", "secure", "ftps_explicit_port")]),
           r"^FTPS log-in done, in /$")
    expect(s.run([secure_ca, s.servers.url("ftpes", "secure", "ftps_untrusted_port")], expect_rc=1),
           r"^Error 12045 \(FTP::Connect\)")


def sftp_host_key(s):
    url = s.servers.url("sftp", "secure", "sftp_port")
    args = [url] + s.servers.account()
    known_hosts = os.path.join(s.home(), ".ssh", "known_hosts")
    fingerprint = re.escape("SHA256:" + s.servers.value("secure", "sftp_host_ed25519_sha256"))
    asked = r"^ssh-ed25519 key fingerprint is %s\.$" % fingerprint
    expect(s.run(args, stdin="n\n", expect_rc=1), asked,
           r"^Error 12003 \(FTP::Connect\): The host key of .* is not known and was not trusted")
    if os.path.exists(known_hosts):
        raise CheckFailed("a refused key was recorded")
    expect(s.run(args, stdin="y\n"), asked, r"logged in, in ")
    server_key = s.servers.value("secure", "sftp_host_ed25519")
    recorded = read(known_hosts).decode()
    if recorded != "[127.0.0.1]:%s %s\n" % (s.servers.value("secure", "sftp_port"), server_key):
        raise CheckFailed("known_hosts holds %r" % recorded)
    # Known now: no question.
    refuse(s.run(args), r"Trust it")
    # Another key recorded for the server: refused without a question.
    other = read(s.servers.value("secure", "client_unknown_key") + ".pub").decode().split()
    with open(known_hosts, "w") as out:
        out.write("[127.0.0.1]:%s %s %s\n" % (s.servers.value("secure", "sftp_port"), other[0], other[1]))
    expect(s.run(args, expect_rc=1), r"^Error 12003 \(FTP::Connect\): WARNING: the host key of .* has changed")


def dialogs_console(s):
    url = s.servers.url("http", "http", "nginx_port") + "/page.html"
    chosen = s.file("chosen.html")
    expect(s.run([url], stdin=chosen + "\n"), r"^default: \[\]$",
           r"^Save as \[saved\.bin\]: saved to %s$" % re.escape(chosen))
    same_bytes(chosen, os.path.join(s.servers.value("http", "docroot"), "page.html"))
    expect(s.run([url]), r"^Save as \[saved\.bin\]: cancelled$")
    if os.path.exists(s.file("saved.bin")):
        raise CheckFailed("a cancelled dialog saved a file")


def dialogs_qt(s):
    runtime = s.home("runtime")
    os.chmod(runtime, 0o700)
    qt = {"QT_QPA_PLATFORM": "offscreen", "XDG_RUNTIME_DIR": runtime}
    picked = s.file("picked.txt", secrets.token_bytes(3000))
    name = unique("qt") + ".bin"
    url = s.servers.url("http", "http", "nginx_port") + "/dav/" + name
    expect(s.run([url, "--pick", picked], env=qt), r"^uploaded %s: 201$" % re.escape(picked))
    stored = os.path.join(s.servers.value("http", "docroot"), "dav", name)
    same_bytes(stored, picked)
    os.remove(stored)


def url_parts(s):
    output = s.run(["ftp://skiff@127.0.0.1:2121/pub/read%20me.txt", "HTTP://Example.COM/a/../b/./c.html?x=%41"])
    expect(output, r"^  scheme ftp \(1\)$", r"^  port   2121$", r"^  user   skiff$",
           r"^  path   /pub/read me\.txt$", r"^  host   example\.com$", r"^  path   /b/c\.html$",
           r"^  extra  \?x=A$")
    expect(s.run(["not a url"], expect_rc=1), r"^not a url: not a URL$")


def transfer_queue(s):
    docroot = s.servers.value("http", "docroot")
    www = s.servers.url("http", "http", "nginx_port")
    stem = unique("queue")
    names = ["%s-%02d.bin" % (stem, n) for n in range(20)]
    sizes = [20000 + 7919 * n for n in range(20)]
    for name, size in zip(names, sizes):
        with open(os.path.join(docroot, "dav", name), "wb") as out:
            out.write(secrets.token_bytes(size))
    try:
        folder = s.home("moved")
        output = s.run([folder] + [www + "/dav/" + name for name in names])
        expect(output, r"\r20/20 files, %d of %d bytes\n" % (sum(sizes), sum(sizes)),
               r"^moved 20 files, %d bytes$" % sum(sizes))
        # One line rewritten: every update begins with a carriage return, none with a new line.
        if output.count("\n") != 2 or output.count("\r") < 40:
            raise CheckFailed("not one progress line: %r" % output[:200])
        for name in names:
            same_bytes(os.path.join(folder, name), os.path.join(docroot, "dav", name))
        # The queue ran them side by side: nginx logged every one.
        log = read(os.path.join(s.servers.dirs["http"], "nginx-access.log")).decode(errors="replace")
        for name in names:
            expect(log, r'"GET /dav/%s HTTP/1\.[01]" 200 ' % re.escape(name))
        # A file that is not there fails alone; the others are moved.
        absent = "%s-absent.bin" % stem
        output = s.run([folder, www + "/dav/" + absent, www + "/dav/" + names[0]], expect_rc=1)
        expect(output, r"^%s: Error \d+ \(TransferQueue -- Download\): " % re.escape(www + "/dav/" + absent),
               r"^moved 1 files, %d bytes$" % sizes[0])
    finally:
        for name in names:
            os.remove(os.path.join(docroot, "dav", name))


SCENARIOS = {f.__name__: f for f in (
    fetch_text, save_file, read_body, upload, headers, progress, cancel_resume, errors, ftp_listing,
    ftp_transfer, proxy, trust_ca, sftp_host_key, dialogs_console, dialogs_qt, url_parts,
    transfer_queue)}


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in SCENARIOS:
        sys.stderr.write("usage: run_sample.py {%s} PROGRAM [ARGUMENT...]\n" % ",".join(SCENARIOS))
        return 2
    scratch = tempfile.mkdtemp(prefix="skiffline-sample-")
    command = [os.path.abspath(sys.argv[2])] + sys.argv[3:]
    scenario = Scenario(command, Servers(), scratch)
    try:
        SCENARIOS[sys.argv[1]](scenario)
    except (CheckFailed, OSError) as failure:
        print("\n".join(scenario.transcript))
        print("FAILED: %s" % failure)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("\n".join(scenario.transcript))
    print("%s: every check held" % sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
