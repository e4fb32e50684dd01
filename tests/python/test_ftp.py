"""The FTP class from Python against the local test servers: a session, its listing as Python
collections, transfers with their progress, and errors."""

import gc
import socket
import threading
import time

import psutil
import pytest

import skiffline

from support import FtpServer, pattern_bytes, wait_until

SERVERS = [FtpServer("pyftpdlib"), FtpServer("vsftpd")]
ROOT_FILES = {"name with spaces.txt": 19, "readonly.txt": 10, "zero.bin": 0, "eight.bin": 8192,
              "ten000.bin": 10000}
ROOT_FOLDERS = {"cases", "empty", "many", "sub", "scratch"}


@pytest.fixture(params=SERVERS, ids=repr)
def server(request):
    return request.param


@pytest.fixture
def ftp(server):
    with skiffline.FTP() as ftp:
        ftp.RaiseInternetAPIErrors = True
        ftp.Connect(server.address, UsePassiveMode=True)
        yield ftp


def test_listing_is_a_sequence_and_a_mapping(ftp):
    ftp.EnumerateFolder()
    files, folders = ftp.Files, ftp.Folders
    assert {f.Name: f.Size for f in files} == ROOT_FILES
    assert {f.Path for f in folders} == ROOT_FOLDERS
    assert len(files) == files.Count == len(ROOT_FILES)
    assert len(folders) == folders.Count == len(ROOT_FOLDERS)

    listed = list(files)
    # Positions as Item counts them, 1 for the first; names in any case.
    assert files[1] is listed[0] and files.Item(1) is listed[0]
    assert files[len(listed)] is listed[-1]
    assert files[1.6] is listed[1]  # a number is rounded, as Item rounds it
    assert files["TEN000.BIN"].Name == "ten000.bin"
    assert files.Item("Ten000.Bin") is files["ten000.bin"]
    assert folders["SUB"].Path == "sub"
    assert "Eight.BIN" in files and listed[2] in files
    assert "sub" not in files and 1 not in files and "sub" in folders

    ten = files["ten000.bin"]
    assert (ten.Size, ten.Attributes & skiffline.SKL_FILE_ATTRIBUTE_DIRECTORY) == (10000, 0)
    assert isinstance(ten.TimeLastWritten, str) and ten.TimeLastWritten
    assert ten.AttributesString in ("N", "A", "")


@pytest.mark.parametrize("index, kind", [
    (0, skiffline.ItemIndexError),
    (-1, skiffline.ItemIndexError),
    (6, skiffline.ItemIndexError),
    ("absent.txt", skiffline.ItemKeyError),
])
def test_lookups_that_find_nothing_raise_error_9(ftp, index, kind):
    ftp.EnumerateFolder()
    with pytest.raises(kind) as raised:
        ftp.Files[index]
    error = raised.value
    assert isinstance(error, skiffline.Error)
    assert isinstance(error, IndexError if kind is skiffline.ItemIndexError else KeyError)
    assert error.Number == 9 and error.Key == index
    assert "Error 9" in str(error) and repr(index) in str(error)
    with pytest.raises(kind):
        ftp.Files.Item(index)


def test_other_lookups(ftp):
    ftp.EnumerateFolder()
    with pytest.raises(TypeError):
        ftp.Files[1:2]
    with pytest.raises(TypeError):
        ftp.Files[[1]]
    # None and True are no keys of the mapping; Item itself reads None as the missing value,
    # which is no position: Error 13, as in C++.
    for key in (None, True):
        with pytest.raises(TypeError):
            ftp.Files[key]
    with pytest.raises(skiffline.Error) as raised:
        ftp.Files.Item(None)
    assert raised.value.Number == 13


def test_a_listing_emptied_in_a_loop_leaves_the_loop_on_the_old_items(ftp):
    ftp.EnumerateFolder()
    files = ftp.Files
    names = []
    for file in files:
        if not names:
            # An empty listing clears the collection in place.
            ftp.ChangeDirectory("empty")
            ftp.EnumerateFolder()
        names.append(file.Name)
    assert sorted(names) == sorted(ROOT_FILES)
    assert len(files) == 0


