#!/usr/bin/python3
"""Starts and stops the FTP servers that the project did not write its tests with, on 127.0.0.1:
proftpd (plain, explicit TLS and implicit TLS, through mod_tls), pure-ftpd (plain, and explicit
TLS) and Twisted's FTP server (plain). The first two packages conflict with vsftpd's, so they are not installed:
scripts/install-deps.sh unpacks them into CACHE (SKIFFLINE_SERVER_CACHE, by default
/var/cache/skiffline/servers), and they run from there with configurations of this script's
own. Needs root (the daemons change to the ftp account for anonymous sessions).

Usage: ftpd_servers.py start STATE_DIR
       ftpd_servers.py stop STATE_DIR

start makes a test authority and its server certificate, a fresh tree for each server in a
folder of its own under the system's temporary folder (any account can reach it, wherever the
build folder lies), starts the servers on free ports, waits (bounded) until each greets, and
writes one value per file into STATE_DIR (see README.md beside this script). stop ends exactly
the processes that start recorded in STATE_DIR/pids and removes the trees.
"""
import grp
import os
import pathlib
import pwd
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "ftp"))
sys.path.insert(0, str(HERE.parent / "secure"))
import certificates  # noqa: E402
from ftp_servers import build_tree, free_port, greets, spawn, wait_ready  # noqa: E402
from secure_servers import greets_over_tls, write_value  # noqa: E402

CACHE = pathlib.Path(os.environ.get("SKIFFLINE_SERVER_CACHE", "/var/cache/skiffline/servers"))
PROFTPD = CACHE / "proftpd" / "usr" / "sbin" / "proftpd"
PROFTPD_MODULES = CACHE / "proftpd" / "usr" / "lib" / "proftpd"
PURE_FTPD = CACHE / "pure-ftpd" / "usr" / "sbin" / "pure-ftpd"
PYTHON = "/usr/bin/python3"
START_TIMEOUT = 20.0
STOP_TIMEOUT = 10.0
TEST_USER = "skiff"

# name -> (tree, TLS: None, "explicit" or "implicit")
PROFTPD_SERVERS = {
    "proftpd": ("proftpd", None),
    "proftpd_explicit": ("proftpd", "explicit"),
    "proftpd_implicit": ("proftpd", "implicit"),
}
PURE_FTPD_SERVERS = {
    "pureftpd": ("pureftpd", None),
    "pureftpd_explicit": ("pureftpd", "explicit"),
}

PROFTPD_CONFIG = """# A test server: loopback only, anonymous and one account of its own file.
ServerType standalone
DefaultServer on
ServerName "Skiffline test server"
ServerIdent on "Skiffline test server (proftpd, {name}) ready."
DefaultAddress 127.0.0.1
SocketBindTight on
UseIPv6 off
Port {port}
User nobody
Group nogroup
PidFile {state}/{name}.pid
ScoreboardFile {state}/{name}.scoreboard
DelayTable none
WtmpLog off
UseReverseDNS off
SystemLog {state}/{name}-system.log
TransferLog none
MaxInstances 64
TimeoutIdle 120
TimeoutNoTransfer 120
Umask 022
AllowOverwrite on
ModulePath {modules}
# The accounts are the file's: no account of the machine logs in.
AuthOrder mod_auth_file.c
AuthUserFile {state}/{name}.passwd
AuthGroupFile {state}/{name}.group
RequireValidShell off
DefaultRoot ~
<Limit SITE_CHMOD>
  DenyAll
</Limit>
<Anonymous {root}>
  User ftp
  Group {group}
  UserAlias anonymous ftp
  AnonRequirePassword off
  RequireValidShell off
</Anonymous>
{tls}
"""

# Without TLSOptions NoSessionReuseRequired, mod_tls refuses a data connection that does not
# resume the control connection's TLS session.
PROFTPD_TLS = """LoadModule mod_tls.c
<IfModule mod_tls.c>
  TLSEngine on
  TLSRequired on
  TLSProtocol TLSv1.2 TLSv1.3
  TLSRSACertificateFile {pki}/ftpd.pem
  TLSRSACertificateKeyFile {pki}/ftpd.key
  TLSVerifyClient off
  TLSLog {state}/{name}-tls.log
  {implicit}
</IfModule>
"""


