// Downloads a resource and reports its progress and the steps of the session as they happen.
// Usage: progress URL FILE
#include <Skiffline/Skiffline.h>

#include <iostream>

// The events arrive on the thread that called the operation, between two chunks.
class ProgressPrinter : public Skiffline::HTTPEvents {
public:
    void FileProgress(float factor) override { std::cout << "progress " << factor << "%\n"; }
    void StatusChanged(const std::string& status) override { std::cout << "status: " << status << "\n"; }
};

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: progress URL FILE\n";
        return 2;
    }
    ProgressPrinter printer; // made first: it must outlive the object that reports to it
    Skiffline::HTTP http;
    http.SetEventSink(&printer);
    try {
        http.Connect(argv[1]);
        http.OpenRequest();
        http.Download(argv[2], {}, /*OverWriteIfPresent=*/true);
        http.Disconnect();
    } catch (const Skiffline::Error& e) {
        std::cerr << "Error " << e.Number() << " (" << e.Source() << "): " << e.Description() << "\n";
        return 1;
    }
    return 0;
}
