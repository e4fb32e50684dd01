"""Dialogs in a program without Qt. By default every dialog answers as cancelled; this program
installs a backend of its own that asks on the terminal instead.

Usage: dialogs_console.py URL   (then type where to save it)
"""

import sys
from typing import Optional

import skiffline


class ConsoleDialogs(skiffline.DialogBackend):
    """Reads each answer as a line of standard input; an empty line (or none) cancels."""

    def ShowFileDialog(self, request: skiffline.FileDialogRequest) -> Optional[str]:
        return self.ask("%s [%s]: " % ("Open" if request.open else "Save as", request.fileName))

    def BrowseForFolder(self, request: skiffline.FolderDialogRequest) -> Optional[str]:
        return self.ask(request.title + ": ")

    def PromptForCredentials(self, request: skiffline.CredentialsRequest) -> Optional[skiffline.Credentials]:
        user = self.ask("User for %s: " % request.server)
        password = self.ask("Password: ") if user is not None else None
        if user is None or password is None:
            return None
        return skiffline.Credentials(user, password)

    @staticmethod
    def ask(prompt: str) -> Optional[str]:
        print(prompt, end="", flush=True)
        line = sys.stdin.readline().removesuffix("\n")
        return line or None


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: dialogs_console.py URL", file=sys.stderr)
        return 2
    try:
        http = skiffline.HTTP()
        http.Connect(sys.argv[1])
        http.OpenRequest()
        # Without Qt the save dialog answers as cancelled: nothing is saved.
        print("default: [%s]" % http.Download(InitialFileName="saved.bin"))

        skiffline.SetThreadDialogBackend(ConsoleDialogs())  # this thread's dialogs
        saved = http.Download(InitialFileName="saved.bin", OverWriteIfPresent=True)
        print("saved to " + saved if saved else "cancelled")
        skiffline.SetThreadDialogBackend(None)
        http.Disconnect()
    except skiffline.Error as e:
        print("Error %d (%s): %s" % (e.Number, e.Source, e.Description), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
