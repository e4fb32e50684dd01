"""Skiffline: HTTP/HTTPS and FTP/FTPS/SFTP transfers, URL cracking and file dialogs."""

import datetime
import os
from typing import Callable, ClassVar, Iterator, Optional, Union

# A text argument: a str (non-UTF-8 bytes of the library's texts come as surrogate escapes), the
# bytes themselves, or a path-like object.
_Text = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
# A value of the library's Variant: None is the missing-argument marker.
_Variant = Union[int, float, str, None]

# The version of the library and of the package.
__version__: str

class Error(Exception):
    """A failure with the five fields of the library's error record."""

    Number: int
    Source: str
    Description: str
    HelpFile: str
    HelpContext: int
    def __init__(
        self,
        Number: int = 0,
        Source: str = "",
        Description: str = "",
        HelpFile: str = "",
        HelpContext: int = 0,
    ) -> None: ...

class ItemIndexError(Error, IndexError):
    """Error 9 from a collection asked for a position it does not have."""

    Key: object

class ItemKeyError(Error, KeyError):
    """Error 9 from a collection asked for a name it does not have."""

    Key: object

class File:
    """One file of an FTP listing."""

    def __init__(
        self,
        name: _Text,
        attributes: int,
        timeCreated: int,
        timeLastAccessed: int,
        timeLastWritten: int,
        size: int,
    ) -> None:
        """Made by the library from a listing entry: the times in 100-nanosecond ticks since 1601-01-01 (0 for none), put in text form only when they are read; the size in bytes."""
    @property
    def Name(self) -> str:
        """The file's name as the server listed it."""
    @property
    def Attributes(self) -> int:
        """A combination of sklFileAttributes bits."""
    @property
    def AttributesString(self) -> str:
        """The letters R H S D A N T C of the set attribute bits, in that order."""
    @property
    def TimeCreated(self) -> _Variant:
        """When the file was created."""
    @property
    def TimeLastAccessed(self) -> _Variant:
        """When the file was last accessed."""
    @property
    def TimeLastWritten(self) -> _Variant:
        """When the file was last written."""
    @property
    def Size(self) -> int:
        """The low 32 bits of the size, read as a signed number: the size wraps at 2 GiB (a 3 GiB file shows -1073741824, one of 4 GiB + 1 byte shows 1). Size64 gives the whole size."""
    @property
    def Size64(self) -> int:
        """The whole size in bytes, as the server listed it."""

class Folder:
    """One sub-folder of an FTP listing."""

    def __init__(self, path: _Text) -> None:
        """A folder of the given name."""
    @property
    def Path(self) -> str:
        """The folder's name as the server listed it (a bare name, not a full path)."""

class Files:
    """The files of an FTP listing, in the server's order, keyed by name without regard to case."""

    def Item(self, index: Union[int, float, str, bytes]) -> File:
        """The file at a position (a number, 1 for the first) or with a name (a text, any case)."""
    @property
    def Count(self) -> int:
        """The number of files."""
    def __getitem__(self, index: Union[int, float, str, bytes]) -> File: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[File]: ...
    def __contains__(self, key: object) -> bool: ...

class Folders:
    """The sub-folders of an FTP listing, in the server's order, keyed by name without regard to case."""

    def Item(self, index: Union[int, float, str, bytes]) -> Folder:
        """The folder at a position (a number, 1 for the first) or with a name (a text, any case)."""
    @property
    def Count(self) -> int:
        """The number of folders; raises Error 6 (overflow) above 32767."""
    def __getitem__(self, index: Union[int, float, str, bytes]) -> Folder: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[Folder]: ...
    def __contains__(self, key: object) -> bool: ...

class URLParts:
    """Canonicalises a URL and shows its parts."""

    def __init__(self) -> None:
        """A new object with every part blank."""
    @property
    def SchemeName(self) -> str:
        """Scheme of the last URL cracked, as text ("http")."""
    @property
    def SchemeType(self) -> int:
        """Scheme number of the last URL cracked; 0 (SKL_INTERNET_SCHEME_DEFAULT) when blank,
        SKL_INTERNET_SCHEME_UNKNOWN for sftp, ftps and ftpes, which have no number."""
    @property
    def HostName(self) -> str:
        """The host name of the last URL cracked."""
    @property
    def Port(self) -> int:
        """The port written, else the scheme's default (22 for sftp, 990 for ftps, 21 for ftpes);
        raises Error 6 (overflow) for a port above 32767, leaving the object unchanged."""
    @property
    def UserName(self) -> str:
        """The user name of the last URL cracked."""
    @property
    def UrlPath(self) -> str:
        """The path, escapes decoded."""
    @property
    def ExtraInfo(self) -> str:
        """The query and fragment part, escapes decoded."""
    def Canonicalize2(self, URL: _Text, Flags: int) -> bool:
        """Canonicalises URL with Flags (a combination of sklICUFlags), then cracks the result into
        this object. False, and every part blank, when either step fails.
        """
    def Canonicalize(self, URL: _Text, Flags: int) -> bool:
        """The same as Canonicalize2."""

class FileDialogRequest:
    """What a file dialog is asked to show."""

    owner: int
    open: bool
    title: str
    filter: str
    startFolder: str
    fileName: str
    defaultExtension: Optional[str]
    flags: int
    def __init__(
        self,
        owner: int = 0,
        open: bool = True,
        title: _Text = "",
        filter: _Text = "",
        startFolder: _Text = "",
        fileName: _Text = "",
        defaultExtension: Optional[_Text] = None,
        flags: int = 0,
    ) -> None: ...

class FolderDialogRequest:
    """What a folder chooser is asked to show."""

    owner: int
    title: str
    startFolder: str
    flags: int
    def __init__(
        self, owner: int = 0, title: _Text = "", startFolder: _Text = "", flags: int = 0
    ) -> None: ...

class CredentialsRequest:
    """What a credentials prompt is asked for."""

    server: str
    realm: str
    proxy: bool
    def __init__(self, server: _Text = "", realm: _Text = "", proxy: bool = False) -> None: ...

