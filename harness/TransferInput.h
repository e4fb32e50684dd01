// The user's input while a transfer of the library runs. The library's call holds the window's
// event loop until the transfer ends; the progress and status handlers read the input that
// waits meanwhile (sPump). Of that input the Esc key cancels the transfer and everything else
// is dropped, so that nothing of the window runs under the library's call.
#pragma once

#include <Skiffline/HTTPEvents.h>

#include <QObject>

#include <functional>
#include <string>

namespace Skiffline {
class FTP;
class HTTP;
} // namespace Skiffline

class TransferInput final : public QObject, public Skiffline::HTTPEvents {
    Q_OBJECT
public:
    explicit TransferInput(QObject* parent = nullptr);
    ~TransferInput() override;

    // Runs transfer, which works on http (or ftp), and lets its errors through: meanwhile an Esc
    // key press calls Cancel on that object, and the input that still waits when transfer ends
    // is dropped as well. A run within a run cancels the inner object until it ends.
    void sRun(Skiffline::HTTP& http, const std::function<void()>& transfer);
    void sRun(Skiffline::FTP& ftp, const std::function<void()>& transfer);
    // Whether a run is under way.
    bool Running() const { return m_depth > 0; }

    // Reads the input that waits, as described above; does nothing outside a run or within a
    // read. The progress and status handlers of the running objects call it.
    void sPump();

    // The events of an object whose progress the window does not show: they only pump.
    void StatusChanged(const std::string& Status) override;
    void FileProgress(float Factor) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sRunCancelling(std::function<void()> cancel, const std::function<void()>& transfer);
    void sBegin(std::function<void()> cancel);
    // Ends the run begun last; the outermost one drops the input that waits and stops watching.
    void sEnd(std::function<void()> outerCancel);
    void sReadWaitingInput();

    // The Cancel of the object that runs; empty when there is nothing left to cancel.
    std::function<void()> m_cancel;
    int m_depth = 0;
    // True while sPump or the end of a run reads the input: only that input is taken, not what a
    // dialog of the transfer (the library's save dialog, say) reads in its own loop.
    bool m_reading = false;
};
