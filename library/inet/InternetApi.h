// The Internet layer: the operations the HTTP and FTP classes are written against, in the
// shape of a handle-based Internet API. Every operation reports failure by its result (false,
// or a null handle) and leaves the reason in the calling thread's last-error code, which
// stays unchanged until the next failure of a layer call on that thread.
// This layer is the only part of Skiffline that knows libcurl.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace Skiffline::inet {

class CancelToken;
struct Scheme;
class UserPrompts;

// An opaque handle; null when absent. Closing a handle also closes the handles opened under it
// (a session's connections, a connection's requests); a closed handle is refused with 6.
using HINTERNET = struct InternetHandleTag*;

// The thread's last-error code.
std::uint32_t GetLastError() noexcept;
void SetLastError(std::uint32_t code) noexcept;

// Services of InternetConnect.
inline constexpr std::uint32_t kServiceFtp = 1;
inline constexpr std::uint32_t kServiceHttp = 3;

// Option numbers the layer knows. The HTTP version of a request (an InternetVersionInfo, 1.0
// or 1.1; 1.0 when it was not set) is an option of the request handle, which is set only.
inline constexpr std::uint32_t kOptionSecurityFlags = 31;
inline constexpr std::uint32_t kOptionVersion = 40;
inline constexpr std::uint32_t kOptionHttpVersion = 59;

// Query-info modifiers: deliver the value as a number (32 bits, or 64 for one that does not fit
// 32); deliver a date level's value as a FileTime; query the request's headers.
inline constexpr std::uint32_t kQueryFlagNumber = 0x20000000;
inline constexpr std::uint32_t kQueryFlagSystemTime = 0x40000000;
inline constexpr std::uint32_t kQueryFlagRequestHeaders = 0x80000000;

// Connection flag of InternetConnect: passive FTP data connections (nothing for SFTP).
inline constexpr std::uint32_t kFlagPassive = 0x08000000;

// Access of FtpOpenFile (read: RETR, write: STOR) and its transfer types (flags & 3).
inline constexpr std::uint32_t kGenericRead = 0x80000000;
inline constexpr std::uint32_t kGenericWrite = 0x40000000;
inline constexpr std::uint32_t kTransferAscii = 1;

// Streamed-request description of HttpSendRequestEx: the total body length.
struct InternetBuffers {
    std::uint64_t bufferTotal = 0; // the body's length, sent as Content-Length
};

// Version record of options 40 and 59.
struct InternetVersionInfo {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
};

// A point in time in 100-nanosecond ticks since 1601-01-01 UTC, split in two halves; 0 is none.
struct FileTime {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};

// The attribute of a listing entry that is a folder.
inline constexpr std::uint32_t kAttributeDirectory = 16;

// One listing entry of FtpFindFirstFile / InternetFindNextFile.
struct FindData {
    std::uint32_t attributes = 0; // 16 directory, 128 normal, 1 read-only, ...
    FileTime creationTime;
    FileTime lastAccessTime;
    FileTime lastWriteTime;
    std::uint32_t sizeHigh = 0;
    std::uint32_t sizeLow = 0;
    char fileName[260] = {}; // NUL-terminated
};

// The component record of InternetCrackUrl: each text field is a caller buffer with its
// capacity in the length field; the layer writes NUL-terminated texts and their lengths.
struct UrlComponents {
    std::uint32_t structSize = 60;
    char* scheme = nullptr;
    std::uint32_t schemeLength = 0;
    std::int32_t schemeNumber = -1;
    char* hostName = nullptr;
    std::uint32_t hostNameLength = 0;
    std::uint32_t port = 0;
    bool portWritten = false; // the URL wrote the port (else port is the scheme's default)
    char* userName = nullptr;
    std::uint32_t userNameLength = 0;
    char* password = nullptr;
    std::uint32_t passwordLength = 0;
    char* urlPath = nullptr;
    std::uint32_t urlPathLength = 0;
    char* extraInfo = nullptr;
    std::uint32_t extraInfoLength = 0;
};

// --- Session, connections, handles ---------------------------------------------------------

// Opens a session. accessType: 0 preconfigured (http_proxy, https_proxy, no_proxy), 1 direct,
// 3 the given proxy and bypass list, 4 as 0. proxy and bypass may be null.
HINTERNET InternetOpen(std::string_view agent, std::uint32_t accessType, const char* proxy,
                       const char* proxyBypass);

