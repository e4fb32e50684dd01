// The error convention shared by the HTTP and FTP classes.
#pragma once

#include <Skiffline/Error.h>

#include <cstdint>
#include <string>

namespace Skiffline {

// Checks an Internet call made just before. failed: the call returned false or a null handle.
// With raise, a failure raises Error(last-error code, source, fInetErrorText(code)) and does
// not return; without it, returns true. Returns false when the call succeeded.
bool fCheckInetResult(bool failed, const std::string& source, bool raise);

// The one-line text of an Internet or system code; for 12003 the server's last reply. Empty
// when no text is known.
std::string fInetErrorText(std::int32_t code);

// The system's text of a system code, ended by CR LF; empty when none is known.
std::string fSystemErrorText(std::int32_t code);

// The text before the first NUL; the whole text when it has none.
std::string fTrimAtNull(const std::string& text);

// Raises Error(number, source, description) with no help file and help context 0.
[[noreturn]] void raiseError(std::int32_t number, const std::string& source,
                             std::string description);

// Run-time error numbers the library raises outside the Internet layer.
inline constexpr std::int32_t kErrorInvalidCall = 5;      // invalid procedure call or argument
inline constexpr std::int32_t kErrorOverflow = 6;         // overflow
inline constexpr std::int32_t kErrorOutOfMemory = 7;      // out of memory
inline constexpr std::int32_t kErrorSubscript = 9;        // subscript out of range
inline constexpr std::int32_t kErrorTypeMismatch = 13;    // type mismatch
inline constexpr std::int32_t kErrorFileNotFound = 53;    // file not found
inline constexpr std::int32_t kErrorDuplicateKey = 457;   // key already in a collection

// The text of one of the run-time error numbers above, or empty.
std::string runtimeErrorText(std::int32_t number);

} // namespace Skiffline
