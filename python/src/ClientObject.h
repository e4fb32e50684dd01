// How the HTTP and FTP objects of the module (LibraryObject.h) are bound alike: operations that
// run with the GIL released, the members they share, and support for the garbage collector (an
// event handler commonly refers to the object it listens to).
#pragma once

#include "EventRelay.h"
#include "Text.h"
#include "UseGuard.h"

#include <Skiffline/Constants.h>

#include <pybind11/pybind11.h>

#include <cstdint>
#include <utility>

namespace SkifflinePython {

namespace py = pybind11;

// Runs an operation of object: entered in its guard, with the GIL released for as long as the
// library works. Events take the GIL back when they have a handler (EventRelay::ask).
template <class Object, class Work>
decltype(auto) runReleased(Object& object, Work&& work)
{
    auto entry = object.guard->enter(Object::kClassName);
    py::gil_scoped_release release;
    return std::forward<Work>(work)();
}

// Runs a quick member of object (a setting, a value it holds) in its guard, with the GIL held.
template <class Object, class Work>
decltype(auto) runHeld(Object& object, Work&& work)
{
    auto entry = object.guard->enter(Object::kClassName);
    return std::forward<Work>(work)();
}

// Makes the Python type of Object visible to the garbage collector through its relay. An object
// leaves the collector's lists before it is destroyed: its destructor lets the GIL go while the
// library stops, and a collection in another thread must not find it then.
template <class Object>
py::custom_type_setup collectedThroughRelay()
{
    return py::custom_type_setup([](PyHeapTypeObject* heapType) {
        PyTypeObject* type = &heapType->ht_type;
        type->tp_flags |= Py_TPFLAGS_HAVE_GC;
        type->tp_dealloc = [](PyObject* self) {
            PyObject_GC_UnTrack(self);
            py::detail::pybind11_object_dealloc(self);
        };
        type->tp_traverse = [](PyObject* self, visitproc visit, void* arg) -> int {
            Py_VISIT(Py_TYPE(self));
            const auto holder = reinterpret_cast<py::detail::instance*>(self)->get_value_and_holder();
            if (!holder.holder_constructed())
                return 0;
            return holder.template value_ptr<Object>()->relay.traverse(visit, arg);
        };
        type->tp_clear = [](PyObject* self) -> int {
            const auto holder = reinterpret_cast<py::detail::instance*>(self)->get_value_and_holder();
            if (holder.holder_constructed())
                holder.template value_ptr<Object>()->relay.clear();
            return 0;
        };
    });
}

// An event of the class as a property: its handler, a callable or None.
template <class Object>
void defEvent(py::class_<Object>& cls, const char* name, typename Object::Event slot, const char* doc)
{
    cls.def_property(
        name, [slot](Object& self) { return self.relay.handler(slot); },
        [slot](Object& self, py::object handler) { self.relay.setHandler(slot, std::move(handler)); },
        doc);
}

// The help texts of the members that HTTP and FTP have alike, each class's own.
struct ClientDocs {
    const char* raiseErrors; // RaiseInternetAPIErrors, with its default
    const char* fileDialog;
    const char* internetStart;
    const char* internetStop;
    const char* disconnect;
};

// The members that HTTP and FTP have alike: SetEventSink, Cancel, RaiseInternetAPIErrors,
// FileDialog, InternetStart, InternetStop, Disconnect, Timeout and SetTimeout, and a
// with-statement that stops the object at its end.
template <class Object>
void defClientMembers(py::class_<Object>& cls, const ClientDocs& docs)
{
    using namespace pybind11::literals;
    cls.def("SetEventSink",
            [](Object& self, py::object sink) { self.relay.setSink(std::move(sink)); }, "sink"_a,
            "Receives the events of this object; None for none.");
    cls.def("Cancel", [](Object& self) { self.client().Cancel(); },
            py::call_guard<py::gil_scoped_release>(),
            "Asks the operation that runs now on the object to stop: a Download, Upload, HTML, "
            "an EnumerateFolder, a connect or a log-in ends before its next chunk (a wait within "
            "a moment) with Error 12017, raised whatever RaiseInternetAPIErrors says.");
    cls.def_property(
        "RaiseInternetAPIErrors",
        [](Object& self) { return runHeld(self, [&] { return self.client().RaiseInternetAPIErrors(); }); },
        [](Object& self, bool raise) { runHeld(self, [&] { self.client().RaiseInternetAPIErrors(raise); }); },
        docs.raiseErrors);
    cls.def("FileDialog",
            [](Object& self, const Text& InitialFileName, const Text& DialogTitle, const Text& Filter,
               const Text& DefaultExtension, const Text& StartInDirectory, bool OpenMode,
               std::int32_t hWnd) {
                return runReleased(self, [&] {
                    return Text{self.client().FileDialog(InitialFileName.value, DialogTitle.value,
                                                         Filter.value, DefaultExtension.value,
                                                         StartInDirectory.value, OpenMode, hWnd)};
                });
            },
            "InitialFileName"_a, "DialogTitle"_a, "Filter"_a, "DefaultExtension"_a,
            "StartInDirectory"_a, "OpenMode"_a, "hWnd"_a = 0, docs.fileDialog);
    cls.def("InternetStart",
            [](Object& self, std::int32_t AccessType, const Text& ProxyName, const Text& ProxyBypass,
               std::int32_t Flags) {
                runReleased(self, [&] {
                    self.client().InternetStart(static_cast<Skiffline::sklInternetOpenFlags>(AccessType),
                                                ProxyName.value, ProxyBypass.value, Flags);
                });
            },
            "AccessType"_a = static_cast<std::int32_t>(Skiffline::SKL_INTERNET_OPEN_TYPE_PRECONFIG),
            "ProxyName"_a = "", "ProxyBypass"_a = "", "Flags"_a = 0, docs.internetStart);
    cls.def("InternetStop", [](Object& self) { runReleased(self, [&] { self.client().InternetStop(); }); },
            docs.internetStop);
    cls.def("Disconnect", [](Object& self) { runReleased(self, [&] { self.client().Disconnect(); }); },
            docs.disconnect);
    cls.def("Timeout",
            [](Object& self, std::int32_t Option) {
                return runHeld(self, [&] {
                    return self.client().Timeout(static_cast<Skiffline::sklInternetOptions>(Option));
                });
            },
            "Option"_a,
            "The time-out of Option in milliseconds (30000 in a new object): one of "
            "SKL_INTERNET_OPTION_CONNECT_TIMEOUT, SKL_INTERNET_OPTION_SEND_TIMEOUT and "
            "SKL_INTERNET_OPTION_RECEIVE_TIMEOUT (Error 12009 for another option).");
    cls.def("SetTimeout",
            [](Object& self, std::int32_t Option, std::int32_t Milliseconds) {
                runHeld(self, [&] {
                    self.client().SetTimeout(static_cast<Skiffline::sklInternetOptions>(Option),
                                             Milliseconds);
                });
            },
            "Option"_a, "Milliseconds"_a,
            "Sets a time-out of this object, in milliseconds (at least 1, else Error 87).");
    cls.def("__enter__", [](py::object self) { return self; });
    cls.def("__exit__", [](Object& self, py::args) {
        runReleased(self, [&] { self.client().InternetStop(); });
    });
}

} // namespace SkifflinePython
