"""Skiffline: HTTP/HTTPS and FTP/FTPS/SFTP transfers, URL cracking and file dialogs."""

from ._skiffline import *  # noqa: F401,F403
from ._skiffline import __doc__  # noqa: F401
