#!/usr/bin/python3
"""Skiffline against curl on the same local servers.

Starts nginx (static files, PUT through its dav module, a location that takes a POST body and
drops it) and vsftpd (anonymous, passive, with upload) on 127.0.0.1 and free ports, with their
own configurations in a work folder, and for the FTPS and SFTP rows the secure test servers
(tests/servers/secure/secure_servers.py: vsftpd with explicit TLS, sshd, a test account) with
their state in the work folder; makes the test files there, and runs each row's work in turn
with the Skiffline client (skiffline_bench) and with curl, several rounds each. Every run is
checked for the work done (files byte-identical, listings complete). It prints the medians of
wall time, user+sys CPU time and peak RSS, and the ratios Skiffline/curl, as a Markdown table.

The SFTP rows are skipped, with a note in the table, when the client's FTP class has no SFTP
(its Connect takes sftp:// for an unknown scheme or a host name); their curl side still runs.

Downloads through Skiffline flush the file to disk before they return; their curl side is curl
followed by `sync FILE` (the same durability), and curl alone is shown beside it.

Usage: run.py --client PATH [--quick] [--rounds N] [--rows NAME,...] [--work DIR] [--table FILE]
  --quick   every row once at small sizes (the test suite's mode); exits 1 when a check fails
  --work    the work folder (default: a new folder in the system's temporary folder, removed
            at the end); its files are on one file system for both sides
"""

import argparse
import grp
import os
import pathlib
import platform
import pwd
import re
import shlex
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

KiB, MiB, GiB = 1 << 10, 1 << 20, 1 << 30
TIME = "/usr/bin/time"
VSFTPD = "/usr/sbin/vsftpd"
PYTHON = "/usr/bin/python3"
SECURE_SERVERS = str(pathlib.Path(__file__).resolve().parent.parent /
                     "tests" / "servers" / "secure" / "secure_servers.py")
SECURE_TIMEOUT = 180.0
SECURE_PREFIXES = ("ftps-", "sftp-")
START_TIMEOUT = 30.0
STOP_TIMEOUT = 10.0
DROP_ANSWER = "taken\n"

# name: (full size, quick size)
SIZES = {
    "big": (GiB, 2 * MiB + 123),
    "post": (256 * MiB, MiB + 45),
    "mid": (MiB, 64 * KiB + 7),
    "small": (KiB, KiB),
    "requests": (1000, 20),
    "entries": (10000, 300),
}


def human(size):
    for unit, factor in (("GiB", GiB), ("MiB", MiB), ("KiB", KiB)):
        if size >= factor and size % factor == 0:
            return "%d %s" % (size // factor, unit)
    return "%d B" % size


# --- servers ------------------------------------------------------------------------------------

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def accepts(port, greeting):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=2) as s:
            if not greeting:
                return True
            s.settimeout(2)
            return s.recv(4).startswith(greeting)
    except OSError:
        return False


NGINX_CONFIG = """{user}
daemon off;
master_process on;
worker_processes 1;
pid {work}/nginx.pid;
error_log {work}/logs/nginx-error.log warn;
events {{ worker_connections 1024; }}
http {{
    log_format bench '$request_method $uri $status $request_length $bytes_sent';
    access_log {work}/logs/nginx-access.log bench;
    client_body_temp_path {work}/tmp/body;
    proxy_temp_path {work}/tmp/proxy;
    fastcgi_temp_path {work}/tmp/fastcgi;
    uwsgi_temp_path {work}/tmp/uwsgi;
    scgi_temp_path {work}/tmp/scgi;
    types {{
        text/plain txt;
        application/octet-stream bin;
    }}
    default_type application/octet-stream;
    sendfile on;
    keepalive_timeout 15;
    client_max_body_size 0;
    root {work}/www;
    server {{
        listen 127.0.0.1:{port};
        server_name localhost;
        location /dav/ {{
            dav_methods PUT DELETE;
            dav_access user:rw group:r all:r;
        }}
        # Reads the whole body (into a temporary file) before it answers, through a server
        # that is not sent the body. A plain `return` would answer at once and let the client
        # stop sending.
        location = /drop {{
            proxy_pass http://unix:{work}/drop.sock:/;
            proxy_pass_request_body off;
            proxy_set_header Content-Length "";
        }}
    }}
    server {{
        listen unix:{work}/drop.sock;
        location / {{ return 200 "{answer}"; }}
    }}
}}
"""


