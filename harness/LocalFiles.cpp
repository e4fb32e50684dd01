/*
 * Vets names and paths before the pages use them and prepares viewed copies, with POSIX calls for
 * the folder and Qt for the files. The functions share no state; they report refusals by throwing
 * HarnessErrors, except fExistingFileName, which answers with an empty text.
 */
#include "LocalFiles.h"

#include "HarnessErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalFiles {

QString fTempFolder()
{
    const QString folder =
        QDir::tempPath() + QStringLiteral("/skifftest-%1").arg(static_cast<qulonglong>(getuid()));
    const QByteArray native = QFile::encodeName(folder);
    // Creating first and accepting EEXIST leaves no gap between a test and the creation. EEXIST
    // says only that the name is taken, so the checks below find out by what.
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw HarnessErrors::fPathAccess(folder, QString::fromLocal8Bit(strerror(errno)));
    struct stat info {};
    // lstat looks at the name itself; stat would follow a symbolic link, and the link test below
    // could never succeed.
    if (lstat(native.constData(), &info) != 0)
        throw HarnessErrors::fPathAccess(folder, QString::fromLocal8Bit(strerror(errno)));
    if (S_ISLNK(info.st_mode))
        throw HarnessErrors::fPathAccess(folder, "is a symbolic link, not a private folder.");
    if (!S_ISDIR(info.st_mode))
        throw HarnessErrors::fPathAccess(folder, "is not a folder.");
    if (info.st_uid != getuid())
        throw HarnessErrors::fPathAccess(folder, "belongs to another user.");
    // Group and other bits count as too wide: 0755 & 077 is 055, so the mode is reset, while 0700
    // gives 0 and skips chmod.
    if ((info.st_mode & 077) != 0 && chmod(native.constData(), 0700) != 0)
        throw HarnessErrors::fPathAccess(folder, QString::fromLocal8Bit(strerror(errno)));
    return folder + '/';
}

void sCheckLocalName(const QString& name)
{
    // The dot names are compared whole, so "..." and "..a" pass, while "../a" fails on its slash.
    bool bad = name == "." || name == "..";
    for (const QChar c : name)
        bad = bad || c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F;
    if (bad)
        throw HarnessErrors::fBadFileName(name);
}

QString fExistingFileName(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isHidden() ? info.fileName() : QString();
}

void sMakeViewable(const QString& path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Types that a desktop runs, rather than shows, when a document of that type is opened,
    // whatever the execute bits say.
    static const char* const kPrograms[] = {
        "application/x-desktop",          "application/x-java-archive",
        "application/x-ms-dos-executable", "application/x-msdownload",
        "application/x-msi",              "application/x-ms-shortcut",
    };
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    for (const char* program : kPrograms) {
        // inherits also matches types derived from a listed one. The copy is deleted before the
        // throw, so a refused program does not stay behind.
        if (type.inherits(program)) {
            QFile::remove(path);
            throw HarnessErrors::fNotADocument(QFileInfo(path).fileName());
        }
    }
}

} // namespace LocalFiles
