// The errors that Skifftest raises itself, in the library's error record. Their Source is the
// program's name, except for the missing address of Start.
#pragma once

#include <Skiffline/Error.h>

#include <QString>

namespace HarnessErrors {

// Start with an empty address: -2147220504 (the object-error base plus 1000), source "Connect".
Skiffline::Error fNoUrl();
// Using the FTP object before one exists: 91.
Skiffline::Error fObjectNotSet();
// A key or position that a keyed collection does not hold: 5.
Skiffline::Error fInvalidArgument();
// A folder that cannot be made the current directory: 76.
Skiffline::Error fPathNotFound(const QString& path);
// A remote name that cannot name a local file (a "/", "\", NUL or other control character, or
// "." or ".."): 52.
Skiffline::Error fBadFileName(const QString& name);
// View refuses a program or a launcher: 70.
Skiffline::Error fNotADocument(const QString& name);
// The private temporary folder cannot be used safely: 75.
Skiffline::Error fPathAccess(const QString& path, const QString& reason);
// Anything else that went wrong inside the program: 51.
Skiffline::Error fInternalError(const char* what);

} // namespace HarnessErrors