def vsftpd_config(work, port):
    lines = {
        "listen": "YES", "listen_ipv6": "NO", "background": "NO",
        "listen_address": "127.0.0.1", "listen_port": str(port),
        "anonymous_enable": "YES", "local_enable": "NO", "write_enable": "YES",
        "anon_root": os.path.join(work, "ftp"), "no_anon_password": "YES",
        "anon_upload_enable": "YES", "anon_mkdir_write_enable": "YES",
        "anon_other_write_enable": "YES", "anon_world_readable_only": "NO",
        "anon_umask": "022", "ftp_username": "ftp", "nopriv_user": "nobody",
        "secure_chroot_dir": os.path.join(work, "vsftpd-empty"),
        "pasv_enable": "YES", "port_enable": "YES", "connect_from_port_20": "NO",
        "seccomp_sandbox": "NO", "isolate": "NO", "isolate_network": "NO",
        "xferlog_enable": "NO", "syslog_enable": "NO", "dirmessage_enable": "NO",
        "use_localtime": "NO", "max_clients": "0", "max_per_ip": "0",
        "idle_session_timeout": "120", "data_connection_timeout": "60",
        "vsftpd_log_file": os.path.join(work, "logs", "vsftpd.log"),
    }
    return "".join("%s=%s\n" % item for item in lines.items())


class Servers:
    """nginx and vsftpd of one work folder; stop() ends exactly the processes start() began."""

    def __init__(self, work):
        self.work = work
        self.processes = []
        self.http_port = self.ftp_port = None

    def spawn(self, name, argv):
        log = open(os.path.join(self.work, "logs", name + ".log"), "ab")
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                   start_new_session=True, close_fds=True)
        log.close()
        self.processes.append(process)
        return process

    def start_one(self, name, write_config, argv, greeting):
        # The port is free when chosen; a server that lost it to another program exits at
        # once, and another port is tried.
        for _ in range(5):
            port = free_port()
            write_config(port)
            process = self.spawn(name, argv)
            deadline = time.monotonic() + START_TIMEOUT
            while time.monotonic() < deadline and process.poll() is None:
                if accepts(port, greeting):
                    return port
                time.sleep(0.05)
            self.end(process)
        raise RuntimeError("%s did not start; see %s/logs" % (name, self.work))

    def start(self):
        work = self.work
        for folder in ("body", "proxy", "fastcgi", "uwsgi", "scgi"):
            os.makedirs(os.path.join(work, "tmp", folder), exist_ok=True)
        os.makedirs(os.path.join(work, "vsftpd-empty"), mode=0o755, exist_ok=True)
        user = ""
        if os.geteuid() == 0:
            user = "user %s %s;" % (pwd.getpwuid(os.getuid()).pw_name,
                                    grp.getgrgid(os.getgid()).gr_name)
        nginx_conf = os.path.join(work, "nginx.conf")
        vsftpd_conf = os.path.join(work, "vsftpd.conf")

        def write(path, text):
            with open(path, "w") as out:
                out.write(text)

        self.http_port = self.start_one(
            "nginx",
            lambda port: write(nginx_conf, NGINX_CONFIG.format(
                user=user, work=work, port=port, answer=DROP_ANSWER.replace("\n", "\\n"))),
            ["nginx", "-p", work, "-c", nginx_conf, "-e",
             os.path.join(work, "logs", "nginx-error.log")], None)
        self.ftp_port = self.start_one(
            "vsftpd", lambda port: write(vsftpd_conf, vsftpd_config(work, port)),
            [VSFTPD, vsftpd_conf], b"220")

    @staticmethod
    def end(process):
        for sig in (signal.SIGTERM, signal.SIGKILL):
            if process.poll() is not None:
                return
            try:
                os.killpg(process.pid, sig)
            except ProcessLookupError:
                return
            try:
                process.wait(timeout=STOP_TIMEOUT)
                return
            except subprocess.TimeoutExpired:
                pass

    def stop(self):
        for process in self.processes:
            self.end(process)
        self.processes = []


