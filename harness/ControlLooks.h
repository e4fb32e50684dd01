// The looks of Skifftest's controls: fonts, the thin flat edge of its text boxes, their
// backgrounds and text colours, the blue underlined help links, the step badges and the
// pointing-hand cursor (the last two are resources of the program).
#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>

class QGroupBox;
class QLabel;
class QWidget;

namespace ControlLooks {

// "MS Sans Serif" and "Times New Roman" are drawn with their metric-compatible stand-ins.
QFont fSansFont(double points, bool bold = false, bool underline = false);
QFont fSerifFont(double points, bool bold = false);

// Draws a text box (or a combo box's text part) with a thin flat edge in place of the sunken one.
void sSoftenTextboxStyle(QWidget* box);
// Takes the edge away (false) or gives the thin flat edge back (true).
void sSetTextboxEdge(QWidget* box, bool edged);
// The background: the system's button-face colour (true) or its window background (false).
void sSetButtonFace(QWidget* box, bool buttonFace);
void sSetTextColour(QWidget* box, const QColor& colour);

// A label that opens something when clicked: blue (0, 0, 255), 8.25 pt underlined, the hand.
void sMakeLink(QLabel* label);
// A frame whose caption is such a link; its contents keep their own font and colours.
void sMakeCaptionLink(QGroupBox* frame);

// The pointing-hand cursor (cursor 101: 32 x 32 pixels, hot spot at column 12, row 2).
QCursor fHandCursor();
// A 15 x 20 picture numbering step n (1 to 4) of a scenario.
QLabel* fStepBadge(int n, QWidget* parent);

} // namespace ControlLooks