class Credentials:
    """A user name and password that a prompt answers."""

    userName: str
    password: str
    def __init__(self, userName: _Text = "", password: _Text = "") -> None: ...

class HostKeyRequest:
    """What a host key prompt shows: an SSH server whose host key ~/.ssh/known_hosts does not hold."""

    host: str
    port: int
    keyType: str
    fingerprint: str
    def __init__(
        self, host: _Text = "", port: int = 22, keyType: _Text = "", fingerprint: _Text = ""
    ) -> None: ...

class DialogBackend:
    """What stands in for the platform's file, folder and credentials dialogs, and asks whether to trust an SSH server's host key."""

    def __init__(self) -> None:
        """A backend whose methods a subclass provides."""
    def ShowFileDialog(self, request: FileDialogRequest) -> Optional[_Text]:
        """The chosen path, or nothing when cancelled."""
    def BrowseForFolder(self, request: FolderDialogRequest) -> Optional[_Text]:
        """The chosen folder, or nothing when cancelled."""
    def PromptForCredentials(self, request: CredentialsRequest) -> Optional[Credentials]:
        """The entered credentials, or nothing when cancelled."""
    def ForegroundWindow(self) -> int:
        """The window that owns a file dialog when the caller names none (0: none)."""
    def ConfirmHostKey(self, request: HostKeyRequest) -> bool:
        """Whether the user trusts the host key."""

def SetThreadDialogBackend(backend: Optional[DialogBackend]) -> None:
    """Installs the backend of the calling thread; None restores the default."""

def ThreadDialogBackend() -> DialogBackend:
    """The backend of the calling thread (the default one when none was installed; never None)."""

class HTTPEvents:
    """Events of an HTTP object, raised synchronously on the caller's thread in the middle of an operation."""

    def StatusChanged(self, Status: str) -> object:
        """A step in words: the session opened or closed, a resource saved, an upload to retry."""
    def FileProgress(self, Factor: float) -> object:
        """The percentage of a transfer done, after each chunk."""
    def Redirect(self, RequestedURL: str, RedirectedURL: str) -> object:
        """SendRequest met 301, 302 or 303; the URL asked for and the URL the server named."""

class FTPEvents:
    """Events of an FTP object, raised synchronously on the caller's thread between two chunks of a transfer."""

    def FileProgress(self, Factor: float) -> object:
        """The percentage of the file transferred so far, rounded to two decimal places."""

class HTTP:
    """The HTTP and HTTPS client: one session, one connection and one current request at a time."""

    def __init__(self) -> None:
        """A new object holds no handles and raises Internet errors."""
    def SetEventSink(self, sink: object) -> None:
        """Receives the events of this object; None for none."""
    def Cancel(self) -> None:
        """Asks the operation that runs now on the object to stop: a Download, Upload, HTML, Body,
        an EnumerateFolder, a connect or a log-in ends before its next chunk (a wait within a
        moment) with Error 12017, raised whatever RaiseInternetAPIErrors says. The one member
        that any thread may call, also a FileProgress or StatusChanged handler; with nothing
        running it does nothing and is not remembered.
        """
    @property
    def RaiseInternetAPIErrors(self) -> bool:
        """Whether a failed Internet call raises an error (True in a new object)."""
    @RaiseInternetAPIErrors.setter
    def RaiseInternetAPIErrors(self, raise_: bool) -> None: ...
    def Timeout(self, Option: int) -> int:
        """The time-out of Option in milliseconds (30000 in a new object): one of SKL_INTERNET_OPTION_CONNECT_TIMEOUT, SKL_INTERNET_OPTION_SEND_TIMEOUT and SKL_INTERNET_OPTION_RECEIVE_TIMEOUT (Error 12009 for another option)."""
    def SetTimeout(self, Option: int, Milliseconds: int) -> None:
        """Sets a time-out of this object, in milliseconds (at least 1, else Error 87)."""
    def ImpersonateBrowser(self, userAgent: _Text) -> None:
        """Allows you to customize the UserAgent string."""
    def FileDialog(
        self,
        InitialFileName: _Text,
        DialogTitle: _Text,
        Filter: _Text,
        DefaultExtension: _Text,
        StartInDirectory: _Text,
        OpenMode: bool,
        hWnd: int = 0,
    ) -> str:
        """It shows an open (OpenMode True) or save dialog: Qt's, on the thread that runs the
        program's QApplication; on any other thread and in a program without Qt it answers as
        cancelled (see DialogBackend). The chosen path, or empty when cancelled.
        """
    def Upload(
        self,
        FileName: _Text = "",
        ReplaceFileOnServerIfExists: bool = False,
        DialogTitle: _Text = "",
        hWnd: int = 0,
        Filter: _Text = "All Files|*.*",
        StartInDirectory: _Text = "",
    ) -> str:
        """Uploads the specified local file to the server using either the POST or PUT method."""
    def Download(
        self,
        FileName: _Text = "",
        InitialFileName: _Text = "",
        OverWriteIfPresent: bool = False,
        DialogTitle: _Text = "",
        hWnd: int = 0,
        Filter: _Text = "All Files|*.*",
        StartInDirectory: _Text = "",
        ResumeIfPresent: bool = False,
    ) -> str:
        """Saves the referenced WWW resource as a persisted file on the hard disk."""
    def HTML(self) -> str:
        """Returns the contents of a text file located on a remote server."""
    def Body(self) -> bytes:
        """Returns the body of the current request as bytes, whatever its content type."""
    def QueryInfo(self, InfoLevel: int, IgnoreErrAndReturnValueIfNull: _Variant = None) -> _Variant:
        """Retrieves header information associated with an HTTP request."""
    def AddHeaders(self, Header: _Text, RequestFlags: int) -> bool:
        """Adds one or more free-format headers to the HTTP request handle and is intended for use by sophisticated clients that need detailed control over the exact request sent to the HTTP server."""
    def SendRequest(self, OptionalData: Optional[_Text] = None) -> bool:
        """The method sends the appended headers to the server immediately if the SendImmediately
        argument is True (by default).
        """
    def OpenRequest(self, RequestVerbType: int = 1, Flags: int = 0) -> str:
        """Opens a request channel to the specified WWW resource after a connection had been established by using the Connect method."""
    def Connect(
        self,
        URL: _Text,
        UserName: Optional[_Text] = None,
        Password: Optional[_Text] = None,
        UseHTTPS: bool = False,
    ) -> None:
        """Connects to the specified URL."""
    def WinInetVersion(self) -> str:
        """The version of the libcurl that the library's Internet layer drives, "major.minor" (for
        example "8.14"). It needs no session.
        """
    def InternetStart(
        self, AccessType: int = 0, ProxyName: _Text = "", ProxyBypass: _Text = "", Flags: int = 0
    ) -> None:
        """It opens a session of the library's Internet layer, over libcurl (ProxyName and
        ProxyBypass are used with the PROXY access type; Flags: sklOpenFlags).
        """
    def InternetStop(self) -> None:
        """The method closes all open internet handles and releases other resources held internally."""
    @property
    def HTTPPostHeaders(self) -> str:
        """Returns the header that needs to be appended to the request handle in order for a WWW server to process a POST operation correctly."""
    @property
    def Size(self) -> int:
        """Returns the size, in bytes, of the document currently referenced."""
    def Disconnect(self) -> None:
        """Cleanup."""
    @property
    def StatusChanged(self) -> Optional[Callable[[str], object]]:
        """A step in words: the session opened or closed, a resource saved, an upload to retry."""
    @StatusChanged.setter
    def StatusChanged(self, handler: Optional[Callable[[str], object]]) -> None: ...
    @property
    def FileProgress(self) -> Optional[Callable[[float], object]]:
        """The percentage of a transfer done, after each chunk."""
    @FileProgress.setter
    def FileProgress(self, handler: Optional[Callable[[float], object]]) -> None: ...
    @property
    def Redirect(self) -> Optional[Callable[[str, str], object]]:
        """SendRequest met 301, 302 or 303; the URL asked for and the URL the server named."""
    @Redirect.setter
    def Redirect(self, handler: Optional[Callable[[str, str], object]]) -> None: ...
    def __enter__(self) -> "HTTP": ...
    def __exit__(self, *args: object) -> None: ...

