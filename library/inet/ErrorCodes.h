// The last-error codes the Internet layer reports: the system's and its own (12001 up).
#pragma once

#include <cstdint>

namespace Skiffline::inet {

inline constexpr std::uint32_t kInvalidHandle = 6;             // a closed or unknown handle
inline constexpr std::uint32_t kNoMoreFiles = 18;              // the end of a listing
inline constexpr std::uint32_t kOffsetPastEnd = 38;            // a resumed file is longer than the remote one
inline constexpr std::uint32_t kEndOfFile = 38;                // a local file ended before the length read at the start
inline constexpr std::uint32_t kNotEnoughMemory = 8;
inline constexpr std::uint32_t kInvalidParameter = 87;         // an argument the call cannot take
inline constexpr std::uint32_t kInsufficientBuffer = 122;      // the caller's buffer is too small
inline constexpr std::uint32_t kTimeout = 12002;               // the peer stalled
inline constexpr std::uint32_t kExtendedError = 12003;         // the server refused with a reply
inline constexpr std::uint32_t kInternalError = 12004;
inline constexpr std::uint32_t kInvalidUrl = 12005;
inline constexpr std::uint32_t kUnrecognizedScheme = 12006;
inline constexpr std::uint32_t kNameNotResolved = 12007;
inline constexpr std::uint32_t kProtocolNotFound = 12008;      // no such service
inline constexpr std::uint32_t kInvalidOption = 12009;
inline constexpr std::uint32_t kBadOptionLength = 12010;
inline constexpr std::uint32_t kLoginFailure = 12015;
inline constexpr std::uint32_t kOperationCancelled = 12017;    // the client asked the transfer to stop
inline constexpr std::uint32_t kIncorrectHandleType = 12018;
inline constexpr std::uint32_t kIncorrectHandleState = 12019;
inline constexpr std::uint32_t kRequestPending = 12026;         // the object's operation is under way
inline constexpr std::uint32_t kCannotConnect = 12029;
inline constexpr std::uint32_t kConnectionAborted = 12030;
inline constexpr std::uint32_t kConnectionReset = 12031;
inline constexpr std::uint32_t kForceRetry = 12032;            // make the request again
inline constexpr std::uint32_t kInvalidProxyRequest = 12033;
inline constexpr std::uint32_t kCertDateInvalid = 12037;
inline constexpr std::uint32_t kCertNameInvalid = 12038;
inline constexpr std::uint32_t kHttpToHttpsOnRedirect = 12039;
inline constexpr std::uint32_t kHttpsToHttpOnRedirect = 12040;
inline constexpr std::uint32_t kInvalidCa = 12045;
inline constexpr std::uint32_t kTransferInProgress = 12110;
inline constexpr std::uint32_t kNoDataConnection = 12112;      // no passive or active data connection
inline constexpr std::uint32_t kHeaderNotFound = 12150;
inline constexpr std::uint32_t kInvalidServerResponse = 12152;
inline constexpr std::uint32_t kInvalidHeader = 12153;
inline constexpr std::uint32_t kInvalidQueryRequest = 12154;
inline constexpr std::uint32_t kHeaderAlreadyExists = 12155;
inline constexpr std::uint32_t kRedirectFailed = 12156;
inline constexpr std::uint32_t kSecurityChannelError = 12157;
inline constexpr std::uint32_t kProxyUnreachable = 12165;

} // namespace Skiffline::inet