// The cancel token of a session, shared by every connection and transfer under it. Threads:
// the handles of a session are used from one thread; this token is the one thing another
// thread may touch (its cancel() ends the transfer, connect or log-in that runs under the
// session with 12017). Null with 6 for an unknown handle.
std::shared_ptr<CancelToken> InternetCancelToken(HINTERNET session);
// Puts the session under another cancel token (a new session has one of its own), for an
// owner that cancels several sessions through one token; connections opened later share it.
// False with 6 for an unknown handle or 87 for a null token.
bool InternetSetCancelToken(HINTERNET session, std::shared_ptr<CancelToken> token);

// Sets who answers the questions the layer must ask the user under this session (credentials
// for a 401 or 407, an SSH host key not yet known); connections opened later inherit it. False
// with 6 for an unknown handle.
bool InternetSetPrompts(HINTERNET session, std::shared_ptr<UserPrompts> prompts);

// Opens a connection under a session, of the session kind its scheme makes (see Schemes.h):
// HTTP only records the server; FTP (plain, explicit or implicit TLS) and SFTP open the
// control connection and log in (anonymously for FTP when userName is null). serverName as the
// crack gives it: an IPv6 address without brackets. port 0 means the scheme's default port.
// flags: 0x08000000 passive FTP. Null with 12006 for a scheme that makes no session.
HINTERNET InternetConnect(HINTERNET session, const Scheme& scheme, std::string_view serverName,
                          std::uint16_t port, const char* userName, const char* password,
                          std::uint32_t flags);
// The same for service 3 (the http scheme: a request's secure flag picks HTTPS) or 1 (ftp);
// another service fails with 12008.
HINTERNET InternetConnect(HINTERNET session, std::string_view serverName, std::uint16_t port,
                          const char* userName, const char* password, std::uint32_t service,
                          std::uint32_t flags);

// Closes a handle and those under it; null is harmless. For an FTP file, ends the transfer and
// reads its final reply: false when the server reports the transfer as failed.
bool InternetCloseHandle(HINTERNET handle);

// Option 40 (version, works without a handle); option 31 (security flags of a request).
bool InternetQueryOption(HINTERNET handle, std::uint32_t option, void* buffer,
                         std::uint32_t* bufferLength);
bool InternetSetOption(HINTERNET handle, std::uint32_t option, const void* buffer,
                       std::uint32_t bufferLength);

// Reads up to toRead bytes of a response body or an FTP file; *read 0 with true ends it.
bool InternetReadFile(HINTERNET handle, void* buffer, std::uint32_t toRead, std::uint32_t* read);
// Writes bytes of a streamed request body or an FTP file being stored.
bool InternetWriteFile(HINTERNET handle, const void* buffer, std::uint32_t toWrite,
                       std::uint32_t* written);
// InternetWriteFile of the next toWrite bytes of the open file fd (from its offset, which moves
// on): a streamed request body or an FTP file being stored reads them only as they go out,
// straight into the transfer's buffer, so fd stays open until the body has ended (the end of
// the request, the close of the FTP file). A file that ends early gives zeros; one that cannot
// be read fails with 30.
bool InternetWriteFileFrom(HINTERNET handle, int fd, std::uint32_t toWrite,
                           std::uint32_t* written);

// The text of the server's last reply on this thread (after 12003). With a null buffer or a
// small one, *bufferLength gets the length needed (without the NUL) and false is returned
// with 122; otherwise the text is copied NUL-terminated. *error gets the reply's own code.
bool InternetGetLastResponseInfo(std::uint32_t* error, char* buffer, std::uint32_t* bufferLength);

// Asks the user through the session's prompts. For a request whose response asked for
// credentials (401/407), returns 12032 (make the request again) once credentials were entered,
// and the next send of that request carries them; 0 (ERROR_SUCCESS) otherwise, also when
// cancelled, and without asking for a 401 from another server than the one the request was
// opened for (after a redirect), since credentials never go there.
// An unknown request gives its failure's code (6 or 12018), which is also the last error.
std::uint32_t InternetErrorDlg(HINTERNET request);

// --- URLs ------------------------------------------------------------------------------------

// Splits url (urlLength characters; 0 means up to its NUL) into the caller's buffers.
// flags: 0x80000000 decodes %XX escapes in the components.
bool InternetCrackUrl(const char* url, std::uint32_t urlLength, std::uint32_t flags,
                      UrlComponents* components);