class FTP:
    """The FTP client: one session and one control connection at a time."""

    def __init__(self) -> None:
        """A new object holds no handles and raises no Internet errors."""
    def SetEventSink(self, sink: object) -> None:
        """Receives the events of this object; None for none."""
    def Cancel(self) -> None:
        """Asks the operation that runs now on the object to stop: a Download, Upload, HTML, an
        EnumerateFolder, a connect or a log-in ends before its next chunk (a wait within a
        moment) with Error 12017, raised whatever RaiseInternetAPIErrors says. The one member
        that any thread may call, also a FileProgress or StatusChanged handler; with nothing
        running it does nothing and is not remembered.
        """
    @property
    def RaiseInternetAPIErrors(self) -> bool:
        """Whether a failed Internet call raises an error (False in a new object)."""
    @RaiseInternetAPIErrors.setter
    def RaiseInternetAPIErrors(self, raise_: bool) -> None: ...
    def Timeout(self, Option: int) -> int:
        """The time-out of Option in milliseconds (30000 in a new object): one of SKL_INTERNET_OPTION_CONNECT_TIMEOUT, SKL_INTERNET_OPTION_SEND_TIMEOUT and SKL_INTERNET_OPTION_RECEIVE_TIMEOUT (Error 12009 for another option)."""
    def SetTimeout(self, Option: int, Milliseconds: int) -> None:
        """Sets a time-out of this object, in milliseconds (at least 1, else Error 87)."""
    def CreateDirectory(self, Path: _Text) -> None:
        """Creates a folder at the specified location on the remote server."""
    def Delete(self, FileName: _Text) -> None:
        """Removes a file from the remote server."""
    def Upload(
        self,
        TransferType: int = 2,
        LocalFileName: _Text = "",
        UploadURL: _Text = "",
        OverWriteIfPresentOnServer: bool = False,
        hWnd: int = 0,
        DialogTitle: _Text = "",
        Filter: _Text = "All Files|*.*",
        StartInDirectory: _Text = "",
        ResumeIfPresent: bool = False,
    ) -> None:
        """Uploads the specified local file to the server on the FTP protocol."""
    def Download(
        self,
        TransferType: int = 2,
        URL: _Text = "",
        OverWriteIfPresent: bool = False,
        LocalFileName: _Text = "",
        hWnd: int = 0,
        DialogTitle: _Text = "",
        Filter: _Text = "All Files|*.*",
        StartInDirectory: _Text = "",
        ResumeIfPresent: bool = False,
    ) -> None:
        """Downloads a file from the server on the FTP protocol and saves it locally."""
    def FileDialog(
        self,
        InitialFileName: _Text,
        DialogTitle: _Text,
        Filter: _Text,
        DefaultExtension: _Text,
        StartInDirectory: _Text,
        OpenMode: bool,
        hWnd: int = 0,
    ) -> str:
        """It shows an open (OpenMode True) or save dialog: Qt's, on the thread that runs the
        program's QApplication; on any other thread and in a program without Qt it answers as
        cancelled (see DialogBackend). The chosen path, or empty when cancelled.
        """
    def Rename(self, OldFileName: _Text, NewFileName: _Text) -> None:
        """Renames a file on the remote ftp server."""
    def ChangeDirectory(self, NewPath: _Text, AutoCreateMissingFolders: bool = False) -> None:
        """Changes the current path on the ftp server."""
    def CurrentDirectory(self) -> str:
        """Returns the current directory on the remote server."""
    @property
    def Folders(self) -> Folders:
        """Returns all the sub-folders found on the ftp server's working directory."""
    @property
    def Files(self) -> Files:
        """Returns all the files found on the ftp server's working directory."""
    def EnumerateFolder(self, Path: _Text = "") -> None:
        """Lists the current remote directory into Folders and Files (Path is not used)."""
    def Disconnect(self) -> None:
        """The same as InternetStop."""
    def FolderDialog(self, hWnd: int, DialogTitle: _Text, CurrentDirectory: _Text) -> str:
        """Allows user to select local folder to save the remote file in."""
    def InternetStop(self) -> None:
        """Reclaims all open resources being used by the API functions."""
    def Connect(
        self,
        URL: _Text,
        UsePassiveMode: bool = False,
        UserName: Optional[_Text] = None,
        Password: Optional[_Text] = None,
    ) -> None:
        """Establish a connection to the remote server."""
    def InternetStart(
        self, AccessType: int = 0, ProxyName: _Text = "", ProxyBypass: _Text = "", Flags: int = 0
    ) -> None:
        """It opens a session of the library's Internet layer, over libcurl (Flags: sklOpenFlags).
        A session that names a proxy (SKL_INTERNET_OPEN_TYPE_PROXY) carries no FTP: Connect then
        fails with 12033 unless the server is in ProxyBypass; the preconfigured type connects
        directly.
        """
    @property
    def FileProgress(self) -> Optional[Callable[[float], object]]:
        """The percentage of the file transferred so far, rounded to two decimal places."""
    @FileProgress.setter
    def FileProgress(self, handler: Optional[Callable[[float], object]]) -> None: ...
    def __enter__(self) -> "FTP": ...
    def __exit__(self, *args: object) -> None: ...

