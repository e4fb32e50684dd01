/*
 * Formats library errors and transfer progress as display text and tells a user's cancel from a
 * real failure.
 */
#include "MessageTexts.h"

#include <Skiffline/Constants.h>

#include <QLocale>

namespace MessageTexts {

QString fErrorBoxText(const Skiffline::Error& error)
{
    // The description goes in last, so a "%1" inside it is left as it is.
    return QStringLiteral("Error: %1\r\n%2")
        .arg(error.Number())
        .arg(QString::fromStdString(error.Description()));
}

QString fErrorLine(const Skiffline::Error& error)
{
    return QStringLiteral("Error: %1 - %2")
        .arg(error.Number())
        .arg(QString::fromStdString(error.Description()));
}

QString fProgressText(float factor)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Seven digits hide the float's rounding: 33.1f widens to about 33.0999985 but prints as 33.1.
    return QStringLiteral("File transfer %1% done.")
        .arg(locale.toString(static_cast<double>(factor), 'g', 7));
}

bool fIsCancel(const Skiffline::Error& error)
{
    return error.Number() == Skiffline::SKL_ERROR_INTERNET_OPERATION_CANCELLED;
}

QString fCancelledText()
{
    return QStringLiteral("File transfer cancelled.");
}

} // namespace MessageTexts
