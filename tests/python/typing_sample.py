"""A small program of the module's kind of client, which mypy --strict checks against the
package's type stub. It is only type-checked, never run."""

import asyncio
import datetime
import pathlib
import threading
from typing import List, Optional

import skiffline
import skiffline.aio


class Progress(skiffline.HTTPEvents):
    def __init__(self) -> None:
        self.factors: List[float] = []

    def FileProgress(self, Factor: float) -> None:
        self.factors.append(Factor)


class Scripted(skiffline.DialogBackend):
    def ShowFileDialog(self, request: skiffline.FileDialogRequest) -> Optional[str]:
        return None if request.open else "/tmp/chosen.bin"

    def BrowseForFolder(self, request: skiffline.FolderDialogRequest) -> Optional[str]:
        return request.startFolder

    def PromptForCredentials(
        self, request: skiffline.CredentialsRequest
    ) -> Optional[skiffline.Credentials]:
        return skiffline.Credentials("user", "secret") if request.realm else None


def fetch(url: str, target: pathlib.Path) -> int:
    http = skiffline.HTTP()
    sink = Progress()
    http.SetEventSink(sink)
    http.RaiseInternetAPIErrors = True
    http.StatusChanged = lambda status: print(status)
    http.Connect(url)
    http.OpenRequest(skiffline.SKL_HTTP_REQUEST_TYPE_GET, skiffline.SKL_INTERNET_FLAG_RELOAD)
    status = http.QueryInfo(skiffline.SKL_HTTP_QUERY_STATUS_CODE | skiffline.SKL_HTTP_QUERY_FLAG_NUMBER)
    saved: str = http.Download(target, OverWriteIfPresent=True)
    print(saved, sink.factors, http.Size)
    http.Disconnect()
    return status if isinstance(status, int) else 0


def listing(address: str) -> List[str]:
    names: List[str] = []
    with skiffline.FTP() as ftp:
        ftp.FileProgress = None
        ftp.Connect(address, UsePassiveMode=True, UserName=None)
        ftp.EnumerateFolder()
        for file in ftp.Files:
            names.append("%s %d %s" % (file.Name, file.Size, file.TimeLastWritten))
        first: skiffline.File = ftp.Files[1]
        names.append(first.Name)
        if "readme.txt" in ftp.Files:
            names.append(ftp.Files["readme.txt"].AttributesString)
        names.extend(folder.Path for folder in ftp.Folders)
        timer = threading.Timer(5.0, ftp.Cancel)
        timer.start()
        try:
            ftp.Download(skiffline.SKL_INTERNET_FLAG_TRANSFER_BINARY, "big.bin", True, "/tmp/big.bin")
        except skiffline.ItemKeyError as missing:
            names.append(str(missing.Key))
        except skiffline.Error as error:
            names.append("%d %s: %s" % (error.Number, error.Source, error.Description))
        finally:
            timer.cancel()
    return names


def current_directory(address: str) -> str:
    # A return inside "with": the with-statement swallows no exception, so none is missing.
    with skiffline.FTP() as ftp:
        ftp.Connect(address, UsePassiveMode=True)
        return ftp.CurrentDirectory()


async def queued(urls: list[str], folder: pathlib.Path) -> list[Optional[skiffline.TransferState]]:
    queue = skiffline.TransferQueue()
    queue.SetMaxParallel(3)

    def shown(event: skiffline.TransferEvent) -> None:
        if event.Type == skiffline.TransferEvent.Kind.Progress:
            print(event.Id, event.BytesDone, event.Total)
        elif event.State == skiffline.TransferState.Failed:
            print(event.ErrorNumber, event.ErrorSource, event.ErrorDescription)

    queue.SetEventHandler(shown)
    options = skiffline.TransferOptions(Overwrite=True)
    ids = [queue.Download(url, folder / str(n), options) for n, url in enumerate(urls)]
    ended: bool = queue.Wait(ids[0], datetime.timedelta(seconds=5)) or queue.Wait(0, 0.5)
    print(ended, queue.Poll(), queue.Descriptor(), queue.State(ids[0]).name)
    return list(await asyncio.gather(*(skiffline.aio.wait(queue, i) for i in ids)))


def main() -> None:
    skiffline.SetThreadDialogBackend(Scripted())
    parts = skiffline.URLParts()
    if parts.Canonicalize("http://127.0.0.1:8080/index.html", 0):
        print(parts.SchemeName, parts.HostName, parts.Port, parts.UrlPath)
    print(fetch("http://127.0.0.1:8080/index.html", pathlib.Path("/tmp/index.html")))
    print(listing("127.0.0.1:2121"), current_directory("127.0.0.1:2121"))
    chosen: str = skiffline.FileDialog("", "Open", "All Files|*.*", "", "/tmp", True)
    print(chosen, skiffline.FolderDialog(0, "Where to?", "/tmp"))
    skiffline.SetThreadDialogBackend(None)


if __name__ == "__main__":
    main()