class TransferState:
    """What a queued transfer is doing.

    Members:

      Queued : waiting for a free slot

      Running : moving bytes

      Retrying : the network broke it; waiting before the next try, which resumes

      Done : every byte arrived

      Failed : ended with an error (see TransferEvent)

      Cancelled : cancelled; a partial file is kept for a later resume"""

    Queued: ClassVar["TransferState"]
    Running: ClassVar["TransferState"]
    Retrying: ClassVar["TransferState"]
    Done: ClassVar["TransferState"]
    Failed: ClassVar["TransferState"]
    Cancelled: ClassVar["TransferState"]
    def __init__(self, value: int) -> None: ...
    def __int__(self) -> int: ...
    def __index__(self) -> int: ...
    @property
    def name(self) -> str: ...
    @property
    def value(self) -> int: ...

class TransferOptions:
    """How one transfer is made."""

    def __init__(
        self,
        UserName: _Text = "",
        Password: _Text = "",
        Passive: bool = True,
        Resume: bool = False,
        Overwrite: bool = True,
    ) -> None:
        """Options with the fields given, the others at their defaults."""
    @property
    def UserName(self) -> str:
        """The log-in; empty: anonymous FTP, the local user over SFTP, none over HTTP."""
    @UserName.setter
    def UserName(self, value: _Text) -> None: ...
    @property
    def Password(self) -> str:
        """The log-in's password."""
    @Password.setter
    def Password(self, value: _Text) -> None: ...
    Passive: bool
    """FTP's data connections by EPSV/PASV (True) or EPRT/PORT."""
    Resume: bool
    """Goes on from a partial local file (a download) or remote one (an upload)."""
    Overwrite: bool
    """Replaces an existing target; without it (and without Resume) the transfer fails."""

class TransferEvent:
    """One event of the queue, delivered on the owner's thread by Poll() or Wait()."""

    class Kind:
        """What an event tells."""

        Progress: ClassVar["TransferEvent.Kind"]
        State: ClassVar["TransferEvent.Kind"]
        def __int__(self) -> int: ...
        @property
        def name(self) -> str: ...
        @property
        def value(self) -> int: ...
    @property
    def Id(self) -> int:
        """The transfer's id, as Download or Upload gave it."""
    @property
    def Type(self) -> "TransferEvent.Kind":
        """Progress (bytes moved) or State (the state changed)."""
    @property
    def State(self) -> TransferState:
        """The transfer's state."""
    @property
    def BytesDone(self) -> int:
        """The bytes moved so far."""
    @property
    def Total(self) -> int:
        """The whole size when known, else -1."""
    @property
    def Try(self) -> int:
        """The try under way or last made, from 1."""
    @property
    def ErrorNumber(self) -> int:
        """For Failed (and a Retrying's reason): the error's number as Error would carry it; 0 for none."""
    @property
    def ErrorSource(self) -> str:
        """The error's source, as Error would carry it."""
    @property
    def ErrorDescription(self) -> str:
        """The error's description, as Error would carry it."""

class TransferQueue:
    """A queue of transfers run by a thread of its own; its events reach the handler inside Poll() and Wait(), on the thread that calls them."""

    def __init__(self) -> None:
        """Starts the queue's thread."""
    def Download(
        self, URL: _Text, LocalFileName: _Text, Options: Optional[TransferOptions] = None
    ) -> int:
        """Queues a download of URL (http, https, ftp, ftpes, ftps, sftp) to LocalFileName; its id."""
    def Upload(
        self, LocalFileName: _Text, URL: _Text, Options: Optional[TransferOptions] = None
    ) -> int:
        """Queues an upload of LocalFileName to URL; its id."""
    @property
    def MaxParallel(self) -> int:
        """How many transfers run at once."""
    def SetMaxParallel(self, Count: int) -> None:
        """Sets how many transfers run at once (default 4, at least 1); applies to the transfers started after it."""
    @property
    def MaxPerHost(self) -> int:
        """How many transfers run at once per server."""
    def SetMaxPerHost(self, Count: int) -> None:
        """Sets how many transfers run at once per server, by scheme, host and port (default 2, at least 1)."""
    @property
    def MaxTries(self) -> int:
        """How many tries a transfer gets."""
    def SetMaxTries(self, Count: int) -> None:
        """Sets how many tries a transfer gets when the network breaks it (default 3, at least 1)."""
    @property
    def Timeout(self) -> int:
        """The time-out of each try."""
    def SetTimeout(self, Milliseconds: int) -> None:
        """The connect, send and receive time-out of each try (default 30 s): a try that moves
        nothing for that long (or too little, see HTTP's time-outs) ends and is tried again.
        Applies to the tries started after it."""
    def Cancel(self, Id: int) -> None:
        """Cancels one transfer, from any thread; it ends at once, its partial file kept."""
    def CancelAll(self) -> None:
        """Cancels every transfer, from any thread."""
    def Remove(self, Id: int) -> bool:
        """Takes a transfer that has not started out of the queue; False when it had started."""
    def SetEventHandler(self, Handler: Optional[Callable[[TransferEvent], object]]) -> None:
        """The callable that gets each TransferEvent, on the thread that calls Poll() or Wait(),
        with the GIL held; None for none. An exception it raises leaves that Poll or Wait
        unchanged."""
    def Poll(self) -> int:
        """Delivers the events pending now (and asks the prompts that wait); never blocks. The
        number of events delivered."""
    def Wait(self, Id: int, Timeout: Union[float, "datetime.timedelta"]) -> bool:
        """Delivers events until transfer Id (0: every transfer) has ended or Timeout (seconds,
        or a datetime.timedelta) passed; whether it ended."""
    def Descriptor(self) -> int:
        """A descriptor that is readable while events are pending, for an event loop to watch
        (then call Poll()); the queue's own, never to be closed by the caller."""
    def State(self, Id: int) -> TransferState:
        """The state of a transfer now (Failed for an unknown id)."""


