/*
 * Turns a failed Internet call into a thrown Error and finds the text that belongs to a code.
 * fCheckInetResult reads the last error, so it has to run before another call can replace it; it
 * passes the code to fInetErrorText for the wording and to raiseError for the throw. The extended
 * error takes its text from the server's last reply, other codes from the Internet messages first
 * and the system messages second.
 */
#include "ErrorReporting.h"

#include <Skiffline/Constants.h>

#include "inet/InternetApi.h"
#include "inet/MessageTable.h"

#include <vector>

namespace Skiffline {

// The base class is initialised before the members, so it copies description before m_description
// moves from it; both end up with the same text.
Error::Error(std::int32_t number, std::string source, std::string description,
             std::string helpFile, std::int32_t helpContext)
    : std::runtime_error(description),
      m_number(number),
      m_source(std::move(source)),
      m_description(std::move(description)),
      m_helpFile(std::move(helpFile)),
      m_helpContext(helpContext)
{
}

void raiseError(std::int32_t number, const std::string& source, std::string description)
{
    throw Error(number, source, std::move(description));
}

bool fCheckInetResult(bool failed, const std::string& source, bool raise)
{
    if (!failed)
        return false;
    if (!raise)
        return true;
    const auto code = static_cast<std::int32_t>(inet::GetLastError());
    raiseError(code, source, fInetErrorText(code));
}

std::string fInetErrorText(std::int32_t code)
{
    if (code == SKL_ERROR_INTERNET_EXTENDED_ERROR) {
        std::uint32_t replyCode = 0;
        std::uint32_t length = 0;
        // Called without a buffer, this only fetches the reply's length. The buffer gets one byte
        // more for a NUL, and length then carries that full capacity into the second call.
        inet::InternetGetLastResponseInfo(&replyCode, nullptr, &length);
        std::vector<char> buffer(length + 1, '\0');
        length = static_cast<std::uint32_t>(buffer.size());
        if (!inet::InternetGetLastResponseInfo(&replyCode, buffer.data(), &length))
            return {};
        return fTrimAtNull(std::string(buffer.data(), length));
    }
    const auto unsignedCode = static_cast<std::uint32_t>(code);
    if (const char* text = inet::internetMessageText(unsignedCode))
        return text;
    if (const char* text = inet::systemMessageText(unsignedCode))
        return text;
    return {};
}

std::string fSystemErrorText(std::int32_t code)
{
    if (const char* text = inet::systemMessageText(static_cast<std::uint32_t>(code)))
        return std::string(text) + "\r\n";
    return {};
}

std::string fTrimAtNull(const std::string& text)
{
    const auto nul = text.find('\0');
    return nul == std::string::npos ? text : text.substr(0, nul);
}

std::string runtimeErrorText(std::int32_t number)
{
    switch (number) {
    case kErrorInvalidCall:
        return "Invalid procedure call or argument";
    case kErrorOverflow:
        return "Overflow";
    case kErrorOutOfMemory:
        return "Out of memory";
    case kErrorSubscript:
        return "Subscript out of range";
    case kErrorTypeMismatch:
        return "Type mismatch";
    case kErrorFileNotFound:
        return "File not found";
    case kErrorDuplicateKey:
        return "This key is already associated with an element of this collection";
    default:
        return {};
    }
}

} // namespace Skiffline