class SecureServers:
    """The secure test servers, started and stopped by secure_servers.py with their state in
    WORK/secure: the explicit-TLS vsftpd (anonymous, writes below scratch/) and sshd (the test
    account, whose home has scratch/ writable). Only those two serve rows."""

    def __init__(self, work):
        self.work = work
        self.state = os.path.join(work, "secure")
        self.started = False

    def tool(self, command):
        with open(os.path.join(self.work, "logs", "secure-servers.log"), "ab") as log:
            result = subprocess.run([PYTHON, SECURE_SERVERS, command, self.state],
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                    timeout=SECURE_TIMEOUT)
        if result.returncode != 0:
            raise RuntimeError("secure_servers.py %s failed; see %s/logs/secure-servers.log"
                               % (command, self.work))

    def value(self, name):
        with open(os.path.join(self.state, name)) as source:
            return source.read().strip()

    def start(self):
        self.started = True
        self.tool("start")
        self.ftps_port = int(self.value("ftps_explicit_port"))
        self.sftp_port = int(self.value("sftp_port"))
        self.ca = os.path.join(self.state, "ca.pem")
        self.user, self.password = self.value("test_user"), self.value("test_password")
        self.ftps_root = self.value("ftps_explicit_root")
        self.sftp_home = self.value("sftp_home")
        # A HOME for both sides of the SFTP rows: its .ssh/known_hosts holds the server's keys.
        self.home = os.path.join(self.work, "ssh-home")
        os.makedirs(os.path.join(self.home, ".ssh"), mode=0o700)
        shutil.copy(os.path.join(self.state, "known_hosts"),
                    os.path.join(self.home, ".ssh", "known_hosts"))

    def stop(self):
        if self.started:
            self.started = False
            self.tool("stop")


# --- test files ---------------------------------------------------------------------------------

def write_random(path, size):
    with open(path, "wb") as out:
        left = size
        while left:
            piece = min(left, 4 * MiB)
            out.write(os.urandom(piece))
            left -= piece


