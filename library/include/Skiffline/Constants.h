/// \file
/// Public constant sets of Skiffline. Every enumeration is a set of 32-bit signed constants
/// reachable as Skiffline::NAME; members of any two sets can be or-ed together.
#pragma once

#include <cstdint>
#include <type_traits>

namespace Skiffline {

/// Error numbers. The first nine are the library's own (object-error base 0x80040000 plus
/// 9877 to 9885); the rest mirror the Internet layer's and the system's codes.
enum sklErrors : std::int32_t {
    /// FTP::Connect: the cracked URL has no host name.
    SKL_ERROR_BAD_URL = static_cast<std::int32_t>(0x80042695u),
    /// Not raised by the library; published for clients.
    SKL_ERROR_REQUEST_FAILED = static_cast<std::int32_t>(0x80042696u),
    /// HTTP::Connect and FTP::Connect: the URL cannot be cracked.
    SKL_ERROR_UNKNOWN = static_cast<std::int32_t>(0x80042697u),
    /// Not raised by the library; published for clients.
    SKL_ERROR_CONNECTION_FAIL = static_cast<std::int32_t>(0x80042698u),
    /// HTTP request operations called before Connect/OpenRequest made their handles.
    SKL_ERROR_CANNOT_START_TRANSFER = static_cast<std::int32_t>(0x80042699u),
    /// FTP::Delete with an empty file name.
    SKL_ERROR_FILE_NOT_FOUND = static_cast<std::int32_t>(0x8004269Au),
    /// Not raised by the library (a cancelled dialog ends an operation quietly).
    SKL_ERROR_USER_CANCEL = static_cast<std::int32_t>(0x8004269Bu),
    /// HTTP::Download and FTP::Download: the local file exists and overwriting was not asked for.
    SKL_ERROR_FILE_ALREADY_EXISTS = static_cast<std::int32_t>(0x8004269Cu),
    /// A Download or FTP::Upload with ResumeIfPresent cannot go on where the file ended: the
    /// file to continue is longer than its source (nothing is touched), or the result's size
    /// is not the source's.
    SKL_ERROR_CANNOT_RESUME = static_cast<std::int32_t>(0x8004269Du),

