#!/usr/bin/python3
"""One download by a Python program while another of its threads counts in a loop, for the
benchmark's Python rows (run.py): the Skiffline module against the Python libraries a Python
user would take instead.

    python_transfer.py skiffline|requests|ftplib URL FILE

URL is http://HOST:PORT/NAME (skiffline, requests) or ftp://HOST:PORT/NAME (skiffline, ftplib,
passive and anonymous); the body goes to FILE. The counting thread runs from before the
transfer to its end.
"""

import ftplib
import sys
import threading
import urllib.parse


def with_skiffline(url, target):
    import skiffline
    parts = urllib.parse.urlsplit(url)
    if parts.scheme == "ftp":
        with skiffline.FTP() as ftp:
            ftp.RaiseInternetAPIErrors = True
            ftp.Connect("ftp://%s" % parts.netloc, UsePassiveMode=True)
            ftp.Download(skiffline.SKL_INTERNET_FLAG_TRANSFER_BINARY, parts.path.lstrip("/"),
                         True, target)
    else:
        with skiffline.HTTP() as http:
            http.Connect(url)
            http.OpenRequest()
            http.Download(target, OverWriteIfPresent=True)


def with_requests(url, target):
    import requests
    with requests.get(url, stream=True, timeout=60) as answer, open(target, "wb") as out:
        answer.raise_for_status()
        for chunk in answer.iter_content(chunk_size=64 * 1024):
            out.write(chunk)


def with_ftplib(url, target):
    parts = urllib.parse.urlsplit(url)
    with ftplib.FTP() as ftp, open(target, "wb") as out:
        ftp.connect(parts.hostname, parts.port or 21, timeout=60)
        ftp.login()
        ftp.retrbinary("RETR " + parts.path.lstrip("/"), out.write)


def main():
    client, url, target = sys.argv[1:4]
    transfer = {"skiffline": with_skiffline, "requests": with_requests,
                "ftplib": with_ftplib}[client]
    done = threading.Event()

    def count():
        n = 0
        while not done.is_set():
            n += 1

    busy = threading.Thread(target=count)
    busy.start()
    try:
        transfer(url, target)
    finally:
        done.set()
        busy.join()


if __name__ == "__main__":
    main()
