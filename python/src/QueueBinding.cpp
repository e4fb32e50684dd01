// TransferQueue, TransferOptions, TransferEvent and TransferState. The queue's calls run with
// the GIL released; Wait waits in slices, taking the GIL between two of them only to let a
// pending signal (Ctrl+C) raise.
#include "QueueBinding.h"

#include "Bindings.h"
#include "ClientObject.h"
#include "Text.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace SkifflinePython {

using namespace pybind11::literals;
using Skiffline::TransferEvent;
using Skiffline::TransferOptions;
using Skiffline::TransferState;

QueueObject::QueueObject() : m_queue(std::make_unique<Skiffline::TransferQueue>())
{
    m_queue->SetEventHandler([this](const TransferEvent& event) { relay.notify(EventHandler, event); });
}

QueueObject::~QueueObject()
{
    m_queue->SetEventHandler(nullptr);
    py::gil_scoped_release release;
    m_queue.reset();
}

namespace {

// The longest the GIL-free wait of Wait lasts before a look for a pending signal.
constexpr std::chrono::milliseconds kWaitSlice{100};

const char* stateName(TransferState state)
{
    switch (state) {
    case TransferState::Queued: return "Queued";
    case TransferState::Running: return "Running";
    case TransferState::Retrying: return "Retrying";
    case TransferState::Done: return "Done";
    case TransferState::Failed: return "Failed";
    case TransferState::Cancelled: return "Cancelled";
    }
    return "?";
}

std::string eventText(const TransferEvent& event)
{
    std::string text = "TransferEvent(Id=" + std::to_string(event.Id) + ", Type=" +
                       (event.Type == TransferEvent::Kind::Progress ? "Progress" : "State") +
                       ", State=" + stateName(event.State) +
                       ", BytesDone=" + std::to_string(event.BytesDone) +
                       ", Total=" + std::to_string(event.Total) + ", Try=" + std::to_string(event.Try);
    if (event.ErrorNumber != 0)
        text += ", ErrorNumber=" + std::to_string(event.ErrorNumber);
    return text + ")";
}

// A time-out in seconds: a number, or a datetime.timedelta.
double seconds(const py::object& timeout)
{
    const py::object timedelta = py::module_::import("datetime").attr("timedelta");
    if (py::isinstance(timeout, timedelta))
        return timeout.attr("total_seconds")().cast<double>();
    if (!PyNumber_Check(timeout.ptr()) || PyBool_Check(timeout.ptr()))
        throw py::type_error("Timeout must be a number of seconds or a datetime.timedelta");
    return py::float_(timeout).cast<double>();
}

TransferOptions optionsOf(const std::optional<TransferOptions>& options)
{
    return options ? *options : TransferOptions{};
}

void bindOptions(py::module_& m)
{
    py::class_<TransferOptions> cls(m, "TransferOptions", "How one transfer is made.");
    cls.def(py::init([](const Text& UserName, const Text& Password, bool Passive, bool Resume,
                        bool Overwrite) {
                TransferOptions options;
                options.UserName = UserName.value;
                options.Password = Password.value;
                options.Passive = Passive;
                options.Resume = Resume;
                options.Overwrite = Overwrite;
                return options;
            }),
            "UserName"_a = "", "Password"_a = "", "Passive"_a = true, "Resume"_a = false,
            "Overwrite"_a = true, "Options with the fields given, the others at their defaults.");
    const auto text = [&cls](const char* name, std::string TransferOptions::*field, const char* doc) {
        cls.def_property(
            name, [field](const TransferOptions& self) { return Text{self.*field}; },
            [field](TransferOptions& self, const Text& value) { self.*field = value.value; }, doc);
    };
    text("UserName", &TransferOptions::UserName,
         "The log-in; empty: anonymous FTP, the local user over SFTP, none over HTTP.");
    text("Password", &TransferOptions::Password, "The log-in's password.");
    cls.def_readwrite("Passive", &TransferOptions::Passive,
                      "FTP's data connections by EPSV/PASV (True) or EPRT/PORT.");
    cls.def_readwrite("Resume", &TransferOptions::Resume,
                      "Goes on from a partial local file (a download) or remote one (an upload).");
    cls.def_readwrite("Overwrite", &TransferOptions::Overwrite,
                      "Replaces an existing target; without it (and without Resume) the transfer "
                      "fails.");
}

void bindEvent(py::module_& m)
{
    py::class_<TransferEvent> cls(m, "TransferEvent",
                                  "One event of the queue, delivered on the owner's thread by Poll() "
                                  "or Wait().");
    py::enum_<TransferEvent::Kind> kind(cls, "Kind", "What an event tells.");
    kind.value("Progress", TransferEvent::Kind::Progress, "bytes moved")
        .value("State", TransferEvent::Kind::State, "the state changed");
    kind.attr("__module__") = "skiffline";
    cls.def_readonly("Id", &TransferEvent::Id, "The transfer's id, as Download or Upload gave it.");
    cls.def_readonly("Type", &TransferEvent::Type, "Progress (bytes moved) or State (the state changed).");
    cls.def_readonly("State", &TransferEvent::State, "The transfer's state.");
    cls.def_readonly("BytesDone", &TransferEvent::BytesDone, "The bytes moved so far.");
    cls.def_readonly("Total", &TransferEvent::Total, "The whole size when known, else -1.");
    cls.def_readonly("Try", &TransferEvent::Try, "The try under way or last made, from 1.");
    cls.def_readonly("ErrorNumber", &TransferEvent::ErrorNumber,
                     "For Failed (and a Retrying's reason): the error's number as Error would "
                     "carry it; 0 for none.");
    cls.def_property_readonly(
        "ErrorSource", [](const TransferEvent& self) { return Text{self.ErrorSource}; },
        "The error's source, as Error would carry it.");
    cls.def_property_readonly(
        "ErrorDescription", [](const TransferEvent& self) { return Text{self.ErrorDescription}; },
        "The error's description, as Error would carry it.");
    cls.def("__repr__", &eventText);
}

} // namespace

