#!/usr/bin/python3
"""Starts and stops the FTP test servers on 127.0.0.1.

Usage: ftp_servers.py start STATE_DIR
       ftp_servers.py stop STATE_DIR

start makes a fresh fixture tree for each server, starts pyftpdlib, vsftpd and the misbehaving
server in the background on free ports, waits (bounded) until each greets, and writes one value
per file into STATE_DIR: pyftpdlib_port, vsftpd_port, pyftpdlib_bad_port, pyftpdlib_root,
vsftpd_root. stop ends exactly the processes that start recorded in STATE_DIR/pids.
"""
import os
import pathlib
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
PYTHON = "/usr/bin/python3"
VSFTPD = "/usr/sbin/vsftpd"
GREETING_TIMEOUT = 20.0
STOP_TIMEOUT = 10.0


def build_tree(root, writable_by):
    """The fixture tree; its root is not writable by the server's user, scratch/ is."""
    root.mkdir(parents=True)
    (root / "empty").mkdir()
    (root / "readonly.txt").write_bytes(b"read only\n")
    (root / "readonly.txt").chmod(0o444)
    (root / "name with spaces.txt").write_bytes(b"spaces in the name\n")
    (root / "ten000.bin").write_bytes(bytes(i % 251 for i in range(10000)))
    (root / "eight.bin").write_bytes(bytes(i % 251 for i in range(8192)))
    (root / "zero.bin").write_bytes(b"")
    (root / "sub" / "inner").mkdir(parents=True)
    (root / "sub" / "inner" / "deep.txt").write_bytes(b"deep\n")
    (root / "cases").mkdir()
    (root / "cases" / "Readme.txt").write_bytes(b"mixed case\n")
    (root / "cases" / "README.TXT").write_bytes(b"upper case\n")
    many = root / "many"
    many.mkdir()
    for i in range(10000):
        (many / f"f{i:05d}.txt").write_bytes(b"%d\n" % i)
    scratch = root / "scratch"
    scratch.mkdir()
    if writable_by is not None:
        os.chown(scratch, writable_by.pw_uid, writable_by.pw_gid)
    scratch.chmod(0o777)
    root.chmod(0o755)


def free_port(wanted=0):
    """wanted when it can be bound on 127.0.0.1 now, else a port the system picks."""
    for port in ([wanted] if wanted else []) + [0]:
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                continue
            return s.getsockname()[1]
    raise OSError("no free port on 127.0.0.1")


def greets(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=2) as s:
            s.settimeout(2)
            return s.recv(4).startswith(b"220")
        # The greeting is all we wait for; the server closes the idle connection itself.
    except OSError:
        return False


def spawn(state, name, argv):
    log = open(state / f"{name}.log", "ab")
    # A new session, and no inherited pipes: the server outlives this script and ctest.
    process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                               start_new_session=True, close_fds=True)
    log.close()
    with open(state / "pids", "a") as pids:
        pids.write(f"{process.pid}\n")
    return process


def wait_for_port_file(process, port_file):
    deadline = time.monotonic() + GREETING_TIMEOUT
    while time.monotonic() < deadline:
        if port_file.exists():
            port = int(port_file.read_text())
            if greets(port):
                return port
        if process.poll() is not None:
            break
        time.sleep(0.1)
    raise SystemExit(f"server for {port_file.name} did not start; see its log")


def start_python_server(state, name, script, args):
    port_file = state / f"{name}_port"
    process = spawn(state, name, [PYTHON, str(HERE / script), *args, str(port_file),
                                  str(state / f"{name}.log")])
    wait_for_port_file(process, port_file)


