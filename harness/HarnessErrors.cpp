/*
 * Each function builds a Skiffline::Error and returns it by value; throwing is left to the caller,
 * as in "throw HarnessErrors::fNoUrl()". All but fNoUrl go through fOwn, which gives them one
 * common source name.
 */
#include "HarnessErrors.h"

namespace HarnessErrors {
namespace {

const char* const kProgram = "Skifftest";

Skiffline::Error fOwn(std::int32_t number, const QString& description)
{
    return Skiffline::Error(number, kProgram, description.toStdString());
}

// The name with its control characters shown as "?", so that it fits on one line.
QString fPrintable(const QString& name)
{
    // Works on a copy, so the caller's name stays as it was: "a", line feed, "b" is shown as
    // "a?b".
    QString shown = name;
    for (QChar& c : shown) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'?';
    }
    return shown;
}

} // namespace

Skiffline::Error fNoUrl()
{
    // 0x800403E8 is above the largest std::int32_t, so the cast is needed to carry its bits over
    // into the negative number.
    return Skiffline::Error(static_cast<std::int32_t>(0x800403E8u), "Connect",
                            "Please specify a URL before attempting to connect.");
}

Skiffline::Error fObjectNotSet()
{
    return fOwn(91, "Object variable or With block variable not set");
}

Skiffline::Error fInvalidArgument()
{
    return fOwn(5, "Invalid procedure call or argument");
}

Skiffline::Error fPathNotFound(const QString& path)
{
    return fOwn(76, QStringLiteral("Path not found: %1").arg(path));
}

Skiffline::Error fBadFileName(const QString& name)
{
    return fOwn(52, QStringLiteral("Bad file name: the remote name \"%1\" cannot name a local file.")
                        .arg(fPrintable(name)));
}

Skiffline::Error fNotADocument(const QString& name)
{
    return fOwn(70, QStringLiteral("Permission denied: \"%1\" is a program or a launcher; "
                                   "View opens documents only.")
                        .arg(fPrintable(name)));
}

Skiffline::Error fPathAccess(const QString& path, const QString& reason)
{
    // Both texts go in with one arg call, so a "%2" inside path is not mistaken for the place of
    // reason.
    return fOwn(75, QStringLiteral("Path/File access error: %1 %2").arg(path, reason));
}

Skiffline::Error fInternalError(const char* what)
{
    return fOwn(51, QStringLiteral("Internal error: %1").arg(QString::fromUtf8(what)));
}

} // namespace HarnessErrors
