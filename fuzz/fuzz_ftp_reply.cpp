// The FTP reply reader: control-connection lines, as the engine hands them over one by one
// with their line ends, turned into replies with a code and a text (multi-line replies
// included), within the reader's bounds.
#include "FuzzCheck.h"
#include "inet/ftp/FtpReplyLog.h"

#include <cstdint>
#include <string_view>

namespace {

using SkifflineFuzz::check;

bool startsWithCode(const Skiffline::inet::FtpReply& reply)
{
    const std::string_view text = reply.text;
    return text.size() >= 3 && text[0] == static_cast<char>('0' + reply.code / 100) &&
           text[1] == static_cast<char>('0' + reply.code / 10 % 10) &&
           text[2] == static_cast<char>('0' + reply.code % 10);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Skiffline::inet;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    FtpReplyLog log;
    std::size_t lines = 0;
    while (!input.empty()) {
        const auto end = input.find('\n');
        const auto take = end == std::string_view::npos ? input.size() : end + 1;
        const auto line = input.substr(0, take);
        input.remove_prefix(take);
        ++lines;
        // The engine ends the exchange at the first refusal.
        if (!log.addLine(line)) {
            check(log.overflowed());
            break;
        }
        check(!log.overflowed());
    }
    check(log.replies().size() <= lines);
    for (const FtpReply& reply : log.replies())
        check(reply.code <= 999 && startsWithCode(reply));
    const FtpReply last = log.last();
    check(log.replies().empty() ? last.code == 0 : last.text == log.replies().back().text);
    log.clear();
    check(log.replies().empty() && !log.overflowed() && log.last().code == 0);
    return 0;
}
