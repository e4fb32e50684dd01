// The help pop-up: a small, sizable tool window that opens right under the mouse pointer and
// shows one help topic. One instance at a time; closing it (Esc does) discards it.
#pragma once

#include <QWidget>

class QPlainTextEdit;

class frmPopup : public QWidget {
    Q_OBJECT
public:
    // The open pop-up, or a new one at its design size when none is open.
    static frmPopup* Instance();

    // Shows text under caption, with the window's top left corner at the pointer's x and 15
    // pixels below its y, keeping the window's current size; not fitted to the screen.
    void ShowText(const QString& caption, const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    frmPopup();

    QPlainTextEdit* txtLabel;
};
