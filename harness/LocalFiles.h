// Local paths of the FTP and upload pages: the private temporary folder for viewed copies, the
// check that a remote name can name a local file, and the look-up of a chosen file's name.
#pragma once

#include <QString>

namespace LocalFiles {

// The user's private folder inside the system's temporary folder ($TMPDIR or /tmp), ending
// with "/": "skifftest-" + the user id, created with mode 0700 when missing and set to 0700
// when it is wider. Raises Error 75 when the name is taken by a symbolic link or something
// other than a folder, or by a folder of another user.
QString fTempFolder();

// Raises Error 52 unless name can name a file inside a local folder: it must not be "." or
// "..", nor contain "/", "\", NUL or another control character. The empty name passes.
void sCheckLocalName(const QString& name);

// The name without its folder of an existing regular file, as the file system reports it;
// the empty text for a missing file, a folder, or a hidden file (a name starting with ".").
QString fExistingFileName(const QString& path);

// Readies a viewed copy to be opened as a document: clears its execute bits (mode 0600), and
// removes it and raises Error 70 when it is a program or launcher that a desktop would run
// when opened (a .desktop launcher, a Java archive, a Windows program).
void sMakeViewable(const QString& path);

} // namespace LocalFiles