def password_hash(password):
    return subprocess.run(["openssl", "passwd", "-6", "-stdin"], input=password, text=True,
                          check=True, stdout=subprocess.PIPE, timeout=30).stdout.strip()


def write_accounts(state, name, root, password):
    """proftpd's account files: the test account, and ftp (which no password opens) for the
    anonymous sessions; both run as the machine's ftp account, in the tree."""
    ftp = pwd.getpwnam("ftp")
    group = grp.getgrgid(ftp.pw_gid).gr_name
    passwd = state / f"{name}.passwd"
    passwd.write_text(
        f"{TEST_USER}:{password_hash(password)}:{ftp.pw_uid}:{ftp.pw_gid}::{root}:/bin/sh\n"
        f"ftp:*:{ftp.pw_uid}:{ftp.pw_gid}::{root}:/bin/sh\n")
    (state / f"{name}.group").write_text(f"{group}:x:{ftp.pw_gid}:\n")
    for path in (passwd, state / f"{name}.group"):
        path.chmod(0o600)
    return group


def start_proftpd(state, name, root, tls, password):
    group = write_accounts(state, name, root, password)
    tls_text = ""
    if tls:
        tls_text = PROFTPD_TLS.format(
            pki=state / "pki", state=state, name=name,
            implicit="TLSOptions UseImplicitSSL" if tls == "implicit" else "")
    ready = greets_over_tls if tls == "implicit" else greets
    for attempt in range(5):
        port = free_port()
        config = state / f"{name}.conf"
        config.write_text(PROFTPD_CONFIG.format(name=name, port=port, state=state, root=root,
                                                modules=PROFTPD_MODULES, group=group,
                                                tls=tls_text))
        config.chmod(0o600)
        process = spawn(state, name, [str(PROFTPD), "--nodaemon", "--config", str(config)])
        if wait_ready(process, port, ready, START_TIMEOUT):
            write_value(state, f"{name}_port", port)
            return
    raise SystemExit(f"{name} did not start; see {name}.log and {name}-system.log")


def start_pure_ftpd(state, name, root, tls):
    """pure-ftpd serves anonymous sessions from the ftp account's home: it runs in a mount
    namespace of its own, where the tree is mounted over that home."""
    home = pwd.getpwnam("ftp").pw_dir
    if not os.path.isdir(home):
        raise SystemExit(f"the ftp account's home {home} is missing")
    for attempt in range(5):
        port = free_port()
        argv = [str(PURE_FTPD), "--bind", f"127.0.0.1,{port}", "--ipv4only", "--anonymousonly",
                "--anonymouscancreatedirs", "--dontresolve", "--maxclientsnumber", "64",
                "--maxclientsperip", "64", "--maxidletime", "2", "--umask", "133:022",
                # A listing shows 10,000 entries at most unless told otherwise ("." and ".."
                # among them): many/ holds 10,000 files.
                "--limitrecursion", "100000:5",
                "--pidfile", str(state / f"{name}.pid"), "--verboselog",
                "--altlog", f"clf:{state / (name + '-transfers.log')}"]
        if tls:
            argv += ["--tls", "2", "--certfile", f"{state / 'pki' / 'ftpd.pem'},"
                                                 f"{state / 'pki' / 'ftpd.key'}"]
        process = spawn(state, name, [
            "unshare", "--mount", "--propagation", "private", "sh", "-c",
            'mount --bind "$1" "$2" && shift 2 && exec "$@"', "sh", str(root), home, *argv])
        if wait_ready(process, port, greets, START_TIMEOUT):
            write_value(state, f"{name}_port", port)
            return
    raise SystemExit(f"{name} did not start; see {name}.log")


