#!/usr/bin/python3
"""The SSH servers of the fixture ssh_servers answer the curl tool on 127.0.0.1 as the tests of
the library expect: each lists the account's home and serves a file of it, with its ed25519
host key the one known; sshd_rsa_only, whose one host key is RSA, cannot be reached by
Debian 12's libssh2 (SHA-1 RSA only), nor can sshd_default with its RSA key the only one known.

Run by ctest with the fixtures secure_servers and ssh_servers; reads SKIFFLINE_SECURE_ENV and
SKIFFLINE_SSH_ENV. Exits 1 when any check fails, naming each failed check.
"""
import os
import pathlib
import subprocess
import sys
import tempfile

CURL = "/usr/bin/curl"
SECURE = pathlib.Path(os.environ["SKIFFLINE_SECURE_ENV"])
STATE = pathlib.Path(os.environ["SKIFFLINE_SSH_ENV"])
TEN000 = bytes(i % 251 for i in range(10000))


def value(state, name):
    return (state / name).read_text().strip()


USER = value(SECURE, "test_user")
PASSWORD = value(SECURE, "test_password")


def curl(server, path, kind):
    """curl with a HOME whose known_hosts holds the server's key of that kind only."""
    port = value(STATE, f"{server}_port")
    with tempfile.TemporaryDirectory() as home:
        (pathlib.Path(home) / ".ssh").mkdir()
        (pathlib.Path(home) / ".ssh" / "known_hosts").write_text(
            f"[127.0.0.1]:{port} {value(STATE, f'{server}_host_{kind}')}\n")
        env = {k: v for k, v in os.environ.items()
               if not k.lower().endswith("_proxy") and k != "CURL_HOME"}
        env["HOME"] = home
        result = subprocess.run([CURL, "-q", "-sS", "--max-time", "20", "-u",
                                 f"{USER}:{PASSWORD}", f"sftp://127.0.0.1:{port}/~/{path}"],
                                env=env, capture_output=True, timeout=40)
    return result.returncode, result.stdout, result.stderr.decode(errors="replace").strip()


def main():
    failures = []

    def check(name, good, detail):
        print(("ok    " if good else "FAIL  ") + name + ("" if good else f": {detail}"))
        if not good:
            failures.append(name)

    for server in ("sshd_default", "dropbear"):
        code, out, err = curl(server, "", "ed25519")
        check(f"{server}: lists the home", code == 0 and b"readonly.txt" in out, err)
        code, out, err = curl(server, "ten000.bin", "ed25519")
        check(f"{server}: serves a file", code == 0 and out == TEN000, err)
    for server in ("sshd_default", "sshd_rsa_only"):
        code, _, err = curl(server, "", "rsa")
        check(f"{server}: no host key agreed with only the RSA key known",
              code != 0 and "Unable to exchange encryption keys" in err, f"curl exit {code}, {err}")
    if failures:
        print(f"{len(failures)} check(s) failed", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
