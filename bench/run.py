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

nginx also serves HTTPS, with a certificate of a test authority made in the work folder. The
link rows go through skiffline_delay_relay (bench/DelayRelay.cpp), which delays every byte
25 ms each way (a 50 ms round trip) between the client and nginx or vsftpd; for them the run
also counts what each side sent (nginx's access log, the relay's log of FTP commands) and shows
the least time the job could take. The memory row prints the client's resident memory after
1,000 and more requests on one object.

The queue's rows run many files at once through one TransferQueue (skiffline_bench queue-get)
over the link, against curl --parallel, aria2c and lftp (a third relay stands in front of the
secure servers' sshd for SFTP), count every side's connections and log-ins, and compare the
queue with the best peer of each measure; its memory row compares the peak RSS of 10,000
downloads queued with that of the 4 it runs at once.

Usage: run.py --client PATH [--relay PATH] [--quick] [--rounds N] [--rows NAME,...] [--work DIR]
              [--table FILE]
  --relay   the skiffline_delay_relay program (default: beside the client)
  --quick   every row once at small sizes (the test suite's mode); exits 1 when a check fails
  --work    the work folder (default: a new folder in the system's temporary folder, removed
            at the end); its files are on one file system for both sides
"""

import argparse
import collections
import glob
import grp
import os
import pathlib
import platform
import pwd
import re
import resource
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
PYTHON_TRANSFER = str(pathlib.Path(__file__).resolve().parent / "python_transfer.py")
REAP_ALL = str(pathlib.Path(__file__).resolve().parent / "reap_all.py")
SECURE_SERVERS = str(pathlib.Path(__file__).resolve().parent.parent /
                     "tests" / "servers" / "secure" / "secure_servers.py")
SECURE_TIMEOUT = 180.0
SECURE_PREFIXES = ("ftps-", "sftp-")
LINK_PREFIX = "link-"
# The link's delay each way: a round trip through the relay costs twice this.
LINK_DELAY_MS = 25
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent /
                       "tests" / "servers" / "secure"))
import certificates  # noqa: E402  (the test servers' authority and certificate maker)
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
    # the link rows
    "link": (64 * MiB, MiB),
    "link_small": (10 * KiB, 10 * KiB),
    "link_requests": (100, 10),
    "link_entries": (1000, 100),
    # the memory row: requests on one object, and the file each fetches
    "memory_requests": (100000, 2000),
    "tiny": (64, 64),
    # the queue's rows (over the link but the memory row): the files of each, and how many
    # the memory row queues (against QUEUE_RUNNING)
    "queue_big": (8, 8),
    "queue_small": (1000, 20),
    "queue_files": (200, 8),
    "queue_memory": (10000, 200),
}
# How many transfers the queue's memory row runs at once, and how many of them it queues on its
# other side; what it may cost to have the rest queued besides.
QUEUE_RUNNING = 4
QUEUE_MEMORY_TARGET_MIB = 4.0
# Where the memory row's client prints its resident memory (those not above its count are
# left out).
MEMORY_MARKS = (1000, 10000, 100000)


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
    # $connection and $connection_requests tell how many connections a run made and how many
    # requests each carried.
    log_format bench '$request_method $uri $status $request_length $bytes_sent '
                     '$connection $connection_requests';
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
    keepalive_requests 1000000;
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
    # The same tree over TLS, with a certificate of the bench's own test authority.
    server {{
        listen 127.0.0.1:{tls_port} ssl;
        server_name localhost;
        ssl_certificate {work}/pki/server.pem;
        ssl_certificate_key {work}/pki/server.key;
        location /dav/ {{
            dav_methods PUT DELETE;
            dav_access user:rw group:r all:r;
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
    """nginx (HTTP and HTTPS) and vsftpd of one work folder, and the link's relays when asked
    for; stop() ends exactly the processes that were started."""

    def __init__(self, work):
        self.work = work
        self.processes = []
        self.http_port = self.https_port = self.ftp_port = None
        self.http_link_port = self.ftp_link_port = self.sftp_link_port = None
        self.ca = os.path.join(work, "pki", "ca.pem")

    def spawn(self, name, argv):
        log = open(os.path.join(self.work, "logs", name + ".log"), "ab")
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                   start_new_session=True, close_fds=True)
        log.close()
        self.processes.append(process)
        return process

    def start_one(self, name, write_config, argv, greeting, ports=1):
        # The ports are free when chosen; a server that lost one to another program exits at
        # once, and other ports are tried.
        for _ in range(5):
            chosen = [free_port() for _ in range(ports)]
            write_config(*chosen)
            process = self.spawn(name, argv)
            deadline = time.monotonic() + START_TIMEOUT
            while time.monotonic() < deadline and process.poll() is None:
                if all(accepts(port, greeting) for port in chosen):
                    return chosen[0] if ports == 1 else chosen
                time.sleep(0.05)
            self.end(process)
        raise RuntimeError("%s did not start; see %s/logs" % (name, self.work))

    def start(self):
        work = self.work
        for folder in ("body", "proxy", "fastcgi", "uwsgi", "scgi"):
            os.makedirs(os.path.join(work, "tmp", folder), exist_ok=True)
        os.makedirs(os.path.join(work, "vsftpd-empty"), mode=0o755, exist_ok=True)
        # The HTTPS server's certificate, for 127.0.0.1, from an authority of this run's own.
        pki = os.path.join(work, "pki")
        certificates.make_ca(pki, "ca", "Skiffline bench test authority")
        certificates.issue(pki, "ca", "server", "127.0.0.1", certificates.LOCAL_SAN)
        os.chmod(pki, 0o755)
        user = ""
        if os.geteuid() == 0:
            user = "user %s %s;" % (pwd.getpwuid(os.getuid()).pw_name,
                                    grp.getgrgid(os.getgid()).gr_name)
        nginx_conf = os.path.join(work, "nginx.conf")
        vsftpd_conf = os.path.join(work, "vsftpd.conf")

        def write(path, text):
            with open(path, "w") as out:
                out.write(text)

        self.http_port, self.https_port = self.start_one(
            "nginx",
            lambda port, tls_port: write(nginx_conf, NGINX_CONFIG.format(
                user=user, work=work, port=port, tls_port=tls_port,
                answer=DROP_ANSWER.replace("\n", "\\n"))),
            ["nginx", "-p", work, "-c", nginx_conf, "-e",
             os.path.join(work, "logs", "nginx-error.log")], None, ports=2)
        self.ftp_port = self.start_one(
            "vsftpd", lambda port: write(vsftpd_conf, vsftpd_config(work, port)),
            [VSFTPD, vsftpd_conf], b"220")

    def start_relay(self, relay, name, target, ftp=False):
        """A delaying relay to 127.0.0.1:target; its log is logs/NAME.log. Returns its port."""
        port_file = os.path.join(self.work, name + ".port")
        remove(port_file)
        argv = [relay, "--to", str(target), "--delay-ms", str(LINK_DELAY_MS),
                "--port-file", port_file, "--log", os.path.join(self.work, "logs", name + ".log")]
        process = self.spawn(name + "-stderr", argv + (["--ftp"] if ftp else []))
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline and process.poll() is None:
            if os.path.exists(port_file):
                with open(port_file) as source:
                    return int(source.read())
            time.sleep(0.02)
        raise RuntimeError("%s did not start; see %s/logs" % (name, self.work))

    def start_link(self, relay, sftp_port=None):
        """The relays in front of nginx and vsftpd, and in front of the secure servers' sshd
        when its port is given."""
        self.http_link_port = self.start_relay(relay, "relay-http", self.http_port)
        self.ftp_link_port = self.start_relay(relay, "relay-ftp", self.ftp_port, ftp=True)
        if sftp_port:
            self.sftp_link_port = self.start_relay(relay, "relay-ssh", sftp_port)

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

    def know_port(self, port):
        """A HOME like self.home (self.link_home) whose known_hosts gives the server's keys for
        a relay's port too, as a host key is known by host and port."""
        self.link_home = os.path.join(self.work, "ssh-home-link")
        os.makedirs(os.path.join(self.link_home, ".ssh"), mode=0o700)
        with open(os.path.join(self.state, "known_hosts")) as source:
            lines = source.read().splitlines()
        same = "[127.0.0.1]:%d " % self.sftp_port
        lines += [line.replace(same, "[127.0.0.1]:%d " % port, 1) for line in lines
                  if line.startswith(same)]
        self.link_known_hosts = os.path.join(self.link_home, ".ssh", "known_hosts")
        with open(self.link_known_hosts, "w") as out:
            out.write("\n".join(lines) + "\n")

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
    for name in ("big", "post", "mid", "link"):
        write_random(os.path.join(data, name + ".bin"), size[name])
    line = b"Skiffline benchmark text, one line of sixty-four bytes each...\n"
    for name, length in (("small", size["small"]), ("link-small", size["link_small"]),
                         ("tiny", size["tiny"])):
        with open(os.path.join(data, name + ".txt"), "wb") as out:
            out.write((line * (length // len(line) + 1))[:length])
    for name in ("big.bin", "mid.bin", "link.bin", "small.txt", "link-small.txt", "tiny.txt"):
        os.link(os.path.join(data, name), os.path.join(www, name))
    for name in ("big.bin", "mid.bin", "link.bin"):
        os.link(os.path.join(data, name), os.path.join(ftp, name))
    # The queue's FTP row: a folder of 1 MiB files named 1 .. N.
    queue_folder = os.path.join(ftp, "queue")
    os.makedirs(queue_folder)
    for i in range(1, size["queue_files"] + 1):
        os.link(os.path.join(data, "mid.bin"), os.path.join(queue_folder, str(i)))
    for folder, entries in (("many", size["entries"]), ("link", size["link_entries"])):
        os.makedirs(os.path.join(ftp, folder), exist_ok=True)
        for i in range(entries):
            with open(os.path.join(ftp, folder, "f%05d.txt" % i), "wb") as out:
                out.write(b"%d\n" % i)
    # vsftpd's anonymous user reads the tree and writes only below scratch/; the root of the
    # tree must not be writable by it.
    scratch = os.path.join(ftp, "scratch")
    os.makedirs(scratch)
    if os.geteuid() == 0:
        account = pwd.getpwnam("ftp")
        os.chown(scratch, account.pw_uid, account.pw_gid)
    os.chmod(scratch, 0o777)
    for folder in (work, data, www, os.path.join(www, "dav"), ftp, os.path.join(ftp, "link"),
                   queue_folder):
        os.chmod(folder, 0o755)
    # nginx's dav module writes its uploads as the worker's user.
    os.chmod(os.path.join(www, "dav"), 0o777)


def link_secure_files(work, secure, size):
    """The data files of the FTPS and SFTP rows, linked into the secure servers' trees, and the
    queue's SFTP folder (the 1 MiB file as 1 .. N) in the test account's home."""
    for tree in (secure.ftps_root, secure.sftp_home):
        for name in ("big.bin", "mid.bin"):
            os.link(os.path.join(work, "data", name), os.path.join(tree, name))
    queue_folder = os.path.join(secure.sftp_home, "queue")
    os.makedirs(queue_folder)
    os.chmod(queue_folder, 0o755)
    for i in range(1, size["queue_files"] + 1):
        os.link(os.path.join(work, "data", "mid.bin"), os.path.join(queue_folder, str(i)))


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


class Link:
    """What a link row adds: the least number of round trips its job needs, the same work done
    by curl straight to the server (no relay: the transfer at loopback speed), and which log
    tells what each side sent ("http": nginx's access log, "ftp": the FTP relay's)."""

    def __init__(self, round_trips, direct, traffic):
        self.round_trips, self.direct, self.traffic = round_trips, direct, traffic


class Row:
    """skip_if(run) of the Skiffline side's run gives a note when the row cannot be measured
    on that side (a missing transport): the row is then skipped there, its curl side still run.
    link: a Link for a row over the delaying relay; memory: the Skiffline side prints its
    resident memory and open descriptors ("vmrss COUNT KIB FDS" lines)."""

    def __init__(self, name, title, skiffline, curl, curl_alone=None, target=1.0, pair=None,
                 skip_if=None, link=None, memory=False):
        self.name, self.title, self.target, self.pair = name, title, target, pair
        self.sides = {"Skiffline": skiffline, "curl": curl}
        if curl_alone:
            self.sides["curl alone"] = curl_alone
        self.link, self.memory = link, memory
        if link:
            self.sides["curl direct"] = link.direct
        self.skip_if, self.skipped = skip_if, None
        self.peers, self.traffic, self.queue_memory = (), link and link.traffic, False

    def counted(self, side):
        """Whether the runs of this side count what they sent (Traffic.count)."""
        return bool(self.traffic) and (bool(self.peers) or side in ("Skiffline", "curl"))


class QueueRow(Row):
    """A row of the transfer queue: the Skiffline side against each of peers (name: Side),
    compared with the best of them; traffic ("http", "ftp", "ssh") counts every side's
    connections and log-ins. queue_memory: peers holds one side, the same client with fewer
    transfers queued, and the row compares their peak RSS only."""

    def __init__(self, name, title, skiffline, peers, traffic=None, queue_memory=False):
        super().__init__(name, title, skiffline, None)
        self.sides = {"Skiffline": skiffline, **peers}
        self.peers, self.traffic, self.queue_memory = tuple(peers), traffic, queue_memory


class Traffic:
    """Counts what a run sent, from the lines its run added to nginx's access log (the
    connection number and the request's number on it) or to the FTP relay's log (connections
    accepted, commands)."""

    def __init__(self, logs):
        self.paths = {"http": os.path.join(logs, "nginx-access.log"),
                      "ftp": os.path.join(logs, "relay-ftp.log"),
                      "ssh": os.path.join(logs, "relay-ssh.log")}

    def mark(self):
        return {kind: os.path.getsize(path) if os.path.exists(path) else 0
                for kind, path in self.paths.items()}

    def lines_since(self, mark, kind):
        path = self.paths[kind]
        if not os.path.exists(path):
            return []
        with open(path, "rb") as source:
            source.seek(mark[kind])
            return source.read().decode("utf-8", "replace").splitlines()

    def count(self, mark, kind):
        if kind == "http":
            # METHOD URI STATUS REQUEST_LENGTH BYTES_SENT CONNECTION CONNECTION_REQUESTS
            fields = [line.split() for line in self.lines_since(mark, "http")]
            fields = [f for f in fields if len(f) >= 7]
            return {"connections": len({f[5] for f in fields}), "requests": len(fields),
                    "methods": collections.Counter(f[0] for f in fields),
                    "most on one": max((int(f[6]) for f in fields), default=0)}
        if kind == "ssh":
            # Each connection to sshd is one SSH session and one log-in.
            accepted = sum(1 for line in self.lines_since(mark, "ssh")
                           if len(line.split()) >= 3 and line.split()[2] == "accept")
            return {"ssh": accepted}
        control = data = 0
        commands = []
        for line in self.lines_since(mark, "ftp"):
            words = line.split(None, 3)
            if len(words) >= 3 and words[2] == "accept":
                control += words[3].startswith("control")
                data += words[3].startswith("data")
            elif len(words) >= 4 and words[2] == "command":
                verb = words[3].split()
                # TYPE's argument matters (ASCII or binary); the others' do not here.
                commands.append(" ".join(verb[:2]) if verb and verb[0].upper() == "TYPE"
                                else (verb[0].upper() if verb else "?"))
        return {"control": control, "data": data, "commands": commands}


def describe(counts):
    """A count of Traffic as text for the tables."""
    if counts is None:
        return "—"
    if "ssh" in counts:
        return "%d SSH connection%s (a log-in each)" % (counts["ssh"],
                                                       "" if counts["ssh"] == 1 else "s")
    if "requests" in counts:
        methods = ", ".join("%s %d" % item for item in sorted(counts["methods"].items()))
        return "%d connection%s, %d request%s (%s; at most %d on one)" % (
            counts["connections"], "" if counts["connections"] == 1 else "s",
            counts["requests"], "" if counts["requests"] == 1 else "s", methods or "none",
            counts["most on one"])
    commands = counts["commands"]
    listed = ", ".join(commands)
    if len(commands) > 12:
        # A long run of commands, as how many of each, most first.
        listed = ", ".join("%s %d" % item for item in collections.Counter(commands).most_common())
    return "%d control + %d data connection%s, %d log-in%s; %d commands: %s" % (
        counts["control"], counts["data"], "" if counts["data"] == 1 else "s",
        commands.count("USER"), "" if commands.count("USER") == 1 else "s", len(commands),
        listed)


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


def files_fetched(folder, count, reference):
    """The check of a row of many downloads: folder holds the files 1 .. count, each with the
    bytes of reference."""
    def check(stdout):
        names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        if names != sorted(str(i) for i in range(1, count + 1)):
            return "%s holds %d of the %d files" % (folder, len(names), count)
        return next((e for e in (same_bytes(os.path.join(folder, n), reference)
                                 for n in names) if e), None)
    return check


def listing_checks(entries, listing):
    """The checks of a listing row: the Skiffline side printed the count of entries, and the
    curl side's listing file holds a line for each."""
    def count_is(stdout):
        return None if stdout.strip() == str(entries) else "listed %r" % stdout.strip()

    def lines_are(stdout):
        with open(listing) as source_file:
            got = sum(1 for line in source_file if line.strip())
        return None if got == entries else "curl listed %d of %d" % (got, entries)

    return count_is, lines_are


def make_rows(client, work, servers, size, secure=None, link=False):
    """The rows; those over the link when link is true (the relays are running)."""
    http = "http://127.0.0.1:%d" % servers.http_port
    https = "https://127.0.0.1:%d" % servers.https_port
    ftp = "ftp://127.0.0.1:%d" % servers.ftp_port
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
                 envs=(None, None), skip_if=None, link=None):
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
                   skip_if=skip_if, link=link)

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
        # The same over TLS: the Skiffline side trusts the run's test authority through
        # SSL_CERT_FILE, curl through --cacert, and neither anything else.
        https_envs = (environment({"SSL_CERT_FILE": servers.ca}), environment())
        https_curl = curl + ["--http1.0", "--cacert", servers.ca]
        rows.append(download(
            "https-get-" + scale, "HTTPS GET %s (Download)" % label,
            [client, "http-get", "%s/%s" % (https, file)], https_curl + ["%s/%s" % (https, file)],
            os.path.join(out, "get-s.bin"), os.path.join(out, "get-c.bin"), ref,
            pair_of("https-get"), envs=https_envs))
        rows.append(upload(
            "https-put-" + scale, "HTTPS PUT %s (Upload)" % label,
            [client, "http-put", "%s/dav/put-s.bin" % https, ref],
            https_curl + ["-o", "/dev/null", "-T", ref, "%s/dav/put-c.bin" % https],
            os.path.join(dav, "put-s.bin"), os.path.join(dav, "put-c.bin"), ref,
            pair_of("https-put"), envs=https_envs))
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
        return files_fetched(folder, count, small)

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

    count_is, lines_are = listing_checks(entries, listing)

    rows.append(Row(
        "ftp-list", "FTP listing of %d entries (EnumerateFolder)" % entries,
        Side([client, "ftp-list", ftp, "many"], (), count_is),
        Side(curl + ["-o", listing, "%s/many/" % ftp], [listing], lines_are)))

    # Many requests on one object: its resident memory after 1,000 of them and more (the
    # client prints it), beside curl doing the same requests in one process (peak RSS only).
    memory_count, tiny = size["memory_requests"], size["tiny"]
    marks = [m for m in MEMORY_MARKS if m < memory_count] + [memory_count]
    tiny_url = "%s/tiny.txt" % http

    def all_answered(count, length):
        def check(stdout):
            lines = stdout.splitlines()
            good = sum(1 for line in lines if line == "200 %d" % length)
            return None if good == count == len(lines) else "curl read %d of %d" % (good, count)
        return check

    def marks_printed(stdout):
        got = [int(line.split()[1]) for line in stdout.splitlines() if line.startswith("vmrss ")]
        return None if got == marks else "resident memory printed at %r, not %r" % (got, marks)

    rows.append(Row(
        "http-memory", "%d HTTP/1.0 GETs of %s on one object (HTML each)" % (
            memory_count, human(tiny)),
        Side([client, "http-memory", tiny_url, str(memory_count), str(tiny),
              ",".join(map(str, marks))], (), marks_printed),
        Side(curl + ["--http1.0", "-o", "/dev/null", "-w", "%{http_code} %{size_download}\\n",
                     "%s?[1-%d]" % (tiny_url, memory_count)], (),
             all_answered(memory_count, tiny)),
        target=2.0, memory=True))

    rows += python_rows(client, work, servers, size)
    if link:
        rows += link_rows(client, work, servers, size, curl, download)
    rows += queue_rows(client, work, servers, size, curl, secure, link)
    return rows


def python_rows(client, work, servers, size):
    """The Python rows: a download by a Python program with another thread busy counting, by
    the Skiffline module (from the client's build folder) and, in the curl column, by requests
    (HTTP) or ftplib (FTP). None when that build has no Python module."""
    build = os.path.dirname(os.path.dirname(client))
    if not glob.glob(os.path.join(build, "skiffline", "_skiffline*.so")):
        return []
    data, out = os.path.join(work, "data"), os.path.join(work, "out")
    ref, label = os.path.join(data, "link.bin"), human(size["link"])
    env = environment({"PYTHONPATH": build, "PYTHONDONTWRITEBYTECODE": "1"})
    mine, theirs = os.path.join(out, "py-s.bin"), os.path.join(out, "py-c.bin")

    def side(library, url, target):
        return Side([PYTHON, PYTHON_TRANSFER, library, url, target], [target],
                    lambda stdout: same_bytes(target, ref), env=env)

    http = "http://127.0.0.1:%d/link.bin" % servers.http_port
    ftp = "ftp://127.0.0.1:%d/link.bin" % servers.ftp_port
    return [
        Row("py-busy-http-get",
            "Python, a busy thread: HTTP GET %s (Download; curl column: requests)" % label,
            side("skiffline", http, mine), side("requests", http, theirs), target=1.5),
        Row("py-busy-ftp-retr",
            "Python, a busy thread: FTP RETR %s (Download; curl column: ftplib)" % label,
            side("skiffline", ftp, mine), side("ftplib", ftp, theirs), target=1.5),
    ]


def link_rows(client, work, servers, size, curl, download):
    """The rows over the link: the same servers through the delaying relays. Each has its curl
    twin over the link and the same curl straight to the server (the floor's transfer)."""
    data, out = os.path.join(work, "data"), os.path.join(work, "out")
    http_link = "http://127.0.0.1:%d" % servers.http_link_port
    ftp_link = "ftp://127.0.0.1:%d" % servers.ftp_link_port
    http = "http://127.0.0.1:%d" % servers.http_port
    ftp = "ftp://127.0.0.1:%d" % servers.ftp_port
    ref = os.path.join(data, "link.bin")
    label = human(size["link"])
    direct_out = os.path.join(out, "direct.bin")
    rows = []

    # GET: the connection's handshake, then the request and its answer: 2 round trips.
    rows.append(download(
        "link-http-get", "HTTP GET %s over the link (Download)" % label,
        [client, "http-get", "%s/link.bin" % http_link],
        curl + ["--http1.0", "%s/link.bin" % http_link],
        os.path.join(out, "get-s.bin"), os.path.join(out, "get-c.bin"), ref, None,
        link=Link(2, Side(curl + ["--http1.0", "-o", direct_out, "%s/link.bin" % http],
                          [direct_out]), "http")))

    # RETR, passive: the handshake; the greeting; USER (anonymous: 230 at once); EPSV; TYPE I
    # while the data connection's handshake goes on; RETR, whose data follows at once: 6 round
    # trips. curl takes the data connection's address from the control connection, as the FTP
    # class does (EPSV names none; a PASV fallback's address is skipped).
    ftp_curl = curl + ["--ftp-skip-pasv-ip"]
    rows.append(download(
        "link-ftp-retr", "FTP RETR %s over the link (Download)" % label,
        [client, "ftp-get", ftp_link, "link.bin"], ftp_curl + ["%s/link.bin" % ftp_link],
        os.path.join(out, "retr-s.bin"), os.path.join(out, "retr-c.bin"), ref, None,
        link=Link(6, Side(ftp_curl + ["-o", direct_out, "%s/link.bin" % ftp], [direct_out]),
                  "ftp")))

    # Small GETs, one after another on one object (one Connect), against one curl given the
    # URL as many times (it keeps its connection): on one connection the handshake and then
    # a round trip per request.
    count, small = size["link_requests"], os.path.join(data, "link-small.txt")
    url = "%s/link-small.txt" % http_link
    mine, theirs = os.path.join(out, "reuse-s"), os.path.join(out, "reuse-c")
    theirs_files = [os.path.join(theirs, str(i)) for i in range(1, count + 1)]

    def all_fetched(folder):
        return files_fetched(folder, count, small)

    def fetch_all(base):
        argv = list(curl)
        for i in range(1, count + 1):
            argv += ["-o", os.path.join(theirs, str(i)), "%s/link-small.txt" % base]
        return argv

    rows.append(Row(
        "link-http-reuse", "%d HTTP GETs of %s over the link, one object (Download each)" % (
            count, human(size["link_small"])),
        Side([client, "http-reuse", url, str(count), mine], [mine], all_fetched(mine), [mine]),
        Side(then_sync(fetch_all(http_link), theirs_files), [theirs], all_fetched(theirs),
             [theirs]),
        Side(fetch_all(http_link), [theirs], all_fetched(theirs), [theirs]),
        link=Link(count + 1, Side(fetch_all(http), [theirs], None, [theirs]), "http")))

    # A listing: the handshake; the greeting; USER; EPSV; the data connection's handshake and
    # LIST of the folder by its path (a CWD instead could go on during that handshake), whose
    # data follows once the server has the connection: 6 round trips.
    entries = size["link_entries"]
    listing = os.path.join(out, "link-list-c.txt")

    count_is, lines_are = listing_checks(entries, listing)

    rows.append(Row(
        "link-ftp-list", "FTP listing of %d entries over the link (EnumerateFolder)" % entries,
        Side([client, "ftp-list", ftp_link, "link"], (), count_is),
        Side(ftp_curl + ["-o", listing, "%s/link/" % ftp_link], [listing], lines_are),
        link=Link(6, Side(ftp_curl + ["-o", direct_out, "%s/link/" % ftp], [direct_out]),
                  "ftp")))
    return rows


def queue_rows(client, work, servers, size, curl, secure, link):
    """The transfer queue's rows: many files at once over the link against curl --parallel,
    aria2c and lftp (each peer then `sync` of its files, as every download of the queue is
    flushed before it is Done), and its memory with many transfers queued."""
    data, out = os.path.join(work, "data"), os.path.join(work, "out")
    lists = os.path.join(work, "queue-lists")
    os.makedirs(lists, exist_ok=True)
    rows = []

    def written(name, lines):
        path = os.path.join(lists, name)
        with open(path, "w") as target:
            target.write("".join(line + "\n" for line in lines))
        return path

    def folder(name):
        return os.path.join(out, name)

    def fetched(name, count, ref):
        return files_fetched(folder(name), count, ref)

    def synced(argv, name, count):
        return then_sync(argv, [os.path.join(folder(name), str(i)) for i in range(1, count + 1)])

    def side(argv, name, count, ref, env=None):
        """A side that fetches count copies of ref into out/NAME/1 .. count."""
        return Side(argv, [folder(name)], fetched(name, count, ref), [folder(name)], env=env)

    def queue_get(urls, name, count, parallel, ref, log_in=(), env=None):
        return side([client, "queue-get", urls, folder(name), str(parallel), str(parallel)] +
                    list(log_in), name, count, ref, env)

    def lftp(script_name, open_command, count, name, ref, env=None):
        """lftp fetching remote queue/1 .. count, 4 at once (mget -P 4), named on its command
        line (no listing); it fails on the first error. It runs under reap_all.py, which waits
        for the ssh processes lftp leaves running at its exit, so that their CPU time counts."""
        script = written(script_name, [
            "set cmd:fail-exit yes", "set xfer:clobber on", "set net:max-retries 1",
            "set net:timeout 30", open_command,
            "mget -P 4 -O %s %s" % (folder(name), " ".join(
                "queue/%d" % i for i in range(1, count + 1)))])
        return side([PYTHON, REAP_ALL] + synced(["lftp", "-f", script], name, count), name,
                    count, ref, env)

    if link:
        http_link = "http://127.0.0.1:%d" % servers.http_link_port
        parallel = ["--parallel", "--parallel-max", "8"]

        # 8 files of 64 MiB over the link, 8 at once: the same file as link.bin?1 .. ?8.
        count, ref = size["queue_big"], os.path.join(data, "link.bin")
        urls = ["%s/link.bin?%d" % (http_link, i) for i in range(1, count + 1)]
        # aria2c's input file: each URL with the name to store it as.
        aria_list = written("aria2-big.txt", ["%s\n  out=%d" % (url, i)
                                              for i, url in enumerate(urls, 1)])
        rows.append(QueueRow(
            "link-queue-http-big", "Queue: %d HTTP GETs of %s over the link, 8 at once" % (
                count, human(size["link"])),
            queue_get(written("big.txt", urls), "qbig-s", count, 8, ref),
            {"curl": side(synced(curl + parallel + [
                "%s/link.bin?[1-%d]" % (http_link, count), "-o", folder("qbig-c") + "/#1"],
                "qbig-c", count), "qbig-c", count, ref),
             # No preallocation (the other sides write as the bytes come) and no console.
             "aria2c": side(synced([
                 "aria2c", "-j", "8", "-i", aria_list, "-d", folder("qbig-a"), "--quiet=true",
                 "--file-allocation=none", "--allow-overwrite=true",
                 "--auto-file-renaming=false"], "qbig-a", count), "qbig-a", count, ref)},
            traffic="http"))

        # 1,000 files of 10 KiB over the link, 8 at once.
        count, ref = size["queue_small"], os.path.join(data, "link-small.txt")
        urls = ["%s/link-small.txt?%d" % (http_link, i) for i in range(1, count + 1)]
        rows.append(QueueRow(
            "link-queue-http-small", "Queue: %d HTTP GETs of %s over the link, 8 at once" % (
                count, human(size["link_small"])),
            queue_get(written("small.txt", urls), "qsmall-s", count, 8, ref),
            {"curl": side(synced(curl + parallel + [
                "%s/link-small.txt?[1-%d]" % (http_link, count), "-o",
                folder("qsmall-c") + "/#1"], "qsmall-c", count), "qsmall-c", count, ref)},
            traffic="http"))

        # 200 files of 1 MiB over FTP, 4 at once, passive, anonymous.
        count, ref = size["queue_files"], os.path.join(data, "mid.bin")
        ftp_link = "ftp://127.0.0.1:%d" % servers.ftp_link_port
        urls = ["%s/queue/%d" % (ftp_link, i) for i in range(1, count + 1)]
        rows.append(QueueRow(
            "link-queue-ftp", "Queue: %d FTP RETRs of %s over the link, 4 at once" % (
                count, human(size["mid"])),
            queue_get(written("ftp.txt", urls), "qftp-s", count, 4, ref),
            # EPSV as the queue does; no TLS asked of a server that has none.
            {"lftp": lftp("ftp.lftp", "set ftp:prefer-epsv yes; set ftp:ssl-allow no; "
                                      "open %s" % ftp_link, count, "qftp-l", ref)},
            traffic="ftp"))

        if secure and servers.sftp_link_port:
            # The same over SFTP as the test account, its password, through the relay in front
            # of sshd; both sides know the server's keys for the relay's port only from
            # ssh-home-link's known_hosts. lftp's ssh gets that file, and nothing of root's.
            sftp_link = "sftp://127.0.0.1:%d" % servers.sftp_link_port
            # The test account's home is /~/, as in curl's URLs.
            urls = ["%s/~/queue/%d" % (sftp_link, i) for i in range(1, count + 1)]
            env = environment({"HOME": secure.link_home})
            ssh = ("ssh -a -x -F /dev/null -o UserKnownHostsFile=%s -o GlobalKnownHostsFile="
                   "/dev/null -o StrictHostKeyChecking=yes -o PubkeyAuthentication=no "
                   "-o PreferredAuthentications=password,keyboard-interactive" %
                   secure.link_known_hosts)
            rows.append(QueueRow(
                "link-queue-sftp", "Queue: %d SFTP reads of %s over the link, 4 at once" % (
                    count, human(size["mid"])),
                queue_get(written("sftp.txt", urls), "qsftp-s", count, 4, ref,
                          (secure.user, secure.password), env),
                {"lftp": lftp("sftp.lftp", 'set sftp:connect-program "%s"; open -u %s,%s %s' % (
                    ssh, secure.user, secure.password, sftp_link), count, "qsftp-l", ref, env)},
                traffic="ssh"))

    # Memory: many small downloads queued with QUEUE_RUNNING at once, against QUEUE_RUNNING
    # alone, straight to nginx.
    http = "http://127.0.0.1:%d" % servers.http_port
    count, ref = size["queue_memory"], os.path.join(data, "tiny.txt")
    urls = ["%s/tiny.txt?%d" % (http, i) for i in range(1, count + 1)]
    rows.append(QueueRow(
        "queue-memory", "Queue: %d HTTP GETs of %s queued, %d at once, against %d alone" % (
            count, human(size["tiny"]), QUEUE_RUNNING, QUEUE_RUNNING),
        queue_get(written("memory.txt", urls), "qmem-s", count, QUEUE_RUNNING, ref),
        {"Skiffline, %d alone" % QUEUE_RUNNING: queue_get(
            written("memory-few.txt", urls[:QUEUE_RUNNING]), "qmem-few", QUEUE_RUNNING,
            QUEUE_RUNNING, ref)},
        queue_memory=True))
    return rows


# --- measuring ----------------------------------------------------------------------------------

class Run:
    """One run of a side: its times, peak RSS, failure (None: the work was done), its
    output, and for a link row what it sent (Traffic.count)."""

    def __init__(self, wall, cpu, rss_kib, error=None, output=""):
        self.wall, self.cpu, self.rss_kib, self.error = wall, cpu, rss_kib, error
        self.output, self.sent = output, None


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
    return Run(wall, cpu, rss, error, output)


# Time for the servers' and the relay's logs to take the last lines of a run that has ended.
LOG_SETTLE = 0.3


def run_rows(rows, rounds, logs, timeout, report):
    """Every side of every row, the sides of a row taking turns in each round. The runs of a
    link row's Skiffline and curl sides also count what they sent."""
    results = {}
    traffic = Traffic(logs)
    for row in rows:
        runs = {name: [] for name in row.sides}
        for round_number in range(1, rounds + 1):
            for name, side in row.sides.items():
                if name == "Skiffline" and row.skipped:
                    continue
                label = "%s-%s-%d" % (row.name, name.replace(" ", "-"), round_number)
                counted = row.counted(name)
                mark = traffic.mark() if counted else None
                run = measure(side, logs, label, timeout)
                if counted:
                    time.sleep(LOG_SETTLE)
                    run.sent = traffic.count(mark, row.traffic)
                if name == "Skiffline" and row.skip_if and not runs[name]:
                    row.skipped = row.skip_if(run)
                    if row.skipped:
                        report("%-14s %-10s round %d: skipped, %s" % (
                            row.name, name, round_number, row.skipped))
                        continue
                runs[name].append(run)
                report("%-14s %-11s round %d: wall %.3f s, cpu %.3f s, rss %.1f MiB%s%s%s" % (
                    row.name, name, round_number, run.wall, run.cpu, run.rss_kib / 1024,
                    "; sent " + describe(run.sent) if run.sent else "",
                    "; " + ", ".join(memory_marks(run)) if row.memory and name == "Skiffline"
                    else "", "  FAILED: " + run.error if run.error else ""))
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


def vmrss(run):
    """What the memory row's client printed: {requests: (resident KiB, open descriptors)}."""
    found = {}
    for line in run.output.splitlines():
        words = line.split()
        if len(words) == 4 and words[0] == "vmrss":
            found[int(words[1])] = (int(words[2]), int(words[3]))
    return found


def memory_marks(run):
    return ["after %d: VmRSS %.1f MiB, %d descriptors" % (count, kib / 1024, fds)
            for count, (kib, fds) in sorted(vmrss(run).items())]


def sent_text(runs):
    """What a side's runs sent, as text; the texts of every distinct count when they varied."""
    texts = []
    for run in runs:
        text = describe(run.sent)
        if text not in texts:
            texts.append(text)
    return " / ".join(texts) if texts else "—"


def link_table(rows, results):
    rtt = 2 * LINK_DELAY_MS / 1000
    lines = [
        "Over the link: every byte delayed %d ms each way (a %d ms round trip) by "
        "skiffline_delay_relay. Floor: the least round trips the job needs x %d ms, plus the "
        "same work by curl straight to the server (the transfer at loopback speed, and curl's "
        "start). Sent: counted from nginx's access log (connections, requests) and from the "
        "relay's log (FTP connections, commands)." % (LINK_DELAY_MS, 2 * LINK_DELAY_MS,
                                                      2 * LINK_DELAY_MS),
        "",
        "| Row | round trips | floor s | Skiffline wall s | curl wall s | curl alone wall s "
        "| Skiffline / floor | curl / floor | Skiffline sent | curl sent |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---|---|",
    ]
    for row in rows:
        runs = results[row.name]
        direct_wall, _, _ = medians(runs["curl direct"])
        floor = row.link.round_trips * rtt + direct_wall
        s_wall, _, _ = medians(runs["Skiffline"])
        c_wall, _, _ = medians(runs["curl"])
        alone = "%.3f" % medians(runs["curl alone"])[0] if "curl alone" in runs else "—"
        lines.append("| %s | %d | %.3f | %.3f | %.3f | %s | %.2f | %.2f | %s | %s |" % (
            row.title, row.link.round_trips, floor, s_wall, c_wall, alone,
            ratio(s_wall, floor), ratio(c_wall, floor), sent_text(runs["Skiffline"]),
            sent_text(runs["curl"])))
    return lines


def memory_table(rows, results):
    lines = []
    for row in rows:
        runs = results[row.name]["Skiffline"]
        printed = [vmrss(run) for run in runs]
        marks = sorted(set().union(*printed))
        values = {m: (statistics.median(p[m][0] for p in printed if m in p) / 1024,
                      statistics.median(p[m][1] for p in printed if m in p)) for m in marks}
        lines += [
            "Resident memory and open descriptors of the Skiffline client over many requests "
            "on one object (what it printed: VmRSS and /proc/self/fd; medians), and the peak "
            "RSS of both sides.",
            "",
            "| Row | " + " | ".join("after %d: VmRSS MiB / descriptors" % m for m in marks) +
            " | Skiffline peak RSS MiB | curl peak RSS MiB |",
            "|---|" + "---:|" * (len(marks) + 2),
            "| %s | %s | %.1f | %.1f |" % (
                row.title, " | ".join("%.1f / %d" % values[m] for m in marks),
                medians(runs)[2], medians(results[row.name]["curl"])[2]),
        ]
        if len(marks) >= 2:
            first, last = marks[0], marks[-1]
            grown = values[last][0] - values[first][0]
            lines += ["", "%s: VmRSS grew %.1f MiB from %d to %d requests (%.1f KiB per "
                      "request), open descriptors %d to %d." % (
                          row.title, grown, first, last, grown * 1024 / (last - first),
                          values[first][1], values[last][1])]
        errors = [run.error.strip().splitlines()[-1] for run in runs if run.error]
        for error in sorted(set(errors)):
            lines += ["", "%d of %d runs failed: %s" % (errors.count(error), len(runs), error)]
    return lines


def queue_table(rows, results, rounds, missed):
    """The queue's rows: every side's medians and what it sent, then the Skiffline side against
    the best peer of each measure; the memory row's two peak RSS. Misses go to missed."""
    lines = [
        "The transfer queue (`queue-get`) against its peers, every side then `sync` of its files "
        "but the queue (whose downloads are flushed before they are Done); medians of %d "
        "round%s. Sent: from " % (rounds, "" if rounds == 1 else "s") +
        "nginx's access log (HTTP), the FTP relay's log (connections, USER = log-ins, "
        "commands) and the SSH relay's (connections, each one log-in).",
        "",
        "| Row | side | wall s | CPU s | peak RSS MiB | sent |",
        "|---|---|---:|---:|---:|---|",
    ]
    for row in rows:
        for name, runs in results[row.name].items():
            if not runs:
                continue
            wall, cpu, rss = medians(runs)
            failed = next((r.error for r in runs if r.error), None)
            lines.append("| %s | %s | %.3f%s | %.3f | %.1f | %s |" % (
                row.title, name, wall, " (failed)" if failed else "", cpu, rss,
                sent_text(runs) if row.traffic else "—"))
    lines += [
        "",
        "| Row | Skiffline wall s | best peer wall s | wall ratio | Skiffline CPU s "
        "| best peer CPU s | CPU ratio | Skiffline RSS MiB | best peer RSS MiB | RSS ratio |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    memory_lines = []
    for row in rows:
        runs = results[row.name]
        failed = next((r.error for r in runs["Skiffline"] if r.error), None)
        if failed or not runs["Skiffline"]:
            missed.append("%s: the Skiffline side failed (%s)" % (
                row.title, (failed or "no run").strip().splitlines()[-1]))
            continue
        mine = medians(runs["Skiffline"])
        if row.queue_memory:
            few_name = row.peers[0]
            few = medians(runs[few_name])[2]
            grown = mine[2] - few
            memory_lines += [
                "", "| Row | peak RSS MiB, all queued | peak RSS MiB, %s | difference MiB "
                "| target |" % few_name.split(", ", 1)[1], "|---|---:|---:|---:|---:|",
                "| %s | %.1f | %.1f | %.1f | ≤ %.1f |" % (row.title, mine[2], few, grown,
                                                        QUEUE_MEMORY_TARGET_MIB)]
            if grown > QUEUE_MEMORY_TARGET_MIB:
                missed.append("%s: %.1f MiB above %s" % (row.title, grown, few_name))
            continue
        peers = {name: medians(runs[name]) for name in row.peers if runs[name]}
        cells, ratios = [], []
        for index in range(3):
            best = min(peers, key=lambda name: peers[name][index])
            value = peers[best][index]
            shown = "%.1f" % value if index == 2 else "%.3f" % value
            cells.append((mine[index], "%s (%s)" % (shown, best), ratio(mine[index], value)))
            ratios.append(ratio(mine[index], value))
        lines.append("| %s | %.3f | %s | %.2f | %.3f | %s | %.2f | %.1f | %s | %.2f |" % (
            (row.title,) + cells[0] + cells[1] + cells[2]))
        for what, value in (("wall", ratios[0]), ("CPU", ratios[1])):
            if value > row.target:
                missed.append("%s: %s ratio %.2f > %.1f against the best peer" % (
                    row.title, what, value, row.target))
    return lines + memory_lines


def table(rows, results, rounds):
    lines = []
    if any(not row.peers for row in rows):
        lines += [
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
        if row.peers:
            continue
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
        failed = next((r.error for r in runs["Skiffline"] if r.error), None)
        if failed:
            # Times of work not done are no measure: no ratios, and no targets.
            lines.append("| %s | %.3f (failed) | %.3f | — | %.3f (failed) | %.3f | — | ≤ %.1f "
                         "| %.1f | %.1f | %s |" % (row.title, s_wall, c_wall, s_cpu, c_cpu,
                                                  row.target, s_rss, c_rss, alone))
            missed.append("%s: the Skiffline side failed (%s)" % (
                row.title, failed.strip().splitlines()[-1]))
            continue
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
    link_rows_run = [row for row in rows if row.link and not row.skipped]
    if link_rows_run:
        lines += [""] + link_table(link_rows_run, results)
    memory_rows = [row for row in rows if row.memory and results[row.name]["Skiffline"]
                   and results[row.name]["curl"]]
    if memory_rows:
        lines += [""] + memory_table(memory_rows, results)
    queue_run = [row for row in rows if row.peers]
    if queue_run:
        lines += ([""] if lines else []) + queue_table(queue_run, results, rounds, missed)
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
    parser.add_argument("--relay", help="the skiffline_delay_relay program (default: beside "
                                        "the client)")
    parser.add_argument("--quick", action="store_true", help="small sizes, one round")
    parser.add_argument("--rounds", type=int, help="rounds per side (default 5; quick 1)")
    parser.add_argument("--rows", help="comma-separated row names (default: all)")
    parser.add_argument("--work", help="work folder (kept when given)")
    parser.add_argument("--table", help="also write the table to this file")
    args = parser.parse_args()
    # Every side may open as many files as the hard limit allows (the memory row's many
    # requests on one object would otherwise meet a low soft limit first).
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    try:
        resource.setrlimit(resource.RLIMIT_NOFILE, (
            1 << 20 if hard == resource.RLIM_INFINITY else hard, hard))
    except (ValueError, OSError):
        pass
    # A stop request (ctest's time-out, Ctrl-C) still stops the servers.
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: sys.exit(1))

    size = {name: values[1 if args.quick else 0] for name, values in SIZES.items()}
    rounds = args.rounds or (1 if args.quick else 5)
    client = os.path.abspath(args.client)
    relay = os.path.abspath(args.relay or os.path.join(os.path.dirname(client),
                                                       "skiffline_delay_relay"))
    if args.work:
        work = os.path.abspath(args.work)
        remove(work)
        os.makedirs(work)
    else:
        work = tempfile.mkdtemp(prefix="skiffline-bench-")
    servers, secure = Servers(work), SecureServers(work)
    # The secure servers only when a row wants them.
    wanted_secure = not args.rows or any(name.startswith(SECURE_PREFIXES) or "sftp" in name
                                         for name in args.rows.split(","))
    # The relays too.
    wanted_link = not args.rows or any(name.startswith(LINK_PREFIX)
                                       for name in args.rows.split(","))
    if wanted_link and not os.access(relay, os.X_OK):
        sys.exit("no relay program at %s (--relay)" % relay)
    try:
        make_files(work, size)
        servers.start()
        if wanted_secure:
            secure.start()
            link_secure_files(work, secure, size)
        if wanted_link:
            servers.start_link(relay, secure.sftp_port if wanted_secure else None)
            if wanted_secure:
                secure.know_port(servers.sftp_link_port)
        rows = make_rows(client, work, servers, size, secure if wanted_secure else None,
                         wanted_link)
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
