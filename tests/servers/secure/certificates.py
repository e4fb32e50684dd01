"""Test certificate authorities and server certificates made with the openssl tool, for the
test servers (HTTP and the secure FTP servers). Everything is written into one folder, pki:
NAME.key and NAME.pem for each authority and each server certificate."""

import os
import subprocess


def run(args, cwd):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE, timeout=60)


CA_CONFIG = """[ ca ]
default_ca = test_ca
[ test_ca ]
dir = {pki}
database = {pki}/index.txt
new_certs_dir = {pki}
serial = {pki}/serial
default_md = sha256
policy = any
copy_extensions = copy
unique_subject = no
[ any ]
commonName = supplied
[ req ]
distinguished_name = dn
prompt = no
[ dn ]
CN = placeholder
[ server ]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = {san}
"""

# The names a good certificate holds: the ones the tests reach the servers by.
LOCAL_SAN = "DNS:localhost,IP:127.0.0.1"


def make_ca(pki, name, common_name):
    """A self-signed authority, valid for 30 days: pki/NAME.key and pki/NAME.pem."""
    os.makedirs(pki, exist_ok=True)
    run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", "30",
         "-subj", "/CN=" + common_name, "-keyout", name + ".key", "-out", name + ".pem",
         "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign,cRLSign"], pki)
    return os.path.join(pki, name + ".pem")


def issue(pki, ca, name, common_name, san, dates=None):
    """A server certificate pki/NAME.pem (key pki/NAME.key) signed by the authority CA (made by
    make_ca in the same folder), for the subjectAltName SAN; valid for 30 days from now, or
    between dates = (notBefore, notAfter) as openssl's YYYYMMDDHHMMSSZ."""
    config = os.path.join(pki, name + ".cnf")
    with open(config, "w") as out:
        out.write(CA_CONFIG.format(pki=pki, san=san))
    with open(os.path.join(pki, "index.txt"), "w"):
        pass
    with open(os.path.join(pki, "serial"), "w") as out:
        out.write("%02X\n" % (len(os.listdir(pki)) + 16))
    run(["openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-config", config,
         "-subj", "/CN=" + common_name, "-addext", "subjectAltName=" + san,
         "-keyout", name + ".key", "-out", name + ".csr"], pki)
    validity = (["-startdate", dates[0], "-enddate", dates[1]] if dates else ["-days", "30"])
    run(["openssl", "ca", "-batch", "-notext", "-config", config, "-extensions", "server",
         "-cert", ca + ".pem", "-keyfile", ca + ".key", "-in", name + ".csr",
         "-out", name + ".pem"] + validity, pki)
    return os.path.join(pki, name + ".pem")