def test_a_listing_is_not_read_by_another_thread_while_the_object_works(ftp, tmp_path):
    # The collections are the object's own, refilled by EnumerateFolder with the GIL released:
    # another thread reading them meanwhile is refused, as a call into the object is.
    ftp.EnumerateFolder()
    files, folders = ftp.Files, ftp.Folders
    refused = []
    inside = threading.Event()
    leave = threading.Event()

    def handler(factor):
        inside.set()
        leave.wait(20)

    def reader():
        inside.wait(20)
        for read in (lambda: len(files), lambda: files["eight.bin"], lambda: list(folders),
                     lambda: "zero.bin" in files, lambda: folders.Count):
            try:
                read()
            except RuntimeError as error:
                refused.append(str(error))
        leave.set()

    other = threading.Thread(target=reader)
    other.start()
    ftp.FileProgress = handler
    ftp.Download(skiffline.SKL_INTERNET_FLAG_TRANSFER_BINARY, "ten000.bin",
                 LocalFileName=tmp_path / "ten.bin")
    other.join(20)
    assert len(refused) == 5 and all("another thread" in text for text in refused)
    # The object's own thread reads them, also from a handler.
    ftp.FileProgress = lambda factor: refused.append(len(files))
    ftp.Download(skiffline.SKL_INTERNET_FLAG_TRANSFER_BINARY, "eight.bin", True, tmp_path / "8.bin")
    assert refused[5:] == [len(ROOT_FILES)] * 2 and files["eight.bin"].Size == 8192


def test_download_reports_the_share_of_the_listed_size(ftp, tmp_path):
    ftp.EnumerateFolder()
    factors = []
    ftp.FileProgress = factors.append
    target = tmp_path / "ten.bin"
    ftp.Download(skiffline.SKL_INTERNET_FLAG_TRANSFER_BINARY, "ten000.bin", LocalFileName=target)
    assert target.read_bytes() == pattern_bytes(10000)
    assert factors == [40.96, 81.92, 100.0]


def test_upload_rename_delete_and_folders_in_a_scratch_folder(ftp, server, tmp_path):
    name = "py-%d" % time.monotonic_ns()
    ftp.ChangeDirectory("scratch/" + name, AutoCreateMissingFolders=True)
    assert ftp.CurrentDirectory() == "/scratch/" + name
    remote = server.root / "scratch" / name

    source = tmp_path / "up.bin"
    source.write_bytes(pattern_bytes(8192))
    sink = type("Sink", (skiffline.FTPEvents,), {"FileProgress": lambda self, f: factors.append(f)})
    factors = []
    ftp.SetEventSink(sink())
    ftp.Upload(LocalFileName=str(source), UploadURL="up.bin")
    assert factors == [50.0, 100.0]
    assert (remote / "up.bin").read_bytes() == pattern_bytes(8192)

    ftp.Rename("up.bin", "moved.bin")
    ftp.CreateDirectory("inner")
    ftp.EnumerateFolder()
    assert [f.Name for f in ftp.Files] == ["moved.bin"]
    assert [f.Path for f in ftp.Folders] == ["inner"]
    ftp.Delete("moved.bin")
    assert not (remote / "moved.bin").exists()


def test_errors_follow_the_switch_which_is_off_in_a_new_object(server, tmp_path):
    target = tmp_path / "missing.bin"
    with skiffline.FTP() as ftp:
        assert ftp.RaiseInternetAPIErrors is False
        ftp.Connect(server.address, True)
        ftp.Download(URL="missing.bin", LocalFileName=str(target))  # quietly
        ftp.RaiseInternetAPIErrors = True
        with pytest.raises(skiffline.Error) as raised:
            ftp.Download(URL="missing.bin", LocalFileName=str(target), OverWriteIfPresent=True)
    assert raised.value.Number == skiffline.SKL_ERROR_INTERNET_EXTENDED_ERROR
    assert raised.value.Source == "FTP -- Download"
    assert str(raised.value).startswith("550")


def test_a_raising_handler_ends_a_download_with_its_exception(ftp, tmp_path):
    class Stop(Exception):
        pass

    def stop(factor):
        raise Stop(factor)

    ftp.EnumerateFolder()
    ftp.FileProgress = stop
    with pytest.raises(Stop) as raised:
        ftp.Download(URL="ten000.bin", LocalFileName=str(tmp_path / "ten.bin"))
    assert raised.value.args == (40.96,)
    ftp.FileProgress = None
    assert ftp.CurrentDirectory() == "/"


