"""Dialog backends from Python: a scripted backend (a Python subclass of DialogBackend) that
the transfers and the dialog members ask, the default backend of a process without Qt, and a
backend's reach (its own thread only)."""

import gc
import threading

import pytest

import skiffline

from support import pattern_bytes


class ScriptedBackend(skiffline.DialogBackend):
    """Keeps every request it was given and answers from its lists (none left: cancelled)."""

    def __init__(self, files=(), folders=(), credentials=()):
        super().__init__()
        self.file_answers, self.folder_answers = list(files), list(folders)
        self.credential_answers = list(credentials)
        self.file_requests, self.folder_requests, self.credential_requests = [], [], []

    def ShowFileDialog(self, request):
        self.file_requests.append(request)
        return self.file_answers.pop(0) if self.file_answers else None

    def BrowseForFolder(self, request):
        self.folder_requests.append(request)
        return self.folder_answers.pop(0) if self.folder_answers else None

    def PromptForCredentials(self, request):
        self.credential_requests.append(request)
        return self.credential_answers.pop(0) if self.credential_answers else None

    def ForegroundWindow(self):
        return 77


@pytest.fixture
def install():
    def installed(backend):
        skiffline.SetThreadDialogBackend(backend)
        return backend
    yield installed
    skiffline.SetThreadDialogBackend(None)


def test_a_download_without_a_file_name_asks_the_save_dialog(install, http_servers, tmp_path):
    chosen = tmp_path / "chosen.bin"
    backend = install(ScriptedBackend(files=[chosen, None]))
    http = skiffline.HTTP()
    http.Connect(http_servers.script("/bytes?size=5000"))
    http.OpenRequest()
    assert http.Download(InitialFileName="offered.bin", StartInDirectory=str(tmp_path),
                         Filter="Binary|*.bin") == str(chosen)
    assert chosen.read_bytes() == pattern_bytes(5000)
    request = backend.file_requests[0]
    assert (request.open, request.title, request.fileName, request.startFolder) == \
        (False, "Save file as", "offered.bin", str(tmp_path))
    assert request.filter == "Binary\0*.bin\0\0"
    assert (request.owner, request.flags, request.defaultExtension) == (77, 0x2804, None)

    # Cancelled: the library's usual result, an empty path and no file.
    http.OpenRequest()
    assert http.Download() == ""
    assert len(backend.file_requests) == 2


def test_the_dialog_members_pass_their_arguments_and_return_the_answer(install, tmp_path):
    backend = install(ScriptedBackend(files=[str(tmp_path / "a.txt")], folders=[tmp_path]))
    http, ftp = skiffline.HTTP(), skiffline.FTP()
    assert http.FileDialog("a", "Pick", "Text|*.txt", "txt", str(tmp_path), True, hWnd=12) == \
        str(tmp_path / "a.txt")
    request = backend.file_requests[0]
    assert (request.open, request.title, request.owner, request.defaultExtension,
            request.flags) == (True, "Pick", 12, "txt", 0x1804)
    assert ftp.FolderDialog(5, "Where to?", str(tmp_path)) == str(tmp_path)
    folder = backend.folder_requests[0]
    assert (folder.owner, folder.title, folder.startFolder) == (5, "Where to?", str(tmp_path))
    # Nothing left to answer: cancelled.
    assert ftp.FileDialog("", "", "", "", str(tmp_path), False) == ""
    assert ftp.FolderDialog(0, "", str(tmp_path)) == ""


def test_the_module_shows_the_dialogs_without_an_object(install, tmp_path):
    backend = install(ScriptedBackend(files=[str(tmp_path / "b.txt")], folders=[tmp_path]))
    assert skiffline.FileDialog("b", "Save", "Text|*.txt", "txt", str(tmp_path), False) == \
        str(tmp_path / "b.txt")
    assert (backend.file_requests[0].open, backend.file_requests[0].flags) == (False, 0x2804)
    assert skiffline.FolderDialog(3, "Where to?", str(tmp_path)) == str(tmp_path)
    assert backend.folder_requests[0].owner == 3
    assert skiffline.FileDialog("", "", "", "", str(tmp_path), True) == ""


def test_credentials_entered_at_the_prompt_are_sent_again(install, http_servers):
    backend = install(ScriptedBackend(credentials=[skiffline.Credentials("skipper", "s3cret")]))
    http = skiffline.HTTP()
    http.Connect(http_servers.script("/basic?user=skipper&pass=s3cret"))
    http.OpenRequest()
    assert http.HTML() == "authorized"
    assert len(backend.credential_requests) == 1
    asked = backend.credential_requests[0]
    assert (asked.realm, asked.proxy) == ("skiffline", False)


def test_without_qt_the_default_backend_answers_every_dialog_as_cancelled(tmp_path):
    assert skiffline.HTTP().FileDialog("", "", "", "", str(tmp_path), True) == ""
    assert skiffline.FTP().FolderDialog(0, "", str(tmp_path)) == ""
    default = skiffline.ThreadDialogBackend()
    assert default.ShowFileDialog(skiffline.FileDialogRequest(title="t")) is None
    assert default.BrowseForFolder(skiffline.FolderDialogRequest()) is None
    assert default.ConfirmHostKey(skiffline.HostKeyRequest(host="h")) is False


def test_a_backend_serves_its_own_thread_only_and_lives_while_installed(install, tmp_path):
    install(ScriptedBackend(files=["/from/backend"] * 2))
    gc.collect()  # only the library holds the backend now
    assert skiffline.ThreadDialogBackend().ForegroundWindow() == 77
    other = []
    thread = threading.Thread(
        target=lambda: other.append(skiffline.HTTP().FileDialog("", "", "", "", str(tmp_path), True)))
    thread.start()
    thread.join(20)
    assert other == [""]
    assert skiffline.HTTP().FileDialog("", "", "", "", str(tmp_path), True) == "/from/backend"


def test_what_a_backend_raises_reaches_the_caller(install, tmp_path):
    class Refusing(ScriptedBackend):
        def ShowFileDialog(self, request):
            raise LookupError("no dialogs here")

    class Unfinished(skiffline.DialogBackend):
        pass

    install(Refusing())
    with pytest.raises(LookupError, match="no dialogs here"):
        skiffline.HTTP().FileDialog("", "", "", "", str(tmp_path), True)
    install(Unfinished())
    with pytest.raises(RuntimeError, match="ShowFileDialog"):
        skiffline.FTP().FileDialog("", "", "", "", str(tmp_path), True)
