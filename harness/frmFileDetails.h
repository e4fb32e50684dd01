// The details of one remote file of the FTP browser, in six read-only rows. One instance at a
// time; the FTP page fills it; Esc closes it.
#pragma once

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;

class frmFileDetails : public QWidget {
    Q_OBJECT
public:
    // The open window, or a new one when none is open.
    static frmFileDetails* Instance();

    // Shows the window: a new one centred over owner (kept on owner's screen), an open one
    // where it is.
    void ShowOver(const QWidget* owner);

    QLineEdit* txtName;
    QLineEdit* txtTimeCreated;
    QLineEdit* txtTimeAccessed;
    QLineEdit* txtTimeLastWritten;
    QLineEdit* txtSize;
    QLineEdit* txtAttributes;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    frmFileDetails();

    std::array<QLabel*, 6> Label1{};
};