def test_objects_dropped_without_disconnect_close_their_connections(server):
    port = int(server.address.rsplit(":", 1)[1])

    def connections():
        return [c for c in psutil.Process().connections(kind="tcp")
                if c.status == psutil.CONN_ESTABLISHED and c.raddr and c.raddr.port == port]

    before = len(connections())
    for i in range(5):
        ftp = skiffline.FTP()
        ftp.Connect(server.address, UsePassiveMode=True)
        ftp.EnumerateFolder()
        if i % 2:
            # A handler that refers to its object: only the garbage collector frees the two.
            ftp.FileProgress = lambda factor, ftp=ftp: ftp.Cancel()
        del ftp
    assert len(connections()) >= before  # the listing's data connections are closed anyway
    gc.collect()
    assert wait_until(lambda: len(connections()) == before, 10), connections()


def test_an_operation_started_from_a_handler_is_refused_and_the_download_stays_whole(ftp, tmp_path):
    target = tmp_path / "ten.bin"
    refused = []

    def handler(factor):
        if not refused:
            try:
                ftp.Download(URL="eight.bin", LocalFileName=str(tmp_path / "inner.bin"))
            except skiffline.Error as error:
                refused.append(error)

    ftp.FileProgress = handler
    ftp.Download(URL="ten000.bin", LocalFileName=str(target))
    assert target.read_bytes() == pattern_bytes(10000)
    assert not (tmp_path / "inner.bin").exists()
    assert [(e.Number, e.Source) for e in refused] == [(12026, "FTP -- Download")]
    assert "under way" in str(refused[0])
    # Let through, the refusal ends the outer download; the object goes on.
    ftp.FileProgress = lambda factor: ftp.EnumerateFolder()
    with pytest.raises(skiffline.Error) as raised:
        ftp.Download(URL="ten000.bin", LocalFileName=str(target), OverWriteIfPresent=True)
    assert raised.value.Number == 12026
    ftp.FileProgress = None
    assert ftp.CurrentDirectory() == "/"


def test_size_wraps_at_2_gib_and_size64_is_the_whole_size(ftp, server):
    name = "py-%d" % time.monotonic_ns()
    ftp.ChangeDirectory("scratch/" + name, AutoCreateMissingFolders=True)
    folder = server.root / "scratch" / name
    sizes = {"three-gib.bin": (3 << 30, -1073741824), "four-gib-and-one.bin": ((4 << 30) + 1, 1)}
    for file_name, (size, _) in sizes.items():
        with open(folder / file_name, "wb") as out:
            out.truncate(size)  # sparse: nothing of it is on the disk
    try:
        ftp.EnumerateFolder()
        assert {f.Name: (f.Size64, f.Size) for f in ftp.Files} == sizes
    finally:
        for file_name in sizes:
            (folder / file_name).unlink()
    made = skiffline.File("made.bin", 128, 0, 0, 0, 3 << 30)
    assert (made.Size64, made.Size) == (3 << 30, -1073741824)


@pytest.mark.parametrize("scheme", ["ftp://", "ftpes://", "ftps://"])
def test_a_short_connect_time_out_ends_a_connect_that_is_never_greeted(scheme):
    with socket.socket() as silent:  # takes connections in its backlog and never says a word
        silent.bind(("127.0.0.1", 0))
        silent.listen(4)
        ftp = skiffline.FTP()
        ftp.RaiseInternetAPIErrors = True
        ftp.SetTimeout(skiffline.SKL_INTERNET_OPTION_RECEIVE_TIMEOUT, 60000)
        ftp.SetTimeout(skiffline.SKL_INTERNET_OPTION_CONNECT_TIMEOUT, 600)
        began = time.monotonic()
        with pytest.raises(skiffline.Error) as raised:
            ftp.Connect("%s127.0.0.1:%d" % (scheme, silent.getsockname()[1]), True, "user", "secret")
        took = time.monotonic() - began
        ftp.InternetStop()
    assert raised.value.Number == skiffline.SKL_ERROR_INTERNET_TIMEOUT
    assert 0.6 <= took < 3.6
