/*
 * Fills the table of info levels with constant data; no function here reads or changes it. An
 * entry is a pair of strings: the constant's name spelled out as text, and a sentence about it.
 * The entries carry no number of their own, so the order in which they are written is what ties a
 * sentence to a level's value. Ten levels share one of the two fixed notices defined first, and
 * the other 58 have their sentence written in place. The strings are literals, so a caller may
 * hold on to the pointers until the program ends and must not free them.
 */
#include "QueryLevels.h"

namespace QueryLevels {
namespace {
// Takes the place of the sentence for seven levels, for example SKL_HTTP_QUERY_LINK at position 16
// and SKL_HTTP_QUERY_TITLE at position 38. Such levels keep their entry because leaving one out
// would move the later ones down: without position 16, SKL_HTTP_QUERY_PRAGMA would slip from 17 to
// 16 and be taken for another level. The entries copy the pointer, so a new wording here reaches
// all seven at once.
const char* const kObsolete = "Obsolete - Maintained for legacy application compatibility only";
// The notice of three levels: SKL_HTTP_QUERY_MESSAGE_ID at position 12,
// SKL_HTTP_QUERY_DERIVED_FROM at 14 and SKL_HTTP_QUERY_COST at 15. This text is the only thing
// that marks them; Level has no flag for it, so code that must treat these levels differently
// cannot tell them apart by a field. Both notices have to stay above the table, which uses them by
// name.
const char* const kUnsupported = "No longer supported";
} // namespace

// The position is the level's value: counting from 0, SKL_HTTP_QUERY_STATUS_CODE is the twentieth
// entry and so has value 19, and SKL_HTTP_QUERY_WARNING closes the table at 67. Insert, remove or
// sort nothing without regard to that. One entry too many does not compile, but one too few does
// and leaves null pointers at the end. The header's extern declaration must be included first,
// since a const at namespace scope is otherwise local to its file. In the raw headers text the
// backslash is doubled so that the reader sees \0 and the string does not end there.
const std::array<Level, 68> kLevels = {{
    {"SKL_HTTP_QUERY_MIME_VERSION",
     "Receives the version of the MIME protocol that was used to construct the message"},
    {"SKL_HTTP_QUERY_CONTENT_TYPE", "Receives the content type of the resource (such as text/html)"},
    {"SKL_HTTP_QUERY_CONTENT_TRANSFER_ENCODING",
     "Receives the additional content coding that has been applied to the resource"},
    {"SKL_HTTP_QUERY_CONTENT_ID", "Receives the content identification"},
    {"SKL_HTTP_QUERY_CONTENT_DESCRIPTION", kObsolete},
    {"SKL_HTTP_QUERY_CONTENT_LENGTH", "Retrieves the size of the resource, in bytes"},
    {"SKL_HTTP_QUERY_CONTENT_LANGUAGE", "Retrieves the language that the content is in"},
    {"SKL_HTTP_QUERY_ALLOW", "Receives the methods supported by the server"},
    {"SKL_HTTP_QUERY_PUBLIC", "Receives the methods available at this server"},
    {"SKL_HTTP_QUERY_DATE", "Receives the date and time at which the message was originated"},
    {"SKL_HTTP_QUERY_EXPIRES",
     "Receives the date and time after which the resource should be considered outdated"},
    {"SKL_HTTP_QUERY_LAST_MODIFIED",
     "Receives the date and time at which the server believes the resource was last modified"},
    {"SKL_HTTP_QUERY_MESSAGE_ID", kUnsupported},
    {"SKL_HTTP_QUERY_URI",
     "Receives some or all of the Uniform Resource Identifiers (URIs) by which the Request-URI "
     "resource can be identified"},
    {"SKL_HTTP_QUERY_DERIVED_FROM", kUnsupported},
    {"SKL_HTTP_QUERY_COST", kUnsupported},
    {"SKL_HTTP_QUERY_LINK", kObsolete},
    {"SKL_HTTP_QUERY_PRAGMA",
     "Receives the implementation-specific directives that might apply to any recipient along "
     "the request/response chain"},
    {"SKL_HTTP_QUERY_VERSION",
     "Receives the HTTP version that the server used in its response (such as HTTP/1.0)"},
    {"SKL_HTTP_QUERY_STATUS_CODE", "Receives the status code returned by the server"},
    {"SKL_HTTP_QUERY_STATUS_TEXT",
     "Receives any additional text returned by the server on the response line"},
    {"SKL_HTTP_QUERY_RAW_HEADERS",
     "Receives all the headers returned by the server. Each header is terminated by '\\0' An "
     "additional '\\0' terminates the list of headers"},
    {"SKL_HTTP_QUERY_RAW_HEADERS_CRLF",
     "Receives all the headers returned by the server. Each header is separated by a carriage "
     "return/line feed (CR/LF) sequence"},
    {"SKL_HTTP_QUERY_CONNECTION",
     "Retrieves any options that are specified for a particular connection and must not be "
     "communicated by proxies over further connections"},
    {"SKL_HTTP_QUERY_ACCEPT", "Retrieves the acceptable media types for the response"},
    {"SKL_HTTP_QUERY_ACCEPT_CHARSET", "Retrieves the acceptable character sets for the response"},
    {"SKL_HTTP_QUERY_ACCEPT_ENCODING",
     "Retrieves the acceptable content-coding values for the response"},
    {"SKL_HTTP_QUERY_ACCEPT_LANGUAGE",
     "Retrieves the acceptable natural languages for the response"},
    {"SKL_HTTP_QUERY_AUTHORIZATION", "Retrieves the authorization credentials used for a request"},
    {"SKL_HTTP_QUERY_CONTENT_ENCODING",
     "Retrieves any additional content codings that have been applied to the entire resource"},
    {"SKL_HTTP_QUERY_FORWARDED", kObsolete},
    {"SKL_HTTP_QUERY_FROM",
     "Retrieves the e-mail address for the human user who controls the requesting user agent if "
     "the From header is given"},
    {"SKL_HTTP_QUERY_IF_MODIFIED_SINCE", "Retrieves the contents of the If-Modified-Since header"},
    {"SKL_HTTP_QUERY_LOCATION",
     "Retrieves the absolute Uniform Resource Identifier (URI) used in a Location response-header"},
    {"SKL_HTTP_QUERY_ORIG_URI", kObsolete},
    {"SKL_HTTP_QUERY_REFERER",
     "Receives the Uniform Resource Identifier (URI) of the resource where the requested URI was "
     "obtained"},
    {"SKL_HTTP_QUERY_RETRY_AFTER",
     "Retrieves the amount of time the service is expected to be unavailable"},
    {"SKL_HTTP_QUERY_SERVER",
     "Retrieves information about the software used by the origin server to handle the request"},
    {"SKL_HTTP_QUERY_TITLE", kObsolete},
    {"SKL_HTTP_QUERY_USER_AGENT",
     "Retrieves information about the user agent that made the request"},
    {"SKL_HTTP_QUERY_WWW_AUTHENTICATE",
     "Retrieves the authentication scheme and realm returned by the server"},
    {"SKL_HTTP_QUERY_PROXY_AUTHENTICATE",
     "Retrieves the authentication scheme and realm returned by the proxy"},
    {"SKL_HTTP_QUERY_ACCEPT_RANGES",
     "Retrieves the types of range requests that are accepted for a resource"},
    {"SKL_HTTP_QUERY_SET_COOKIE", "Receives the value of the cookie set for the request"},
    {"SKL_HTTP_QUERY_COOKIE", "Retrieves any cookies associated with the request"},
    {"SKL_HTTP_QUERY_REQUEST_METHOD",
     "Receives the verb that is being used in the request, typically GET or POST"},
    {"SKL_HTTP_QUERY_REFRESH", kObsolete},
    {"SKL_HTTP_QUERY_CONTENT_DISPOSITION", kObsolete},
    {"SKL_HTTP_QUERY_AGE",
     "Retrieves the Age response-header field, which contains the sender's estimate of the "
     "amount of time since the response was generated at the origin server"},
    {"SKL_HTTP_QUERY_CACHE_CONTROL", "Retrieves the cache control directives"},
    {"SKL_HTTP_QUERY_CONTENT_BASE",
     "Retrieves the base URI (Uniform Resource Identifier) for resolving relative URLs within "
     "the entity"},
    {"SKL_HTTP_QUERY_CONTENT_LOCATION",
     "Retrieves the resource location for the entity enclosed in the message"},
    {"SKL_HTTP_QUERY_CONTENT_MD5",
     "Retrieves an MD5 digest of the entity-body for the purpose of providing an end-to-end "
     "integrity check"},
    {"SKL_HTTP_QUERY_CONTENT_RANGE",
     "Retrieves the location in the full entity-body where the partial entity-body should be "
     "inserted and the total size of the full entity-body"},
    {"SKL_HTTP_QUERY_ETAG", "Retrieves the entity tag for the associated entity"},
    {"SKL_HTTP_QUERY_HOST",
     "Retrieves the Internet host and port number of the resource being requested"},
    {"SKL_HTTP_QUERY_IF_MATCH", "Retrieves the contents of the If-Match request-header field"},
    {"SKL_HTTP_QUERY_IF_NONE_MATCH",
     "Retrieves the contents of the If-None-Match request-header field"},
    {"SKL_HTTP_QUERY_IF_RANGE", "Retrieves the contents of the If-Range request-header field"},
    {"SKL_HTTP_QUERY_IF_UNMODIFIED_SINCE",
     "Retrieves the contents of the If-Unmodified-Since request-header field"},
    {"SKL_HTTP_QUERY_MAX_FORWARDS",
     "Retrieves the number of proxies or gateways that can forward the request to the next "
     "inbound server"},
    {"SKL_HTTP_QUERY_PROXY_AUTHORIZATION",
     "Retrieves the header that is used to identify the user to a proxy that requires "
     "authentication. This header can only be retrieved before the request is sent to the "
     "server."},
    {"SKL_HTTP_QUERY_RANGE", "Retrieves the byte range of an entity"},
    {"SKL_HTTP_QUERY_TRANSFER_ENCODING",
     "Retrieves the type of transformation that has been applied to the message body so it can "
     "be safely transferred between the sender and recipient"},
    {"SKL_HTTP_QUERY_UPGRADE",
     "Retrieves the additional communication protocols that are supported by the server"},
    {"SKL_HTTP_QUERY_VARY",
     "Retrieves the header that indicates that the entity was selected from a number of "
     "available representations of the response using server-driven negotiation"},
    {"SKL_HTTP_QUERY_VIA",
     "Retrieves the intermediate protocols and recipients between the user agent and the server "
     "on requests, and between the origin server and the client on responses"},
    {"SKL_HTTP_QUERY_WARNING",
     "Retrieves additional information about the status of a response that might not be "
     "reflected by the response status code"},
}};

} // namespace QueryLevels
