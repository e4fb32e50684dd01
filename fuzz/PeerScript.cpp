/*
 * Cuts the text into owned copies at construction, so the caller's buffer may go; afterwards only
 * the position moves, under the mutex.
 */
#include "PeerScript.h"

namespace SkifflineFuzz {

PeerScript::PeerScript(std::string_view text, std::size_t maxAnswers)
{
    while (m_answers.size() + 1 < maxAnswers) {
        const auto at = text.find(kSeparator);
        if (at == std::string_view::npos)
            break;
        m_answers.emplace_back(text.substr(0, at));
        text.remove_prefix(at + kSeparator.size());
    }
    // Empty text still gives one answer, an empty one.
    m_answers.emplace_back(text);
}

std::optional<std::string> PeerScript::next()
{
    std::lock_guard lock(m_mutex);
    if (m_next == m_answers.size())
        return std::nullopt;
    return m_answers[m_next++];
}

} // namespace SkifflineFuzz
