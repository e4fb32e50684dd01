#include "FtpFeatures.h"

#include "../AsciiText.h"

#include <algorithm>

namespace Skiffline::inet {

bool mlstFactsSent(std::string_view features, std::string_view wanted)
{
    // The MLST line lists the facts the server knows, those it sends already marked with "*".
    const auto at = features.find("\r\n MLST ");
    if (at == std::string_view::npos)
        return false;
    std::string_view facts = features.substr(at + 8);
    facts = facts.substr(0, facts.find('\r'));
    const auto known = [](std::string_view list, auto each) {
        while (!list.empty()) {
            const auto end = std::min(list.find(';'), list.size());
            if (end > 0)
                each(list.substr(0, end));
            list.remove_prefix(std::min(end + 1, list.size()));
        }
    };
    bool enabled = true;
    known(facts, [&](std::string_view fact) {
        const bool sent = fact.ends_with('*');
        if (sent)
            fact.remove_suffix(1);
        known(wanted, [&](std::string_view one) {
            if (!sent && ascii::equalsIgnoringCase(fact, one))
                enabled = false;
        });
    });
    return enabled;
}

} // namespace Skiffline::inet
