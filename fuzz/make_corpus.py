#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/), hand-made inputs
that reach each parser's main paths. Run it from anywhere; it replaces the named seeds only
and leaves the regression seeds (crash-*, leak-*, ...) alone."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SEP = b"@@NEXT@@"


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- URLs: crack flags, canonical flags, capacity, missing buffers, URL -------------------
ESCAPE, USERNAME, NO_ENCODE, DECODE, NO_META, SPACES_ONLY, BROWSER = (1 << i for i in range(7))
urls = {
    "http_full": (ESCAPE, 0, 255, 0, b"http://user:pass@example.com:8080/a/b/../c?x=1&y=%20#frag"),
    "https_ipv6": (0, 0, 255, 0, b"https://[::1]:8443/path"),
    "ftp_small_buffers": (ESCAPE, 0, 4, 0, b"ftp://anonymous@ftp.example.org/pub/file.txt"),
    "missing_buffers": (DECODE, DECODE, 64, 0x15, b"http://h/p%41th?q=%7e"),
    "file": (0, NO_META, 255, 0, b"file:///etc/../hosts"),
    "mailto": (0, 0, 255, 0, b"mailto:someone@example.com"),
    "news": (0, BROWSER, 255, 0, b"news:comp.lang.c++"),
    "gopher": (0, 0, 255, 0, b"gopher://gopher.example.com:70/1"),
    "socks": (0, 0, 255, 0, b"socks://proxy:1080"),
    "no_scheme": (0, 0, 255, 0, b"www.example.com/index.html"),
    "bad_port": (0, 0, 255, 0, b"http://host:65536/"),
    "bad_escape": (ESCAPE, ESCAPE, 255, 0, b"http://host/%zz%4"),
    "control": (0, 0, 255, 0, b"http://host/a%0Db"),
    "dots": (0, 0, 255, 0, b"http://host/./a/./../../b/"),
    "spaces": (0, SPACES_ONLY, 255, 0, b"http://host/a b?c d#e f"),
    "no_encode": (0, NO_ENCODE | DECODE, 255, 0, b"http://host/%41%42 c"),
    "user_info": (0, USERNAME, 255, 0, b"http://us er:p@ss@host/"),
    "unknown_flag": (0x80, 0x80, 255, 0, b"http://host/"),
    "zero_capacity": (0, 0, 0, 0, b"http://host/"),
    "long_host": (0, 0, 255, 0, b"http://" + b"h" * 300 + b"/"),
    "nul_inside": (0, 0, 255, 0, b"http://host/a\x00b"),
    "utf8": (ESCAPE, 0, 255, 0, "http://hôst/päth?q=ü".encode()),
    "empty_host": (0, 0, 255, 0, b"http:///path"),
    "port_only": (0, 0, 255, 0, b"http://:80/"),
    "ipv6_unclosed": (0, 0, 255, 0, b"http://[::1/"),
}
for name, (crack, canon, capacity, missing, url) in urls.items():
    write("fuzz_url", name, bytes([crack, canon, capacity, missing]) + url)

