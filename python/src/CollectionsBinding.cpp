// The listing classes: File and Folder, and their collections Files and Folders, which are
// sequences (iteration, len) and mappings (a name, any case) at once. A number picks by position
// as Item does, 1 for the first; a lookup that finds nothing raises Error 9 as ItemIndexError
// (a position) or ItemKeyError (a name), both skiffline.Error.
#include "Bindings.h"
#include "ErrorBinding.h"
#include "Listing.h"
#include "Text.h"

#include <Skiffline/Files.h>
#include <Skiffline/Folders.h>

#include <memory>

namespace SkifflinePython {

using namespace pybind11::literals;

namespace {

// The error number of a lookup that finds nothing.
constexpr std::int32_t kSubscriptOutOfRange = 9;

// Text and bytes count as names; whatever else reaches the lookup is treated as a position. The
// answer picks the kind of lookup error in item and decides in __contains__ whether a key is
// looked up at all.
bool isName(py::handle index)
{
    return PyUnicode_Check(index.ptr()) || PyBytes_Check(index.ptr());
}

// Item of collection, with Error 9 raised as the lookup error of the index's kind.
template <class Collection>
auto item(const Collection& collection, py::handle index)
{
    // Checked ahead of the conversion, so that a slice gets a message of its own.
    if (PySlice_Check(index.ptr()))
        throw py::type_error("a listing collection takes a position or a name, not a slice");
    // Declared outside the try, so that the handler for cast_error covers the conversion alone and
    // not the lookup after it.
    Skiffline::Variant variant;
    try {
        variant = index.cast<Skiffline::Variant>();
    } catch (const py::cast_error&) {
        // A key of a wrong type is a TypeError in Python, as with its own lists and dicts.
        throw py::type_error("a listing collection takes a position (a number) or a name (a text)");
    }
    try {
        // The plain auto return type gives the caller a value, never a reference into the
        // collection, so the result stays valid once the guard is left.
        return collection.Item(variant);
    } catch (const Skiffline::Error& error) {
        // Only "not found" is translated. Other library errors, such as Error 13 for a missing
        // value, go on unchanged.
        if (error.Number() != kSubscriptOutOfRange)
            throw;
        // The order matters: this sets Python's current error, and error_already_set picks that
        // error up when it is constructed on the next line.
        setLookupError(error, isName(index) ? LookupKind::Name : LookupKind::Position, index);
        throw py::error_already_set();
    }
}

// What the Python collection needs of Files and Folders, each read in the owner's guard.
template <class Collection, class Item>
void bindCollection(py::class_<Listing<Collection>>& cls, const char* itemDoc, const char* countDoc)
{
    using Self = Listing<Collection>;
    const auto lookup = [](const Self& self, py::object index) {
        // The entry must live until the lookup is done, so it is a named local: a temporary would
        // leave the guard at the end of its own statement.
        const auto entry = self.enter();
        return item(self.read(entry), index);
    };
    cls.def("Item", lookup, "index"_a, itemDoc);
    // As a mapping: None (Item's missing value, Error 13) and True (a position) are no keys.
    cls.def("__getitem__", [lookup](const Self& self, py::object index) {
        // Python's bool is a kind of int, so without this check items[True] would pick position 1.
        // Item itself stays open to both values and answers them by its own rules.
        if (index.is_none() || PyBool_Check(index.ptr()))
            throw py::type_error("a listing collection takes a position (a number) or a name (a text)");
        return lookup(self, std::move(index));
    });
    cls.def_property_readonly(
        "Count",
        [](const Self& self) {
            const auto entry = self.enter();
            return self.read(entry).Count();
        },
        countDoc);
    // Counts by walking the iterators instead of calling Count, which has a 16-bit limit for
    // Folders: with 40000 folders Count raises Error 6, while len gives 40000.
    cls.def("__len__", [](const Self& self) {
        const auto entry = self.enter();
        const Collection& items = self.read(entry);
        return static_cast<std::size_t>(std::distance(items.begin(), items.end()));
    });
    // Over a copy of the items: the collection may be refilled by the loop's body.
    cls.def("__iter__", [](const Self& self) {
        // The guard is held only while the list is filled and is left before the loop's body runs.
        // The iterator keeps the list alive, and each element shares ownership of its item, so a
        // refill in the body neither ends the loop early nor invalidates an item.
        const auto entry = self.enter();
        py::list items;
        for (const std::shared_ptr<Item>& one : self.read(entry))
            items.append(py::cast(one));
        return py::iter(items);
    });
    cls.def("__contains__", [](const Self& self, py::object key) {
        const auto entry = self.enter();
        const Collection& items = self.read(entry);
        // An item object is matched by identity, not by name: a File built in Python with the name
        // of a listed one is not in the collection.
        if (py::isinstance<Item>(key)) {
            const Item* wanted = key.cast<const Item*>();
            for (const std::shared_ptr<Item>& one : items)
                if (one.get() == wanted)
                    return true;
            return false;
        }
        // A number is never a member: "1 in files" is False even when files[1] finds a file.
        if (!isName(key))
            return false;
        // Goes through Item, so that membership ignores case just as a lookup does. Error 9 is the
        // ordinary "no"; any other error is a real failure and is passed on.
        try {
            items.Item(key.cast<Skiffline::Variant>());
            return true;
        } catch (const Skiffline::Error& error) {
            if (error.Number() != kSubscriptOutOfRange)
                throw;
            return false;
        }
    });
}

} // namespace

void bindCollections(py::module_& m)
{
    using Skiffline::File;
    using Skiffline::Folder;

    py::class_<File, std::shared_ptr<File>> file(m, "File",
                                                 "One file of an FTP listing.");
    file.def(py::init([](const Text& name, std::int32_t attributes, std::uint64_t timeCreated,
                         std::uint64_t timeLastAccessed, std::uint64_t timeLastWritten,
                         std::uint64_t size) {
                 return std::make_shared<File>(name.value, attributes, timeCreated, timeLastAccessed,
                                               timeLastWritten, size);
             }),
             "name"_a, "attributes"_a, "timeCreated"_a, "timeLastAccessed"_a, "timeLastWritten"_a,
             "size"_a,
             "Made by the library from a listing entry: the times in 100-nanosecond ticks since "
             "1601-01-01 (0 for none), put in text form only when they are read; the size in bytes.");
    file.def_property_readonly("Name", [](const File& self) { return Text{self.Name()}; },
                               "The file's name as the server listed it.");
    file.def_property_readonly("Attributes", &File::Attributes,
                               "A combination of sklFileAttributes bits.");
    file.def_property_readonly("AttributesString", [](const File& self) { return Text{self.AttributesString()}; },
                               "The letters R H S D A N T C of the set attribute bits, in that order.");
    const char* timeDoc = "The times in the system locale's short date and time with seconds (the "
                          "locale the environment names when the time is read); empty when the "
                          "listing gave none.";
    file.def_property_readonly("TimeCreated", &File::TimeCreated, timeDoc);
    file.def_property_readonly("TimeLastAccessed", &File::TimeLastAccessed, timeDoc);
    file.def_property_readonly("TimeLastWritten", &File::TimeLastWritten, timeDoc);
    file.def_property_readonly("Size", &File::Size,
                               "The low 32 bits of the size, read as a signed number: the size wraps "
                               "at 2 GiB (a 3 GiB file shows -1073741824, one of 4 GiB + 1 byte "
                               "shows 1). Size64 gives the whole size.");
    file.def_property_readonly("Size64", &File::Size64,
                               "The whole size in bytes, as the server listed it.");
    file.def("__repr__", [](const File& self) {
        return py::str("<skiffline.File {!r} size={}>").format(toPython(self.Name()), self.Size());
    });

    py::class_<Folder, std::shared_ptr<Folder>> folder(m, "Folder", "One sub-folder of an FTP listing.");
    folder.def(py::init([](const Text& path) { return std::make_shared<Folder>(path.value); }), "path"_a,
               "A folder of the given name.");
    folder.def_property_readonly("Path", [](const Folder& self) { return Text{self.Path()}; },
                                 "The folder's name as the server listed it (a bare name, not a full path).");
    folder.def("__repr__", [](const Folder& self) {
        return py::str("<skiffline.Folder {!r}>").format(toPython(self.Path()));
    });

    py::class_<Listing<Skiffline::Files>> files(
        m, "Files", "The files of an FTP listing, in the server's order, keyed by name without regard to case.");
    bindCollection<Skiffline::Files, File>(
        files,
        "The file at a position (a number, 1 for the first) or with a name (a text, any case).",
        "The number of files.");

    py::class_<Listing<Skiffline::Folders>> folders(
        m, "Folders",
        "The sub-folders of an FTP listing, in the server's order, keyed by name without regard to case.");
    bindCollection<Skiffline::Folders, Folder>(
        folders,
        "The folder at a position (a number, 1 for the first) or with a name (a text, any case).",
        "The number of folders; raises Error 6 (overflow) above 32767.");
}

} // namespace SkifflinePython