def vsftpd_settings(state, root, port, name="vsftpd"):
    """The settings of an anonymous vsftpd on 127.0.0.1:port serving root; name keeps the
    files of several instances in one state directory apart."""
    empty = state / "vsftpd-empty"
    empty.mkdir(exist_ok=True)
    empty.chmod(0o755)
    return {
        "listen": "YES", "listen_ipv6": "NO", "background": "NO",
        "listen_address": "127.0.0.1", "listen_port": str(port),
        "anonymous_enable": "YES", "local_enable": "NO", "write_enable": "YES",
        "anon_root": str(root), "no_anon_password": "YES",
        "anon_upload_enable": "YES", "anon_mkdir_write_enable": "YES",
        "anon_other_write_enable": "YES", "anon_world_readable_only": "NO",
        "anon_umask": "022", "ftp_username": "ftp", "nopriv_user": "nobody",
        "secure_chroot_dir": str(empty),
        "pasv_enable": "YES", "port_enable": "YES", "connect_from_port_20": "NO",
        "seccomp_sandbox": "NO", "isolate": "NO", "isolate_network": "NO",
        "xferlog_enable": "NO", "syslog_enable": "NO", "dirmessage_enable": "NO",
        "use_localtime": "NO", "max_clients": "0", "max_per_ip": "0",
        "idle_session_timeout": "120", "data_connection_timeout": "60",
        "ftpd_banner": "Skiffline test server (vsftpd) ready.",
        "vsftpd_log_file": str(state / f"{name}-transfers.log"),
    }


def wait_ready(process, port, ready, timeout=GREETING_TIMEOUT):
    """Waits (bounded) until ready(port) holds while process runs; True then. Otherwise ends the
    process if it still runs, and False."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and process.poll() is None:
        if ready(port):
            return True
        time.sleep(0.1)
    if process.poll() is None:
        process.kill()
        process.wait()
    return False


def start_vsftpd(state, root, name="vsftpd", settings=vsftpd_settings, ready=greets, wanted=0):
    """Starts vsftpd with settings(state, root, port, name) on the port wanted when it is free,
    else on a free one, waits until ready(port), and writes the port to STATE/NAME_port."""
    # vsftpd binds the port it is given; a port taken between the choice and the bind makes
    # it exit at once, and another port is tried.
    for attempt in range(5):
        port = free_port(wanted if attempt == 0 else 0)
        config = state / f"{name}.conf"
        config.write_text("".join(f"{k}={v}\n" for k, v in
                                  settings(state, root, port, name).items()))
        process = spawn(state, name, [VSFTPD, str(config)])
        if wait_ready(process, port, ready):
            (state / f"{name}_port").write_text(f"{port}\n")
            return port
    raise SystemExit(f"{name} did not start; see {name}.log")


def ours(pid, state):
    """True when the process still is a server of this state directory (not a reused pid)."""
    try:
        return str(state).encode() in pathlib.Path(f"/proc/{pid}/cmdline").read_bytes()
    except OSError:
        return False


def stop(state):
    """Ends the servers that a start recorded in STATE/pids, and forgets them."""
    pids_file = state / "pids"
    if not pids_file.exists():
        return
    pids = [int(p) for p in pids_file.read_text().split() if ours(int(p), state)]
    # Each server leads its own process group (spawn starts a new session): the group holds
    # vsftpd's session processes too.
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


def start(state):
    stop(state)  # servers left over from an earlier run that was not stopped
    if state.exists():
        shutil.rmtree(state)
    state.mkdir(parents=True)
    # vsftpd runs anonymous sessions as the "ftp" account that its package creates; it
    # needs that account's home to exist.
    try:
        ftp_user = pwd.getpwnam("ftp")
    except KeyError:
        raise SystemExit("vsftpd needs the account ftp (made by the vsftpd package)")
    py_root = state / "pyftpdlib-tree"
    vs_root = state / "vsftpd-tree"
    build_tree(py_root, None)
    build_tree(vs_root, ftp_user if os.geteuid() == 0 else None)
    (state / "pyftpdlib_root").write_text(f"{py_root}\n")
    (state / "vsftpd_root").write_text(f"{vs_root}\n")
    try:
        start_python_server(state, "pyftpdlib", "pyftpd_server.py", [str(py_root)])
        start_python_server(state, "pyftpdlib_bad", "bad_ftp_server.py", [])
        start_vsftpd(state, vs_root)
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