# --- FTP listings: mode byte, now (seconds since 1970), listing -----------------------------
NOW = struct.pack("<I", 1609459200)  # 2021-01-01
listings = {
    "unix": (0, b"drwxr-xr-x  2 owner group  4096 Dec 31 10:15 folder\r\n"
                b"-rw-r--r--  1 owner group  1234 Jan  1  2020 file.txt\r\n"
                b"lrwxrwxrwx  1 owner group     7 Feb 29 23:59 link -> target\r\n"),
    "unix_month_owner": (0, b"-rw-r--r-- 1 may jun 99 Mar 3 2019 odd name.txt\n"),
    "unix_no_group": (0, b"-r--r--r-- 1 owner 5 Jul 4 12:00 readonly\n"),
    "unix_total": (0, b"total 12\n-rw-r--r-- 1 a b 18446744073709551615 Aug 8 2008 huge\n"),
    "unix_bad_dates": (0, b"-rw-r--r-- 1 a b 1 Feb 30 2020 x\n-rw-r--r-- 1 a b 1 Xyz 1 2020 y\n"
                          b"-rw-r--r-- 1 a b 1 Jan 1 25:61 z\n"),
    "dos": (0, b"12-31-20  10:15AM       <DIR>          folder\r\n"
               b"01-01-2021  12:00PM             1234 file name.txt\r\n"),
    "dos_bad": (0, b"13-45-20  13:15PM  12 x\r\n12/31/20  00:00AM  5 y\r\n"),
    "mlsd": (1, b"type=cdir;modify=20201231101500; /pub\r\n"
                b"type=pdir;modify=20201231101500; /\r\n"
                b"type=dir;modify=20201231101500;perm=flcdmpe; docs\r\n"
                b"type=file;size=12;modify=20201231101500.123;perm=r; readme.txt\r\n"),
    "mlsd_unix_mode": (1, b"Type=File;Size=5;UNIX.mode=0o644;create=19991231235960; a b\r\n"
                          b"type=file;sizd=1;unix.mode=0444; ro\r\n"),
    "mlsd_bad": (1, b"type=file;modify=2020; x\r\nsize=1; y\r\ntype=file;size=-1; z/z\r\n"
                    b"type=file;modify=16001231235959; old\r\n"),
    "mlsd_no_space": (1, b"type=file;size=1;name\r\n"),
    "empty_lines": (0, b"\r\n\n\r\n"),
    "long_name": (0, b"-rw-r--r-- 1 a b 1 Jan 1 2020 " + b"n" * 300 + b"\n"),
    "control_name": (1, b"type=file; bad\x01name\r\n"),
}
for name, (mlsd, text) in listings.items():
    write("fuzz_ftp_listing", name, bytes([mlsd]) + NOW + text)
write("fuzz_ftp_listing", "epoch_now", bytes([0]) + struct.pack("<I", 0) +
      b"-rw-r--r-- 1 a b 1 Dec 31 23:59 late\n")
write("fuzz_ftp_listing", "late_now", bytes([0]) + struct.pack("<I", 0xFFFFFFFF) +
      b"-rw-r--r-- 1 a b 1 Feb 7 06:28 late\n")

# --- FTP replies: lines as the engine hands them over ---------------------------------------
replies = {
    "login": b"220 Welcome\r\n331 Password required\r\n230 Logged in\r\n257 \"/\" is current\r\n",
    "multiline": b"211-Features:\r\n MLST type*;size*;modify*;\r\n UTF8\r\n211 End\r\n",
    "multiline_inner_codes": b"230-Hello\r\n230-More\r\n231 not the end\r\n230 End\r\n",
    "engine_lines": b"Content-Length: 12\r\nAccept-ranges: bytes\r\n150 Opening\r\n226 Done\r\n",
    "bare_code": b"220\r\n200\n",
    "no_line_end": b"550 Not found",
    "bad_codes": b"22 short\r\n2x0 letters\r\n220+odd\r\n999 top\r\n000 zero\r\n",
    "open_multiline": b"150-Begins\r\nnever ends\r\n",
    "long_line": b"500 " + b"x" * 9000 + b"\r\n",
    "cr_only": b"220 a\r\r\r\n421 b\n\r",
}
for name, text in replies.items():
    write("fuzz_ftp_reply", name, text)

# --- HTTP responses through the layer: options, read size, responses ------------------------
GET, HEAD, POST, PUT = range(4)
NO_REDIRECT, CREDENTIALS, ANY_SCHEME, STREAMED, HTTPS = 4, 8, 16, 32, 64


def responses(*items):
    return SEP.join(items)