    /// The specified path is invalid.
    SKL_ERROR_BAD_PATHNAME = 161,
    /// The parameter is incorrect.
    SKL_ERROR_INVALID_PARAMETER = 87,
    /// The URL is invalid.
    SKL_ERROR_INTERNET_INVALID_URL = 12005,
    /// The data area passed to a system call is too small.
    SKL_ERROR_INSUFFICIENT_BUFFER = 122,
    /// There are no more files.
    SKL_ERROR_NO_MORE_FILES = 18,
    /// No more Internet handles could be allocated.
    SKL_ERROR_INTERNET_OUT_OF_HANDLES = 12001,
    /// The operation timed out.
    SKL_ERROR_INTERNET_TIMEOUT = 12002,
    /// The server returned extended information.
    SKL_ERROR_INTERNET_EXTENDED_ERROR = 12003,
    /// An internal error occurred in the Internet layer.
    SKL_ERROR_INTERNET_INTERNAL_ERROR = 12004,
    /// The URL does not use a recognized protocol.
    SKL_ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006,
    /// The server name or address could not be resolved.
    SKL_ERROR_INTERNET_NAME_NOT_RESOLVED = 12007,
    /// A protocol with the required capabilities was not found.
    SKL_ERROR_INTERNET_PROTOCOL_NOT_FOUND = 12008,
    /// The option is invalid.
    SKL_ERROR_INTERNET_INVALID_OPTION = 12009,
    /// The length of the option is incorrect for its type.
    SKL_ERROR_INTERNET_BAD_OPTION_LENGTH = 12010,
    /// The option cannot be set.
    SKL_ERROR_INTERNET_OPTION_NOT_SETTABLE = 12011,
    /// The Internet functions have been shut down.
    SKL_ERROR_INTERNET_SHUTDOWN = 12012,
    /// The user name was not allowed.
    SKL_ERROR_INTERNET_INCORRECT_USER_NAME = 12013,
    /// The password was not allowed.
    SKL_ERROR_INTERNET_INCORRECT_PASSWORD = 12014,
    /// The login request was denied.
    SKL_ERROR_INTERNET_LOGIN_FAILURE = 12015,
    /// The requested operation is invalid.
    SKL_ERROR_INTERNET_INVALID_OPERATION = 12016,
    /// The operation was cancelled.
    SKL_ERROR_INTERNET_OPERATION_CANCELLED = 12017,
    /// The type of handle supplied is incorrect for this operation.
    SKL_ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018,
    /// The handle is in the wrong state for the requested operation.
    SKL_ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019,
    /// The request cannot be made on a proxy.
    SKL_ERROR_INTERNET_NOT_PROXY_REQUEST = 12020,
    /// A required setting could not be found.
    SKL_ERROR_INTERNET_REGISTRY_VALUE_NOT_FOUND = 12021,
    /// A required setting has an invalid value.
    SKL_ERROR_INTERNET_BAD_REGISTRY_PARAMETER = 12022,
    /// Direct Internet access is not available.
    SKL_ERROR_INTERNET_NO_DIRECT_ACCESS = 12023,
    /// No context value was supplied.
    SKL_ERROR_INTERNET_NO_CONTEXT = 12024,
    /// No status callback was supplied.
    SKL_ERROR_INTERNET_NO_CALLBACK = 12025,
    /// There are outstanding requests.
    SKL_ERROR_INTERNET_REQUEST_PENDING = 12026,
    /// The information format is invalid.
    SKL_ERROR_INTERNET_INCORRECT_FORMAT = 12027,
    /// The requested item could not be found.
    SKL_ERROR_INTERNET_ITEM_NOT_FOUND = 12028,
    /// A connection with the server could not be established.
    SKL_ERROR_INTERNET_CANNOT_CONNECT = 12029,
    /// The connection with the server was terminated abnormally.
    SKL_ERROR_INTERNET_CONNECTION_ABORTED = 12030,
    /// The connection with the server was reset.
    SKL_ERROR_INTERNET_CONNECTION_RESET = 12031,
    /// The request must be made again.
    SKL_ERROR_INTERNET_FORCE_RETRY = 12032,
    /// The proxy request is invalid.
    SKL_ERROR_INTERNET_INVALID_PROXY_REQUEST = 12033,
    /// User interaction is required to complete the operation.
    SKL_ERROR_INTERNET_NEED_UI = 12034,
    /// The handle already exists.
    SKL_ERROR_INTERNET_HANDLE_EXISTS = 12036,
    /// The date in the server's certificate is bad or has expired.
    SKL_ERROR_INTERNET_SEC_CERT_DATE_INVALID = 12037,
    /// The host name in the server's certificate is invalid or does not match.
    SKL_ERROR_INTERNET_SEC_CERT_CN_INVALID = 12038,
    /// The redirection requires a change from a non-secure to a secure connection.
    SKL_ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR = 12039,
    /// The redirection requires a change from a secure to a non-secure connection.
    SKL_ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR = 12040,
    /// The content is not entirely secure.
    SKL_ERROR_INTERNET_MIXED_SECURITY = 12041,
    /// Posting data is changing from a secure to a non-secure connection.
    SKL_ERROR_INTERNET_CHG_POST_IS_NON_SECURE = 12042,
    /// The data is being posted over a non-secure connection.
    SKL_ERROR_INTERNET_POST_IS_NON_SECURE = 12043,
    /// The server requests a client certificate.
    SKL_ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED = 12044,
    /// The certificate authority is invalid or incorrect.
    SKL_ERROR_INTERNET_INVALID_CA = 12045,
    /// Client authorization is not set up on this computer.
    SKL_ERROR_INTERNET_CLIENT_AUTH_NOT_SETUP = 12046,
    /// The asynchronous worker thread could not be started.
    SKL_ERROR_INTERNET_ASYNC_THREAD_FAILED = 12047,
    /// The redirection changes the protocol.
    SKL_ERROR_INTERNET_REDIRECT_SCHEME_CHANGE = 12048,
    /// A dialog is pending for this request.
    SKL_ERROR_INTERNET_DIALOG_PENDING = 12049,
    /// The dialog must be shown again.
    SKL_ERROR_INTERNET_RETRY_DIALOG = 12050,
    /// The data submitted over a secure connection is being redirected to a non-secure one.
    SKL_ERROR_INTERNET_HTTPS_HTTP_SUBMIT_REDIR = 12052,
    /// The request needs a removable medium to be inserted.
    SKL_ERROR_INTERNET_INSERT_CDROM = 12053,
    /// The operation cannot be done while a file transfer is in progress.
    SKL_ERROR_FTP_TRANSFER_IN_PROGRESS = 12110,
    /// The FTP connection was dropped.
    SKL_ERROR_FTP_DROPPED = 12111,
    /// No data connection could be made with the FTP server.
    SKL_ERROR_FTP_NO_PASSIVE_MODE = 12112,
    /// The requested header could not be found.
    SKL_ERROR_HTTP_HEADER_NOT_FOUND = 12150,
    /// The server does not support the requested protocol level.
    SKL_ERROR_HTTP_DOWNLEVEL_SERVER = 12151,
    /// The server returned an invalid or unrecognized response.
    SKL_ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152,
    /// The supplied header is invalid.
    SKL_ERROR_HTTP_INVALID_HEADER = 12153,
    /// The request made for header information is invalid.
    SKL_ERROR_HTTP_INVALID_QUERY_REQUEST = 12154,
    /// The header could not be added because it already exists.
    SKL_ERROR_HTTP_HEADER_ALREADY_EXISTS = 12155,
    /// The redirection failed.
    SKL_ERROR_HTTP_REDIRECT_FAILED = 12156,
    /// The request was not redirected.
    SKL_ERROR_HTTP_NOT_REDIRECTED = 12160,
    /// The cookie needs confirmation.
    SKL_ERROR_HTTP_COOKIE_NEEDS_CONFIRMATION = 12161,
    /// The cookie was declined by the server.
    SKL_ERROR_HTTP_COOKIE_DECLINED = 12162,
    /// The redirection needs confirmation.
    SKL_ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION = 12168,
    /// An error occurred in the secure channel support.
    SKL_ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157,
    /// The file could not be written to the cache.
    SKL_ERROR_INTERNET_UNABLE_TO_CACHE_FILE = 12158,
    /// The TCP/IP protocol is not available.
    SKL_ERROR_INTERNET_TCPIP_NOT_INSTALLED = 12159,
    /// The Internet connection has been lost.
    SKL_ERROR_INTERNET_DISCONNECTED = 12163,
    /// The server is unreachable.
    SKL_ERROR_INTERNET_SERVER_UNREACHABLE = 12164,
    /// The proxy server is unreachable.
    SKL_ERROR_INTERNET_PROXY_SERVER_UNREACHABLE = 12165,
    /// The automatic proxy configuration script is invalid.
    SKL_ERROR_INTERNET_BAD_AUTO_PROXY_SCRIPT = 12166,
    /// The automatic proxy configuration script could not be downloaded.
    SKL_ERROR_INTERNET_UNABLE_TO_DOWNLOAD_SCRIPT = 12167,
    /// The server's certificate is invalid.
    SKL_ERROR_INTERNET_SEC_INVALID_CERT = 12169,
    /// The server's certificate has been revoked.
    SKL_ERROR_INTERNET_SEC_CERT_REVOKED = 12170,
};

/// Scheme numbers of a cracked URL.
enum sklInternetSchemes : std::int32_t {
    /// A partial URL, without a scheme; not given by URLParts, which cracks no such URL.
    SKL_INTERNET_SCHEME_PARTIAL = -2,
    /// A scheme of no known number; not given by URLParts, which cracks no such URL.
    SKL_INTERNET_SCHEME_UNKNOWN = -1,
    /// No scheme: the object is blank (nothing cracked yet, or the last URL failed).
    SKL_INTERNET_SCHEME_DEFAULT = 0,
    /// ftp, default port 21.
    SKL_INTERNET_SCHEME_FTP = 1,
    /// gopher, default port 70.
    SKL_INTERNET_SCHEME_GOPHER = 2,
    /// http, default port 80.
    SKL_INTERNET_SCHEME_HTTP = 3,
    /// https, default port 443.
    SKL_INTERNET_SCHEME_HTTPS = 4,
    /// file, without a default port.
    SKL_INTERNET_SCHEME_FILE = 5,
    /// news, without a default port.
    SKL_INTERNET_SCHEME_NEWS = 6,
    /// mailto, without a default port.
    SKL_INTERNET_SCHEME_MAILTO = 7,
    /// socks, without a default port.
    SKL_INTERNET_SCHEME_SOCKS = 8,
};

/// Flags of URLParts::Canonicalize and Canonicalize2 (and of the Internet layer's crack and
/// canonicalise operations). Without any flag a URL is canonicalised in full: unsafe characters
/// and spaces are %-encoded, existing escapes are kept, and "." and ".." path segments are
/// resolved.
enum sklICUFlags : std::int32_t {
    /// Crack: decode escapes in user, password, path and extra. Canonicalise: DECODE + NO_ENCODE.
    SKL_ICU_ESCAPE = static_cast<std::int32_t>(0x80000000u),
    /// Canonicalise: leave the user name and password as written; the rest is encoded as asked.
    SKL_ICU_USERNAME = 0x40000000,
    /// Canonicalise: encode nothing; "." and ".." are still resolved unless ICU_NO_META.
    SKL_ICU_NO_ENCODE = 0x20000000,
    /// Canonicalise: decode all escapes before reading the URL (%2F splits a path, % is re-encoded).
    SKL_ICU_DECODE = 0x10000000,
    /// Canonicalise: keep "." and ".." path segments as written.
    SKL_ICU_NO_META = 0x08000000,
    /// Canonicalise: encode spaces only, as %20 (wins over the default, loses to ICU_NO_ENCODE).
    SKL_ICU_ENCODE_SPACES_ONLY = 0x04000000,
    /// Canonicalise: leave all from the first ? or # on as written (neither encoded nor decoded).
    SKL_ICU_BROWSER_MODE = 0x02000000,
};

/// Access types of InternetStart.
enum sklInternetOpenFlags : std::int32_t {
    /// The proxy that the environment names (http_proxy, https_proxy, no_proxy), as libcurl reads
    /// it.
    SKL_INTERNET_OPEN_TYPE_PRECONFIG = 0,
    /// No proxy, whatever the environment says.
    SKL_INTERNET_OPEN_TYPE_DIRECT = 1,
    /// Through the proxy ProxyName, which must be given, except for the servers of ProxyBypass.
    SKL_INTERNET_OPEN_TYPE_PROXY = 3,
    /// The same as SKL_INTERNET_OPEN_TYPE_PRECONFIG.
    SKL_INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY = 4,
};

/// Session flags of InternetStart.
enum sklOpenFlags : std::int32_t {
    /// Asynchronous requests; changes nothing here: every call of the library runs synchronously.
    SKL_INTERNET_FLAG_ASYNC = 0x10000000,
    /// Answers from the cache only; changes nothing: the Internet layer keeps no cache.
    SKL_INTERNET_FLAG_FROM_CACHE = 0x01000000,
    /// The same number as SKL_INTERNET_FLAG_FROM_CACHE.
    SKL_INTERNET_FLAG_OFFLINE = 0x01000000,
};

/// Flags of HTTP::OpenRequest; the last member is the number flag of HTTP::QueryInfo.
enum sklConnectFlags : std::int32_t {
    /// An answer from the cache when the network fails; changes nothing: the Internet layer keeps
    /// no cache.
    SKL_INTERNET_FLAG_CACHE_IF_NET_FAIL = 0x00010000,
    /// Reloads a cached resource that came without Expires or Last-Modified; changes nothing: the
    /// Internet layer keeps no cache.
    SKL_INTERNET_FLAG_HYPERLINK = 0x00000400,
    /// Accepts a certificate for another host name; changes nothing here: certificates and host
    /// names are always checked.
    SKL_INTERNET_FLAG_IGNORE_CERT_CN_INVALID = 0x00001000,
    /// Accepts an expired certificate; changes nothing here: certificates are always checked.
    SKL_INTERNET_FLAG_IGNORE_CERT_DATE_INVALID = 0x00002000,
    /// Lets a redirect from HTTPS to HTTP be followed; without it (or
    /// SKL_SECURITY_FLAG_IGNORE_REDIRECT_TO_HTTP in the security option) the send fails with 12040.
    SKL_INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP = 0x00008000,
    /// Lets a redirect from HTTP to HTTPS be followed; without it (or
    /// SKL_SECURITY_FLAG_IGNORE_REDIRECT_TO_HTTPS in the security option) the send fails with
    /// 12039.
    SKL_INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS = 0x00004000,
    /// Keep-alive semantics for the connection; changes nothing here.
    SKL_INTERNET_FLAG_KEEP_CONNECTION = 0x00400000,
    /// Makes a cache file of the resource; changes nothing: the Internet layer keeps no cache.
    SKL_INTERNET_FLAG_NEED_FILE = 0x00000010,
    /// No automatic authentication; changes nothing here.
    SKL_INTERNET_FLAG_NO_AUTH = 0x00040000,
    /// Redirects are not followed: a 301, 302, 303, 307 or 308 is the response (see
    /// HTTP::SendRequest).
    SKL_INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000,
    /// Adds nothing to the cache; changes nothing: the Internet layer keeps no cache.
    SKL_INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000,
    /// No automatic cookie handling; changes nothing here.
    SKL_INTERNET_FLAG_NO_COOKIES = 0x00080000,
    /// No cookie dialog; changes nothing here.
    SKL_INTERNET_FLAG_NO_UI = 0x00000200,
    /// Asks proxies not to answer from their caches; changes nothing here.
    SKL_INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100,
    /// Fetches the resource from the server, not from a cache; every request goes there anyway.
    SKL_INTERNET_FLAG_RELOAD = static_cast<std::int32_t>(0x80000000u),
    /// Revalidates a cached resource; changes nothing: the Internet layer keeps no cache.
    SKL_INTERNET_FLAG_RESYNCHRONIZE = 0x00000800,
    /// The request goes over TLS (HTTPS); OpenRequest adds it on an HTTPS connection.
    SKL_INTERNET_FLAG_SECURE = 0x00800000,
    /// Passive FTP; changes nothing here: FTP::Connect takes UsePassiveMode.
    SKL_INTERNET_FLAG_PASSIVE = 0x08000000,
    /// Raw listing data; changes nothing here.
    SKL_INTERNET_FLAG_RAW_DATA = 0x40000000,
    /// Reuses an existing connection object; changes nothing here.
    SKL_INTERNET_FLAG_EXISTING_CONNECT = 0x20000000,
    /// Reads ahead; changes nothing here.
    SKL_INTERNET_FLAG_READ_PREFETCH = 0x00100000,
    /// The same number as SKL_INTERNET_FLAG_NO_CACHE_WRITE.
    SKL_INTERNET_FLAG_DONT_CACHE = 0x04000000,
    /// Keeps the resource in the cache; changes nothing: the Internet layer keeps no cache.
    SKL_INTERNET_FLAG_MAKE_PERSISTENT = 0x02000000,
    /// Lazy writes to the cache; changes nothing: the Internet layer keeps no cache.
    SKL_INTERNET_FLAG_CACHE_ASYNC = 0x00000080,
    /// A forms submission; changes nothing here.
    SKL_INTERNET_FLAG_FORMS_SUBMIT = 0x00000040,
    /// The same number as SKL_INTERNET_FLAG_NEED_FILE.
    SKL_INTERNET_FLAG_MUST_CACHE_REQUEST = 0x00000010,
    /// Or-ed into a level of HTTP::QueryInfo: the value as a number.
    SKL_HTTP_QUERY_FLAG_NUMBER = 0x20000000,
};

/// Verbs of HTTP::OpenRequest.
enum sklHttpRequestType : std::int32_t {
    /// GET: reads the resource.
    SKL_HTTP_REQUEST_TYPE_GET = 1,
    /// POST: sends a body (SendRequest or Upload) and reads the answer.
    SKL_HTTP_REQUEST_TYPE_POST = 2,
    /// PUT: stores a body (Upload) at the URL.
    SKL_HTTP_REQUEST_TYPE_PUT = 3,
};

/// Flags of HTTP::AddHeaders.
enum sklAddRequestFlags : std::int32_t {
    /// The bits of a header index (the low 16).
    SKL_HTTP_ADDREQ_INDEX_MASK = 0x0000FFFF,
    /// The bits of the modifier flags (the high 16).
    SKL_HTTP_ADDREQ_FLAGS_MASK = static_cast<std::int32_t>(0xFFFF0000u),
    /// Add the header only when no header of that name is present.
    SKL_HTTP_ADDREQ_FLAG_ADD_IF_NEW = 0x10000000,
    /// With REPLACE: add the header when it is absent.
    SKL_HTTP_ADDREQ_FLAG_ADD = 0x20000000,
    /// Append the value to an existing header of the same name, after a comma.
    SKL_HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA = 0x40000000,
    /// Append the value to an existing header of the same name, after a semicolon.
    SKL_HTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON = 0x01000000,
    /// The same number as SKL_HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA.
    SKL_HTTP_ADDREQ_FLAG_COALESCE = 0x40000000,
    /// Replace (or, with an empty value, remove) a header of the same name.
    SKL_HTTP_ADDREQ_FLAG_REPLACE = static_cast<std::int32_t>(0x80000000u),
};

/// Header levels of HTTP::QueryInfo; SKL_HTTP_QUERY_FLAG_NUMBER may be or-ed in.
enum sklQueryInfoLevels : std::int32_t {
    /// The MIME-Version header.
    SKL_HTTP_QUERY_MIME_VERSION = 0,
    /// The Content-Type header.
    SKL_HTTP_QUERY_CONTENT_TYPE = 1,
    /// The Content-Transfer-Encoding header.
    SKL_HTTP_QUERY_CONTENT_TRANSFER_ENCODING = 2,
    /// The Content-ID header.
    SKL_HTTP_QUERY_CONTENT_ID = 3,
    /// The Content-Description header.
    SKL_HTTP_QUERY_CONTENT_DESCRIPTION = 4,
    /// The Content-Length header.
    SKL_HTTP_QUERY_CONTENT_LENGTH = 5,
    /// The Content-Language header.
    SKL_HTTP_QUERY_CONTENT_LANGUAGE = 6,
    /// The Allow header.
    SKL_HTTP_QUERY_ALLOW = 7,
    /// The Public header.
    SKL_HTTP_QUERY_PUBLIC = 8,
    /// The Date header (a date level).
    SKL_HTTP_QUERY_DATE = 9,
    /// The Expires header (a date level).
    SKL_HTTP_QUERY_EXPIRES = 10,
    /// The Last-Modified header (a date level).
    SKL_HTTP_QUERY_LAST_MODIFIED = 11,
    /// The Message-ID header.
    SKL_HTTP_QUERY_MESSAGE_ID = 12,
    /// The URI header.
    SKL_HTTP_QUERY_URI = 13,
    /// The Derived-From header.
    SKL_HTTP_QUERY_DERIVED_FROM = 14,
    /// The Cost header.
    SKL_HTTP_QUERY_COST = 15,
    /// The Link header.
    SKL_HTTP_QUERY_LINK = 16,
    /// The Pragma header.
    SKL_HTTP_QUERY_PRAGMA = 17,
    /// The HTTP version of the response's status line ("HTTP/1.1").
    SKL_HTTP_QUERY_VERSION = 18,
    /// The status code of the response ("200").
    SKL_HTTP_QUERY_STATUS_CODE = 19,
    /// The reason phrase of the response's status line ("OK").
    SKL_HTTP_QUERY_STATUS_TEXT = 20,
    /// The response's lines, each ended by a NUL; the text of QueryInfo ends at the first NUL, so
    /// it holds the status line.
    SKL_HTTP_QUERY_RAW_HEADERS = 21,
    /// The response's lines as received, with their line ends (CR LF).
    SKL_HTTP_QUERY_RAW_HEADERS_CRLF = 22,
    /// The Connection header.
    SKL_HTTP_QUERY_CONNECTION = 23,
    /// The Accept header.
    SKL_HTTP_QUERY_ACCEPT = 24,
    /// The Accept-Charset header.
    SKL_HTTP_QUERY_ACCEPT_CHARSET = 25,
    /// The Accept-Encoding header.
    SKL_HTTP_QUERY_ACCEPT_ENCODING = 26,
    /// The Accept-Language header.
    SKL_HTTP_QUERY_ACCEPT_LANGUAGE = 27,
    /// The Authorization header.
    SKL_HTTP_QUERY_AUTHORIZATION = 28,
    /// The Content-Encoding header.
    SKL_HTTP_QUERY_CONTENT_ENCODING = 29,
    /// The Forwarded header.
    SKL_HTTP_QUERY_FORWARDED = 30,
    /// The From header.
    SKL_HTTP_QUERY_FROM = 31,
    /// The If-Modified-Since header (a date level).
    SKL_HTTP_QUERY_IF_MODIFIED_SINCE = 32,
    /// The Location header.
    SKL_HTTP_QUERY_LOCATION = 33,
    /// The Orig-URI header.
    SKL_HTTP_QUERY_ORIG_URI = 34,
    /// The Referer header.
    SKL_HTTP_QUERY_REFERER = 35,
    /// The Retry-After header (a date level).
    SKL_HTTP_QUERY_RETRY_AFTER = 36,
    /// The Server header.
    SKL_HTTP_QUERY_SERVER = 37,
    /// The Title header.
    SKL_HTTP_QUERY_TITLE = 38,
    /// The User-Agent header.
    SKL_HTTP_QUERY_USER_AGENT = 39,
    /// The WWW-Authenticate header.
    SKL_HTTP_QUERY_WWW_AUTHENTICATE = 40,
    /// The Proxy-Authenticate header.
    SKL_HTTP_QUERY_PROXY_AUTHENTICATE = 41,
    /// The Accept-Ranges header.
    SKL_HTTP_QUERY_ACCEPT_RANGES = 42,
    /// The Set-Cookie header.
    SKL_HTTP_QUERY_SET_COOKIE = 43,
    /// The Cookie header.
    SKL_HTTP_QUERY_COOKIE = 44,
    /// The method of the request sent ("GET").
    SKL_HTTP_QUERY_REQUEST_METHOD = 45,
    /// The Refresh header.
    SKL_HTTP_QUERY_REFRESH = 46,
    /// The Content-Disposition header.
    SKL_HTTP_QUERY_CONTENT_DISPOSITION = 47,
    /// The Age header.
    SKL_HTTP_QUERY_AGE = 48,
    /// The Cache-Control header.
    SKL_HTTP_QUERY_CACHE_CONTROL = 49,
    /// The Content-Base header.
    SKL_HTTP_QUERY_CONTENT_BASE = 50,
    /// The Content-Location header.
    SKL_HTTP_QUERY_CONTENT_LOCATION = 51,
    /// The Content-MD5 header.
    SKL_HTTP_QUERY_CONTENT_MD5 = 52,
    /// The Content-Range header.
    SKL_HTTP_QUERY_CONTENT_RANGE = 53,
    /// The ETag header.
    SKL_HTTP_QUERY_ETAG = 54,
    /// The Host header.
    SKL_HTTP_QUERY_HOST = 55,
    /// The If-Match header.
    SKL_HTTP_QUERY_IF_MATCH = 56,
    /// The If-None-Match header.
    SKL_HTTP_QUERY_IF_NONE_MATCH = 57,
    /// The If-Range header (a date level).
    SKL_HTTP_QUERY_IF_RANGE = 58,
    /// The If-Unmodified-Since header (a date level).
    SKL_HTTP_QUERY_IF_UNMODIFIED_SINCE = 59,
    /// The Max-Forwards header.
    SKL_HTTP_QUERY_MAX_FORWARDS = 60,
    /// The Proxy-Authorization header.
    SKL_HTTP_QUERY_PROXY_AUTHORIZATION = 61,
    /// The Range header.
    SKL_HTTP_QUERY_RANGE = 62,
    /// The Transfer-Encoding header.
    SKL_HTTP_QUERY_TRANSFER_ENCODING = 63,
    /// The Upgrade header.
    SKL_HTTP_QUERY_UPGRADE = 64,
    /// The Vary header.
    SKL_HTTP_QUERY_VARY = 65,
    /// The Via header.
    SKL_HTTP_QUERY_VIA = 66,
    /// The Warning header.
    SKL_HTTP_QUERY_WARNING = 67,
    /// A header that the query names itself; QueryInfo names none, so this level finds no header
    /// (12150).
    SKL_HTTP_QUERY_CUSTOM = 65535,
};

/// Bits of File::Attributes.
enum sklFileAttributes : std::int32_t {
    /// R: read-only; a listing sets it for an entry that its owner may not write.
    SKL_FILE_ATTRIBUTE_READONLY = 1,
    /// H: hidden; not set by a listing.
    SKL_FILE_ATTRIBUTE_HIDDEN = 2,
    /// S: a system file; not set by a listing.
    SKL_FILE_ATTRIBUTE_SYSTEM = 4,
    /// D: a folder; a listing sets it for every folder (those go to Folders).
    SKL_FILE_ATTRIBUTE_DIRECTORY = 16,
    /// A: to be archived; not set by a listing.
    SKL_FILE_ATTRIBUTE_ARCHIVE = 32,
    /// N: a plain file; a listing sets it for every file.
    SKL_FILE_ATTRIBUTE_NORMAL = 128,
    /// T: temporary; not set by a listing.
    SKL_FILE_ATTRIBUTE_TEMPORARY = 256,
    /// C: compressed; not set by a listing.
    SKL_FILE_ATTRIBUTE_COMPRESSED = 2048,
};

/// Transfer types of FTP::Upload and FTP::Download.
enum sklTransferFlags : std::int32_t {
    /// Text transfer (TYPE A); the server may convert line ends.
    SKL_INTERNET_FLAG_TRANSFER_ASCII = 1,
    /// Byte-for-byte transfer (TYPE I).
    SKL_INTERNET_FLAG_TRANSFER_BINARY = 2,
};

/// Default port numbers.
enum sklPortType : std::int32_t {
    SKL_INTERNET_DEFAULT_FTP_PORT = 21, ///< FTP (and FTP with explicit TLS).
    SKL_INTERNET_DEFAULT_GOPHER_PORT = 70, ///< Gopher.
    SKL_INTERNET_DEFAULT_HTTP_PORT = 80, ///< HTTP.
    SKL_INTERNET_DEFAULT_HTTPS_PORT = 443, ///< HTTPS.
};

/// Maximum lengths, in characters, of URL parts.
enum sklMaxLengths : std::int32_t {
    SKL_INTERNET_MAX_HOST_NAME_LENGTH = 256, ///< A host name.
    SKL_INTERNET_MAX_USER_NAME_LENGTH = 128, ///< A user name.
    SKL_INTERNET_MAX_PASSWORD_LENGTH = 128, ///< A password.
    SKL_INTERNET_MAX_PORT_NUMBER_LENGTH = 5, ///< The digits of a port.
    SKL_INTERNET_MAX_PORT_NUMBER_VALUE = 65535, ///< Not a length: the highest port number.
    SKL_INTERNET_MAX_PATH_LENGTH = 2048, ///< A path.
    SKL_INTERNET_MAX_SCHEME_LENGTH = 32, ///< A scheme.
    /// The scheme's 32, three characters of separator and the path's 2048; no NUL counted.
    SKL_INTERNET_MAX_URL_LENGTH = 2083,
};

/// HTTP status codes.
enum sklHTTPStatus : std::int32_t {
    SKL_HTTP_STATUS_CONTINUE = 100, ///< 100 Continue.
    SKL_HTTP_STATUS_SWITCH_PROTOCOLS = 101, ///< 101 Switching Protocols.
    SKL_HTTP_STATUS_OK = 200, ///< 200 OK.
    SKL_HTTP_STATUS_CREATED = 201, ///< 201 Created.
    SKL_HTTP_STATUS_ACCEPTED = 202, ///< 202 Accepted.
    SKL_HTTP_STATUS_PARTIAL = 203, ///< 203 Non-Authoritative Information.
    SKL_HTTP_STATUS_NO_CONTENT = 204, ///< 204 No Content.
    SKL_HTTP_STATUS_RESET_CONTENT = 205, ///< 205 Reset Content.
    SKL_HTTP_STATUS_PARTIAL_CONTENT = 206, ///< 206 Partial Content.
    SKL_HTTP_STATUS_AMBIGUOUS = 300, ///< 300 Multiple Choices.
    SKL_HTTP_STATUS_MOVED = 301, ///< 301 Moved Permanently.
    SKL_HTTP_STATUS_REDIRECT = 302, ///< 302 Found.
    SKL_HTTP_STATUS_REDIRECT_METHOD = 303, ///< 303 See Other.
    SKL_HTTP_STATUS_NOT_MODIFIED = 304, ///< 304 Not Modified.
    SKL_HTTP_STATUS_USE_PROXY = 305, ///< 305 Use Proxy.
    SKL_HTTP_STATUS_REDIRECT_KEEP_VERB = 307, ///< 307 Temporary Redirect.
    SKL_HTTP_STATUS_BAD_REQUEST = 400, ///< 400 Bad Request.
    SKL_HTTP_STATUS_DENIED = 401, ///< 401 Unauthorized.
    SKL_HTTP_STATUS_PAYMENT_REQ = 402, ///< 402 Payment Required.
    SKL_HTTP_STATUS_FORBIDDEN = 403, ///< 403 Forbidden.
    SKL_HTTP_STATUS_NOT_FOUND = 404, ///< 404 Not Found.
    SKL_HTTP_STATUS_BAD_METHOD = 405, ///< 405 Method Not Allowed.
    SKL_HTTP_STATUS_NONE_ACCEPTABLE = 406, ///< 406 Not Acceptable.
    SKL_HTTP_STATUS_PROXY_AUTH_REQ = 407, ///< 407 Proxy Authentication Required.
    SKL_HTTP_STATUS_REQUEST_TIMEOUT = 408, ///< 408 Request Timeout.
    SKL_HTTP_STATUS_CONFLICT = 409, ///< 409 Conflict.
    SKL_HTTP_STATUS_GONE = 410, ///< 410 Gone.
    SKL_HTTP_STATUS_LENGTH_REQUIRED = 411, ///< 411 Length Required.
    SKL_HTTP_STATUS_PRECOND_FAILED = 412, ///< 412 Precondition Failed.
    SKL_HTTP_STATUS_REQUEST_TOO_LARGE = 413, ///< 413 Payload Too Large.
    SKL_HTTP_STATUS_URI_TOO_LONG = 414, ///< 414 URI Too Long.
    SKL_HTTP_STATUS_UNSUPPORTED_MEDIA = 415, ///< 415 Unsupported Media Type.
    SKL_HTTP_STATUS_SERVER_ERROR = 500, ///< 500 Internal Server Error.
    SKL_HTTP_STATUS_NOT_SUPPORTED = 501, ///< 501 Not Implemented.
    SKL_HTTP_STATUS_BAD_GATEWAY = 502, ///< 502 Bad Gateway.
    SKL_HTTP_STATUS_SERVICE_UNAVAIL = 503, ///< 503 Service Unavailable.
    SKL_HTTP_STATUS_GATEWAY_TIMEOUT = 504, ///< 504 Gateway Timeout.
    SKL_HTTP_STATUS_VERSION_NOT_SUP = 505, ///< 505 HTTP Version Not Supported.
    SKL_HTTP_STATUS_FIRST = 100, ///< The lowest code of this set.
    SKL_HTTP_STATUS_LAST = 505, ///< The highest code of this set.
};

/// Option numbers of the Internet layer's option calls.
enum sklInternetOptions : std::int32_t {
    /// The status callback.
    SKL_INTERNET_OPTION_CALLBACK = 1,
    /// The time-out of a connect, in milliseconds.
    SKL_INTERNET_OPTION_CONNECT_TIMEOUT = 2,
    /// How often a connect is tried again.
    SKL_INTERNET_OPTION_CONNECT_RETRIES = 3,
    /// The delay between two tries of a connect.
    SKL_INTERNET_OPTION_CONNECT_BACKOFF = 4,
    /// The time-out of sending a request, in milliseconds.
    SKL_INTERNET_OPTION_SEND_TIMEOUT = 5,
    /// The same number: the time-out of sending on an FTP control connection.
    SKL_INTERNET_OPTION_CONTROL_SEND_TIMEOUT = 5,
    /// The time-out of receiving an answer, in milliseconds.
    SKL_INTERNET_OPTION_RECEIVE_TIMEOUT = 6,
    /// The same number: the time-out of receiving on an FTP control connection.
    SKL_INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT = 6,
    /// The time-out of sending on an FTP data connection.
    SKL_INTERNET_OPTION_DATA_SEND_TIMEOUT = 7,
    /// The time-out of receiving on an FTP data connection.
    SKL_INTERNET_OPTION_DATA_RECEIVE_TIMEOUT = 8,
    /// The kind of a handle.
    SKL_INTERNET_OPTION_HANDLE_TYPE = 9,
    /// The time-out of waiting for an active FTP data connection.
    SKL_INTERNET_OPTION_LISTEN_TIMEOUT = 11,
    /// The size of the read buffer.
    SKL_INTERNET_OPTION_READ_BUFFER_SIZE = 12,
    /// The size of the write buffer.
    SKL_INTERNET_OPTION_WRITE_BUFFER_SIZE = 13,
    /// The id of an asynchronous operation.
    SKL_INTERNET_OPTION_ASYNC_ID = 15,
    /// The priority of an asynchronous operation.
    SKL_INTERNET_OPTION_ASYNC_PRIORITY = 16,
    /// The handle a handle was made from.
    SKL_INTERNET_OPTION_PARENT_HANDLE = 21,
    /// Whether the connection is kept alive.
    SKL_INTERNET_OPTION_KEEP_CONNECTION = 22,
    /// Flags of the request as it went.
    SKL_INTERNET_OPTION_REQUEST_FLAGS = 23,
    /// The system error behind the last Internet error.
    SKL_INTERNET_OPTION_EXTENDED_ERROR = 24,
    /// Offline mode.
    SKL_INTERNET_OPTION_OFFLINE_MODE = 26,
    /// The stream handle of a cache file.
    SKL_INTERNET_OPTION_CACHE_STREAM_HANDLE = 27,
    /// The user name of a connection.
    SKL_INTERNET_OPTION_USERNAME = 28,
    /// The password of a connection.
    SKL_INTERNET_OPTION_PASSWORD = 29,
    /// Asynchronous operation.
    SKL_INTERNET_OPTION_ASYNC = 30,
    /// The bits of sklInternetSecurityOptions.
    SKL_INTERNET_OPTION_SECURITY_FLAGS = 31,
    /// The server's certificate, as a record.
    SKL_INTERNET_OPTION_SECURITY_CERTIFICATE_STRUCT = 32,
    /// The name of the file that holds the resource.
    SKL_INTERNET_OPTION_DATAFILE_NAME = 33,
    /// The URL of a request.
    SKL_INTERNET_OPTION_URL = 34,
    /// The server's certificate, as text.
    SKL_INTERNET_OPTION_SECURITY_CERTIFICATE = 35,
    /// The strength of the encryption key, in bits.
    SKL_INTERNET_OPTION_SECURITY_KEY_BITNESS = 36,
    /// Reads the settings again.
    SKL_INTERNET_OPTION_REFRESH = 37,
    /// The proxy settings.
    SKL_INTERNET_OPTION_PROXY = 38,
    /// Tells that the settings changed.
    SKL_INTERNET_OPTION_SETTINGS_CHANGED = 39,
    /// The version of the Internet layer.
    SKL_INTERNET_OPTION_VERSION = 40,
    /// The User-Agent text.
    SKL_INTERNET_OPTION_USER_AGENT = 41,
    /// Ends the browser session.
    SKL_INTERNET_OPTION_END_BROWSER_SESSION = 42,
    /// The user name for the proxy.
    SKL_INTERNET_OPTION_PROXY_USERNAME = 43,
    /// The password for the proxy.
    SKL_INTERNET_OPTION_PROXY_PASSWORD = 44,
    /// The context value of a handle.
    SKL_INTERNET_OPTION_CONTEXT_VALUE = 45,
    /// The most connections to one server.
    SKL_INTERNET_OPTION_CONNECT_LIMIT = 46,
    /// The client certificate to use.
    SKL_INTERNET_OPTION_SECURITY_SELECT_CLIENT_CERT = 47,
    /// The policy settings.
    SKL_INTERNET_OPTION_POLICY = 48,
    /// The time-out of a disconnected state.
    SKL_INTERNET_OPTION_DISCONNECTED_TIMEOUT = 49,
    /// The connected state.
    SKL_INTERNET_OPTION_CONNECTED_STATE = 50,
    /// The idle state.
    SKL_INTERNET_OPTION_IDLE_STATE = 51,
    /// Offline semantics.
    SKL_INTERNET_OPTION_OFFLINE_SEMANTICS = 52,
    /// The second key of a cache entry.
    SKL_INTERNET_OPTION_SECONDARY_CACHE_KEY = 53,
    /// The filter of the status callback.
    SKL_INTERNET_OPTION_CALLBACK_FILTER = 54,
    /// The time a connect took.
    SKL_INTERNET_OPTION_CONNECT_TIME = 55,
    /// The rate of sending.
    SKL_INTERNET_OPTION_SEND_THROUGHPUT = 56,
    /// The rate of receiving.
    SKL_INTERNET_OPTION_RECEIVE_THROUGHPUT = 57,
    /// The priority of a request.
    SKL_INTERNET_OPTION_REQUEST_PRIORITY = 58,
    /// The HTTP version of requests.
    SKL_INTERNET_OPTION_HTTP_VERSION = 59,
    /// Starts a new session of the URL cache.
    SKL_INTERNET_OPTION_RESET_URLCACHE_SESSION = 60,
    /// The errors that the caller can handle.
    SKL_INTERNET_OPTION_ERROR_MASK = 62,
    /// The lowest option number.
    SKL_INTERNET_FIRST_OPTION = 1,
    /// The highest option number.
    SKL_INTERNET_LAST_OPTION = 62,
};

/// Bits of the security-flags option (SKL_INTERNET_OPTION_SECURITY_FLAGS).
enum sklInternetSecurityOptions : std::int32_t {
    /// Skips the revocation check; changes nothing here: certificates are always checked.
    SKL_SECURITY_FLAG_IGNORE_REVOCATION = 0x80,
    /// Accepts an unknown authority; changes nothing here: certificates are always checked.
    SKL_SECURITY_FLAG_IGNORE_UNKNOWN_CA = 0x100,
    /// Accepts a certificate made for another use; changes nothing here: certificates are always
    /// checked.
    SKL_SECURITY_FLAG_IGNORE_WRONG_USAGE = 0x200,
    /// Accepts a certificate for another host name; changes nothing here: host names are always
    /// checked.
    SKL_SECURITY_FLAG_IGNORE_CERT_CN_INVALID = 0x1000,
    /// Accepts an expired certificate; changes nothing here: certificates are always checked.
    SKL_SECURITY_FLAG_IGNORE_CERT_DATE_INVALID = 0x2000,
    /// Lets a redirect from HTTP to HTTPS be followed (else 12039).
    SKL_SECURITY_FLAG_IGNORE_REDIRECT_TO_HTTPS = 0x4000,
    /// Lets a redirect from HTTPS to HTTP be followed (else 12040).
    SKL_SECURITY_FLAG_IGNORE_REDIRECT_TO_HTTP = 0x8000,
};

/// Flags of a streamed request's begin and end; these two have no SKL_ prefix.
enum sklHSRUploadFlags : std::int32_t {
    HSR_ASYNC = 1, ///< The begin or end of the streamed request runs asynchronously.
    HSR_SYNC = 4, ///< The begin or end of the streamed request runs synchronously.
};

namespace detail {
template <class E> struct IsConstantSet : std::false_type {};
#define SKIFFLINE_CONSTANT_SET(E) template <> struct IsConstantSet<E> : std::true_type {};
SKIFFLINE_CONSTANT_SET(sklErrors)
SKIFFLINE_CONSTANT_SET(sklInternetSchemes)
SKIFFLINE_CONSTANT_SET(sklICUFlags)
SKIFFLINE_CONSTANT_SET(sklInternetOpenFlags)
SKIFFLINE_CONSTANT_SET(sklOpenFlags)
SKIFFLINE_CONSTANT_SET(sklConnectFlags)
SKIFFLINE_CONSTANT_SET(sklHttpRequestType)
SKIFFLINE_CONSTANT_SET(sklAddRequestFlags)
SKIFFLINE_CONSTANT_SET(sklQueryInfoLevels)
SKIFFLINE_CONSTANT_SET(sklFileAttributes)
SKIFFLINE_CONSTANT_SET(sklTransferFlags)
SKIFFLINE_CONSTANT_SET(sklPortType)
SKIFFLINE_CONSTANT_SET(sklMaxLengths)
SKIFFLINE_CONSTANT_SET(sklHTTPStatus)
SKIFFLINE_CONSTANT_SET(sklInternetOptions)
SKIFFLINE_CONSTANT_SET(sklInternetSecurityOptions)
SKIFFLINE_CONSTANT_SET(sklHSRUploadFlags)
#undef SKIFFLINE_CONSTANT_SET
} // namespace detail

/// One of the constant sets of this header, whose members combine with | and &.
template <class E>
concept ConstantSet = detail::IsConstantSet<E>::value;

/// Members of two sets (or of one) combine into a plain 32-bit value, as the platform's do.
template <ConstantSet A, ConstantSet B>
constexpr std::int32_t operator|(A a, B b) noexcept
{
    return static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b);
}

/// The bits that two members (of two sets or of one) have in common, as a plain 32-bit value.
template <ConstantSet A, ConstantSet B>
constexpr std::int32_t operator&(A a, B b) noexcept
{
    return static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b);
}

} // namespace Skiffline
