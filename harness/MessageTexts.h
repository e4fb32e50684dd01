// The texts that the window shows for errors, progress and cancelled transfers.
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
// Whether error ends an operation that the user cancelled (Error 12017): no failure, so the
// message line says so instead of an error box.
bool fIsCancel(const Skiffline::Error& error);
// The message line after a cancelled transfer: "File transfer cancelled."
QString fCancelledText();

} // namespace MessageTexts
