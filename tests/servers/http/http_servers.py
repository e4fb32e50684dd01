#!/usr/bin/python3
"""Starts and stops the HTTP test servers: nginx (HTTP, three HTTPS ports, WebDAV PUT), the
scripted server, lighttpd and Apache (WebDAV PUT below /apache-dav/, a CGI that echoes a
request's method and body at /cgi/echo, and 308 redirects from below /moved/), all on
127.0.0.1 with free ports and one document root, run as the current user (Apache's children,
which refuse to serve as root, as www-data when that is root).

Usage: http_servers.py start|stop <state directory>

The state directory gets one file per value (nginx_port, nginx_tls_port,
nginx_tls_wrongname_port, nginx_tls_expired_port, script_port, script_other_port (the scripted
server's second origin), lighttpd_port, apache_port, ca.pem, docroot), the generated
configurations, the pid files and the logs (the access logs of lighttpd and Apache show the
Range a request asked for). They live in a folder of their own under /tmp, to which the state
directory links while the servers run (tests/servers/served_folder.py), so that Apache's children
reach the document root wherever the checkout lies. start first stops what an earlier start left.
"""

import os
import pathlib
import pwd
import grp
import shutil
import signal
import socket
import subprocess
import sys
import time
import zipfile

START_TIMEOUT = 30.0
STOP_TIMEOUT = 10.0
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "secure"))
sys.path.insert(0, os.path.dirname(HERE))
import certificates  # noqa: E402  (tests/servers/secure/certificates.py)
import served_folder  # noqa: E402  (tests/servers/served_folder.py)


def write_value(state, name, value):
    temporary = os.path.join(state, name + ".tmp")
    with open(temporary, "w") as out:
        out.write("%s\n" % value)
    os.replace(temporary, os.path.join(state, name))


def free_ports(count):
    """Ports the kernel hands out now; nginx binds them right after."""
    sockets, ports = [], []
    for _ in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind(("127.0.0.1", 0))
        sockets.append(s)
        ports.append(s.getsockname()[1])
    for s in sockets:
        s.close()
    return ports


# --- certificates -------------------------------------------------------------------------------

def make_certificates(state):
    """A test CA and three server certificates: good (localhost, 127.0.0.1), another name, and
    an expired one for localhost."""
    pki = os.path.join(state, "pki")
    os.makedirs(pki)
    certificates.make_ca(pki, "ca", "Skiffline Test CA")
    shutil.copy(os.path.join(pki, "ca.pem"), os.path.join(state, "ca.pem"))
    for name, (common_name, san, dates) in {
        "good": ("localhost", certificates.LOCAL_SAN, None),
        "wrongname": ("wrong.invalid", "DNS:wrong.invalid", None),
        "expired": ("localhost", certificates.LOCAL_SAN, ("20200101000000Z", "20200201000000Z")),
    }.items():
        certificates.issue(pki, "ca", name, common_name, san, dates)
    return pki


# --- document root ------------------------------------------------------------------------------

def make_docroot(state):
    docroot = os.path.join(state, "www")
    os.makedirs(os.path.join(docroot, "dav"))
    line = b"Skiffline test text, one line of fifty bytes.".ljust(49, b".") + b"\n"
    text = (line * 200)[:10000]
    with open(os.path.join(docroot, "text10000.txt"), "wb") as out:
        out.write(text)
    with open(os.path.join(docroot, "page.html"), "w") as out:
        out.write("<html><head><title>Skiffline test page</title></head>\n"
                  "<body><p>Hello from the test server.</p></body></html>\n")
    with zipfile.ZipFile(os.path.join(docroot, "archive.zip"), "w", zipfile.ZIP_STORED) as archive:
        archive.writestr("readme.txt", text[:4000])
    open(os.path.join(docroot, "empty.txt"), "wb").close()
    # Apache's PUT target, written by its children (www-data when the tests run as root).
    os.makedirs(os.path.join(docroot, "apache-dav"))
    os.chmod(os.path.join(docroot, "apache-dav"), 0o777)
    with open(os.path.join(docroot, "big.bin"), "wb") as out:
        out.truncate(1 << 30)
    return docroot


