/// \file
/// The one kind of error that Skiffline raises to its clients.
#pragma once

#include <Skiffline/Export.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Skiffline {

/// A failure with the five fields of the library's error record. what() is the Description.
class SKIFFLINE_EXPORT Error : public std::runtime_error {
public:
    /// An error of the five fields; what() gives description too.
    Error(std::int32_t number, std::string source, std::string description,
          std::string helpFile = {}, std::int32_t helpContext = 0);

    /// The platform code (12001 up, or a system code such as 3 or 5) or one of sklErrors.
    std::int32_t Number() const noexcept { return m_number; }
    /// "HTTP -- " or "FTP -- " and the operation that raised it, or a fixed source text.
    const std::string& Source() const noexcept { return m_source; }
    /// The text of the error; empty when no text is known for the number. A system code's text
    /// (Error 2, 3, 5, 112, ...) ends with CR LF, as the system's message table gives it.
    const std::string& Description() const noexcept { return m_description; }
    /// Always empty for errors the library raises itself.
    const std::string& HelpFile() const noexcept { return m_helpFile; }
    /// Always 0 for errors the library raises itself.
    std::int32_t HelpContext() const noexcept { return m_helpContext; }

private:
    std::int32_t m_number;
    std::string m_source;
    std::string m_description;
    std::string m_helpFile;
    std::int32_t m_helpContext;
};

} // namespace Skiffline
