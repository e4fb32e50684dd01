// The library's numbered text resources, fixed and not translated.
#pragma once

#include <string>

namespace Skiffline {

inline constexpr int kResourceAgent = 1;          // default user agent
inline constexpr int kResourceStarting = 2;       // before the session is opened
inline constexpr int kResourceStarted = 3;        // after the session was opened
inline constexpr int kResourceStopped = 4;        // after the handles were closed
inline constexpr int kResourceUploadRetry = 5;    // the server demanded an upload retry

// The text of resource 1 to 5; empty for any other number.
const std::string& resourceText(int number);

} // namespace Skiffline
