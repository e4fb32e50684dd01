// Downloads many files at once through a TransferQueue, with one line of progress.
// Usage: transfer_queue FOLDER URL...
#include <Skiffline/Skiffline.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <numeric>
#include <string>
#include <vector>

// The queue's handler: keeps the bytes of each transfer and rewrites one line.
struct ProgressLine {
    std::size_t count = 0;
    // Both are keyed by transfer id, so events of parallel transfers can interleave without mixing
    // their counts.
    std::map<std::uint64_t, std::uint64_t> moved, sizes;
    std::size_t ended = 0;
    std::vector<Skiffline::TransferEvent> failures;

    static std::uint64_t sum(const std::map<std::uint64_t, std::uint64_t>& bytes)
    {
        // The typed zero makes the running sum 64 bits wide; a plain 0 would add up in an int and
        // overflow on large downloads.
        return std::accumulate(bytes.begin(), bytes.end(), std::uint64_t{0},
                               [](std::uint64_t s, const auto& entry) { return s + entry.second; });
    }

    void operator()(const Skiffline::TransferEvent& event)
    {
        using Skiffline::TransferState;
        if (event.Type == Skiffline::TransferEvent::Kind::Progress) {
            // Replaces the earlier figure instead of adding to it: reports of 100 and then 250
            // bytes for one id count as 250.
            moved[event.Id] = event.BytesDone;
            // A negative total gets no entry, since the cast would turn it into a huge number; the
            // sum of sizes then leaves that transfer out.
            if (event.Total >= 0)
                sizes[event.Id] = static_cast<std::uint64_t>(event.Total);
        } else if (event.State == TransferState::Done || event.State == TransferState::Failed ||
                   event.State == TransferState::Cancelled) {
            ++ended;
            if (event.State == TransferState::Failed)
                failures.push_back(event);
        }
        std::cout << "\r" << ended << "/" << count << " files, " << sum(moved) << " of "
                  << sum(sizes) << " bytes" << std::flush;
    }
};

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: transfer_queue FOLDER URL...\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    Skiffline::TransferQueue queue;
    queue.SetMaxParallel(8); // eight at once, all of them from one server if need be
    queue.SetMaxPerHost(8);
    ProgressLine line;
    // Leaves out the program name and FOLDER: argc 5 means 3 URLs.
    line.count = static_cast<std::size_t>(argc - 2);
    // Set before the first Download, so that line sees the events of each transfer.
    queue.SetEventHandler([&line](const Skiffline::TransferEvent& event) { line(event); }); // inside Wait
    std::map<std::uint64_t, std::string> names;
    for (int i = 2; i < argc; ++i) {
        Skiffline::URLParts parts;
        parts.Canonicalize(argv[i], 0);
        // The last path segment names the local file: "/a/b.txt" gives "b.txt", while "/a/" gives
        // an empty name and falls back to index.html below.
        std::string name = std::filesystem::path(parts.UrlPath()).filename().string();
        // The id from Download ties a later failure event back to the URL as typed.
        names[queue.Download(argv[i], (folder / (name.empty() ? "index.html" : name)).string())] = argv[i];
    }
    if (!queue.Wait(0, std::chrono::hours(1)))
        queue.CancelAll();
    // Leaves the progress line, which ends without a line break, before the failures are listed.
    std::cout << "\n";
    for (const auto& failure : line.failures)
        std::cout << names[failure.Id] << ": Error " << failure.ErrorNumber << " (" << failure.ErrorSource
                  << "): " << failure.ErrorDescription << "\n";
    std::cout << "moved " << line.count - line.failures.size() << " files, " << ProgressLine::sum(line.moved)
              << " bytes\n";
    return line.failures.empty() ? 0 : 1;
}
