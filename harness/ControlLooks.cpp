/*
 * Styles the widgets it is given through three routes: dynamic properties and style sheets for
 * text boxes, fonts and palettes for links, and resource pictures for the cursor and badges. Each
 * text box setter records one look on the widget itself and then has the whole style sheet rebuilt
 * from everything recorded there. The setters can therefore be called in any order, and a later
 * call does not undo an earlier look of another kind.
 */
#include "ControlLooks.h"

#include <QGroupBox>
#include <QLabel>
#include <QPixmap>

namespace ControlLooks {
namespace {

const QColor kLinkBlue(0, 0, 255);

// The style sheet of a text box, made from the looks recorded on it.
void sRestyle(QWidget* box)
{
    // A style sheet replaces the inherited font: name the window's font again.
    QString rules = QStringLiteral("font: 8.25pt \"Liberation Sans\";");
    // A property that was never set reads as an empty string, which matches neither case, so the
    // style sheet then says nothing about the border.
    const QString edge = box->property("sklEdge").toString();
    if (edge == "thin")
        rules += "border: 1px solid palette(mid);";
    else if (edge == "none")
        rules += "border: none;";
    // Three states: unset leaves the background alone, true and false each name a palette colour.
    const QVariant face = box->property("sklButtonFace");
    if (face.isValid())
        rules += face.toBool() ? "background: palette(button);" : "background: palette(base);";
    // Without a recorded colour this is an invalid QColor and no rule is added. QColor(128, 0, 0)
    // becomes "color: #800000;".
    const QColor colour = box->property("sklColour").value<QColor>();
    if (colour.isValid())
        rules += QStringLiteral("color: %1;").arg(colour.name());
    // The class name as selector, "QLineEdit { ... }" for a line edit, keeps the rules off
    // children of other classes.
    box->setStyleSheet(QStringLiteral("%1 { %2 }").arg(box->metaObject()->className(), rules));
}

} // namespace

QFont fSansFont(double points, bool bold, bool underline)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

QFont fSerifFont(double points, bool bold)
{
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void sSoftenTextboxStyle(QWidget* box)
{
    sSetTextboxEdge(box, true);
}

void sSetTextboxEdge(QWidget* box, bool edged)
{
    box->setProperty("sklEdge", edged ? "thin" : "none");
    sRestyle(box);
}

void sSetButtonFace(QWidget* box, bool buttonFace)
{
    box->setProperty("sklButtonFace", buttonFace);
    sRestyle(box);
}

void sSetTextColour(QWidget* box, const QColor& colour)
{
    box->setProperty("sklColour", colour);
    sRestyle(box);
}

void sMakeLink(QLabel* label)
{
    label->setFont(fSansFont(8.25, false, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kLinkBlue);
    label->setPalette(palette);
    label->setCursor(fHandCursor());
}

void sMakeCaptionLink(QGroupBox* frame)
{
    // Font and colours pass on to the children unless they have their own: fix the
    // underline and the text colour of each child at what they were.
    const auto children = frame->findChildren<QWidget*>();
    // Setting a value to what it already is still marks it as the child's own in Qt, which stops
    // inheritance. This has to happen before the frame changes, or the children would read the
    // link's looks as theirs.
    for (QWidget* child : children) {
        QFont font = child->font();
        font.setUnderline(font.underline());
        child->setFont(font);
        QPalette palette = child->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::WindowText));
        child->setPalette(palette);
    }
    frame->setFont(fSansFont(8.25, false, true));
    QPalette palette = frame->palette();
    palette.setColor(QPalette::WindowText, kLinkBlue);
    frame->setPalette(palette);
}

QCursor fHandCursor()
{
    return QCursor(QPixmap(QStringLiteral(":/skifftest/hand.png")), 12, 2);
}

QLabel* fStepBadge(int n, QWidget* parent)
{
    auto* badge = new QLabel(parent);
    // Step 2 loads badge2.png and is named picStep_2.
    badge->setPixmap(QPixmap(QStringLiteral(":/skifftest/badge%1.png").arg(n)));
    badge->setFixedSize(15, 20);
    badge->setObjectName(QStringLiteral("picStep_%1").arg(n));
    return badge;
}

} // namespace ControlLooks