// Canonicalises url into buffer; *bufferLength: capacity in, length written out (without the
// NUL). A result that does not fit fails with 122 and the length needed.
bool InternetCanonicalizeUrl(const char* url, char* buffer, std::uint32_t* bufferLength,
                             std::uint32_t flags);

// --- HTTP ------------------------------------------------------------------------------------

// Opens a request on an HTTP connection. verb null means GET; the request goes as HTTP/1.0
// unless option 59 says 1.1; acceptTypes is a null-terminated list or null.
// flags: sklConnectFlags.
HINTERNET HttpOpenRequest(HINTERNET connection, const char* verb, std::string_view objectName,
                          const char* referrer, const char* const* acceptTypes,
                          std::uint32_t flags);
// Adds CR LF separated header lines with the ADD, ADD_IF_NEW, REPLACE or COALESCE modifiers.
bool HttpAddRequestHeaders(HINTERNET request, const char* headers, std::uint32_t headersLength,
                           std::uint32_t modifiers);
// Sends the request with an optional body and reads the response headers.
bool HttpSendRequest(HINTERNET request, const char* headers, std::uint32_t headersLength,
                     const void* optional, std::uint32_t optionalLength);
// A response header or status by level (sklQueryInfoLevels, with 0x20000000 a number: 4 bytes,
// or 8 for one past 32 bits, *bufferLength telling which).
// 122 with *bufferLength set to the length needed when the buffer is small; 12150 when absent.
bool HttpQueryInfo(HINTERNET request, std::uint32_t infoLevel, void* buffer,
                   std::uint32_t* bufferLength, std::uint32_t* index);
// Begins a request whose body (bufferIn->bufferTotal bytes) follows by InternetWriteFile.
bool HttpSendRequestEx(HINTERNET request, const InternetBuffers* bufferIn);
// Ends a streamed request and reads the response headers; 12032 when the server demands that
// the request be made again.
bool HttpEndRequest(HINTERNET request);

// --- FTP -------------------------------------------------------------------------------------

// Opens one remote file for reading (access 0x80000000, RETR) or writing (0x40000000, STOR);
// flags: 1 ASCII, 2 binary, plus cache flags that are ignored.
HINTERNET FtpOpenFile(HINTERNET connection, const char* fileName, std::uint32_t access,
                      std::uint32_t flags);
// FtpOpenFile going on from byte offset, for a transfer that ended early: a download skips
// the first offset bytes (REST before RETR; SFTP reads from there), and fails with 38 when the
// remote file is shorter (a file of exactly offset bytes gives an empty body); an upload keeps
// the first offset bytes of the server's copy and writes after them (REST before STOR, or APPE
// where the server refuses that REST; SFTP appends).
HINTERNET FtpOpenFileAt(HINTERNET connection, const char* fileName, std::uint32_t access,
                        std::uint32_t flags, std::uint64_t offset);
// The size in bytes of a remote file (SIZE; over SFTP its entry in its folder's listing);
// false with the last error, 12003 with the server's reply when it refused or has no such file.
bool FtpQueryFileSize(HINTERNET connection, const char* fileName, std::uint64_t* size);
// The time a remote file was last modified, as the server writes it (MDTM's
// "YYYYMMDDHHMMSS[.sss]", UTC), in *time; empty where the server offers no MDTM, or has no such
// file (the transfer then says so). False with the last error when the exchange failed.
bool FtpQueryFileTime(HINTERNET connection, const char* fileName, std::string* time);
// Lists the whole current directory; the first entry goes to *findData. A null handle with
// 18 means the directory is empty.
HINTERNET FtpFindFirstFile(HINTERNET connection, FindData* findData);
// The next entry of a listing; false with 18 at its end.
bool InternetFindNextFile(HINTERNET find, FindData* findData);
// *length: capacity in, length written out (without the NUL).
bool FtpGetCurrentDirectory(HINTERNET connection, char* buffer, std::uint32_t* length);
bool FtpSetCurrentDirectory(HINTERNET connection, const char* directory);
bool FtpCreateDirectory(HINTERNET connection, const char* directory);
bool FtpDeleteFile(HINTERNET connection, const char* fileName);
bool FtpRenameFile(HINTERNET connection, const char* existing, const char* newName);

} // namespace Skiffline::inet