# The constants of the library, each a plain int of the same name and value.
SKL_ERROR_BAD_URL: int
SKL_ERROR_REQUEST_FAILED: int
SKL_ERROR_UNKNOWN: int
SKL_ERROR_CONNECTION_FAIL: int
SKL_ERROR_CANNOT_START_TRANSFER: int
SKL_ERROR_FILE_NOT_FOUND: int
SKL_ERROR_USER_CANCEL: int
SKL_ERROR_FILE_ALREADY_EXISTS: int
SKL_ERROR_CANNOT_RESUME: int
SKL_ERROR_BAD_PATHNAME: int
SKL_ERROR_INVALID_PARAMETER: int
SKL_ERROR_INTERNET_INVALID_URL: int
SKL_ERROR_INSUFFICIENT_BUFFER: int
SKL_ERROR_NO_MORE_FILES: int
SKL_ERROR_INTERNET_OUT_OF_HANDLES: int
SKL_ERROR_INTERNET_TIMEOUT: int
SKL_ERROR_INTERNET_EXTENDED_ERROR: int
SKL_ERROR_INTERNET_INTERNAL_ERROR: int
SKL_ERROR_INTERNET_UNRECOGNIZED_SCHEME: int
SKL_ERROR_INTERNET_NAME_NOT_RESOLVED: int
SKL_ERROR_INTERNET_PROTOCOL_NOT_FOUND: int
SKL_ERROR_INTERNET_INVALID_OPTION: int
SKL_ERROR_INTERNET_BAD_OPTION_LENGTH: int
SKL_ERROR_INTERNET_OPTION_NOT_SETTABLE: int
SKL_ERROR_INTERNET_SHUTDOWN: int
SKL_ERROR_INTERNET_INCORRECT_USER_NAME: int
SKL_ERROR_INTERNET_INCORRECT_PASSWORD: int
SKL_ERROR_INTERNET_LOGIN_FAILURE: int
SKL_ERROR_INTERNET_INVALID_OPERATION: int
SKL_ERROR_INTERNET_OPERATION_CANCELLED: int
SKL_ERROR_INTERNET_INCORRECT_HANDLE_TYPE: int
SKL_ERROR_INTERNET_INCORRECT_HANDLE_STATE: int
SKL_ERROR_INTERNET_NOT_PROXY_REQUEST: int
SKL_ERROR_INTERNET_REGISTRY_VALUE_NOT_FOUND: int
SKL_ERROR_INTERNET_BAD_REGISTRY_PARAMETER: int
SKL_ERROR_INTERNET_NO_DIRECT_ACCESS: int
SKL_ERROR_INTERNET_NO_CONTEXT: int
SKL_ERROR_INTERNET_NO_CALLBACK: int
SKL_ERROR_INTERNET_REQUEST_PENDING: int
SKL_ERROR_INTERNET_INCORRECT_FORMAT: int
SKL_ERROR_INTERNET_ITEM_NOT_FOUND: int
SKL_ERROR_INTERNET_CANNOT_CONNECT: int
SKL_ERROR_INTERNET_CONNECTION_ABORTED: int
SKL_ERROR_INTERNET_CONNECTION_RESET: int
SKL_ERROR_INTERNET_FORCE_RETRY: int
SKL_ERROR_INTERNET_INVALID_PROXY_REQUEST: int
SKL_ERROR_INTERNET_NEED_UI: int
SKL_ERROR_INTERNET_HANDLE_EXISTS: int
SKL_ERROR_INTERNET_SEC_CERT_DATE_INVALID: int
SKL_ERROR_INTERNET_SEC_CERT_CN_INVALID: int
SKL_ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR: int
SKL_ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR: int
SKL_ERROR_INTERNET_MIXED_SECURITY: int
SKL_ERROR_INTERNET_CHG_POST_IS_NON_SECURE: int
SKL_ERROR_INTERNET_POST_IS_NON_SECURE: int
SKL_ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED: int
SKL_ERROR_INTERNET_INVALID_CA: int
SKL_ERROR_INTERNET_CLIENT_AUTH_NOT_SETUP: int
SKL_ERROR_INTERNET_ASYNC_THREAD_FAILED: int
SKL_ERROR_INTERNET_REDIRECT_SCHEME_CHANGE: int
SKL_ERROR_INTERNET_DIALOG_PENDING: int
SKL_ERROR_INTERNET_RETRY_DIALOG: int
SKL_ERROR_INTERNET_HTTPS_HTTP_SUBMIT_REDIR: int
SKL_ERROR_INTERNET_INSERT_CDROM: int
SKL_ERROR_FTP_TRANSFER_IN_PROGRESS: int
SKL_ERROR_FTP_DROPPED: int
SKL_ERROR_FTP_NO_PASSIVE_MODE: int
SKL_ERROR_HTTP_HEADER_NOT_FOUND: int
SKL_ERROR_HTTP_DOWNLEVEL_SERVER: int
SKL_ERROR_HTTP_INVALID_SERVER_RESPONSE: int
SKL_ERROR_HTTP_INVALID_HEADER: int
SKL_ERROR_HTTP_INVALID_QUERY_REQUEST: int
SKL_ERROR_HTTP_HEADER_ALREADY_EXISTS: int
SKL_ERROR_HTTP_REDIRECT_FAILED: int
SKL_ERROR_HTTP_NOT_REDIRECTED: int
SKL_ERROR_HTTP_COOKIE_NEEDS_CONFIRMATION: int
SKL_ERROR_HTTP_COOKIE_DECLINED: int
SKL_ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION: int
SKL_ERROR_INTERNET_SECURITY_CHANNEL_ERROR: int
SKL_ERROR_INTERNET_UNABLE_TO_CACHE_FILE: int
SKL_ERROR_INTERNET_TCPIP_NOT_INSTALLED: int
SKL_ERROR_INTERNET_DISCONNECTED: int
SKL_ERROR_INTERNET_SERVER_UNREACHABLE: int
SKL_ERROR_INTERNET_PROXY_SERVER_UNREACHABLE: int
SKL_ERROR_INTERNET_BAD_AUTO_PROXY_SCRIPT: int
SKL_ERROR_INTERNET_UNABLE_TO_DOWNLOAD_SCRIPT: int
SKL_ERROR_INTERNET_SEC_INVALID_CERT: int
SKL_ERROR_INTERNET_SEC_CERT_REVOKED: int
SKL_INTERNET_SCHEME_PARTIAL: int
SKL_INTERNET_SCHEME_UNKNOWN: int
SKL_INTERNET_SCHEME_DEFAULT: int
SKL_INTERNET_SCHEME_FTP: int
SKL_INTERNET_SCHEME_GOPHER: int
SKL_INTERNET_SCHEME_HTTP: int
SKL_INTERNET_SCHEME_HTTPS: int
SKL_INTERNET_SCHEME_FILE: int
SKL_INTERNET_SCHEME_NEWS: int
SKL_INTERNET_SCHEME_MAILTO: int
SKL_INTERNET_SCHEME_SOCKS: int
SKL_ICU_ESCAPE: int
SKL_ICU_USERNAME: int
SKL_ICU_NO_ENCODE: int
SKL_ICU_DECODE: int
SKL_ICU_NO_META: int
SKL_ICU_ENCODE_SPACES_ONLY: int
SKL_ICU_BROWSER_MODE: int
SKL_INTERNET_OPEN_TYPE_PRECONFIG: int
SKL_INTERNET_OPEN_TYPE_DIRECT: int
SKL_INTERNET_OPEN_TYPE_PROXY: int
SKL_INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY: int
SKL_INTERNET_FLAG_ASYNC: int
SKL_INTERNET_FLAG_FROM_CACHE: int
SKL_INTERNET_FLAG_OFFLINE: int
SKL_INTERNET_FLAG_CACHE_IF_NET_FAIL: int
SKL_INTERNET_FLAG_HYPERLINK: int
SKL_INTERNET_FLAG_IGNORE_CERT_CN_INVALID: int
SKL_INTERNET_FLAG_IGNORE_CERT_DATE_INVALID: int
SKL_INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP: int
SKL_INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS: int
SKL_INTERNET_FLAG_KEEP_CONNECTION: int
SKL_INTERNET_FLAG_NEED_FILE: int
SKL_INTERNET_FLAG_NO_AUTH: int
SKL_INTERNET_FLAG_NO_AUTO_REDIRECT: int
SKL_INTERNET_FLAG_NO_CACHE_WRITE: int
SKL_INTERNET_FLAG_NO_COOKIES: int
SKL_INTERNET_FLAG_NO_UI: int
SKL_INTERNET_FLAG_PRAGMA_NOCACHE: int
SKL_INTERNET_FLAG_RELOAD: int
SKL_INTERNET_FLAG_RESYNCHRONIZE: int
SKL_INTERNET_FLAG_SECURE: int
SKL_INTERNET_FLAG_PASSIVE: int
SKL_INTERNET_FLAG_RAW_DATA: int
SKL_INTERNET_FLAG_EXISTING_CONNECT: int
SKL_INTERNET_FLAG_READ_PREFETCH: int
SKL_INTERNET_FLAG_DONT_CACHE: int
SKL_INTERNET_FLAG_MAKE_PERSISTENT: int
SKL_INTERNET_FLAG_CACHE_ASYNC: int
SKL_INTERNET_FLAG_FORMS_SUBMIT: int
SKL_INTERNET_FLAG_MUST_CACHE_REQUEST: int
SKL_HTTP_QUERY_FLAG_NUMBER: int
SKL_HTTP_REQUEST_TYPE_GET: int
SKL_HTTP_REQUEST_TYPE_POST: int
SKL_HTTP_REQUEST_TYPE_PUT: int
SKL_HTTP_ADDREQ_INDEX_MASK: int
SKL_HTTP_ADDREQ_FLAGS_MASK: int
SKL_HTTP_ADDREQ_FLAG_ADD_IF_NEW: int
SKL_HTTP_ADDREQ_FLAG_ADD: int
SKL_HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA: int
SKL_HTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON: int
SKL_HTTP_ADDREQ_FLAG_COALESCE: int
SKL_HTTP_ADDREQ_FLAG_REPLACE: int
SKL_HTTP_QUERY_MIME_VERSION: int
SKL_HTTP_QUERY_CONTENT_TYPE: int
SKL_HTTP_QUERY_CONTENT_TRANSFER_ENCODING: int
SKL_HTTP_QUERY_CONTENT_ID: int
SKL_HTTP_QUERY_CONTENT_DESCRIPTION: int
SKL_HTTP_QUERY_CONTENT_LENGTH: int
SKL_HTTP_QUERY_CONTENT_LANGUAGE: int
SKL_HTTP_QUERY_ALLOW: int
SKL_HTTP_QUERY_PUBLIC: int
SKL_HTTP_QUERY_DATE: int
SKL_HTTP_QUERY_EXPIRES: int
SKL_HTTP_QUERY_LAST_MODIFIED: int
SKL_HTTP_QUERY_MESSAGE_ID: int
SKL_HTTP_QUERY_URI: int
SKL_HTTP_QUERY_DERIVED_FROM: int
SKL_HTTP_QUERY_COST: int
SKL_HTTP_QUERY_LINK: int
SKL_HTTP_QUERY_PRAGMA: int
SKL_HTTP_QUERY_VERSION: int
SKL_HTTP_QUERY_STATUS_CODE: int
SKL_HTTP_QUERY_STATUS_TEXT: int
SKL_HTTP_QUERY_RAW_HEADERS: int
SKL_HTTP_QUERY_RAW_HEADERS_CRLF: int
SKL_HTTP_QUERY_CONNECTION: int
SKL_HTTP_QUERY_ACCEPT: int
SKL_HTTP_QUERY_ACCEPT_CHARSET: int
SKL_HTTP_QUERY_ACCEPT_ENCODING: int
SKL_HTTP_QUERY_ACCEPT_LANGUAGE: int
SKL_HTTP_QUERY_AUTHORIZATION: int
SKL_HTTP_QUERY_CONTENT_ENCODING: int
SKL_HTTP_QUERY_FORWARDED: int
SKL_HTTP_QUERY_FROM: int
SKL_HTTP_QUERY_IF_MODIFIED_SINCE: int
SKL_HTTP_QUERY_LOCATION: int
SKL_HTTP_QUERY_ORIG_URI: int
SKL_HTTP_QUERY_REFERER: int
SKL_HTTP_QUERY_RETRY_AFTER: int
SKL_HTTP_QUERY_SERVER: int
SKL_HTTP_QUERY_TITLE: int
SKL_HTTP_QUERY_USER_AGENT: int
SKL_HTTP_QUERY_WWW_AUTHENTICATE: int
SKL_HTTP_QUERY_PROXY_AUTHENTICATE: int
SKL_HTTP_QUERY_ACCEPT_RANGES: int
SKL_HTTP_QUERY_SET_COOKIE: int
SKL_HTTP_QUERY_COOKIE: int
SKL_HTTP_QUERY_REQUEST_METHOD: int
SKL_HTTP_QUERY_REFRESH: int
SKL_HTTP_QUERY_CONTENT_DISPOSITION: int
SKL_HTTP_QUERY_AGE: int
SKL_HTTP_QUERY_CACHE_CONTROL: int
SKL_HTTP_QUERY_CONTENT_BASE: int
SKL_HTTP_QUERY_CONTENT_LOCATION: int
SKL_HTTP_QUERY_CONTENT_MD5: int
SKL_HTTP_QUERY_CONTENT_RANGE: int
SKL_HTTP_QUERY_ETAG: int
SKL_HTTP_QUERY_HOST: int
SKL_HTTP_QUERY_IF_MATCH: int
SKL_HTTP_QUERY_IF_NONE_MATCH: int
SKL_HTTP_QUERY_IF_RANGE: int
SKL_HTTP_QUERY_IF_UNMODIFIED_SINCE: int
SKL_HTTP_QUERY_MAX_FORWARDS: int
SKL_HTTP_QUERY_PROXY_AUTHORIZATION: int
SKL_HTTP_QUERY_RANGE: int
SKL_HTTP_QUERY_TRANSFER_ENCODING: int
SKL_HTTP_QUERY_UPGRADE: int
SKL_HTTP_QUERY_VARY: int
SKL_HTTP_QUERY_VIA: int
SKL_HTTP_QUERY_WARNING: int
SKL_HTTP_QUERY_CUSTOM: int
SKL_FILE_ATTRIBUTE_READONLY: int
SKL_FILE_ATTRIBUTE_HIDDEN: int
SKL_FILE_ATTRIBUTE_SYSTEM: int
SKL_FILE_ATTRIBUTE_DIRECTORY: int
SKL_FILE_ATTRIBUTE_ARCHIVE: int
SKL_FILE_ATTRIBUTE_NORMAL: int
SKL_FILE_ATTRIBUTE_TEMPORARY: int
SKL_FILE_ATTRIBUTE_COMPRESSED: int
SKL_INTERNET_FLAG_TRANSFER_ASCII: int
SKL_INTERNET_FLAG_TRANSFER_BINARY: int
SKL_INTERNET_DEFAULT_FTP_PORT: int
SKL_INTERNET_DEFAULT_GOPHER_PORT: int
SKL_INTERNET_DEFAULT_HTTP_PORT: int
SKL_INTERNET_DEFAULT_HTTPS_PORT: int
SKL_INTERNET_MAX_HOST_NAME_LENGTH: int
SKL_INTERNET_MAX_USER_NAME_LENGTH: int
SKL_INTERNET_MAX_PASSWORD_LENGTH: int
SKL_INTERNET_MAX_PORT_NUMBER_LENGTH: int
SKL_INTERNET_MAX_PORT_NUMBER_VALUE: int
SKL_INTERNET_MAX_PATH_LENGTH: int
SKL_INTERNET_MAX_SCHEME_LENGTH: int
SKL_INTERNET_MAX_URL_LENGTH: int
SKL_HTTP_STATUS_CONTINUE: int
SKL_HTTP_STATUS_SWITCH_PROTOCOLS: int
SKL_HTTP_STATUS_OK: int
SKL_HTTP_STATUS_CREATED: int
SKL_HTTP_STATUS_ACCEPTED: int
SKL_HTTP_STATUS_PARTIAL: int
SKL_HTTP_STATUS_NO_CONTENT: int
SKL_HTTP_STATUS_RESET_CONTENT: int
SKL_HTTP_STATUS_PARTIAL_CONTENT: int
SKL_HTTP_STATUS_AMBIGUOUS: int
SKL_HTTP_STATUS_MOVED: int
SKL_HTTP_STATUS_REDIRECT: int
SKL_HTTP_STATUS_REDIRECT_METHOD: int
SKL_HTTP_STATUS_NOT_MODIFIED: int
SKL_HTTP_STATUS_USE_PROXY: int
SKL_HTTP_STATUS_REDIRECT_KEEP_VERB: int
SKL_HTTP_STATUS_BAD_REQUEST: int
SKL_HTTP_STATUS_DENIED: int
SKL_HTTP_STATUS_PAYMENT_REQ: int
SKL_HTTP_STATUS_FORBIDDEN: int
SKL_HTTP_STATUS_NOT_FOUND: int
SKL_HTTP_STATUS_BAD_METHOD: int
SKL_HTTP_STATUS_NONE_ACCEPTABLE: int
SKL_HTTP_STATUS_PROXY_AUTH_REQ: int
SKL_HTTP_STATUS_REQUEST_TIMEOUT: int
SKL_HTTP_STATUS_CONFLICT: int
SKL_HTTP_STATUS_GONE: int
SKL_HTTP_STATUS_LENGTH_REQUIRED: int
SKL_HTTP_STATUS_PRECOND_FAILED: int
SKL_HTTP_STATUS_REQUEST_TOO_LARGE: int
SKL_HTTP_STATUS_URI_TOO_LONG: int
SKL_HTTP_STATUS_UNSUPPORTED_MEDIA: int
SKL_HTTP_STATUS_SERVER_ERROR: int
SKL_HTTP_STATUS_NOT_SUPPORTED: int
SKL_HTTP_STATUS_BAD_GATEWAY: int
SKL_HTTP_STATUS_SERVICE_UNAVAIL: int
SKL_HTTP_STATUS_GATEWAY_TIMEOUT: int
SKL_HTTP_STATUS_VERSION_NOT_SUP: int
SKL_HTTP_STATUS_FIRST: int
SKL_HTTP_STATUS_LAST: int
SKL_INTERNET_OPTION_CALLBACK: int
SKL_INTERNET_OPTION_CONNECT_TIMEOUT: int
SKL_INTERNET_OPTION_CONNECT_RETRIES: int
SKL_INTERNET_OPTION_CONNECT_BACKOFF: int
SKL_INTERNET_OPTION_SEND_TIMEOUT: int
SKL_INTERNET_OPTION_CONTROL_SEND_TIMEOUT: int
SKL_INTERNET_OPTION_RECEIVE_TIMEOUT: int
SKL_INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT: int
SKL_INTERNET_OPTION_DATA_SEND_TIMEOUT: int
SKL_INTERNET_OPTION_DATA_RECEIVE_TIMEOUT: int
SKL_INTERNET_OPTION_HANDLE_TYPE: int
SKL_INTERNET_OPTION_LISTEN_TIMEOUT: int
SKL_INTERNET_OPTION_READ_BUFFER_SIZE: int
SKL_INTERNET_OPTION_WRITE_BUFFER_SIZE: int
SKL_INTERNET_OPTION_ASYNC_ID: int
SKL_INTERNET_OPTION_ASYNC_PRIORITY: int
SKL_INTERNET_OPTION_PARENT_HANDLE: int
SKL_INTERNET_OPTION_KEEP_CONNECTION: int
SKL_INTERNET_OPTION_REQUEST_FLAGS: int
SKL_INTERNET_OPTION_EXTENDED_ERROR: int
SKL_INTERNET_OPTION_OFFLINE_MODE: int
SKL_INTERNET_OPTION_CACHE_STREAM_HANDLE: int
SKL_INTERNET_OPTION_USERNAME: int
SKL_INTERNET_OPTION_PASSWORD: int
SKL_INTERNET_OPTION_ASYNC: int
SKL_INTERNET_OPTION_SECURITY_FLAGS: int
SKL_INTERNET_OPTION_SECURITY_CERTIFICATE_STRUCT: int
SKL_INTERNET_OPTION_DATAFILE_NAME: int
SKL_INTERNET_OPTION_URL: int
SKL_INTERNET_OPTION_SECURITY_CERTIFICATE: int
SKL_INTERNET_OPTION_SECURITY_KEY_BITNESS: int
SKL_INTERNET_OPTION_REFRESH: int
SKL_INTERNET_OPTION_PROXY: int
SKL_INTERNET_OPTION_SETTINGS_CHANGED: int
SKL_INTERNET_OPTION_VERSION: int
SKL_INTERNET_OPTION_USER_AGENT: int
SKL_INTERNET_OPTION_END_BROWSER_SESSION: int
SKL_INTERNET_OPTION_PROXY_USERNAME: int
SKL_INTERNET_OPTION_PROXY_PASSWORD: int
SKL_INTERNET_OPTION_CONTEXT_VALUE: int
SKL_INTERNET_OPTION_CONNECT_LIMIT: int
SKL_INTERNET_OPTION_SECURITY_SELECT_CLIENT_CERT: int
SKL_INTERNET_OPTION_POLICY: int
SKL_INTERNET_OPTION_DISCONNECTED_TIMEOUT: int
SKL_INTERNET_OPTION_CONNECTED_STATE: int
SKL_INTERNET_OPTION_IDLE_STATE: int
SKL_INTERNET_OPTION_OFFLINE_SEMANTICS: int
SKL_INTERNET_OPTION_SECONDARY_CACHE_KEY: int
SKL_INTERNET_OPTION_CALLBACK_FILTER: int
SKL_INTERNET_OPTION_CONNECT_TIME: int
SKL_INTERNET_OPTION_SEND_THROUGHPUT: int
SKL_INTERNET_OPTION_RECEIVE_THROUGHPUT: int
SKL_INTERNET_OPTION_REQUEST_PRIORITY: int
SKL_INTERNET_OPTION_HTTP_VERSION: int
SKL_INTERNET_OPTION_RESET_URLCACHE_SESSION: int
SKL_INTERNET_OPTION_ERROR_MASK: int
SKL_INTERNET_FIRST_OPTION: int
SKL_INTERNET_LAST_OPTION: int
SKL_SECURITY_FLAG_IGNORE_REVOCATION: int
SKL_SECURITY_FLAG_IGNORE_UNKNOWN_CA: int
SKL_SECURITY_FLAG_IGNORE_WRONG_USAGE: int
SKL_SECURITY_FLAG_IGNORE_CERT_CN_INVALID: int
SKL_SECURITY_FLAG_IGNORE_CERT_DATE_INVALID: int
SKL_SECURITY_FLAG_IGNORE_REDIRECT_TO_HTTPS: int
SKL_SECURITY_FLAG_IGNORE_REDIRECT_TO_HTTP: int
HSR_ASYNC: int
HSR_SYNC: int
