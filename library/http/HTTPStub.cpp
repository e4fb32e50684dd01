// Placeholder until the HTTP class lands.
#include <Skiffline/Error.h>
#include <Skiffline/HTTP.h>

namespace Skiffline {
namespace {
// Throws whatever RaiseInternetAPIErrors is set to; 12004 equals
// SKL_ERROR_INTERNET_INTERNAL_ERROR. Because of [[noreturn]], callers with a return type need no
// return statement after the call.
[[noreturn]] void notYet() { throw Error(12004, "HTTP", "Not available yet."); }
} // namespace
// Complete only from here on, so members that create, read or destroy the state must be defined
// below this line.
struct HTTP::State { bool raise = true; };
HTTP::HTTP() : d(std::make_unique<State>()) {}
// Defaulted here rather than in the header because destroying the owned State needs its complete
// type.
HTTP::~HTTP() = default;
void HTTP::SetEventSink(HTTPEvents*) {}
bool HTTP::RaiseInternetAPIErrors() const { return d->raise; }
// The value is only stored for the getter to return; no other member here reads it.
void HTTP::RaiseInternetAPIErrors(bool raise) { d->raise = raise; }
void HTTP::ImpersonateBrowser(const std::string&) {}
std::string HTTP::FileDialog(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, bool, std::int32_t) { notYet(); }
std::string HTTP::Upload(const std::string&, bool, const std::string&, std::int32_t, const std::string&, const std::string&) { notYet(); }
std::string HTTP::Download(const std::string&, const std::string&, bool, const std::string&, std::int32_t, const std::string&, const std::string&) { notYet(); }
std::string HTTP::HTML() { notYet(); }
Variant HTTP::QueryInfo(std::int32_t, const Variant&) { notYet(); }
bool HTTP::AddHeaders(const std::string&, std::int32_t) { notYet(); }
bool HTTP::SendRequest(const std::optional<std::string>&) { notYet(); }
std::string HTTP::OpenRequest(sklHttpRequestType, std::int32_t) { notYet(); }
void HTTP::Connect(const std::string&, const std::optional<std::string>&, const std::optional<std::string>&, bool) { notYet(); }
std::string HTTP::WinInetVersion() { notYet(); }
void HTTP::InternetStart(sklInternetOpenFlags, const std::string&, const std::string&, std::int32_t) { notYet(); }
// Returns quietly, as Disconnect does, so cleanup is harmless even after InternetStart or Connect
// has thrown.
void HTTP::InternetStop() {}
// A single header without a trailing CR LF.
std::string HTTP::HTTPPostHeaders() const { return "Content-Type: application/x-www-form-urlencoded"; }
std::int32_t HTTP::Size() const { return 0; }
void HTTP::Disconnect() {}
} // namespace Skiffline