def make_files(work, size):
    """The data files, linked into both servers' trees (one copy, one file system)."""
    data = os.path.join(work, "data")
    www = os.path.join(work, "www")
    ftp = os.path.join(work, "ftp")
    for folder in (data, os.path.join(www, "dav"), os.path.join(ftp, "many"),
                   os.path.join(work, "out"), os.path.join(work, "logs")):
        os.makedirs(folder, exist_ok=True)
    for name in ("big", "post", "mid"):
        write_random(os.path.join(data, name + ".bin"), size[name])
    line = b"Skiffline benchmark text, one line of sixty-four bytes each...\n"
    with open(os.path.join(data, "small.txt"), "wb") as out:
        out.write((line * (size["small"] // len(line) + 1))[:size["small"]])
    for name in ("big.bin", "mid.bin", "small.txt"):
        os.link(os.path.join(data, name), os.path.join(www, name))
    for name in ("big.bin", "mid.bin"):
        os.link(os.path.join(data, name), os.path.join(ftp, name))
    for i in range(size["entries"]):
        with open(os.path.join(ftp, "many", "f%05d.txt" % i), "wb") as out:
            out.write(b"%d\n" % i)
    # vsftpd's anonymous user reads the tree and writes only below scratch/; the root of the
    # tree must not be writable by it.
    scratch = os.path.join(ftp, "scratch")
    os.makedirs(scratch)
    if os.geteuid() == 0:
        account = pwd.getpwnam("ftp")
        os.chown(scratch, account.pw_uid, account.pw_gid)
    os.chmod(scratch, 0o777)
    for folder in (work, data, www, os.path.join(www, "dav"), ftp):
        os.chmod(folder, 0o755)
    # nginx's dav module writes its uploads as the worker's user.
    os.chmod(os.path.join(www, "dav"), 0o777)


def link_secure_files(work, secure):
    """The data files of the FTPS and SFTP rows, linked into the secure servers' trees."""
    for tree in (secure.ftps_root, secure.sftp_home):
        for name in ("big.bin", "mid.bin"):
            os.link(os.path.join(work, "data", name), os.path.join(tree, name))


# --- checks -------------------------------------------------------------------------------------

def same_bytes(path, reference):
    if not os.path.isfile(path):
        return "%s is missing" % path
    if os.path.getsize(path) != os.path.getsize(reference):
        return "%s has %d bytes, %s %d" % (path, os.path.getsize(path), reference,
                                          os.path.getsize(reference))
    with open(path, "rb") as a, open(reference, "rb") as b:
        while True:
            x, y = a.read(MiB), b.read(MiB)
            if x != y:
                return "%s differs from %s" % (path, reference)
            if not x:
                return None


def remove(path):
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.remove(path)


# --- rows ---------------------------------------------------------------------------------------

class Side:
    """One way of doing a row's work: the command, what to clear before it (and the folders
    to make afresh), how to check it, and its environment (None: this program's)."""

    def __init__(self, argv, clear=(), check=None, folders=(), env=None):
        self.argv, self.clear, self.check, self.folders = argv, list(clear), check, folders
        self.env = env


class Row:
    """skip_if(run) of the Skiffline side's run gives a note when the row cannot be measured
    on that side (a missing transport): the row is then skipped there, its curl side still run."""

    def __init__(self, name, title, skiffline, curl, curl_alone=None, target=1.0, pair=None,
                 skip_if=None):
        self.name, self.title, self.target, self.pair = name, title, target, pair
        self.sides = {"Skiffline": skiffline, "curl": curl}
        if curl_alone:
            self.sides["curl alone"] = curl_alone
        self.skip_if, self.skipped = skip_if, None


def environment(add=None, drop=()):
    """This program's environment without the variables that choose what TLS trusts (only the
    test authority, given explicitly, is trusted), then drop removed and add set."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("SSL_CERT_DIR", "SSL_CERT_FILE", "CURL_CA_BUNDLE") + tuple(drop)}
    env.update(add or {})
    return env


# An SFTP row's Skiffline side whose Connect does not know sftp:// (a client built before the
# FTP class had SFTP takes it for an unknown scheme, 12006, or a host name, 12007) is skipped, not
# failed. Any other failure, a refused connection (12029) among them, fails the run.
SFTP_MISSING = re.compile(r"FTP::Connect: error (12006|12007): [^\n]*")


def sftp_missing(run):
    found = run.error and SFTP_MISSING.search(run.error)
    if not found:
        return None
    return ("not measured: this client's FTP class has no SFTP (`%s`)" % found.group(0).strip())


def then_sync(argv, files):
    """curl, then `sync FILE...`: the durability of a Skiffline download."""
    return ["/bin/sh", "-c", shlex.join(argv) + " && exec sync " + shlex.join(files)]


def make_rows(client, work, http, ftp, size, secure=None):
    data = os.path.join(work, "data")
    out = os.path.join(work, "out")
    curl = ["curl", "--silent", "--show-error", "--fail"]
    rows = []

    def source(name):
        return os.path.join(data, name)

    def output_is(path, reference):
        return lambda stdout: same_bytes(path, reference)

    def answer_is(text):
        return lambda stdout: None if stdout == text else "the answer was %r" % stdout[:200]

    def download(name, title, client_argv, fetch, mine, theirs, ref, pair, log_in=(),
                 envs=(None, None), skip_if=None):
        """A download: its curl side is curl then `sync FILE`, and curl alone is shown beside.
        log_in follows the Skiffline side's FILE; envs are the environments of the Skiffline
        and the curl sides."""
        fetch = fetch + ["-o", theirs]
        mine_env, theirs_env = envs
        return Row(name, title,
                   Side(client_argv + [mine] + list(log_in), [mine], output_is(mine, ref),
                        env=mine_env),
                   Side(then_sync(fetch, [theirs]), [theirs], output_is(theirs, ref),
                        env=theirs_env),
                   Side(fetch, [theirs], output_is(theirs, ref), env=theirs_env), pair=pair,
                   skip_if=skip_if)

    def upload(name, title, client_argv, send, mine, theirs, ref, pair, envs=(None, None),
               skip_if=None):
        """An upload: both sides are checked by the file the server stored."""
        mine_env, theirs_env = envs
        return Row(name, title,
                   Side(client_argv, [mine], output_is(mine, ref), env=mine_env),
                   Side(send, [theirs], output_is(theirs, ref), env=theirs_env), pair=pair,
                   skip_if=skip_if)

    dav, scratch = os.path.join(work, "www", "dav"), os.path.join(work, "ftp", "scratch")
    for scale, file, pair in (("big", "big.bin", "mid"), ("mid", "mid.bin", None)):
        label, ref = human(size[scale]), source(file)
        pair_of = lambda row: pair and row + "-" + pair
        rows.append(download(
            "http-get-" + scale, "HTTP GET %s (Download)" % label,
            [client, "http-get", "%s/%s" % (http, file)],
            curl + ["--http1.0", "%s/%s" % (http, file)],
            os.path.join(out, "get-s.bin"), os.path.join(out, "get-c.bin"), ref,
            pair_of("http-get")))
        # PUT through nginx's dav module.
        rows.append(upload(
            "http-put-" + scale, "HTTP PUT %s (Upload)" % label,
            [client, "http-put", "%s/dav/put-s.bin" % http, ref],
            curl + ["--http1.0", "-o", "/dev/null", "-T", ref, "%s/dav/put-c.bin" % http],
            os.path.join(dav, "put-s.bin"), os.path.join(dav, "put-c.bin"), ref,
            pair_of("http-put")))
        rows.append(download(
            "ftp-retr-" + scale, "FTP RETR %s (Download)" % label,
            [client, "ftp-get", ftp, file], curl + ["%s/%s" % (ftp, file)],
            os.path.join(out, "retr-s.bin"), os.path.join(out, "retr-c.bin"), ref,
            pair_of("ftp-retr")))
        rows.append(upload(
            "ftp-stor-" + scale, "FTP STOR %s (Upload)" % label,
            [client, "ftp-put", ftp, ref, "scratch/stor-s.bin"],
            curl + ["-T", ref, "%s/scratch/stor-c.bin" % ftp],
            os.path.join(scratch, "stor-s.bin"), os.path.join(scratch, "stor-c.bin"), ref,
            pair_of("ftp-stor")))
        if not secure:
            continue
        # FTP with explicit TLS (required), passive, anonymous, on the secure vsftpd: the
        # Skiffline side trusts the test authority through SSL_CERT_FILE, curl through --cacert.
        ftpes = "ftpes://127.0.0.1:%d" % secure.ftps_port
        ftps_curl = curl + ["--ssl-reqd", "--cacert", secure.ca]
        ftps_url = "ftp://127.0.0.1:%d" % secure.ftps_port
        ftps_envs = (environment({"SSL_CERT_FILE": secure.ca}), environment())
        ftps_scratch = os.path.join(secure.ftps_root, "scratch")
        rows.append(download(
            "ftps-retr-" + scale, "FTPS RETR %s (Download)" % label,
            [client, "ftp-get", ftpes, file], ftps_curl + ["%s/%s" % (ftps_url, file)],
            os.path.join(out, "retr-s.bin"), os.path.join(out, "retr-c.bin"), ref,
            pair_of("ftps-retr"), envs=ftps_envs))
        rows.append(upload(
            "ftps-stor-" + scale, "FTPS STOR %s (Upload)" % label,
            [client, "ftp-put", ftpes, ref, "scratch/stor-s.bin"],
            ftps_curl + ["-T", ref, "%s/scratch/stor-c.bin" % ftps_url],
            os.path.join(ftps_scratch, "stor-s.bin"), os.path.join(ftps_scratch, "stor-c.bin"),
            ref, pair_of("ftps-stor"), envs=ftps_envs))
        # SFTP as the test account with its password; both sides check the host key against
        # $HOME/.ssh/known_hosts (the servers' keys) and know nothing else. Remote paths are
        # the home's: relative for the FTP class, /~/ in curl's URL.
        sftp = "sftp://127.0.0.1:%d" % secure.sftp_port
        sftp_curl = curl + ["-u", "%s:%s" % (secure.user, secure.password)]
        sftp_env = environment({"HOME": secure.home})
        log_in = [secure.user, secure.password]
        sftp_scratch = os.path.join(secure.sftp_home, "scratch")
        rows.append(download(
            "sftp-retr-" + scale, "SFTP RETR %s (Download)" % label,
            [client, "ftp-get", sftp, file], sftp_curl + ["%s/~/%s" % (sftp, file)],
            os.path.join(out, "retr-s.bin"), os.path.join(out, "retr-c.bin"), ref,
            pair_of("sftp-retr"), log_in, (sftp_env, sftp_env), sftp_missing))
        rows.append(upload(
            "sftp-stor-" + scale, "SFTP STOR %s (Upload)" % label,
            [client, "ftp-put", sftp, ref, "scratch/stor-s.bin"] + log_in,
            sftp_curl + ["-T", ref, "%s/~/scratch/stor-c.bin" % sftp],
            os.path.join(sftp_scratch, "stor-s.bin"), os.path.join(sftp_scratch, "stor-c.bin"),
            ref, pair_of("sftp-stor"), (sftp_env, sftp_env), sftp_missing))

    for scale, file, pair in (("post", "post.bin", "mid"), ("mid", "mid.bin", None)):
        ref = source(file)
        rows.append(Row(
            "http-post-" + scale, "HTTP POST %s (Upload)" % human(size[scale]),
            Side([client, "http-post", "%s/drop" % http, ref], (), answer_is(DROP_ANSWER)),
            # -T streams the file as curl's body, as Upload does (--data-binary would read it
            # whole into memory first).
            Side(curl + ["--http1.0", "-X", "POST", "-T", ref, "%s/drop" % http], (),
                 answer_is(DROP_ANSWER)),
            pair=pair and "http-post-" + pair))

    # Many small GETs in one process, each to its own file.
    count, small = size["requests"], source("small.txt")
    mine, theirs = os.path.join(out, "many-s"), os.path.join(out, "many-c")

    def all_fetched(folder):
        def check(stdout):
            names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
            if names != sorted(str(i) for i in range(1, count + 1)):
                return "%s holds %d of the %d files" % (folder, len(names), count)
            return next((e for e in (same_bytes(os.path.join(folder, n), small)
                                     for n in names) if e), None)
        return check

    url = "%s/small.txt" % http
    fetch_all = curl + ["--http1.0", "%s?[1-%d]" % (url, count), "-o", theirs + "/#1"]
    theirs_files = [os.path.join(theirs, str(i)) for i in range(1, count + 1)]
    rows.append(Row(
        "http-many", "%d HTTP/1.0 GETs of %s (Download each)" % (count, human(size["small"])),
        Side([client, "http-many", url, str(count), mine], [mine], all_fetched(mine), [mine]),
        Side(then_sync(fetch_all, theirs_files), [theirs], all_fetched(theirs), [theirs]),
        Side(fetch_all, [theirs], all_fetched(theirs), [theirs])))

    # The same with HTML, which sends each request twice.
    def all_read(stdout):
        lines = stdout.splitlines()
        good = sum(1 for line in lines if line == "200 %d" % size["small"])
        return None if good == count == len(lines) else "curl read %d of %d" % (good, count)

    rows.append(Row(
        "http-html", "%d HTTP/1.0 GETs of %s (HTML each)" % (count, human(size["small"])),
        Side([client, "http-html", url, str(count), str(size["small"])]),
        Side(curl + ["--http1.0", "-o", "/dev/null", "-w", "%{http_code} %{size_download}\\n",
                     "%s?[1-%d]" % (url, count)], (), all_read),
        target=2.0))

    # A listing of a folder of many entries.
    entries = size["entries"]
    listing = os.path.join(out, "list-c.txt")

    def count_is(stdout):
        return None if stdout.strip() == str(entries) else "listed %r" % stdout.strip()

    def lines_are(stdout):
        with open(listing) as source_file:
            got = sum(1 for line in source_file if line.strip())
        return None if got == entries else "curl listed %d of %d" % (got, entries)

    rows.append(Row(
        "ftp-list", "FTP listing of %d entries (EnumerateFolder)" % entries,
        Side([client, "ftp-list", ftp, "many"], (), count_is),
        Side(curl + ["-o", listing, "%s/many/" % ftp], [listing], lines_are)))
    return rows


# --- measuring ----------------------------------------------------------------------------------

class Run:
    def __init__(self, wall, cpu, rss_kib, error=None):
        self.wall, self.cpu, self.rss_kib, self.error = wall, cpu, rss_kib, error


def measure(side, logs, label, timeout):
    """Runs one side under /usr/bin/time; wall time from the clock around it, CPU time
    (user+sys) from the rusage of the whole run in microseconds, peak RSS from time's %M."""
    for path in side.clear:
        remove(path)
    for path in side.folders:
        os.makedirs(path)
    time_file = os.path.join(logs, "time.txt")
    with open(os.path.join(logs, label + ".stdout"), "w+") as stdout, \
            open(os.path.join(logs, label + ".stderr"), "w+") as stderr:
        start = time.perf_counter()
        process = subprocess.Popen([TIME, "-f", "%e %U %S %M", "-o", time_file] + side.argv,
                                   stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                                   start_new_session=True, env=side.env)
        timer = threading.Timer(timeout, lambda: os.killpg(process.pid, signal.SIGKILL))
        timer.daemon = True
        timer.start()
        try:
            _, status, usage = os.wait4(process.pid, 0)
        except BaseException:
            # Stopped from outside: the run goes with it.
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            raise
        finally:
            timer.cancel()
        wall = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        stdout.seek(0)
        stderr.seek(0)
        output, errors = stdout.read(), stderr.read()
    cpu = usage.ru_utime + usage.ru_stime
    try:
        with open(time_file) as source:
            rss = int(source.read().split()[-1])
    except (OSError, ValueError, IndexError):
        rss = usage.ru_maxrss
    error = None
    if process.returncode != 0:
        error = "exit %d: %s" % (process.returncode, errors.strip()[-500:])
    elif side.check:
        error = side.check(output)
    return Run(wall, cpu, rss, error)


def run_rows(rows, rounds, logs, timeout, report):
    """Every side of every row, the sides of a row taking turns in each round."""
    results = {}
    for row in rows:
        runs = {name: [] for name in row.sides}
        for round_number in range(1, rounds + 1):
            for name, side in row.sides.items():
                if name == "Skiffline" and row.skipped:
                    continue
                label = "%s-%s-%d" % (row.name, name.replace(" ", "-"), round_number)
                run = measure(side, logs, label, timeout)
                if name == "Skiffline" and row.skip_if and not runs[name]:
                    row.skipped = row.skip_if(run)
                    if row.skipped:
                        report("%-14s %-10s round %d: skipped, %s" % (
                            row.name, name, round_number, row.skipped))
                        continue
                runs[name].append(run)
                report("%-14s %-10s round %d: wall %.3f s, cpu %.3f s, rss %.1f MiB%s" % (
                    row.name, name, round_number, run.wall, run.cpu, run.rss_kib / 1024,
                    "  FAILED: " + run.error if run.error else ""))
        for side in row.sides.values():
            for path in side.clear:
                remove(path)
        results[row.name] = runs
    return results


# --- report -------------------------------------------------------------------------------------

def medians(runs):
    return (statistics.median(r.wall for r in runs), statistics.median(r.cpu for r in runs),
            statistics.median(r.rss_kib for r in runs) / 1024)


def ratio(a, b):
    return a / b if b > 0 else float("inf")


def machine():
    model = "unknown"
    try:
        with open("/proc/cpuinfo") as info:
            model = next((line.split(":", 1)[1].strip() for line in info
                          if line.startswith("model name")), model)
    except OSError:
        pass
    try:
        curl_version = subprocess.run(["curl", "--version"], capture_output=True, text=True,
                                      timeout=10).stdout.split()[3]
    except (OSError, IndexError, subprocess.SubprocessError):
        curl_version = "unknown"
    return ("nproc %d; CPU %s; kernel %s; %s" % (
        len(os.sched_getaffinity(0)), model, platform.release(), curl_version))


def table(rows, results, rounds):
    lines = [
        "Medians of %d round%s; CPU is user+sys; ratio is Skiffline/curl. For downloads the "
        "curl column is curl then `sync FILE`; curl alone is in the last column." % (
            rounds, "" if rounds == 1 else "s"),
        "",
        "| Row | Skiffline wall s | curl wall s | wall ratio | Skiffline CPU s | curl CPU s "
        "| CPU ratio | target | Skiffline RSS MiB | curl RSS MiB | curl alone wall s / CPU s |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    missed, skipped = [], []
    for row in rows:
        runs = results[row.name]
        c_wall, c_cpu, c_rss = medians(runs["curl"])
        alone = "—"
        if "curl alone" in runs:
            a_wall, a_cpu, _ = medians(runs["curl alone"])
            alone = "%.3f / %.3f" % (a_wall, a_cpu)
        if row.skipped:
            lines.append("| %s | skipped | %.3f | — | skipped | %.3f | — | ≤ %.1f | — | %.1f | %s |"
                         % (row.title, c_wall, c_cpu, row.target, c_rss, alone))
            skipped.append("%s: %s" % (row.title, row.skipped))
            continue
        s_wall, s_cpu, s_rss = medians(runs["Skiffline"])
        wall_ratio, cpu_ratio = ratio(s_wall, c_wall), ratio(s_cpu, c_cpu)
        lines.append("| %s | %.3f | %.3f | %.2f | %.3f | %.3f | %.2f | ≤ %.1f | %.1f | %.1f | %s |"
                     % (row.title, s_wall, c_wall, wall_ratio, s_cpu, c_cpu, cpu_ratio,
                        row.target, s_rss, c_rss, alone))
        for what, value in (("wall", wall_ratio), ("CPU", cpu_ratio)):
            if value > row.target:
                missed.append("%s: %s ratio %.2f > %.1f" % (row.title, what, value, row.target))
        # Peak memory is a target of the large transfers: no higher than curl's, and within
        # 2 MiB of the same transfer at the small size.
        if row.pair and s_rss > c_rss:
            missed.append("%s: peak RSS %.1f MiB > curl's %.1f MiB" % (row.title, s_rss, c_rss))
        if row.pair in results and results[row.pair]["Skiffline"]:
            _, _, small_rss = medians(results[row.pair]["Skiffline"])
            if s_rss - small_rss > 2:
                missed.append("%s: peak RSS %.1f MiB, %.1f MiB above its small run" % (
                    row.title, s_rss, s_rss - small_rss))
    lines += ["", "Machine: " + machine()]
    if skipped:
        lines += ["", "Skipped on the Skiffline side (curl's side measured and checked):"] + [
            "- " + s for s in skipped]
    if missed:
        lines += ["", "Targets missed:"] + ["- " + m for m in missed]
    else:
        lines += ["", "All targets met."]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--client", required=True, help="the skiffline_bench program")
    parser.add_argument("--quick", action="store_true", help="small sizes, one round")
    parser.add_argument("--rounds", type=int, help="rounds per side (default 5; quick 1)")
    parser.add_argument("--rows", help="comma-separated row names (default: all)")
    parser.add_argument("--work", help="work folder (kept when given)")
    parser.add_argument("--table", help="also write the table to this file")
    args = parser.parse_args()
    # A stop request (ctest's time-out, Ctrl-C) still stops the servers.
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: sys.exit(1))

    size = {name: values[1 if args.quick else 0] for name, values in SIZES.items()}
    rounds = args.rounds or (1 if args.quick else 5)
    client = os.path.abspath(args.client)
    if args.work:
        work = os.path.abspath(args.work)
        remove(work)
        os.makedirs(work)
    else:
        work = tempfile.mkdtemp(prefix="skiffline-bench-")
    servers, secure = Servers(work), SecureServers(work)
    # The secure servers only when a row wants them.
    wanted_secure = not args.rows or any(name.startswith(SECURE_PREFIXES)
                                         for name in args.rows.split(","))
    try:
        make_files(work, size)
        servers.start()
        if wanted_secure:
            secure.start()
            link_secure_files(work, secure)
        http = "http://127.0.0.1:%d" % servers.http_port
        ftp = "ftp://127.0.0.1:%d" % servers.ftp_port
        rows = make_rows(client, work, http, ftp, size, secure if wanted_secure else None)
        if args.rows:
            wanted = args.rows.split(",")
            unknown = set(wanted) - {row.name for row in rows}
            if unknown:
                sys.exit("unknown rows: " + ", ".join(sorted(unknown)) + "; rows are " +
                         ", ".join(row.name for row in rows))
            rows = [row for row in rows if row.name in wanted]
        results = run_rows(rows, rounds, os.path.join(work, "logs"),
                           60 if args.quick else 900, lambda line: print(line, flush=True))
    finally:
        try:
            servers.stop()
        finally:
            secure.stop()
    failures = [(row.name, name, run.error) for row in rows
                for name, runs in results[row.name].items() for run in runs if run.error]
    text = table(rows, results, rounds)
    print()
    print(text, end="")
    if args.table:
        with open(args.table, "w") as out:
            out.write(text)
    if not args.work and not failures:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        for row, name, error in failures:
            print("FAILED %s (%s): %s" % (row, name, error), file=sys.stderr)
        print("work folder kept: " + work, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
