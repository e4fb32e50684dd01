#!/usr/bin/python3
"""Starts and stops the SSH servers that the SFTP tests meet beside the secure servers' sshd, on
127.0.0.1 and free ports, for the secure servers' test account (whose home they serve). Needs
root.

Usage: ssh_servers.py start STATE_DIR SECURE_STATE_DIR
       ssh_servers.py stop STATE_DIR

The servers:
  sshd_default   OpenSSH's sshd with the host key types it ships with (no SHA-1 RSA signatures),
                 and ed25519, ECDSA and RSA host keys
  sshd_rsa_only  the same with an RSA host key only
  dropbear       dropbear, with gesftpserver as its SFTP server, and ed25519, ECDSA and RSA
                 host keys
Every one takes the account's password. start makes the servers' folder under /tmp (every
account can pass through it) with STATE_DIR a link to it, the host keys in it, starts the servers,
waits (bounded) until each greets, and writes one value per file (see README.md beside this
script). stop ends exactly the processes start recorded, deletes the folder and leaves STATE_DIR
a folder with the servers' logs.
"""
import os
import pathlib
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "secure"))
sys.path.insert(0, str(HERE.parent / "ftp"))
import secure_servers  # noqa: E402
from ftp_servers import free_port, spawn, wait_ready  # noqa: E402
from secure_servers import SSHD, SSH_KEYGEN, run, ssh_greets, write_value  # noqa: E402

DROPBEAR = "/usr/sbin/dropbear"
DROPBEARKEY = "/usr/bin/dropbearkey"
GESFTPSERVER = "/usr/libexec/gesftpserver"
START_TIMEOUT = 20.0
ALL_KINDS = ("ed25519", "ecdsa", "rsa")

# OpenSSH's defaults for what is offered; nothing here widens them.
SSHD_CONFIG = """# An SFTP test server with OpenSSH's own algorithms: loopback, the test account.
ListenAddress 127.0.0.1
Port {port}
{host_keys}
PidFile none
AllowUsers {user}
PermitRootLogin no
PasswordAuthentication yes
PermitEmptyPasswords no
PubkeyAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
UseDNS no
X11Forwarding no
AllowAgentForwarding no
AllowTcpForwarding no
PermitTunnel no
PrintMotd no
LoginGraceTime 30
MaxStartups 64
LogLevel VERBOSE
Subsystem sftp internal-sftp
"""


def wait_for_greeting(state, name, process, port):
    if not wait_ready(process, port, ssh_greets, START_TIMEOUT):
        return False
    write_value(state, f"{name}_port", port)
    return True


def write_host_keys(state, name, port, public_lines):
    """NAME_host_KIND ("TYPE BASE64") for each key and NAME_known_hosts with every key, the RSA
    line first (as a file that ssh-keyscan appended to may hold them)."""
    lines = []
    for kind, line in public_lines.items():
        write_value(state, f"{name}_host_{kind}", line)
        lines.append(f"[127.0.0.1]:{port} {line}\n")
    lines.sort(key=lambda line: " ssh-rsa " not in line)
    write_value(state, f"{name}_known_hosts", "".join(lines).rstrip("\n"))


def start_sshd(state, name, kinds, user):
    keys = state / name
    keys.mkdir(mode=0o755)
    public = {}
    for kind in kinds:
        secure_servers.make_key(keys / f"host_{kind}", kind)
        public[kind] = " ".join(secure_servers.public_key_line(keys / f"host_{kind}.pub"))
    host_keys = "\n".join(f"HostKey {keys}/host_{kind}" for kind in kinds)
    for _ in range(5):
        port = free_port()
        config = state / f"{name}_config"
        config.write_text(SSHD_CONFIG.format(port=port, host_keys=host_keys, user=user))
        run([SSHD, "-t", "-f", str(config)])
        process = spawn(state, name, [SSHD, "-D", "-e", "-f", str(config)])
        if wait_for_greeting(state, name, process, port):
            write_host_keys(state, name, port, public)
            return
    raise SystemExit(f"{name} did not start; see {name}.log")


def dropbear_public_key(path):
    output = subprocess.run([DROPBEARKEY, "-y", "-f", str(path)], check=True,
                            capture_output=True, text=True).stdout
    for line in output.splitlines():
        fields = line.split()
        if len(fields) >= 2 and fields[0].startswith(("ssh-", "ecdsa-")):
            return f"{fields[0]} {fields[1]}"
    raise SystemExit(f"dropbearkey printed no public key for {path}")


def start_dropbear(state, user):
    name = "dropbear"
    keys = state / name
    keys.mkdir(mode=0o755)
    public = {}
    arguments = []
    for kind in ALL_KINDS:
        key = keys / f"host_{kind}"
        run([DROPBEARKEY, "-t", kind, "-f", str(key)])
        public[kind] = dropbear_public_key(key)
        arguments += ["-r", str(key)]
    for _ in range(5):
        port = free_port()
        # -F -E: in the foreground, logging to stderr; -w: no root; -j -k: no forwarding; -c:
        # every session runs gesftpserver (the SFTP subsystem's included), with the account's
        # shell; -P: its pid file here, not the system's.
        process = spawn(state, name, [DROPBEAR, "-F", "-E", "-w", "-j", "-k",
                                      "-p", f"127.0.0.1:{port}", *arguments,
                                      "-c", GESFTPSERVER, "-P", str(keys / "dropbear.pid")])
        if wait_for_greeting(state, name, process, port):
            write_host_keys(state, name, port, public)
            return
    raise SystemExit("dropbear did not start; see dropbear.log")


def start(link, secure):
    for program in (DROPBEAR, DROPBEARKEY, GESFTPSERVER, SSHD, SSH_KEYGEN):
        if not os.access(program, os.X_OK):
            raise SystemExit(f"{program} is missing: run scripts/install-deps.sh")
    user_file = secure / "test_user"
    if not user_file.is_file():
        raise SystemExit(f"{user_file} is missing: the secure servers must run first")
    user = user_file.read_text().strip()
    state = secure_servers.prepare(link)
    try:
        start_sshd(state, "sshd_default", ALL_KINDS, user)
        start_sshd(state, "sshd_rsa_only", ("rsa",), user)
        start_dropbear(state, user)
    except BaseException:
        secure_servers.release(link)
        raise


def main():
    link = pathlib.Path(os.path.abspath(sys.argv[2])) if len(sys.argv) >= 3 else None
    if len(sys.argv) == 4 and sys.argv[1] == "start":
        start(link, pathlib.Path(sys.argv[3]))
    elif len(sys.argv) == 3 and sys.argv[1] == "stop":
        secure_servers.release(link)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
