// Drives the modal dialogs that a test opens, as a user would: each step waits until a modal
// widget of its type is on top and then acts on it. When the steps are not all done within the
// bound, whatever modal dialog is open is rejected, so that the test ends instead of hanging.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>

class ModalDriver {
public:
    explicit ModalDriver(std::chrono::milliseconds bound = std::chrono::seconds(20))
        : m_bound(bound)
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start(10);
    }

    // Adds a step: act on the next modal widget of type W.
    template <class W>
    void then(std::function<void(W*)> action)
    {
        m_steps.push_back([action](QWidget* modal) {
            W* widget = qobject_cast<W*>(modal);
            if (!widget)
                return false;
            action(widget);
            return true;
        });
    }

    // Whether every step ran before the bound.
    bool finished() const { return m_steps.empty() && !m_timedOut; }

private:
    void tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (std::chrono::milliseconds(m_clock.elapsed()) > m_bound) {
            m_timedOut = true;
            m_steps.clear();
        }
        if (m_timedOut) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        if (m_busy || m_steps.empty() || !modal || !modal->isVisible())
            return;
        // The action may open a nested modal dialog and wait in it; run it outside this tick
        // so that the timer goes on driving that one, and take its step off first.
        m_busy = true;
        QTimer::singleShot(0, &m_timer, [this, modal] {
            m_busy = false;
            if (m_steps.empty() || QApplication::activeModalWidget() != modal)
                return;
            auto step = std::move(m_steps.front());
            m_steps.pop_front();
            if (!step(modal))
                m_steps.push_front(std::move(step));
        });
    }

    std::chrono::milliseconds m_bound;
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::deque<std::function<bool(QWidget*)>> m_steps;
    bool m_busy = false;
    bool m_timedOut = false;
};
