#include "TransferInput.h"

#include <Skiffline/FTP.h>
#include <Skiffline/HTTP.h>

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QScopeGuard>

namespace {

// Whether event is the user's doing: keys (and the shortcut checks they bring), the mouse,
// wheels, touch and tablets, context menus, shortcuts, text from an input method, drops, and
// the window's frame closing it.
bool fIsUserInput(const QEvent* event)
{
    if (event->isInputEvent())
        return true;
    switch (event->type()) {
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        return event->spontaneous();
    default:
        return false;
    }
}

} // namespace

TransferInput::TransferInput(QObject* parent) : QObject(parent) {}

TransferInput::~TransferInput() = default;

void TransferInput::sRun(Skiffline::HTTP& http, const std::function<void()>& transfer)
{
    sRunCancelling([&http] { http.Cancel(); }, transfer);
}

void TransferInput::sRun(Skiffline::FTP& ftp, const std::function<void()>& transfer)
{
    sRunCancelling([&ftp] { ftp.Cancel(); }, transfer);
}

void TransferInput::sRunCancelling(std::function<void()> cancel, const std::function<void()>& transfer)
{
    std::function<void()> outerCancel = m_cancel;
    sBegin(std::move(cancel));
    try {
        transfer();
    } catch (...) {
        sEnd(std::move(outerCancel));
        throw;
    }
    sEnd(std::move(outerCancel));
}

void TransferInput::sBegin(std::function<void()> cancel)
{
    if (m_depth++ == 0)
        QCoreApplication::instance()->installEventFilter(this);
    m_cancel = std::move(cancel);
}

void TransferInput::sEnd(std::function<void()> outerCancel)
{
    m_cancel = std::move(outerCancel);
    if (--m_depth > 0)
        return;
    // The call may have held the loop without an event (a connect, a listing): what the user
    // did meanwhile was meant for a busy window and is dropped, an Esc with it.
    m_cancel = nullptr;
    if (!m_reading)
        sReadWaitingInput();
    QCoreApplication::instance()->removeEventFilter(this);
}

void TransferInput::sPump()
{
    if (m_depth > 0 && !m_reading)
        sReadWaitingInput();
}

void TransferInput::sReadWaitingInput()
{
    m_reading = true;
    const auto readDone = qScopeGuard([this] { m_reading = false; });
    QCoreApplication::processEvents();
}

void TransferInput::StatusChanged(const std::string&)
{
    sPump();
}

void TransferInput::FileProgress(float)
{
    sPump();
}

bool TransferInput::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_reading || !fIsUserInput(event))
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted, so that no shortcut (a button's mnemonic, say) is looked up for the key,
        // whose press then comes here as well.
        event->accept();
        break;
    case QEvent::KeyPress:
        event->accept();
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_cancel)
            m_cancel();
        break;
    case QEvent::Close:
        event->ignore(); // the window stays open
        break;
    default:
        event->accept();
        break;
    }
    return true;
}
