// The TransferQueue class in Python: a Skiffline::TransferQueue whose events reach a Python
// handler on the thread that calls Poll or Wait, with the GIL taken back for the handler only.
#pragma once

#include "EventRelay.h"
#include "UseGuard.h"

#include <Skiffline/TransferQueue.h>

#include <memory>

namespace SkifflinePython {

class QueueObject {
public:
    static constexpr const char* kClassName = "TransferQueue";
    enum Event : std::size_t { EventHandler };

    // Starts the library's queue, its events handed to the relay.
    QueueObject();
    // Cancels every transfer and joins the queue's thread with the GIL released; no event
    // reaches Python meanwhile.
    ~QueueObject();
    QueueObject(const QueueObject&) = delete;
    QueueObject& operator=(const QueueObject&) = delete;

    Skiffline::TransferQueue& queue() { return *m_queue; }

    EventRelay relay{{"EventHandler"}};
    const std::shared_ptr<UseGuard> guard = std::make_shared<UseGuard>();

private:
    std::unique_ptr<Skiffline::TransferQueue> m_queue; // goes before the relay it reports to
};

} // namespace SkifflinePython
