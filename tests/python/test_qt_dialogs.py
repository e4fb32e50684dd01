"""In a process with a PyQt6 QApplication the library's default backend shows Qt's dialogs on
the application's thread (and none on any other thread), as in a C++ Qt program. Run under
QT_QPA_PLATFORM=offscreen; a timer plays the user."""

import threading

import pytest

QtWidgets = pytest.importorskip("PyQt6.QtWidgets")
from PyQt6.QtCore import QElapsedTimer, QMetaObject, QTimer  # noqa: E402

import skiffline  # noqa: E402

Role = QtWidgets.QDialogButtonBox.ButtonRole


@pytest.fixture(scope="module")
def application():
    app = QtWidgets.QApplication.instance() or QtWidgets.QApplication(["skiffline-tests"])
    window = QtWidgets.QWidget()
    window.show()
    yield app
    window.close()


def press(role):
    """The step that clicks the button of a role, as a user would (the library's dialogs are
    C++ objects whose slots PyQt may not call)."""
    def step(dialog):
        for button in dialog.findChildren(QtWidgets.QAbstractButton):
            box = button.parent()
            if isinstance(box, QtWidgets.QDialogButtonBox) and box.buttonRole(button) == role:
                button.click()
                return
        raise AssertionError("no button of role %s" % role)
    return step


class ModalDriver:
    """Plays the steps, each (dialog type, action), on the modal dialogs as they show, and
    answers any dialog of a type in prompts (the same form) whenever one shows. The actions run
    outside the timer's tick: one may open a nested modal dialog and wait in it. Past the bound
    whatever modal dialog is open is rejected, so that a test ends."""

    def __init__(self, *steps, prompts=(), bound_ms=20000):
        self.steps, self.prompts = list(steps), list(prompts)
        self.bound_ms = bound_ms
        self.titles = []
        self.busy = False
        self.clock = QElapsedTimer()
        self.clock.start()
        self.timer = QTimer()
        self.timer.timeout.connect(self.tick)
        self.timer.start(10)

    @property
    def finished(self):
        return not self.steps

    def tick(self):
        modal = QtWidgets.QApplication.activeModalWidget()
        if self.clock.elapsed() > self.bound_ms:
            if modal is not None:
                QMetaObject.invokeMethod(modal, "reject")
            return
        if self.busy or modal is None or not modal.isVisible():
            return
        for kind, action in self.steps[:1] + self.prompts:
            if isinstance(modal, kind):
                break
        else:
            return
        self.busy = True

        def act():
            self.busy = False
            if QtWidgets.QApplication.activeModalWidget() is not modal:
                return
            if self.steps and (kind, action) == self.steps[0]:
                self.steps.pop(0)
                self.titles.append(modal.windowTitle())
            action(modal)

        QTimer.singleShot(0, act)


def test_a_save_dialog_is_qts_on_the_application_thread(application, tmp_path):
    target = tmp_path / "kept.txt"

    # The name is typed, then (once the dialog has taken it) Save is pressed; the dialog asks
    # before it names a file that does not exist yet: yes.
    def type_name(dialog):
        dialog.findChild(QtWidgets.QLineEdit, "fileNameEdit").setText(str(target))

    driver = ModalDriver((QtWidgets.QFileDialog, type_name),
                         (QtWidgets.QFileDialog, press(Role.AcceptRole)),
                         prompts=[(QtWidgets.QMessageBox, press(Role.YesRole))])
    chosen = skiffline.HTTP().FileDialog("", "Keep as", "Text|*.txt", "", str(tmp_path), False)
    assert driver.finished and driver.titles == ["Keep as", "Keep as"]
    assert chosen == str(target)


def test_a_cancelled_folder_dialog_gives_the_usual_result(application, tmp_path):
    driver = ModalDriver((QtWidgets.QFileDialog, press(Role.RejectRole)))
    assert skiffline.FTP().FolderDialog(0, "Where to?", str(tmp_path)) == ""
    assert driver.finished and driver.titles == ["Where to?"]


def test_another_thread_gets_no_dialogs(application, tmp_path):
    answers = []
    thread = threading.Thread(target=lambda: answers.append(
        skiffline.HTTP().FileDialog("", "", "", "", str(tmp_path), True)))
    thread.start()
    thread.join(20)
    assert answers == [""]