# --- nginx --------------------------------------------------------------------------------------

NGINX_CONFIG = """{user}
daemon off;
master_process on;
worker_processes 2;
pid {state}/nginx.pid;
error_log {state}/nginx-error.log warn;
events {{ worker_connections 512; }}
http {{
    access_log {state}/nginx-access.log;
    client_body_temp_path {state}/tmp/body;
    proxy_temp_path {state}/tmp/proxy;
    fastcgi_temp_path {state}/tmp/fastcgi;
    uwsgi_temp_path {state}/tmp/uwsgi;
    scgi_temp_path {state}/tmp/scgi;
    types {{
        text/plain txt;
        text/html html htm;
        application/zip zip;
        application/octet-stream bin;
    }}
    default_type application/octet-stream;
    sendfile on;
    keepalive_timeout 15;
    client_max_body_size 0;
    root {docroot};
    ssl_protocols TLSv1.2 TLSv1.3;

    server {{
        listen 127.0.0.1:{http};
        server_name localhost;
        location /dav/ {{
            dav_methods PUT DELETE MKCOL;
            create_full_put_path on;
            dav_access user:rw group:r all:r;
        }}
        location = /redirect-to {{ return 302 $arg_to; }}
        location = /connection {{ default_type text/plain; return 200 "$connection $connection_requests\n"; }}
    }}
{tls_servers}
}}
"""

TLS_SERVER = """    server {{
        listen 127.0.0.1:{port} ssl;
        server_name localhost;
        ssl_certificate {pki}/{name}.pem;
        ssl_certificate_key {pki}/{name}.key;
        location /dav/ {{
            dav_methods PUT DELETE MKCOL;
            create_full_put_path on;
        }}
        location = /redirect-to {{ return 302 $arg_to; }}
        location = /connection {{ default_type text/plain; return 200 "$connection $connection_requests\n"; }}
    }}
"""


def user_directive():
    if os.geteuid() != 0:
        return ""
    return "user %s %s;" % (pwd.getpwuid(os.getuid()).pw_name, grp.getgrgid(os.getgid()).gr_name)


def start_nginx(state, docroot, pki):
    for directory in ("body", "proxy", "fastcgi", "uwsgi", "scgi"):
        os.makedirs(os.path.join(state, "tmp", directory), exist_ok=True)
    last_error = ""
    for _ in range(5):
        http, tls, wrongname, expired = free_ports(4)
        tls_servers = "".join(TLS_SERVER.format(port=port, pki=pki, name=name) for port, name in
                              ((tls, "good"), (wrongname, "wrongname"), (expired, "expired")))
        config = os.path.join(state, "nginx.conf")
        with open(config, "w") as out:
            out.write(NGINX_CONFIG.format(user=user_directive(), state=state, docroot=docroot,
                                          http=http, tls_servers=tls_servers))
        with open(os.path.join(state, "nginx-stderr.log"), "ab") as log:
            process = subprocess.Popen(["nginx", "-p", state, "-c", config, "-e",
                                        os.path.join(state, "nginx-error.log")],
                                       stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                       start_new_session=True)
        ports = (http, tls, wrongname, expired)
        if wait_for_ports(ports, process):
            write_value(state, "nginx.pid.started", process.pid)
            return ports
        last_error = tail(os.path.join(state, "nginx-error.log"))
        stop_process(process.pid)
    raise RuntimeError("nginx did not start:\n" + last_error)


# --- lighttpd and Apache ------------------------------------------------------------------------

MIME_TYPES = (("txt", "text/plain"), ("html", "text/html"), ("zip", "application/zip"),
              ("bin", "application/octet-stream"))

LIGHTTPD_CONFIG = """server.document-root = "{docroot}"
server.bind = "127.0.0.1"
server.port = {port}
server.pid-file = "{state}/lighttpd.pid"
server.errorlog = "{state}/lighttpd-error.log"
server.upload-dirs = ("{state}/tmp/lighttpd")
server.modules = ("mod_accesslog")
accesslog.filename = "{state}/lighttpd-access.log"
accesslog.format = "%h \\"%r\\" %>s %b range=\\"%{{Range}}i\\""
mimetype.assign = ({types})
"""

