#include "QtNameFilters.h"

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

} // namespace

QStringList qtNameFilters(const std::string& list)
{
    const std::vector<std::string> parts = listParts(list);
    QStringList filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern :
             QString::fromStdString(parts[i + 1]).split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            if (!trimmed.isEmpty())
                patterns << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
        }
        if (!patterns.isEmpty())
            filters << QString::fromStdString(parts[i]) + QLatin1String(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

} // namespace Skiffline
