#!/usr/bin/python3
"""Starts and stops the secure test servers on 127.0.0.1: vsftpd with TLS (explicit, implicit,
and three whose certificates fail verification) and OpenSSH's sshd for SFTP. Needs root: it
makes a test account for the password and key log-ins, and deletes it again at stop.

Usage: secure_servers.py start STATE_DIR
       secure_servers.py stop STATE_DIR
       secure_servers.py demo STATE_DIR TREE FTPS_PORT SFTP_PORT KEEP_DIR

STATE_DIR may lie anywhere, below folders that the test account cannot enter too: start makes
the servers' own folder under /tmp (served_folder.py), which every account can pass through, and
STATE_DIR a link to it. Into it, start makes a test authority, the certificates, the host and
client keys and a fresh tree for each server, starts the servers on free ports, waits (bounded)
until each answers, and writes one value per file (see README.md beside this script). stop ends
exactly the processes that start recorded in STATE_DIR/pids and the processes of the test
account, deletes the account and the servers' folder, and leaves STATE_DIR as a folder with the
servers' logs. demo (for scripts/demo-servers.sh) starts only the explicit-TLS vsftpd and sshd,
each on a copy of TREE whose pub/ is writable, preferring the ports given (0: any), with the
host keys and the demo authority kept in KEEP_DIR (made on the first run, the same on every
later one); stop stops them.
"""
import base64
import hashlib
import os
import pathlib
import pwd
import secrets
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "ftp"))
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent))
import certificates  # noqa: E402
import served_folder  # noqa: E402
import ftp_servers  # noqa: E402
from ftp_servers import build_tree, free_port, greets, spawn, start_vsftpd, wait_ready  # noqa: E402

SSHD = "/usr/sbin/sshd"
SSH_KEYGEN = "/usr/bin/ssh-keygen"
START_TIMEOUT = 20.0
ACCOUNT_MARKER = "Skiffline test account"

# The certificates: name -> (authority, common name, subjectAltName, validity or None).
EXPIRED = ("20200101000000Z", "20200201000000Z")
SERVER_CERTIFICATES = {
    "good": ("ca", "localhost", certificates.LOCAL_SAN, None),
    "expired": ("ca", "localhost", certificates.LOCAL_SAN, EXPIRED),
    "wrongname": ("ca", "wrong.invalid", "DNS:wrong.invalid", None),
    "untrusted": ("other_ca", "localhost", certificates.LOCAL_SAN, None),
}
# The vsftpd instances: name -> (certificate, implicit TLS, tree).
FTPS_SERVERS = {
    "ftps_explicit": ("good", False, "ftps-explicit-tree"),
    "ftps_implicit": ("good", True, "ftps-implicit-tree"),
    "ftps_expired": ("expired", False, "ftps-explicit-tree"),
    "ftps_wrongname": ("wrongname", False, "ftps-explicit-tree"),
    "ftps_untrusted": ("untrusted", False, "ftps-explicit-tree"),
}
CLIENT_KEYS = {  # name -> (type, passphrase, in authorized_keys)
    "client_ed25519": ("ed25519", "", True),
    "client_rsa": ("rsa", "", True),
    "client_locked": ("ed25519", "skiff key phrase", True),
    "client_unknown": ("ed25519", "", False),
}


def write_value(state, name, value):
    """One value per file, readable by root only (the tests and the demo run as root): the
    folder is one that every account can pass through."""
    temporary = state / f"{name}.tmp"
    temporary.unlink(missing_ok=True)
    with os.fdopen(os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "w") as out:
        out.write(f"{value}\n")
    temporary.replace(state / name)


def run(argv, **kwargs):
    return subprocess.run(argv, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60, **kwargs)


# --- certificates -------------------------------------------------------------------------------

def make_certificates(state, ca_name="Skiffline Test CA", wanted=tuple(SERVER_CERTIFICATES),
                      keep=None):
    """The authorities and the server certificates in STATE/pki; with keep, the authority of
    an earlier run kept there (while it is valid for another day), else a new one kept there."""
    pki = str(state / "pki")
    if keep is not None and kept_authority_valid(keep):
        os.makedirs(pki)
        for part in ("ca.pem", "ca.key"):
            shutil.copy(keep / part, state / "pki" / part)
    else:
        certificates.make_ca(pki, "ca", ca_name)
        if keep is not None:
            for part in ("ca.pem", "ca.key"):
                keep_copy(state / "pki" / part, keep / part)
    shutil.copy(state / "pki" / "ca.pem", state / "ca.pem")
    if "untrusted" in wanted:
        certificates.make_ca(pki, "other_ca", "Skiffline Other CA")
        shutil.copy(state / "pki" / "other_ca.pem", state / "untrusted_ca.pem")
    for name in wanted:
        ca, common_name, san, dates = SERVER_CERTIFICATES[name]
        certificates.issue(pki, ca, name, common_name, san, dates)
    return state / "pki"