def start_twisted(state, name, root):
    port_file = state / f"{name}_port"
    process = spawn(state, name, [PYTHON, str(HERE / "twisted_ftp_server.py"), str(root),
                                  str(port_file)])
    deadline = time.monotonic() + START_TIMEOUT
    while time.monotonic() < deadline and process.poll() is None:
        if port_file.exists() and greets(int(port_file.read_text())):
            return
        time.sleep(0.1)
    raise SystemExit(f"{name} did not start; see {name}.log")


def make_tree(state, name):
    """A tree in a folder of its own that any account can reach; stop removes the folder."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix=f"skiffline-{name}-"))
    folder.chmod(0o755)
    with open(state / "trees", "a") as trees:
        trees.write(f"{folder}\n")
    root = folder / "tree"
    build_tree(root, pwd.getpwnam("ftp"))
    write_value(state, f"{name}_root", root)
    return root


def remove_trees(state):
    trees = state / "trees"
    if not trees.exists():
        return
    for line in trees.read_text().split("\n"):
        folder = pathlib.Path(line.strip())
        # Only folders that start made: named so, directly under the temporary folder.
        if line.strip() and folder.name.startswith("skiffline-") and \
                folder.parent == pathlib.Path(tempfile.gettempdir()):
            shutil.rmtree(folder, ignore_errors=True)
    trees.unlink()


def ours(pid, state):
    """True when the process still runs a daemon of the cache or a server of this state
    directory (not a reused pid): proftpd rewrites its command line, so for the daemons the
    program is what tells."""
    try:
        if pathlib.Path(os.readlink(f"/proc/{pid}/exe")).is_relative_to(CACHE):
            return True
        return str(state).encode() in pathlib.Path(f"/proc/{pid}/cmdline").read_bytes()
    except OSError:
        return False


def stop(state):
    """Ends the daemons that a start recorded in STATE/pids (each leads its own process group,
    with its session processes), and removes the trees."""
    pids_file = state / "pids"
    if pids_file.exists():
        pids = [int(p) for p in pids_file.read_text().split() if ours(int(p), state)]
        for sig in (signal.SIGTERM, signal.SIGKILL):
            for pid in pids:
                try:
                    os.killpg(pid, sig)
                except ProcessLookupError:
                    pass
            deadline = time.monotonic() + STOP_TIMEOUT
            while time.monotonic() < deadline and any(ours(p, state) for p in pids):
                time.sleep(0.05)
            pids = [p for p in pids if ours(p, state)]
            if not pids:
                break
        pids_file.unlink()
    remove_trees(state)


def start(state):
    if os.geteuid() != 0:
        raise SystemExit("proftpd and pure-ftpd need root here (anonymous sessions as ftp)")
    for program in (PROFTPD, PURE_FTPD):
        if not os.access(program, os.X_OK):
            raise SystemExit(f"{program} is missing: run scripts/install-deps.sh")
    if state.exists():
        stop(state)  # servers left over from an earlier run that was not stopped
        shutil.rmtree(state)
    state.mkdir(parents=True)
    try:
        pki = str(state / "pki")
        certificates.make_ca(pki, "ca", "Skiffline FTP Daemons Test CA")
        certificates.issue(pki, "ca", "ftpd", "localhost", certificates.LOCAL_SAN)
        shutil.copy(state / "pki" / "ca.pem", state / "ca.pem")
        password = secrets.token_urlsafe(12)
        write_value(state, "test_user", TEST_USER)
        write_value(state, "test_password", password)
        trees = {}
        for name, (tree, tls) in PROFTPD_SERVERS.items():
            if tree not in trees:
                trees[tree] = make_tree(state, tree)
            start_proftpd(state, name, trees[tree], tls, password)
        for name, (tree, tls) in PURE_FTPD_SERVERS.items():
            if tree not in trees:
                trees[tree] = make_tree(state, tree)
            start_pure_ftpd(state, name, trees[tree], tls)
        start_twisted(state, "twisted", make_tree(state, "twisted"))
    except BaseException:
        stop(state)
        raise


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        raise SystemExit(__doc__)
    state = pathlib.Path(sys.argv[2]).resolve()
    if sys.argv[1] == "start":
        start(state)
    else:
        stop(state)


if __name__ == "__main__":
    main()
