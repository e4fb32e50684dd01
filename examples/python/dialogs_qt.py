"""Dialogs in a Qt program: with a QApplication the library's dialogs are Qt's. Uploads (PUT)
the file chosen in the open dialog. Needs PyQt6 (Debian: python3-pyqt6).

Usage: dialogs_qt.py URL [--pick FILE]
  --pick answers the dialog with FILE after a moment, as a user would, for unattended runs.
"""

import sys

from PyQt6.QtCore import QMetaObject, QTimer
from PyQt6.QtWidgets import QApplication, QDialog, QLineEdit

import skiffline


def pick_when_asked(app: QApplication, file: str) -> None:
    """Answers the first file dialog by typing file into its name field and accepting it, as a
    user would; cancels any dialog still open after ten seconds."""
    poll = QTimer(app)
    ticks = 0

    def tick() -> None:
        nonlocal ticks
        modal = QApplication.activeModalWidget()
        name = modal.findChild(QLineEdit, "fileNameEdit") if isinstance(modal, QDialog) else None
        if isinstance(modal, QDialog) and isinstance(name, QLineEdit) and modal.isVisible():
            name.setText(file)
            # The dialog is the library's (a C++ object): its slots are called through Qt's
            # meta-object, since PyQt calls no protected member of it (QFileDialog.accept).
            QMetaObject.invokeMethod(modal, "accept")
            poll.stop()
        else:
            ticks += 1
            if ticks > 200:
                if isinstance(modal, QDialog):
                    QMetaObject.invokeMethod(modal, "reject")
                poll.stop()

    poll.timeout.connect(tick)
    poll.start(50)


def main() -> int:
    app = QApplication(sys.argv)
    if len(sys.argv) != 2 and not (len(sys.argv) == 4 and sys.argv[2] == "--pick"):
        print("usage: dialogs_qt.py URL [--pick FILE]", file=sys.stderr)
        return 2
    if len(sys.argv) == 4:
        pick_when_asked(app, sys.argv[3])
    try:
        http = skiffline.HTTP()
        http.Connect(sys.argv[1])
        http.OpenRequest(skiffline.SKL_HTTP_REQUEST_TYPE_PUT)
        # No file named: Qt's open dialog asks, modal, running its own event loop.
        path = http.FileDialog("", "Upload which file?", "All Files|*.*", "", "", OpenMode=True)
        if not path:
            print("cancelled")
            return 0
        http.Upload(path)
        print("uploaded %s: %s" % (path, http.QueryInfo(skiffline.SKL_HTTP_QUERY_STATUS_CODE)))
        http.Disconnect()
    except skiffline.Error as e:
        print("Error %d (%s): %s" % (e.Number, e.Source, e.Description), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
