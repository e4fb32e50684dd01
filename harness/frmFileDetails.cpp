/*
 * Builds a small fixed-size window of captioned read-only boxes and places it over its owner.
 * Callers take the live window from Instance, fill it through its public box pointers and call
 * ShowOver, which works out a position just while the window is hidden. Closing destroys the
 * window, so no pointer to it or its boxes may be kept across a close.
 */
#include "frmFileDetails.h"

#include "ControlLooks.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>

#include <algorithm>

frmFileDetails* frmFileDetails::Instance()
{
    // QPointer turns null when the closed window is destroyed, so the next call makes a new one; a
    // plain pointer would dangle.
    static QPointer<frmFileDetails> instance;
    if (!instance)
        instance = new frmFileDetails;
    return instance;
}

void frmFileDetails::ShowOver(const QWidget* owner)
{
    if (!isVisible()) {
        // Not shown yet, the window has no frame: take the owner's, the same kind of frame.
        const QRect inner = owner->geometry();
        const QRect outer = owner->frameGeometry();
        const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                             outer.right() - inner.right(), outer.bottom() - inner.bottom());
        QRect placed(QPoint(), size().grownBy(frame));
        placed.moveCenter(outer.center());
        if (const QScreen* screen = owner->screen()) {
            const QRect room = screen->availableGeometry();
            // right() is the last pixel inside, hence the + 1: with a room of 0 to 1023 and a
            // framed width of 441, the largest left is 583. The outer max comes last, so a window
            // wider than the room keeps its left edge visible.
            placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.right() - placed.width() + 1)));
            placed.moveTop(std::max(room.top(), std::min(placed.top(), room.bottom() - placed.height() + 1)));
        }
        // For a top-level window move() takes the corner of the frame, which is why placed
        // includes the frame margins.
        move(placed.topLeft());
    }
    show();
}

frmFileDetails::frmFileDetails()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmFileDetails"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("File Details"));
    setFont(ControlLooks::fSansFont(8.25));
    setFixedSize(433, 195);

    // Rows in pixels (15 twips to a pixel): label top, box top, caption, box name.
    const struct {
        int labelTop;
        int boxTop;
        const char* caption;
        const char* box;
    } rows[] = {
        {4, 4, "Name:", "txtName"},
        {36, 36, "Time Created:", "txtTimeCreated"},
        {68, 68, "Time Last Accessed:", "txtTimeAccessed"},
        {100, 100, "Time Last Written:", "txtTimeLastWritten"},
        {132, 128, "Size:", "txtSize"},
        {164, 160, "Attributes:", "txtAttributes"},
    };
    // The order of rows must match the assignments after the loop.
    std::array<QLineEdit*, 6> boxes{};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        Label1[i] = new QLabel(QString::fromLatin1(rows[i].caption), this);
        Label1[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        Label1[i]->setGeometry(8, rows[i].labelTop, 133, 21);
        boxes[i] = new QLineEdit(this);
        boxes[i]->setObjectName(QString::fromLatin1(rows[i].box));
        boxes[i]->setReadOnly(true);
        boxes[i]->setGeometry(144, rows[i].boxTop, 281, 25);
        ControlLooks::sSetButtonFace(boxes[i], true);
    }
    txtName = boxes[0];
    txtTimeCreated = boxes[1];
    txtTimeAccessed = boxes[2];
    txtTimeLastWritten = boxes[3];
    txtSize = boxes[4];
    txtAttributes = boxes[5];
}

void frmFileDetails::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}