APACHE_CONFIG = """ServerRoot "{state}/apache"
ServerName localhost
Listen 127.0.0.1:{port}
PidFile "{state}/apache.pid"
DefaultRuntimeDir "{state}/apache"
Mutex file:{state}/apache default
ErrorLog "{state}/apache-error.log"
LogLevel warn
LogFormat "%h \\"%r\\" %>s %b range=\\"%{{Range}}i\\"" range
CustomLog "{state}/apache-access.log" range
{user}
LoadModule mpm_prefork_module {modules}/mod_mpm_prefork.so
LoadModule authz_core_module {modules}/mod_authz_core.so
LoadModule mime_module {modules}/mod_mime.so
LoadModule alias_module {modules}/mod_alias.so
LoadModule cgi_module {modules}/mod_cgi.so
LoadModule dav_module {modules}/mod_dav.so
LoadModule dav_fs_module {modules}/mod_dav_fs.so
StartServers 2
MinSpareServers 2
MaxSpareServers 8
MaxRequestWorkers 32
KeepAliveTimeout 15
{types}
DocumentRoot "{docroot}"
<Directory />
    Require all granted
</Directory>
DavLockDB "{state}/apache-lock/dav"
<Location /apache-dav/>
    Dav On
</Location>
ScriptAlias /cgi/ "{state}/cgi/"
Redirect 308 /moved/ /
"""

ECHO_CGI = """#!/usr/bin/python3
import os
import sys
body = sys.stdin.buffer.read(int(os.environ.get("CONTENT_LENGTH") or 0))
sys.stdout.buffer.write(b"Content-Type: text/plain\\r\\n\\r\\n" +
                        os.environ["REQUEST_METHOD"].encode() + b" " + body)
"""


def start_server(state, name, make_command):
    """Starts a server on a free port (make_command(port) gives its command line, after
    writing its configuration); its port. Tries again on another port when one was taken."""
    last_error = ""
    for _ in range(5):
        port = free_ports(1)[0]
        with open(os.path.join(state, name + "-stderr.log"), "ab") as log:
            process = subprocess.Popen(make_command(port), stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=log, start_new_session=True)
        if wait_for_ports([port], process):
            write_value(state, name + ".pid.started", process.pid)
            return port
        last_error = tail(os.path.join(state, name + "-stderr.log")) + tail(
            os.path.join(state, name + "-error.log"))
        stop_process(process.pid)
    raise RuntimeError("%s did not start:\n%s" % (name, last_error))


def start_lighttpd(state, docroot):
    os.makedirs(os.path.join(state, "tmp", "lighttpd"), exist_ok=True)
    config = os.path.join(state, "lighttpd.conf")
    types = ", ".join('".%s" => "%s"' % pair for pair in MIME_TYPES)

    def command(port):
        with open(config, "w") as out:
            out.write(LIGHTTPD_CONFIG.format(state=state, docroot=docroot, port=port, types=types))
        return ["lighttpd", "-D", "-f", config]
    return start_server(state, "lighttpd", command)


def start_apache(state, docroot):
    for directory in ("apache", "apache-lock", "cgi"):
        os.makedirs(os.path.join(state, directory), exist_ok=True)
    os.chmod(os.path.join(state, "apache-lock"), 0o777)
    open(os.path.join(state, "apache", "mime.types"), "w").close()  # the types are AddType's
    script = os.path.join(state, "cgi", "echo")
    with open(script, "w") as out:
        out.write(ECHO_CGI)
    os.chmod(script, 0o755)
    config = os.path.join(state, "apache.conf")
    user = "User www-data\nGroup www-data" if os.geteuid() == 0 else ""
    types = "\n".join("AddType %s .%s" % (kind, extension) for extension, kind in MIME_TYPES)

    def command(port):
        with open(config, "w") as out:
            out.write(APACHE_CONFIG.format(state=state, docroot=docroot, port=port, user=user,
                                           types=types, modules="/usr/lib/apache2/modules"))
        return ["/usr/sbin/apache2", "-f", config, "-DFOREGROUND"]
    return start_server(state, "apache", command)


