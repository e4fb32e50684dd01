/// \file
/// Events of an HTTP object (the __HTTP event interface). Raised synchronously on the caller's
/// thread in the middle of an operation; nothing a listener does is read back.
#pragma once

#include <Skiffline/Export.h>

#include <string>

namespace Skiffline {

/// The listener of an HTTP object's events: derive from it, override the events wanted and
/// name the listener in HTTP::SetEventSink. An event that is not overridden does nothing.
class SKIFFLINE_EXPORT HTTPEvents {
public:
    /// A listener may be destroyed through this base.
    virtual ~HTTPEvents();
    /// A step in words: the session opened or closed, a resource saved, an upload to retry.
    virtual void StatusChanged(const std::string& Status);
    /// The percentage of a transfer done, after each chunk.
    /// Rounded factors take a half away from zero (3.125 gives 3.13), as by hand and in FTP.
    virtual void FileProgress(float Factor);
    /// SendRequest met 301, 302 or 303; the URL asked for and the URL the server named.
    /// Any password in either is shown as asterisks. Cancel is not read back.
    virtual void Redirect(const std::string& RequestedURL, const std::string& RedirectedURL,
                          bool& Cancel);
};

} // namespace Skiffline