http = {
    "ok_length": (GET, 0, b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n"
                          b"X-Fuzz: yes\r\n\r\nhello"),
    "ok_close": (GET, 7, b"HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n\r\nbody until close"),
    "short_body": (GET, 1, b"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nshort"),
    "chunked": (GET, 3, b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                        b"5\r\nhello\r\n6; ext=1\r\n world\r\n0\r\nTrailer: x\r\n\r\n"),
    "bad_chunk": (GET, 0, b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nxx\r\n"),
    "head": (HEAD, 0, b"HTTP/1.0 200 OK\r\nContent-Length: 999\r\n\r\n"),
    "post": (POST, 0, b"HTTP/1.0 201 Created\r\nLocation: /new\r\nContent-Length: 0\r\n\r\n"),
    "continue": (POST, 0, b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"),
    "redirect": (GET, 0, responses(b"HTTP/1.0 302 Found\r\nLocation: /next?a=b\r\n\r\n",
                                   b"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\ndone")),
    "redirect_other_host": (GET, 0, responses(
        b"HTTP/1.0 301 Moved\r\nLocation: http://other.invalid:8080/x y\r\n\r\n",
        b"HTTP/1.0 200 OK\r\n\r\nthere")),
    "redirect_303_post": (POST, 0, responses(b"HTTP/1.0 303 See Other\r\nLocation: ../up\r\n\r\n",
                                             b"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n")),
    "redirect_https": (GET, 0, b"HTTP/1.0 307 Temporary\r\nLocation: https://127.0.0.1/\r\n\r\n"),
    "redirect_https_allowed": (GET | ANY_SCHEME | HTTPS, 0,
                               b"HTTP/1.0 200 Connection established\r\n\r\n\x16\x03\x01\x00\x05hello"),
    "redirect_bad": (GET, 0, b"HTTP/1.0 302 Found\r\nLocation: ftp://host/file\r\n\r\n"),
    "redirect_loop": (GET, 0, responses(*[b"HTTP/1.0 302 Found\r\nLocation: /again\r\n\r\n"] * 8)),
    "no_redirect": (GET | NO_REDIRECT, 0, b"HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\n"),
    "auth_basic": (GET | CREDENTIALS, 0, responses(
        b"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\n\r\n",
        b"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nin")),
    "auth_digest": (GET | CREDENTIALS, 0, responses(
        b"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"abc\", qop=\"auth\"\r\n"
        b"WWW-Authenticate: Basic realm=\"r\"\r\n\r\n",
        b"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"def\", stale=true\r\n\r\n")),
    "auth_no_credentials": (GET, 0, b"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=x\r\n\r\n"),
    "proxy_auth": (GET | CREDENTIALS, 0, b"HTTP/1.0 407 Proxy Authentication Required\r\n"
                                         b"Proxy-Authenticate: Basic realm=\"p\"\r\n\r\n"),
    "streamed": (PUT | STREAMED, 0, b"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nput"),
    "streamed_auth": (POST | STREAMED | CREDENTIALS, 0,
                      b"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"s\"\r\n\r\n"),
    "streamed_redirect": (POST | STREAMED, 0, b"HTTP/1.0 307 Temporary\r\nLocation: /b\r\n\r\n"),
    "not_http": (GET, 0, b"SSH-2.0-OpenSSH\r\n"),
    "http09": (GET, 0, b"hello without status line\n"),
    "bad_status": (GET, 0, b"HTTP/1.0 2x0 Odd\r\n\r\n"),
    "no_blank_line": (GET, 0, b"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n"),
    "bare_lf": (GET, 0, b"HTTP/1.0 200 OK\nContent-Length: 3\nX-Fuzz:  spaced  \n\nabc"),
    "folded": (GET, 0, b"HTTP/1.0 200 OK\r\nX-Fuzz: a\r\n continued\r\n\r\n"),
    "bad_length": (GET, 0, b"HTTP/1.0 200 OK\r\nContent-Length: -1\r\nContent-Length: 4294967296\r\n\r\n"),
    "empty": (GET, 0, b""),
    "long_header": (GET, 0, b"HTTP/1.0 200 OK\r\nX-Fuzz: " + b"v" * 9000 + b"\r\n\r\n"),
    "gzip": (GET, 0, b"HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\n\x1f\x8b\x08\x00"),
}
for name, (options, piece, text) in http.items():
    write("fuzz_http_response", name, bytes([options, piece]) + text)

# --- HTTP pieces without the network: flags, port, block, Location, object, added headers ---
def pieces(flags, port, block, location, obj, added):
    return bytes([flags]) + struct.pack("<H", port) + SEP.join([block, location, obj, added])


ADD, REPLACE, IF_NEW, COMMA, SEMI = 2 << 2, 16 << 2, 1 << 2, 4 << 2, 8 << 2
headers = {
    "plain": pieces(ADD, 80, b"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n", b"/next", b"/a b",
                    b"X-A: 1\r\nX-B: 2"),
    "absolute": pieces(ADD | 1, 443, b"HTTP/1.1 301 Moved Permanently\r\nLocation: https://h/\r\n\r\n",
                       b"https://[::1]:8443/p?q#f", b"x?y", b"Accept: */*"),
    "ipv6": pieces(2 | REPLACE, 8080, b"HTTP/1.0 302\r\n\r\n", b"//other.example:0/", b"/\xc3\xa4",
                   b"Cookie: c=d"),
    "relative": pieces(ADD | COMMA, 80, b"HTTP/1.0 200 OK\r\nX-A: 1\r\nx-a: 2\r\n\r\n", b"../../x/./y",
                       b"/dir/sub/file", b"X-First: 2"),
    "bad_scheme": pieces(IF_NEW, 80, b"\r\n", b"javascript:alert(1)", b"", b"X-First: 3"),
    "control": pieces(ADD | SEMI, 80, b"HTTP/1.0 200 OK\r\nA\r:\x00b\r\n", b"/a\r\nInjected: 1",
                      b"/\r\n", b"X-A: 1\r\nX-B\r\n"),
    "bad_port": pieces(ADD, 65535, b"HTTP/1.0 200 OK\r\n", b"http://h:99999/", b"/", b": novalue"),
    "spaces": pieces(ADD, 80, b"HTTP/1.0  200  Many  Spaces  \r\n", b"  /padded  ", b" x",
                     b"X-A:   spaced value   "),
    "userinfo": pieces(ADD, 80, b"", b"http://user:pw@host/path", b"/", b""),
}
for name, data in headers.items():
    write("fuzz_http_headers", name, data)

# --- FTP control connection through the layer: options, directory capacity, replies --------
USER, PASSIVE, PWD, CWD, MKD, DELE, RENAME = 1, 2, 4, 8, 16, 32, 64
LOGIN = [b"220 Welcome\r\n", b"331 Password please\r\n", b"230 Logged in\r\n", b"257 \"/\" is current\r\n"]


def session(*replies):
    return SEP.join(LOGIN + list(replies))


ftp = {
    "everything": (USER | PWD | CWD | MKD | DELE | RENAME, 255, session(
        b"257 \"/home/user\" is current\r\n", b"250 OK\r\n", b"257 \"/home/user/new\" created\r\n",
        b"250 Deleted\r\n", b"350 Ready\r\n", b"250 Renamed\r\n")),
    "anonymous_pwd": (PWD, 255, session(b"257 \"/pub\"\r\n")),
    "pwd_quotes": (PWD, 255, session(b"257 \"/a \"\"quoted\"\" dir\" here\r\n")),
    "pwd_unclosed": (PWD, 255, session(b"257 \"/never closed\r\n")),
    "pwd_small_buffer": (PWD, 3, session(b"257 \"/a/long/directory\"\r\n")),
    "pwd_refused": (PWD, 255, session(b"550 No directory\r\n")),
    "pwd_multiline": (PWD, 255, session(b"257-\"/first\"\r\n257 \"/second\"\r\n")),
    "cwd_refused": (CWD, 255, session(b"550-Not there\r\n more text\r\n550 End\r\n")),
    "rename_refused": (RENAME, 255, session(b"350 Ready\r\n", b"553 Not allowed\r\n")),
    "rnfr_refused": (RENAME, 255, session(b"550 No such file\r\n")),
    "login_refused": (USER, 255, SEP.join([b"220 Hi\r\n", b"331 Pass\r\n", b"530 Login incorrect\r\n"])),
    "no_password": (USER | PWD, 255, SEP.join([b"220 Hi\r\n", b"230 No password needed\r\n",
                                              b"257 \"/\"\r\n", b"257 \"/x\"\r\n"])),
    "busy_greeting": (0, 255, b"120-Wait\r\n120 A moment\r\n" + SEP + b"220 Ready\r\n"),
    "refused_greeting": (0, 255, b"421 Too many users\r\n"),
    "silence": (PWD, 255, b""),
    "garbage": (PWD, 255, b"SSH-2.0-OpenSSH\r\n"),
    "split_reply": (MKD, 255, session(b"257 \"/new\"")),
    "long_line": (DELE, 255, session(b"550 " + b"x" * 9000 + b"\r\n")),
    "nul_in_reply": (PWD | DELE, 255, session(b"257 \"/a\x00b\"\r\n", b"550 no\x00pe\r\n")),
}
for name, (options, capacity, text) in ftp.items():
    write("fuzz_ftp_session", name, bytes([options, capacity]) + text)
