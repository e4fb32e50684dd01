// Turns a dialog filter list into Qt name filters.
#pragma once

#include <QStringList>

#include <string>

namespace Skiffline {

// list: description and pattern pairs, each ended by a NUL; an empty part ends the list. Each
// pair becomes "Description (patterns)", its ";"-separated patterns separated by spaces and
// "*.*" written as "*" (every file, also one without a dot). A description that already ends
// with its patterns in parentheses ("All Files (*.*)" for "*.*") has them replaced by that
// form rather than shown twice: "All Files (*)". A description without a pattern is left out.
QStringList qtNameFilters(const std::string& list);

} // namespace Skiffline
