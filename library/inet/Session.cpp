// The session-level operations of the Internet layer and the calls that dispatch on a handle.
#include "Connections.h"
#include "CurlGlobal.h"
#include "ErrorCodes.h"
#include "HandleTable.h"
#include "InternetApi.h"
#include "LastError.h"
#include "Schemes.h"
#include "SessionHandle.h"

#include <cstring>

namespace Skiffline::inet {

bool SessionHandle::queryOption(std::uint32_t option, void* buffer, std::uint32_t* bufferLength)
{
    bool result = false;
    if (timeouts.query(option, buffer, bufferLength, result))
        return result;
    return Handle::queryOption(option, buffer, bufferLength);
}

bool SessionHandle::setOption(std::uint32_t option, const void* buffer, std::uint32_t bufferLength)
{
    bool result = false;
    if (timeouts.set(option, buffer, bufferLength, result))
        return result;
    return Handle::setOption(option, buffer, bufferLength);
}

HINTERNET InternetOpen(std::string_view agent, std::uint32_t accessType, const char* proxy,
                       const char* proxyBypass)
{
    ensureCurlInitialized();
    if (accessType != 0 && accessType != 1 && accessType != 3 && accessType != 4) {
        fail(kInvalidParameter);
        return nullptr;
    }
    auto session = std::make_shared<SessionHandle>();
    session->agent = std::string(agent);
    session->accessType = accessType;
    if (accessType == 3) {
        if (!proxy || !*proxy) {
            fail(kInvalidParameter);
            return nullptr;
        }
        session->proxy = proxy;
        if (proxyBypass && *proxyBypass)
            session->proxyBypass = proxyBypass;
    }
    return HandleTable::instance().add(std::move(session), nullptr);
}

std::shared_ptr<CancelToken> InternetCancelToken(HINTERNET session)
{
    auto owner = HandleTable::instance().findAs<SessionHandle>(session, HandleKind::Session);
    return owner ? owner->cancelToken : nullptr;
}

bool InternetSetCancelToken(HINTERNET session, std::shared_ptr<CancelToken> token)
{
    if (!token)
        return fail(kInvalidParameter);
    auto owner = HandleTable::instance().findAs<SessionHandle>(session, HandleKind::Session);
    if (!owner)
        return false;
    owner->cancelToken = std::move(token);
    return true;
}

bool InternetSetPrompts(HINTERNET session, std::shared_ptr<UserPrompts> prompts)
{
    auto owner = HandleTable::instance().findAs<SessionHandle>(session, HandleKind::Session);
    if (!owner)
        return false;
    owner->prompts = std::move(prompts);
    return true;
}

HINTERNET InternetConnect(HINTERNET session, const Scheme& scheme, std::string_view serverName,
                          std::uint16_t port, const char* userName, const char* password,
                          std::uint32_t flags)
{
    auto owner = HandleTable::instance().findAs<SessionHandle>(session, HandleKind::Session);
    if (!owner)
        return nullptr;
    if (serverName.empty()) {
        fail(kInvalidParameter);
        return nullptr;
    }
    std::shared_ptr<Handle> connection;
    switch (scheme.session) {
    case SessionKind::Http:
        connection = openHttpConnection(*owner, serverName, port, userName, password);
        break;
    case SessionKind::FtpCommands:
    case SessionKind::Sftp:
        connection =
            openFileConnection(*owner, scheme, serverName, port, userName, password, flags);
        break;
    case SessionKind::None:
        fail(kUnrecognizedScheme);
        return nullptr;
    }
    if (!connection)
        return nullptr;
    return HandleTable::instance().add(std::move(connection), session);
}

HINTERNET InternetConnect(HINTERNET session, std::string_view serverName, std::uint16_t port,
                          const char* userName, const char* password, std::uint32_t service,
                          std::uint32_t flags)
{
    const Scheme* scheme = service == kServiceHttp  ? &httpScheme(false)
                           : service == kServiceFtp ? &ftpScheme()
                                                    : nullptr;
    if (!scheme) {
        // An unknown handle, then a missing server, are reported before an unknown service.
        const auto status =
            HandleTable::instance().lookupAs<SessionHandle>(session, HandleKind::Session).status;
        if (status.report())
            fail(serverName.empty() ? kInvalidParameter : kProtocolNotFound);
        return nullptr;
    }
    return InternetConnect(session, *scheme, serverName, port, userName, password, flags);
}

bool InternetCloseHandle(HINTERNET handle)
{
    if (!handle)
        return true;
    return HandleTable::instance().close(handle);
}

bool InternetQueryOption(HINTERNET handle, std::uint32_t option, void* buffer,
                         std::uint32_t* bufferLength)
{
    if (!bufferLength)
        return fail(kInvalidParameter);
    if (option == kOptionVersion) {
        // The layer's version is that of the engine it drives.
        if (!buffer || *bufferLength < sizeof(InternetVersionInfo)) {
            *bufferLength = sizeof(InternetVersionInfo);
            return fail(kInsufficientBuffer);
        }
        const auto* info = curl_version_info(CURLVERSION_NOW);
        InternetVersionInfo version{(info->version_num >> 16) & 0xFF,
                                    (info->version_num >> 8) & 0xFF};
        std::memcpy(buffer, &version, sizeof version);
        *bufferLength = sizeof version;
        return true;
    }
    if (!handle)
        return fail(kInvalidOption);
    auto target = HandleTable::instance().find(handle);
    return target && target->queryOption(option, buffer, bufferLength);
}

bool InternetSetOption(HINTERNET handle, std::uint32_t option, const void* buffer,
                       std::uint32_t bufferLength)
{
    if (!buffer && bufferLength)
        return fail(kBadOptionLength);
    if (!handle)
        return fail(kInvalidOption);
    auto target = HandleTable::instance().find(handle);
    return target && target->setOption(option, buffer, bufferLength);
}

bool InternetReadFile(HINTERNET handle, void* buffer, std::uint32_t toRead, std::uint32_t* read)
{
    if (read)
        *read = 0;
    if (!read || (!buffer && toRead))
        return fail(kInvalidParameter);
    auto target = HandleTable::instance().find(handle);
    return target && target->read(buffer, toRead, read);
}

bool InternetWriteFile(HINTERNET handle, const void* buffer, std::uint32_t toWrite,
                       std::uint32_t* written)
{
    if (written)
        *written = 0;
    if (!written || (!buffer && toWrite))
        return fail(kInvalidParameter);
    auto target = HandleTable::instance().find(handle);
    return target && target->write(buffer, toWrite, written);
}

bool InternetWriteFileFrom(HINTERNET handle, int fd, std::uint32_t toWrite,
                           std::uint32_t* written)
{
    if (written)
        *written = 0;
    if (!written || fd < 0)
        return fail(kInvalidParameter);
    auto target = HandleTable::instance().find(handle);
    return target && target->writeFrom(fd, toWrite, written);
}

} // namespace Skiffline::inet
