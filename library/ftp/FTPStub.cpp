// Placeholder until the FTP classes land.
#include <Skiffline/Error.h>
#include <Skiffline/FTP.h>

namespace Skiffline {
namespace {
// Raises one fixed Error for whichever method calls it. Being [[noreturn]], it can be the whole
// body of a method that returns a value, with no return statement after it.
[[noreturn]] void notYet() { throw Error(12004, "FTP", "Not available yet."); }
} // namespace
// The texts are taken by value and moved into the members, so a caller that hands over temporaries
// pays for no copy.
File::File(std::string name, std::int32_t attributes, std::string created, std::string accessed, std::string written, std::int32_t size)
    : m_name(std::move(name)), m_attributes(attributes), m_timeCreated(std::move(created)), m_timeLastAccessed(std::move(accessed)), m_timeLastWritten(std::move(written)), m_size(size) {}
std::string File::AttributesString() const { return {}; }
Files::Files() = default;
Files::~Files() = default;
std::shared_ptr<File> Files::Item(const Variant&) const { notYet(); }
// fAdd below stores nothing, so adding a file leaves this count as it was.
std::int32_t Files::Count() const { return static_cast<std::int32_t>(m_items.size()); }
void Files::fAdd(std::shared_ptr<File>) {}
void Files::sClear() {}
Folders::Folders() = default;
Folders::~Folders() = default;
std::shared_ptr<Folder> Folders::Item(const Variant&) const { notYet(); }
std::int16_t Folders::Count() const { return static_cast<std::int16_t>(m_items.size()); }
// Throws where Files::fAdd quietly does nothing: this one has to return a Folder and has none to
// give.
std::shared_ptr<Folder> Folders::fAdd(const std::string&) { notYet(); }
void Folders::sClear() {}
// The class holds its state through a unique_ptr, so this definition must stand before the
// constructor that makes a State and the destructor that deletes it; deleting needs the complete
// type.
struct FTP::State { bool raise = false; };
FTP::FTP() : d(std::make_unique<State>()) {}
FTP::~FTP() = default;
void FTP::SetEventSink(FTPEvents*) {}
bool FTP::RaiseInternetAPIErrors() const { return d->raise; }
// The switch is kept and read back, but it does not silence notYet, which throws whatever its
// value.
void FTP::RaiseInternetAPIErrors(bool raise) { d->raise = raise; }
void FTP::CreateDirectory(const std::string&) { notYet(); }
void FTP::Delete(const std::string&) { notYet(); }
void FTP::Upload(sklTransferFlags, const std::string&, const std::string&, bool, std::int32_t, const std::string&, const std::string&, const std::string&) { notYet(); }
void FTP::Download(sklTransferFlags, const std::string&, bool, const std::string&, std::int32_t, const std::string&, const std::string&, const std::string&) { notYet(); }
std::string FTP::FileDialog(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, bool, std::int32_t) { notYet(); }
void FTP::Rename(const std::string&, const std::string&) { notYet(); }
void FTP::ChangeDirectory(const std::string&, bool) { notYet(); }
std::string FTP::CurrentDirectory() { notYet(); }
std::shared_ptr<Skiffline::Folders> FTP::Folders() { notYet(); }
std::shared_ptr<Skiffline::Files> FTP::Files() { notYet(); }
void FTP::EnumerateFolder(const std::string&) { notYet(); }
// Disconnect and InternetStop return normally instead of throwing, so cleanup code can call them
// even after Connect has thrown.
void FTP::Disconnect() {}
std::string FTP::FolderDialog(std::int32_t, const std::string&, const std::string&) { notYet(); }
void FTP::InternetStop() {}
void FTP::Connect(const std::string&, bool, const std::optional<std::string>&, const std::optional<std::string>&) { notYet(); }
void FTP::InternetStart(sklInternetOpenFlags, const std::string&, const std::string&, std::int32_t) { notYet(); }
} // namespace Skiffline
