// The texts that the window shows for errors and progress.
#pragma once

#include <Skiffline/Error.h>

#include <QString>

namespace MessageTexts {

// The error box's prompt: "Error: " + number + CR LF + description.
QString fErrorBoxText(const Skiffline::Error& error);
// The message line's error: "Error: " + number + " - " + description.
QString fErrorLine(const Skiffline::Error& error);
// "File transfer " + factor + "% done.", the factor in the general number form: at most seven
// significant digits, the user's decimal separator, no trailing zeros.
QString fProgressText(float factor);

} // namespace MessageTexts
