// The default listeners: every event is ignored unless a client overrides it.
#include <Skiffline/FTPEvents.h>
#include <Skiffline/HTTPEvents.h>

namespace Skiffline {

HTTPEvents::~HTTPEvents() = default;
void HTTPEvents::StatusChanged(const std::string&) {}
void HTTPEvents::FileProgress(float) {}
void HTTPEvents::Redirect(const std::string&, const std::string&, bool&) {}

FTPEvents::~FTPEvents() = default;
void FTPEvents::FileProgress(float) {}

} // namespace Skiffline