def start_script_server(state):
    port_file = os.path.join(state, "script_port")
    with open(os.path.join(state, "script-server.log"), "ab") as log:
        process = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "script_server.py"), state],
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                   start_new_session=True)
    write_value(state, "script.pid", process.pid)
    deadline = time.monotonic() + START_TIMEOUT
    while time.monotonic() < deadline and not os.path.exists(port_file):
        if process.poll() is not None:
            break
        time.sleep(0.05)
    if not os.path.exists(port_file) or not wait_for_ports([read_value(port_file)], process):
        raise RuntimeError("the scripted server did not start:\n" +
                           tail(os.path.join(state, "script-server.log")))


def wait_for_ports(ports, process):
    deadline = time.monotonic() + START_TIMEOUT
    pending = list(ports)
    while pending and time.monotonic() < deadline:
        if process.poll() is not None:
            return False
        try:
            with socket.create_connection(("127.0.0.1", int(pending[0])), timeout=1.0):
                pending.pop(0)
        except OSError:
            time.sleep(0.05)
    return not pending


def read_value(path):
    with open(path) as source:
        return source.read().strip()


def tail(path, lines=20):
    try:
        with open(path, errors="replace") as source:
            return "".join(source.readlines()[-lines:])
    except OSError:
        return ""


# --- stop ---------------------------------------------------------------------------------------

def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().split(") ")[-1].split()[0] != "Z"
    except OSError:
        return False


def stop_process(pid):
    """Ends a process we started, and its process group: TERM, then KILL after a while."""
    if not alive(pid):
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(pid, sig)
        except (ProcessLookupError, PermissionError):
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                return
        deadline = time.monotonic() + STOP_TIMEOUT
        while time.monotonic() < deadline:
            try:
                if os.waitpid(pid, os.WNOHANG)[0] == pid:
                    return
            except ChildProcessError:
                pass
            if not alive(pid):
                return
            time.sleep(0.05)


def ours(pid, state):
    """True when pid still runs a server of this state directory (not a reused pid)."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as source:
            return state.encode() in source.read()
    except OSError:
        return False


def stop(state):
    for name in ("nginx.pid.started", "script.pid", "lighttpd.pid.started", "apache.pid.started"):
        path = os.path.join(state, name)
        if os.path.exists(path):
            try:
                pid = int(read_value(path))
            except ValueError:
                pid = 0
            if pid > 0 and ours(pid, state):
                stop_process(pid)
            os.remove(path)


def stop_folder(state):
    stop(str(state))


def start(link):
    # Apache's workers run as www-data under root: the files live where it reaches them.
    state = str(served_folder.make(pathlib.Path(link), stop_folder))
    try:
        pki = make_certificates(state)
        docroot = make_docroot(state)
        write_value(state, "docroot", docroot)
        http, tls, wrongname, expired = start_nginx(state, docroot, pki)
        start_script_server(state)
        lighttpd = start_lighttpd(state, docroot)
        apache = start_apache(state, docroot)
    except Exception:
        served_folder.release(pathlib.Path(link), stop_folder)
        raise
    write_value(state, "nginx_port", http)
    write_value(state, "nginx_tls_port", tls)
    write_value(state, "nginx_tls_wrongname_port", wrongname)
    write_value(state, "nginx_tls_expired_port", expired)
    write_value(state, "lighttpd_port", lighttpd)
    write_value(state, "apache_port", apache)
    print("HTTP test servers running; state in %s" % state)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.exit("usage: http_servers.py start|stop <state directory>")
    state = os.path.abspath(sys.argv[2])
    if sys.argv[1] == "start":
        try:
            start(state)
        except (RuntimeError, subprocess.SubprocessError, OSError) as error:
            detail = getattr(error, "stderr", b"") or b""
            sys.exit("cannot start the HTTP test servers: %s\n%s" % (error, detail.decode(errors="replace")))
    else:
        served_folder.release(pathlib.Path(state), stop_folder)


if __name__ == "__main__":
    main()
