/// \file
/// Events of an FTP object (the __FTP event interface), raised synchronously on the caller's
/// thread between two chunks of a transfer.
#pragma once

#include <Skiffline/Export.h>

namespace Skiffline {

/// The listener of an FTP object's events: derive from it, override the events wanted and
/// name the listener in FTP::SetEventSink. An event that is not overridden does nothing.
class SKIFFLINE_EXPORT FTPEvents {
public:
    /// A listener may be destroyed through this base.
    virtual ~FTPEvents();
    /// The percentage of the file transferred so far, rounded to two decimal places.
    /// A half goes away from zero (3.125 gives 3.13), as by hand and in HTTP.
    virtual void FileProgress(float Factor);
};

} // namespace Skiffline