def kept_authority_valid(keep):
    if not (keep / "ca.pem").is_file() or not (keep / "ca.key").is_file():
        return False
    result = subprocess.run(["openssl", "x509", "-noout", "-checkend", "86400", "-in",
                             str(keep / "ca.pem")], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    return result.returncode == 0


def keep_copy(source, target):
    """Copies a file into the keep folder, readable by its owner only."""
    temporary = target.with_name(target.name + ".tmp")
    shutil.copyfile(source, temporary)
    temporary.chmod(0o600)
    temporary.replace(target)


# --- the test account ---------------------------------------------------------------------------

def account_name(state, prefix="skifftest"):
    """One account per state directory, so that fixtures of several build folders can run at
    the same time."""
    return f"{prefix}-" + hashlib.sha256(str(state).encode()).hexdigest()[:6]


def account(name):
    try:
        entry = pwd.getpwnam(name)
    except KeyError:
        return None
    if entry.pw_gecos != ACCOUNT_MARKER:
        raise SystemExit(f"the account {name} exists and is not a Skiffline test account")
    return entry


def account_tool(argv, text=None):
    """useradd, usermod, userdel and chpasswd fail while another one holds the account files'
    lock: try again for a while."""
    deadline = time.monotonic() + 20.0
    while True:
        result = subprocess.run(argv, input=text or "", stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=30, text=True)
        if result.returncode == 0:
            return
        if "lock" not in result.stdout or time.monotonic() > deadline:
            raise SystemExit(f"{' '.join(argv)} failed: {result.stdout.strip()}")
        time.sleep(0.2)


def make_account(name, home, password):
    if account(name) is None:
        account_tool(["useradd", "--system", "--user-group", "--no-create-home",
                      "--comment", ACCOUNT_MARKER, "--home-dir", str(home),
                      "--shell", "/bin/sh", name])
    else:
        account_tool(["usermod", "--home", str(home), name])
    account_tool(["chpasswd"], f"{name}:{password}\n")
    return pwd.getpwnam(name)


def remove_account(name):
    entry = account(name)
    if entry is None:
        return
    # Sessions still open (an SFTP or FTP session outlives its listener) run as the account;
    # they are ours, and userdel refuses while any runs.
    for _ in range(50):
        pids = account_processes(entry.pw_uid)
        if not pids:
            break
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.1)
    account_tool(["userdel", name])


def account_processes(uid):
    pids = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            for line in (entry / "status").read_text().splitlines():
                if line.startswith("Uid:"):
                    if int(line.split()[1]) == uid:
                        pids.append(int(entry.name))
                    break
        except (OSError, ValueError):
            pass
    return pids


# --- vsftpd with TLS ----------------------------------------------------------------------------

def ftps_settings_for(pki, certificate, implicit):
    def settings(state, root, port, name):
        values = ftp_servers.vsftpd_settings(state, root, port, name)
        values.update({
            # The test account logs in with its password and lands in the same tree.
            "local_enable": "YES", "local_root": str(root), "chroot_local_user": "YES",
            "local_umask": "022", "pam_service_name": "vsftpd",
            # No other account of the machine may log in.
            "userlist_enable": "YES", "userlist_deny": "NO",
            "userlist_file": str(state / "ftps-users"),
            "ssl_enable": "YES", "implicit_ssl": "YES" if implicit else "NO",
            "rsa_cert_file": str(pki / f"{certificate}.pem"),
            "rsa_private_key_file": str(pki / f"{certificate}.key"),
            "ssl_sslv2": "NO", "ssl_sslv3": "NO", "ssl_tlsv1": "YES", "ssl_ciphers": "HIGH",
            "ssl_request_cert": "NO",
            "allow_anon_ssl": "YES",
            "force_anon_logins_ssl": "YES", "force_anon_data_ssl": "YES",
            "force_local_logins_ssl": "YES", "force_local_data_ssl": "YES",
            "require_ssl_reuse": "YES",
            "debug_ssl": "YES",
            "ftpd_banner": f"Skiffline test server (vsftpd, {name}) ready.",
        })
        return values
    return settings


