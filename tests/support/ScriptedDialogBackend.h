// A dialog backend for tests: keeps every request it was given and answers from a script.
#pragma once

#include <Skiffline/DialogBackend.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace SkifflineTest {

// Each dialog call stores a copy of its request, then takes the front answer of the queue for its
// own kind and returns without waiting. A test fills the queues before the call and reads the
// stored requests after it. Order is kept within one kind of dialog, not between kinds. Nothing
// here locks.
class ScriptedDialogBackend : public Skiffline::DialogBackend {
public:
    // Answers, used in order; with none left a dialog answers as cancelled.
    std::deque<std::optional<std::string>> fileAnswers;
    std::deque<std::optional<std::string>> folderAnswers;
    std::deque<std::optional<Skiffline::Credentials>> credentialAnswers;
    std::deque<bool> hostKeyAnswers; // true: Trust
    // Returned on every call and never used up, unlike the queued answers.
    std::int32_t foreground = 0;

    // What reached the dialogs, in order.
    std::vector<Skiffline::FileDialogRequest> fileRequests;
    std::vector<Skiffline::FolderDialogRequest> folderRequests;
    std::vector<Skiffline::CredentialsRequest> credentialRequests;
    std::vector<Skiffline::HostKeyRequest> hostKeyRequests;

    std::optional<std::string> ShowFileDialog(const Skiffline::FileDialogRequest& request) override
    {
        fileRequests.push_back(request);
        return next(fileAnswers);
    }
    std::optional<std::string> BrowseForFolder(const Skiffline::FolderDialogRequest& request) override
    {
        folderRequests.push_back(request);
        return next(folderAnswers);
    }
    std::optional<Skiffline::Credentials>
    PromptForCredentials(const Skiffline::CredentialsRequest& request) override
    {
        credentialRequests.push_back(request);
        return next(credentialAnswers);
    }
    std::int32_t ForegroundWindow() override { return foreground; }
    bool ConfirmHostKey(const Skiffline::HostKeyRequest& request) override
    {
        hostKeyRequests.push_back(request);
        // An empty script refuses the key, so a test that expects trust must queue true.
        if (hostKeyAnswers.empty())
            return false;
        const bool trust = hostKeyAnswers.front();
        hostKeyAnswers.pop_front();
        return trust;
    }

private:
    // A queued nullopt cancels just its own turn: with "a", nullopt, "b" the calls give "a",
    // cancelled, "b", then cancelled from there on.
    template <class T>
    static std::optional<T> next(std::deque<std::optional<T>>& answers)
    {
        if (answers.empty())
            return std::nullopt;
        // Moved out first, because pop_front destroys the element.
        auto answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

} // namespace SkifflineTest
