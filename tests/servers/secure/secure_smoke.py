#!/usr/bin/python3
"""The secure test servers answer as the tests of the library expect: each vsftpd with TLS and
sshd through the curl tool on 127.0.0.1, active-mode FTPS through Python's ftplib (the curl of
Debian 12 does not start TLS on an active data connection).

Run by ctest with the fixtures secure_servers and ftp_servers; reads SKIFFLINE_SECURE_ENV and
SKIFFLINE_FTP_ENV. Exits 1 when any check fails, naming each failed check.
"""
import base64
import ftplib
import hashlib
import os
import pathlib
import ssl
import subprocess
import sys
import tempfile

CURL = "/usr/bin/curl"
STATE = pathlib.Path(os.environ["SKIFFLINE_SECURE_ENV"])
PLAIN = pathlib.Path(os.environ["SKIFFLINE_FTP_ENV"])
TEN000 = bytes(i % 251 for i in range(10000))
failures = []


def value(name, state=STATE):
    return (state / name).read_text().strip()


def port(name, state=STATE):
    return int(value(f"{name}_port", state))


USER = value("test_user")
PASSWORD = value("test_password")
CA = str(STATE / "ca.pem")


class Home:
    """An empty HOME for curl: no .curlrc, and a known_hosts only where a check puts one."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = pathlib.Path(self.folder.name)

    def known_hosts(self, text):
        (self.path / ".ssh").mkdir(exist_ok=True)
        (self.path / ".ssh" / "known_hosts").write_text(text)


def curl(args, home=None, data=None):
    """Runs curl; returns (exit code, output bytes, error text)."""
    scratch = home or Home()
    env = {k: v for k, v in os.environ.items()
           if not k.lower().endswith("_proxy") and k not in
           ("CURL_CA_BUNDLE", "SSL_CERT_FILE", "SSL_CERT_DIR", "CURL_HOME")}
    env["HOME"] = str(scratch.path)
    result = subprocess.run([CURL, "-q", "-sS", "--max-time", "20", *args], env=env,
                            input=data, capture_output=True, timeout=40)
    return result.returncode, result.stdout, result.stderr.decode(errors="replace")


def check(name, condition, detail=""):
    if not condition:
        failures.append(name)
        print(f"FAIL {name}: {detail}", flush=True)


def expect_ok(name, args, contains=None, equals=None, home=None, data=None):
    code, out, err = curl(args, home, data)
    good = code == 0 and (contains is None or contains in out) and (equals is None or out == equals)
    check(name, good, f"curl exit {code}, {err.strip()[:300]!r}, output {out[:200]!r}")
    return out


def expect_error(name, args, code, text, home=None):
    got, out, err = curl(args, home)
    check(name, got == code and text in err, f"curl exit {got} (want {code}), {err.strip()[:300]!r}")


def ftps_checks():
    explicit = f"ftp://127.0.0.1:{port('ftps_explicit')}/"
    implicit = f"ftps://127.0.0.1:{port('ftps_implicit')}/"
    tls = ["--ssl-reqd", "--cacert", CA]
    user = ["-u", f"{USER}:{PASSWORD}"]
    expect_ok("explicit: anonymous listing over TLS", tls + [explicit], b"readonly.txt")
    expect_ok("explicit: the test account lands in the tree", tls + user + [explicit + "sub/inner/"],
              b"deep.txt")
    expect_ok("explicit: download", tls + user + [explicit + "ten000.bin"], equals=TEN000)
    name = f"smoke-{os.getpid()}.txt"
    expect_ok("explicit: upload as the test account", tls + user + ["-T", "-", explicit +
              "scratch/" + name], data=b"uploaded\n")
    uploaded = pathlib.Path(value("ftps_explicit_root")) / "scratch" / name
    check("explicit: the upload is on disk", uploaded.exists() and
          uploaded.read_bytes() == b"uploaded\n")
    uploaded.unlink(missing_ok=True)
    expect_error("explicit: a log-in without TLS is refused", [explicit], 67, "530")
    expect_error("explicit: a data connection without the control's TLS session is refused",
                 tls + ["--no-sessionid", explicit], 18, "522")
    expect_ok("implicit: anonymous listing", ["--cacert", CA, implicit], b"readonly.txt")
    expect_ok("implicit: download as the test account", ["--cacert", CA] + user +
              [implicit + "ten000.bin"], equals=TEN000)
    for case, text in (("expired", "certificate has expired"),
                       ("wrongname", "no alternative certificate subject name matches"),
                       ("untrusted", "unable to get local issuer certificate")):
        url = f"ftp://127.0.0.1:{port('ftps_' + case)}/"
        expect_error(f"{case}: verification fails", tls + [url], 60, text)
        expect_ok(f"{case}: the server works without verification",
                  ["--ssl-reqd", "--insecure", url], b"readonly.txt")
    expect_ok("untrusted: trusted with its own authority",
              ["--ssl-reqd", "--cacert", str(STATE / "untrusted_ca.pem"),
               f"ftp://127.0.0.1:{port('ftps_untrusted')}/"], b"readonly.txt")
    expect_error("plain vsftpd refuses AUTH TLS",
                 tls + [f"ftp://127.0.0.1:{port('vsftpd', PLAIN)}/"], 64, "")


class SessionReusingFTP(ftplib.FTP_TLS):
    """ftplib starts every data connection's TLS afresh; this one resumes the control
    connection's session, as vsftpd's require_ssl_reuse demands."""

    def ntransfercmd(self, cmd, rest=None):
        conn, size = ftplib.FTP.ntransfercmd(self, cmd, rest)
        if self._prot_p:
            conn = self.context.wrap_socket(conn, server_hostname=self.host,
                                            session=self.sock.session)
        return conn, size


def active_download(kind):
    client = kind(context=ssl.create_default_context(cafile=CA), timeout=10)
    try:
        client.connect("127.0.0.1", port("ftps_explicit"))
        client.login(USER, PASSWORD)
        client.prot_p()
        client.set_pasv(False)
        data = bytearray()
        client.retrbinary("RETR ten000.bin", data.extend)
        return bytes(data)
    finally:
        client.close()


def active_ftps_checks():
    try:
        check("active FTPS with the control's session", active_download(SessionReusingFTP) ==
              TEN000, "wrong bytes")
    except (OSError, ftplib.Error) as error:
        check("active FTPS with the control's session", False, repr(error))
    try:
        active_download(ftplib.FTP_TLS)
        check("active FTPS without the control's session is refused", False, "it was accepted")
    except ftplib.error_perm as error:
        check("active FTPS without the control's session is refused", str(error).startswith("522"),
              repr(error))


def sftp_checks():
    sftp_port = port("sftp")
    home_url = f"sftp://127.0.0.1:{sftp_port}/~/"
    password = ["-u", f"{USER}:{PASSWORD}"]
    pinned = ["--hostpubsha256", value("sftp_host_ed25519_sha256")]
    expect_ok("sftp: password, pinned host key", password + pinned + [home_url], b"readonly.txt")
    expect_ok("sftp: download", password + pinned + [home_url + "ten000.bin"], equals=TEN000)
    name = f"smoke-{os.getpid()}.txt"
    expect_ok("sftp: upload", password + pinned + ["-T", "-", home_url + "scratch/" + name],
              data=b"uploaded\n")
    uploaded = pathlib.Path(value("sftp_home")) / "scratch" / name
    check("sftp: the upload is on disk, the test account's",
          uploaded.exists() and uploaded.owner() == USER, str(uploaded))
    uploaded.unlink(missing_ok=True)
    other = base64.b64encode(hashlib.sha256(b"another key").digest()).decode().rstrip("=")
    expect_error("sftp: another host key is refused", password + ["--hostpubsha256", other,
                 home_url], 60, "mismatch")
    expect_error("sftp: a wrong password is refused", ["-u", f"{USER}:wrong"] + pinned +
                 [home_url], 67, "")
    for known in ("known_hosts", "known_hosts_hashed"):
        home = Home()
        home.known_hosts((STATE / known).read_text())
        expect_ok(f"sftp: {known} matches", password + [home_url], b"readonly.txt", home=home)
    home = Home()
    home.known_hosts((STATE / "known_hosts").read_text().replace(f"]:{sftp_port} ", "]:1 "))
    expect_error("sftp: known_hosts for another port is refused", password + [home_url], 60, "",
                 home=home)
    rsa_only = Home()
    rsa_only.known_hosts(f"[127.0.0.1]:{sftp_port} {value('sftp_host_rsa')}\n")
    for key, extra, home in (("client_ed25519_key", [], None), ("client_rsa_key", [], rsa_only),
                             ("client_locked_key", ["--pass", value("client_locked_passphrase")],
                              None)):
        path = value(key)
        expect_ok(f"sftp: key {key}", ["-u", f"{USER}:", "--key", path, "--pubkey",
                  path + ".pub"] + extra + ([] if home else pinned) + [home_url],
                  b"readonly.txt", home=home)
    path = value("client_unknown_key")
    expect_error("sftp: a key not in authorized_keys is refused",
                 ["-u", f"{USER}:", "--key", path, "--pubkey", path + ".pub"] + pinned +
                 [home_url], 67, "")


def main():
    ftps_checks()
    active_ftps_checks()
    sftp_checks()
    if failures:
        sys.exit(1)
    print("the secure servers answer as expected")


if __name__ == "__main__":
    main()
