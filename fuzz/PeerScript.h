// What a fuzz target's loopback peer says: the input's text cut at each "@@NEXT@@" into the
// answers it hands out one at a time, in order (the peer's thread and the target share it).
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SkifflineFuzz {

class PeerScript {
public:
    static constexpr std::string_view kSeparator = "@@NEXT@@";

    // At most maxAnswers answers; the last one keeps the rest of text, separators and all.
    PeerScript(std::string_view text, std::size_t maxAnswers);

    // The next answer, or nothing when all have been handed out.
    std::optional<std::string> next();

private:
    std::mutex m_mutex;
    std::vector<std::string> m_answers;
    std::size_t m_next = 0;
};

} // namespace SkifflineFuzz
