#include "QtNameFilters.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace Skiffline {
namespace {

// The parts of a NUL-separated list up to its first empty part.
std::vector<std::string> listParts(const std::string& list)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = std::min(list.find('\0', start), list.size());
        if (end == start)
            break;
        parts.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The patterns of a list separated by ";" or white space, trimmed, empty ones left out.
QStringList patternList(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

// What a caption shows between the parentheses it ends with; a null text when it ends with
// none.
QString shownPatterns(const QString& caption)
{
    if (!caption.endsWith(u')'))
        return {};
    const qsizetype open = caption.lastIndexOf(u'(');
    if (open < 0)
        return {};
    return caption.mid(open + 1, caption.size() - open - 2);
}

} // namespace

QStringList qtNameFilters(const std::string& list)
{
    const std::vector<std::string> parts = listParts(list);
    QStringList filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList written = patternList(QString::fromStdString(parts[i + 1]));
        if (written.isEmpty())
            continue;
        QStringList patterns;
        for (const QString& pattern : written)
            patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        QString caption = QString::fromStdString(parts[i]);
        const QString shown = shownPatterns(caption);
        if (!shown.isNull() && patternList(shown) == written)
            caption.chop(shown.size() + 2);
        else
            caption += u' ';
        filters << caption + u'(' + patterns.join(u' ') + u')';
    }
    return filters;
}

} // namespace Skiffline
