// The help topics of the main window: texts 101 to 107 of the program's string table, shown in
// the help pop-up.
#pragma once

#include <QString>

namespace modMain {

// The string-table text number id as stored ("||" marks a line break); empty for an unknown id.
QString fLoadResString(int id);

// Loads text id, replaces every "||" by CR LF and shows it in frmPopup with caption.
void sShowHelpPopup(int id, const QString& caption);

} // namespace modMain
