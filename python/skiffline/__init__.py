"""Skiffline: HTTP/HTTPS and FTP/FTPS/SFTP transfers, URL cracking and file dialogs."""

from . import _skiffline
from ._skiffline import *  # noqa: F401,F403
from ._skiffline import __doc__, __version__  # noqa: F401
from ._skiffline import FTP, HTTP

from typing import TYPE_CHECKING

if TYPE_CHECKING:
    from ._skiffline import _Text


def FileDialog(InitialFileName: "_Text", DialogTitle: "_Text", Filter: "_Text",
               DefaultExtension: "_Text", StartInDirectory: "_Text", OpenMode: bool,
               hWnd: int = 0) -> str:
    """Shows an open (OpenMode true) or save file dialog without an object, as HTTP.FileDialog
    does: the calling thread's dialog backend answers. The chosen path, or empty when
    cancelled."""
    return HTTP().FileDialog(InitialFileName, DialogTitle, Filter, DefaultExtension,
                             StartInDirectory, OpenMode, hWnd)


def FolderDialog(hWnd: int, DialogTitle: "_Text", CurrentDirectory: "_Text") -> str:
    """Shows the folder chooser without an object, as FTP.FolderDialog does: the calling
    thread's dialog backend answers. The chosen folder, or empty when cancelled."""
    return FTP().FolderDialog(hWnd, DialogTitle, CurrentDirectory)


# Every public name of the extension, and the two functions above.
__all__ = sorted([name for name in vars(_skiffline) if not name.startswith("_")]
                 + ["FileDialog", "FolderDialog"])
