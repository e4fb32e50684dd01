// Events of an FTP object (the __FTP event interface), raised synchronously on the caller's
// thread between two chunks of a transfer.
#pragma once

#include <Skiffline/Export.h>

namespace Skiffline {

class SKIFFLINE_EXPORT FTPEvents {
public:
    virtual ~FTPEvents();
    // The percentage of the file transferred so far, rounded to two decimal places.
    // A half goes away from zero (3.125 gives 3.13), as by hand and in HTTP.
    virtual void FileProgress(float Factor);
};

} // namespace Skiffline
