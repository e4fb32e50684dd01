// Stops a download part way from its progress handler, then resumes it where it ended.
// Usage: cancel_resume URL FILE [PERCENT]   (stops once PERCENT has arrived; 25 by default)
#include <Skiffline/Skiffline.h>

#include <filesystem>
#include <iostream>
#include <string>

using namespace Skiffline;

int report(const Error& e)
{
    std::cerr << "Error " << e.Number() << " (" << e.Source() << "): " << e.Description() << "\n";
    return 1;
}

// Cancels the download of the object it watches once percent of it has arrived, once.
class StopAt : public HTTPEvents {
public:
    explicit StopAt(float percent) : m_percent(percent) {}
    void watch(HTTP& http)
    {
        m_http = &http;
        http.SetEventSink(this);
    }
    void FileProgress(float factor) override
    {
        std::cout << "progress " << factor << "%\n";
        if (m_armed && factor >= m_percent) {
            m_armed = false;
            m_http->Cancel(); // the Download ends with Error 12017 before its next chunk
        }
    }

private:
    HTTP* m_http = nullptr;
    float m_percent;
    bool m_armed = true;
};

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: cancel_resume URL FILE [PERCENT]\n";
        return 2;
    }
    const std::string file = argv[2];
    StopAt stopper(argc == 4 ? std::stof(argv[3]) : 25.0f); // made first: it outlives the object
    HTTP http;
    stopper.watch(http);
    try {
        http.Connect(argv[1]);
        http.OpenRequest();
        http.Download(file, {}, /*OverWriteIfPresent=*/true);
        std::cout << "finished before the stop\n";
        return 0;
    } catch (const Error& e) {
        if (e.Number() != SKL_ERROR_INTERNET_OPERATION_CANCELLED)
            return report(e); // a real failure
        std::cout << "stopped: " << e.Description() << " "
                  << std::filesystem::file_size(file) << " bytes kept\n";
    }
    try {
        // A new request on the same object asks for the rest (Range) and appends it.
        http.OpenRequest();
        http.Download(file, {}, false, {}, 0, "All Files|*.*", {}, /*ResumeIfPresent=*/true);
        std::cout << "resumed: " << std::filesystem::file_size(file) << " bytes\n";
        http.Disconnect();
    } catch (const Error& e) {
        return report(e);
    }
    return 0;
}