def greets_over_tls(port):
    """The implicit server: a TLS handshake first, then the greeting."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=2) as raw:
            with context.wrap_socket(raw) as s:
                s.settimeout(2)
                return s.recv(4).startswith(b"220")
    except OSError:
        return False


def allow_ftps_users(state, user):
    (state / "ftps-users").write_text(f"anonymous\nftp\n{user}\n")


def start_ftps_servers(state, pki, user):
    allow_ftps_users(state, user)
    for name, (certificate, implicit, tree) in FTPS_SERVERS.items():
        root = state / tree
        if not root.exists():
            build_tree(root, pwd.getpwnam("ftp"))
            write_value(state, tree.replace("-tree", "_root").replace("-", "_"), root)
        start_vsftpd(state, root, name, ftps_settings_for(pki, certificate, implicit),
                     greets_over_tls if implicit else greets)


# --- sshd ---------------------------------------------------------------------------------------

SSHD_CONFIG = """# The SFTP test server: loopback only, the test account only.
ListenAddress 127.0.0.1
Port {port}
HostKey {keys}/host_ed25519
HostKey {keys}/host_rsa
PidFile none
AllowUsers {user}
PermitRootLogin no
PasswordAuthentication yes
PermitEmptyPasswords no
PubkeyAuthentication yes
# Debian 12's libssh2 (1.10) knows RSA keys only with SHA-1 signatures (ssh-rsa), which
# OpenSSH 9 no longer accepts by default; these keep RSA client and host keys usable by it.
PubkeyAcceptedAlgorithms +ssh-rsa
HostKeyAlgorithms +ssh-rsa
AuthorizedKeysFile {keys}/authorized_keys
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
MaxAuthTries 10
LogLevel VERBOSE
Subsystem sftp internal-sftp
"""


def make_key(path, kind, passphrase=""):
    run([SSH_KEYGEN, "-q", "-t", kind, "-N", passphrase, "-C", path.name, "-f", str(path)])


def public_key_line(path):
    kind, blob = path.read_text().split()[:2]
    return kind, blob


def make_ssh_keys(state, keep=None):
    """The host and client keys in STATE/ssh; with keep, the host keys kept there (made there on
    the first run), so that the server shows the same keys on every run."""
    keys = state / "ssh"
    keys.mkdir()
    keys.chmod(0o755)
    for kind in ("ed25519", "rsa"):
        host_key = keys / f"host_{kind}"
        if keep is None:
            make_key(host_key, kind)
            continue
        kept = keep / host_key.name
        if not kept.is_file() or not pathlib.Path(f"{kept}.pub").is_file():
            kept.unlink(missing_ok=True)
            pathlib.Path(f"{kept}.pub").unlink(missing_ok=True)
            make_key(kept, kind)
        keep_copy(kept, host_key)
        shutil.copyfile(f"{kept}.pub", f"{host_key}.pub")
    authorized = []
    for name, (kind, passphrase, allowed) in CLIENT_KEYS.items():
        make_key(keys / name, kind, passphrase)
        write_value(state, f"{name}_key", keys / name)
        if allowed:
            authorized.append((keys / f"{name}.pub").read_text())
    (keys / "authorized_keys").write_text("".join(authorized))
    (keys / "authorized_keys").chmod(0o644)
    write_value(state, "client_locked_passphrase", CLIENT_KEYS["client_locked"][1])
    return keys


def write_host_key_values(state, keys, port):
    lines = []
    for kind in ("ed25519", "rsa"):
        key_type, blob = public_key_line(keys / f"host_{kind}.pub")
        raw = base64.b64decode(blob)
        write_value(state, f"sftp_host_{kind}", f"{key_type} {blob}")
        write_value(state, f"sftp_host_{kind}_sha256",
                    base64.b64encode(hashlib.sha256(raw).digest()).decode().rstrip("="))
        write_value(state, f"sftp_host_{kind}_md5", hashlib.md5(raw).hexdigest())
        lines.append(f"[127.0.0.1]:{port} {key_type} {blob}\n")
    (state / "known_hosts").write_text("".join(lines))
    hashed = state / "known_hosts_hashed"
    hashed.write_text("".join(lines))
    run([SSH_KEYGEN, "-q", "-H", "-f", str(hashed)])
    pathlib.Path(f"{hashed}.old").unlink(missing_ok=True)


def ssh_greets(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=2) as s:
            s.settimeout(2)
            return s.recv(8).startswith(b"SSH-2.0-")
    except OSError:
        return False


def start_sshd(state, keys, user, wanted=0):
    # sshd's privilege separation needs its empty directory (made by the system at boot).
    pathlib.Path("/run/sshd").mkdir(mode=0o755, exist_ok=True)
    for attempt in range(5):
        port = free_port(wanted if attempt == 0 else 0)
        config = state / "sshd_config"
        config.write_text(SSHD_CONFIG.format(port=port, keys=keys, user=user))
        run([SSHD, "-t", "-f", str(config)])
        process = spawn(state, "sshd", [SSHD, "-D", "-e", "-f", str(config)])
        if wait_ready(process, port, ssh_greets, START_TIMEOUT):
            write_value(state, "sftp_port", port)
            return port
    raise SystemExit("sshd did not start; see sshd.log")


# --- start and stop -----------------------------------------------------------------------------

def stop(state):
    ftp_servers.stop(state)
    user_file = state / "test_user"
    if user_file.exists():
        remove_account(user_file.read_text().strip())
        user_file.unlink()


def prepare(link):
    """Checks what the servers need, and makes their folder (served_folder) with LINK (the
    state directory the caller names) pointing at it; returns the folder."""
    if os.geteuid() != 0:
        raise SystemExit("the secure test servers need root (a test account, sshd)")
    for program in (SSHD, SSH_KEYGEN, ftp_servers.VSFTPD):
        if not os.access(program, os.X_OK):
            raise SystemExit(f"{program} is missing: run scripts/install-deps.sh")
    try:
        pwd.getpwnam("ftp")
        pwd.getpwnam("sshd")
    except KeyError as error:
        raise SystemExit(f"an account the servers need is missing ({error}): "
                         "run scripts/install-deps.sh")
    return served_folder.make(link, stop)


def release(link):
    """Stops the servers of the state directory LINK and deletes their folder (served_folder)."""
    served_folder.release(link, stop)


def make_test_account(state, link, prefix="skifftest"):
    """The account (named after LINK, the caller's state directory), its password and its home,
    in the servers' folder STATE; the home is empty."""
    user = account_name(link, prefix)
    password = secrets.token_urlsafe(12)
    write_value(state, "test_user", user)  # first: stop deletes the account it names
    home = state / "sftp-home"
    entry = make_account(user, home, password)
    write_value(state, "test_password", password)
    write_value(state, "sftp_home", home)
    return user, home, entry


def start(link):
    state = prepare(link)
    try:
        user, home, entry = make_test_account(state, link)
        build_tree(home, entry)
        pki = make_certificates(state)
        start_ftps_servers(state, pki, user)
        keys = make_ssh_keys(state)
        port = start_sshd(state, keys, user)
        write_host_key_values(state, keys, port)
    except BaseException:
        release(link)
        raise


def copy_demo_tree(source, target, owner):
    """A copy of the demo tree whose root stays closed (vsftpd wants that) and whose pub/ the
    demo's users may change."""
    shutil.copytree(source, target)
    target.chmod(0o755)
    writable = target / "pub"
    writable.mkdir(exist_ok=True)
    for path in [writable, *writable.rglob("*")]:
        os.chown(path, owner.pw_uid, owner.pw_gid)
        path.chmod(0o777 if path.is_dir() else 0o666)


def start_demo(link, tree, ftps_port, sftp_port, keep):
    state = prepare(link)
    try:
        keep.mkdir(mode=0o700, parents=True, exist_ok=True)
        user, home, entry = make_test_account(state, link, "skiffdemo")
        copy_demo_tree(tree, home, entry)
        pki = make_certificates(state, "Skiffline Demo CA", ("good",), keep)
        root = state / "ftps-tree"
        copy_demo_tree(tree, root, pwd.getpwnam("ftp"))
        write_value(state, "ftps_explicit_root", root)
        allow_ftps_users(state, user)
        start_vsftpd(state, root, "ftps_explicit", ftps_settings_for(pki, "good", False),
                     greets, ftps_port)
        keys = make_ssh_keys(state, keep)
        port = start_sshd(state, keys, user, sftp_port)
        write_host_key_values(state, keys, port)
    except BaseException:
        release(link)
        raise


def main():
    if len(sys.argv) == 7 and sys.argv[1] == "demo":
        start_demo(pathlib.Path(os.path.abspath(sys.argv[2])), pathlib.Path(sys.argv[3]).resolve(),
                   int(sys.argv[4]), int(sys.argv[5]), pathlib.Path(os.path.abspath(sys.argv[6])))
        return
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        raise SystemExit(__doc__)
    # Not resolved: the state directory is a link to the servers' folder while they run.
    link = pathlib.Path(os.path.abspath(sys.argv[2]))
    if sys.argv[1] == "start":
        start(link)
    else:
        release(link)


if __name__ == "__main__":
    main()