void bindQueue(py::module_& m)
{
    py::enum_<TransferState>(m, "TransferState", "What a queued transfer is doing.")
        .value("Queued", TransferState::Queued, "waiting for a free slot")
        .value("Running", TransferState::Running, "moving bytes")
        .value("Retrying", TransferState::Retrying,
               "the network broke it; waiting before the next try, which resumes")
        .value("Done", TransferState::Done, "every byte arrived")
        .value("Failed", TransferState::Failed, "ended with an error (see TransferEvent)")
        .value("Cancelled", TransferState::Cancelled, "cancelled; a partial file is kept for a later resume");
    bindOptions(m);
    bindEvent(m);

    using Self = QueueObject;
    py::class_<Self> cls(m, "TransferQueue", collectedThroughRelay<Self>(),
                         "A queue of transfers run by a thread of its own; its events reach the "
                         "handler inside Poll() and Wait(), on the thread that calls them.");
    cls.def(py::init<>(), "Starts the queue's thread.");
    cls.def("Download",
            [](Self& self, const Text& URL, const Text& LocalFileName,
               const std::optional<TransferOptions>& Options) {
                return runReleased(self, [&] {
                    return self.queue().Download(URL.value, LocalFileName.value, optionsOf(Options));
                });
            },
            "URL"_a, "LocalFileName"_a, "Options"_a = py::none(),
            "Queues a download of URL to LocalFileName; its id.");
    cls.def("Upload",
            [](Self& self, const Text& LocalFileName, const Text& URL,
               const std::optional<TransferOptions>& Options) {
                return runReleased(self, [&] {
                    return self.queue().Upload(LocalFileName.value, URL.value, optionsOf(Options));
                });
            },
            "LocalFileName"_a, "URL"_a, "Options"_a = py::none(),
            "Queues an upload of LocalFileName to URL; its id.");
    const auto limit = [&cls](const char* getter, const char* setter, int (Skiffline::TransferQueue::*get)() const,
                              void (Skiffline::TransferQueue::*set)(int), const char* doc) {
        cls.def_property_readonly(getter, [get](Self& self) {
            return runHeld(self, [&] { return (self.queue().*get)(); });
        }, doc);
        cls.def(setter, [set](Self& self, int Count) {
            runHeld(self, [&] { (self.queue().*set)(Count); });
        }, "Count"_a, doc);
    };
    limit("MaxParallel", "SetMaxParallel", &Skiffline::TransferQueue::MaxParallel,
          &Skiffline::TransferQueue::SetMaxParallel, "How many transfers run at once (default 4; at least 1).");
    limit("MaxPerHost", "SetMaxPerHost", &Skiffline::TransferQueue::MaxPerHost,
          &Skiffline::TransferQueue::SetMaxPerHost, "How many transfers run at once to one server (default 2; at least 1).");
    limit("MaxTries", "SetMaxTries", &Skiffline::TransferQueue::MaxTries,
          &Skiffline::TransferQueue::SetMaxTries, "How many tries a transfer gets in all (default 3; at least 1).");
    cls.def_property_readonly(
        "Timeout",
        [](Self& self) { return runHeld(self, [&] { return self.queue().Timeout().count(); }); },
        "The connect, send and receive time-out of each try, in milliseconds (30000 in a new "
        "queue).");
    cls.def("SetTimeout",
            [](Self& self, std::int64_t Milliseconds) {
                runHeld(self, [&] { self.queue().SetTimeout(std::chrono::milliseconds(Milliseconds)); });
            },
            "Milliseconds"_a,
            "Sets the connect, send and receive time-out of each try, in milliseconds.");
    cls.def("Cancel", [](Self& self, std::uint64_t Id) { self.queue().Cancel(Id); },
            py::call_guard<py::gil_scoped_release>(), "Id"_a,
            "Cancels one transfer, from any thread.");
    cls.def("CancelAll", [](Self& self) { self.queue().CancelAll(); },
            py::call_guard<py::gil_scoped_release>(), "Cancels every transfer, from any thread.");
    cls.def("Remove",
            [](Self& self, std::uint64_t Id) { return runReleased(self, [&] { return self.queue().Remove(Id); }); },
            "Id"_a, "Takes a transfer that has not started out of the queue.");
    cls.def("SetEventHandler",
            [](Self& self, py::object Handler) { self.relay.setHandler(Self::EventHandler, std::move(Handler)); },
            "Handler"_a,
            "The callable that gets each TransferEvent, on the thread that calls Poll() or Wait(), "
            "with the GIL held; None for none. An exception it raises leaves that Poll or Wait "
            "unchanged.");
    cls.def("Poll", [](Self& self) { return runReleased(self, [&] { return self.queue().Poll(); }); },
            "Delivers the events pending now (and asks the prompts that wait); never blocks.");
    cls.def("Wait",
            [](Self& self, std::uint64_t Id, const py::object& Timeout) {
                const std::chrono::duration<double> bound(seconds(Timeout));
                auto entry = self.guard->enter(Self::kClassName);
                using Clock = std::chrono::steady_clock;
                const auto deadline =
                    Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::max(bound, std::chrono::duration<double>::zero()));
                for (;;) {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::max(deadline - Clock::now(), Clock::duration::zero()));
                    bool ended = false;
                    {
                        py::gil_scoped_release release;
                        ended = self.queue().Wait(Id, std::min(left, kWaitSlice));
                    }
                    if (ended)
                        return true;
                    if (PyErr_CheckSignals() != 0)
                        throw py::error_already_set();
                    if (left <= kWaitSlice)
                        return false;
                }
            },
            "Id"_a, "Timeout"_a,
            "Delivers events until transfer Id (0: every transfer) has ended or Timeout (seconds, "
            "or a datetime.timedelta) passed; whether it ended.\n\n"
            "The GIL is released while it waits; the handler gets it back for each event, and "
            "Ctrl+C raises within a tenth of a second.");
    cls.def("Descriptor", [](Self& self) { return runHeld(self, [&] { return self.queue().Descriptor(); }); },
            "A descriptor that is readable while events are pending, for an event loop to watch.");
    cls.def("State",
            [](Self& self, std::uint64_t Id) { return runHeld(self, [&] { return self.queue().State(Id); }); },
            "Id"_a, "The state of a transfer now (Failed for an unknown id).");
}

} // namespace SkifflinePython
