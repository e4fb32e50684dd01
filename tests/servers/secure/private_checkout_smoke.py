#!/usr/bin/python3
"""The test servers work wherever the checkout lies: a copy of the servers' scripts in a folder
that only its owner may enter (as a clone in a 0700 home or in mktemp -d is), with the state
directories inside it as a build folder there would hold them, must pass the secure servers'
smoke test, and the HTTP servers whose workers run as another account (Apache's, as www-data)
must serve their files. Needs root, as the secure servers do; stops what it started, also when
a step fails.
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import urllib.request

HERE = pathlib.Path(__file__).resolve().parent
SERVERS = HERE.parent
PYTHON = "/usr/bin/python3"


def run(argv, **kwargs):
    return subprocess.run(argv, stdin=subprocess.DEVNULL, timeout=300, **kwargs).returncode


def http_serves(http_state):
    """Each HTTP server of the fixture answers a GET with the document root's file."""
    expected = (http_state / "www" / "text10000.txt").read_bytes()
    ok = True
    for name in ("nginx", "lighttpd", "apache"):
        port = int((http_state / f"{name}_port").read_text())
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/text10000.txt",
                                        timeout=20) as answer:
                body = answer.read()
        except OSError as error:
            body = f"{error}".encode()
        if body != expected:
            print(f"FAIL {name}: {body[:200]!r}", file=sys.stderr)
            ok = False
    return ok


def main():
    with tempfile.TemporaryDirectory(prefix="skiffline-private-") as private:
        os.chmod(private, 0o700)
        checkout = pathlib.Path(private) / "checkout"
        servers = checkout / "tests" / "servers"
        shutil.copytree(SERVERS, servers, ignore=shutil.ignore_patterns("__pycache__"))
        env_dir = checkout / "build" / "test-env"
        ftp_state, secure_state = env_dir / "ftp", env_dir / "secure"
        http_state = env_dir / "http"
        ftp_script = servers / "ftp" / "ftp_servers.py"
        http_script = servers / "http" / "http_servers.py"
        secure_script = servers / "secure" / "secure_servers.py"
        env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1",
                   SKIFFLINE_FTP_ENV=str(ftp_state), SKIFFLINE_SECURE_ENV=str(secure_state))
        status = 1
        try:
            if (run([PYTHON, str(ftp_script), "start", str(ftp_state)], env=env) == 0 and
                    run([PYTHON, str(secure_script), "start", str(secure_state)], env=env) == 0 and
                    run([PYTHON, str(http_script), "start", str(http_state)], env=env) == 0):
                status = run([PYTHON, str(servers / "secure" / "secure_smoke.py")], env=env)
                if not http_serves(http_state):
                    status = 1
            else:
                print("the servers did not start in the private folder", file=sys.stderr)
        finally:
            run([PYTHON, str(http_script), "stop", str(http_state)], env=env)
            run([PYTHON, str(secure_script), "stop", str(secure_state)], env=env)
            run([PYTHON, str(ftp_script), "stop", str(ftp_state)], env=env)
        if status != 0:
            for log in sorted(secure_state.glob("*.log")):
                print(f"--- {log.name}\n{log.read_text(errors='replace')[-2000:]}",
                      file=sys.stderr)
        return status


if __name__ == "__main__":
    sys.exit(main())
