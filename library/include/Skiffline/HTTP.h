/// \file
/// The HTTP and HTTPS client: one session, one connection and one current request at a time.
#pragma once

#include <Skiffline/Constants.h>
#include <Skiffline/Export.h>
#include <Skiffline/HTTPEvents.h>
#include <Skiffline/Variant.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Skiffline {

/// The HTTP and HTTPS client object.
///
/// Every failure is raised as Skiffline::Error. With RaiseInternetAPIErrors false a failed
/// Internet call raises nothing and the operation goes on with what the call left; the
/// library's own errors are raised either way.
///
/// Threads: an object is used from one thread, the one that made it, and raises its events on
/// that thread from inside the call that runs. Its handles are closed only from that thread and
/// never under a running transfer. Cancel is the one member that another thread may call:
/// every wait of a transfer, a connect or a log-in heeds it. It is also the one member that an
/// event handler may call on the object whose operation raised the event: any other operation
/// it starts there is refused with Error 12026, whatever RaiseInternetAPIErrors says, and the
/// running operation goes on.
///
/// Downloads write through a write-behind block of up to 64 KiB (one write per block, not per
/// 4,096-byte chunk); a failed write is still reported, at the latest when the file is closed.
class SKIFFLINE_EXPORT HTTP {
public:
    /// A new object holds no handles and raises Internet errors.
    HTTP();
    /// Stops the object (InternetStop), ignoring any error.
    ~HTTP();
    /// Not copyable: an object owns its handles.
    HTTP(const HTTP&) = delete;
    /// Not assignable: an object owns its handles.
    HTTP& operator=(const HTTP&) = delete;

    /// Receives the events of this object; nullptr for none. The listener must outlive its use.
    void SetEventSink(HTTPEvents* sink);

    /// Asks the operation that runs now on the object to stop: a Download, Upload, HTML, Body, an
    /// EnumerateFolder, a connect or a log-in ends before its next chunk (a wait within a
    /// moment) with Error 12017, raised whatever RaiseInternetAPIErrors says. The one member
    /// that any thread may call, also a FileProgress or StatusChanged handler; with nothing
    /// running it does nothing and is not remembered.
    void Cancel();

    /// Whether a failed Internet call raises an error (true in a new object).
    bool RaiseInternetAPIErrors() const;
    /// Sets whether a failed Internet call raises an error.
    void RaiseInternetAPIErrors(bool raise);

    /// The time-out of Option in milliseconds (30000 in a new object): one of
    /// SKL_INTERNET_OPTION_CONNECT_TIMEOUT, SKL_INTERNET_OPTION_SEND_TIMEOUT and
    /// SKL_INTERNET_OPTION_RECEIVE_TIMEOUT (Error 12009 for another option).
    std::int32_t Timeout(sklInternetOptions Option) const;
    /// Sets a time-out of this object, in milliseconds (at least 1, else Error 87).
    ///
    /// CONNECT bounds a connect with its TLS handshake; SEND how long a request body may go
    /// without a byte going out; RECEIVE how long an answer or a body may go without a byte
    /// coming in (a peer that moves less than 256 bytes a second over that time counts as
    /// stalled too). A stall past one of them ends the operation with 12002, under the error
    /// convention; Cancel still ends any wait at once. The value holds for the next exchange on
    /// the session, connection and request now open and on those opened later, over HTTP and
    /// HTTPS. Error 12009 for another option; both errors are raised whatever
    /// RaiseInternetAPIErrors says.
    void SetTimeout(sklInternetOptions Option, std::int32_t Milliseconds);

    /// Allows you to customize the UserAgent string.\ For Internet Explorer 5 running under Windows 2000, an example of the useragent value could be Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0).
    ///
    /// Here it sets the User-Agent text that the next InternetStart sends (empty:
    /// "WinInet-Skiffline"); a session already open keeps its own.
    void ImpersonateBrowser(const std::string& userAgent);

    /// Displays the standard Windows FileOpen dialog box.
    ///
    /// Here it shows an open (OpenMode true) or save dialog: Qt's, on the thread that runs the
    /// program's QApplication; on any other thread and in a program without Qt it answers as
    /// cancelled (see DialogBackend.h). The chosen path, or empty when cancelled.
    std::string FileDialog(const std::string& InitialFileName, const std::string& DialogTitle,
                           const std::string& Filter, const std::string& DefaultExtension,
                           const std::string& StartInDirectory, bool OpenMode,
                           std::int32_t hWnd = 0);

    /// Uploads the specified local file to the server using either the POST or PUT method.
    ///
    /// The file is the body of the open request, sent in 4,096-byte chunks.
    /// Returns the answer to a POST; empty for a PUT, a cancelled dialog, or a server that
    /// demanded a retry (announced by StatusChanged). Without FileName an open dialog asks. A
    /// local file that ends before the length it had when the upload began (cut short
    /// meanwhile) ends the upload with its system code 38 (the end of the file), under
    /// RaiseInternetAPIErrors; one that grew is sent up to that length.
    std::string Upload(const std::string& FileName = {}, bool ReplaceFileOnServerIfExists = false,
                       const std::string& DialogTitle = {}, std::int32_t hWnd = 0,
                       const std::string& Filter = "All Files|*.*",
                       const std::string& StartInDirectory = {});

    /// Saves the referenced WWW resource as a persisted file on the hard disk.
    ///
    /// The body of the current request goes to a local file, whose path is returned; without
    /// FileName a save dialog asks (empty when cancelled). An existing file is replaced only
    /// with OverWriteIfPresent; a name that holds anything but a regular file (a symbolic link
    /// that leads nowhere) counts as existing, also with ResumeIfPresent. The body is streamed, never held whole; a failed transfer leaves
    /// what was written closed on disk. FileProgress follows each piece, rounded to two places;
    /// without a Content-Length it is the estimate of HTML until the end, which reports 100.
    /// With ResumeIfPresent (which wins over OverWriteIfPresent) a local file of N bytes is
    /// continued: the request is sent (again) as HTTP/1.1 (some servers ignore a range asked
    /// for in HTTP/1.0) with "Range: bytes=N-", and "If-Range" with the strong ETag or the
    /// Last-Modified that the last Download of the URL on this object was given. A 206 is
    /// appended when it is the rest of the file: bytes N to the last byte of the total its
    /// Content-Range names, in a body of that many bytes. A 206 that carries another ETag or
    /// Last-Modified than the one sent (a server or cache that ignored If-Range) is of another
    /// version: the whole resource is asked for again (without Range), and written as for a
    /// 200. A 200 (the server ignores ranges, or the resource changed) writes the file again
    /// from its start; a 416 for a resource of N bytes leaves the whole file as it is (one
    /// FileProgress of 100). FileProgress counts the N bytes too. Error
    /// SKL_ERROR_CANNOT_RESUME, raised whatever RaiseInternetAPIErrors says, leaves the file of
    /// N bytes as it is for a local file longer than the resource, a 206 that is not the rest of
    /// the file (another first or last byte, no total, a Content-Length of another size) and
    /// any other answer; a 206 whose body brings more than its range has what it appended taken
    /// back, with the same error. A 206 whose body ends early keeps the bytes that came, for the
    /// next resume, as a cut download does: the short-body error (12031) when the server had
    /// given its length and errors are raised, else SKL_ERROR_CANNOT_RESUME.
    std::string Download(const std::string& FileName = {}, const std::string& InitialFileName = {},
                         bool OverWriteIfPresent = false, const std::string& DialogTitle = {},
                         std::int32_t hWnd = 0, const std::string& Filter = "All Files|*.*",
                         const std::string& StartInDirectory = {}, bool ResumeIfPresent = false);

    /// Returns the contents of a text file located on a remote server.
    ///
    /// Any other resource is saved through a save dialog and its path returned (empty when
    /// cancelled). FileProgress follows each piece of a GET's body: the exact percentage of the
    /// Content-Length, or without one an estimate that grows with the bytes received (50 after
    /// 1 MiB) and never passes 99.
    std::string HTML();

    /// Returns the body of the current request as bytes, whatever its content type.
    ///
    /// The request is sent first when it was not sent (once, as QueryInfo sends it), and its
    /// whole body is read into the result: no file is written and no dialog is shown, for a
    /// JSON, XML or image answer as for text. FileProgress follows each piece as Download gives
    /// it (the share of the Content-Length rounded to two places, or without one the estimate
    /// of HTML and 100 at the end), and Size is set as Download sets it. The body is held in
    /// memory, which grows with the bytes that arrive (a Content-Length reserves at most
    /// 64 MiB ahead). Errors follow the object's convention: with RaiseInternetAPIErrors false a
    /// failed read returns the bytes that came before it.
    std::string Body();

    /// Retrieves header information associated with an HTTP request.
    ///
    /// A response header or status as text (InfoLevel: a sklQueryInfoLevels value). Modifier
    /// flags added to the level are passed on with it:
    /// - SKL_HTTP_QUERY_FLAG_NUMBER (0x20000000): the value as a number, in 64 bits (a
    ///   Content-Length of 5 GiB reads as 5368709120);
    /// - 0x40000000 (system time), on a date level (Date, Expires, Last-Modified,
    ///   If-Modified-Since, Retry-After, If-Range, If-Unmodified-Since): the date as the
    ///   library's local date-and-time text, the form of the FTP listing's times (the time as
    ///   the server gave it, in GMT); 12150 when the header holds no date, 12154 on another level;
    /// - 0x10000000 (coalesce): the values of a header that came more than once, joined by ", "
    ///   as one value.
    ///
    /// Sends the request first when it was not sent: once, after which it counts as sent (when
    /// credentials were entered at that send's prompt, the fresh request it left is read, 12019,
    /// until the client sends it). With a default given it never raises and returns the default
    /// for an absent or empty value.
    Variant QueryInfo(std::int32_t InfoLevel,
                      const Variant& IgnoreErrAndReturnValueIfNull = Variant::Missing());

    /// Adds one or more free-format headers to the HTTP request handle and is intended for use by sophisticated clients that need detailed control over the exact request sent to the HTTP server.
    ///
    /// The lines are separated by CR LF (RequestFlags: sklAddRequestFlags).
    bool AddHeaders(const std::string& Header, std::int32_t RequestFlags);

    /// The method sends the appended headers to the server immediately if the SendImmediately argument is true (by default).
    ///
    /// There is no SendImmediately argument: every call sends the open request at once, with
    /// OptionalData as its body. It reports redirects and asks for credentials on 401/407 (then
    /// a fresh request is opened, to be sent again; the request counts as sent, so a QueryInfo
    /// reads the fresh request, 12019, until the client sends it). Redirects (301, 302, 303, 307
    /// and 308) are followed unless the request was opened with
    /// SKL_INTERNET_FLAG_NO_AUTO_REDIRECT: a 303, and a 301 or 302 after a POST, go on as a GET
    /// without the body; the others, 307 and 308 always, repeat the method and the body. One
    /// that cannot be followed (to another scheme, a malformed Location, past 20 hops) is the
    /// response, reported like one that was not to be followed.
    bool SendRequest(const std::optional<std::string>& OptionalData = std::nullopt);

    /// Opens a request channel to the specified WWW resource after a connection had been established by using the Connect method.
    ///
    /// A GET, POST or PUT request for the connected URL (Flags: sklConnectFlags). The request
    /// line carries the URL's path and query as written, its escapes kept (only bytes that
    /// cannot stand in a request line, such as spaces and controls, are escaped); it asks for
    /// \"Accept: */*\" except for a POST, a line that AddHeaders can replace or remove.
    /// Always returns the empty text.
    std::string OpenRequest(sklHttpRequestType RequestVerbType = SKL_HTTP_REQUEST_TYPE_GET,
                            std::int32_t Flags = 0);

    /// Connects to the specified URL.
    ///
    /// "http://" is assumed without a scheme; HTTPS is used when UseHTTPS or the URL says so. A
    /// port in the URL is used, else 443 or 80. Without a session it calls InternetStart first.
    void Connect(const std::string& URL, const std::optional<std::string>& UserName = std::nullopt,
                 const std::optional<std::string>& Password = std::nullopt, bool UseHTTPS = false);

    /// Returns the version of WinInet.dll.
    ///
    /// Here: the version of the libcurl that the library's Internet layer drives, "major.minor"
    /// (for example "8.14"). It needs no session.
    std::string WinInetVersion();

    /// Initializes the Win32 Internet functions so that they can be used from the class and the client.
    ///
    /// Here it opens a session of the library's Internet layer, over libcurl (ProxyName and
    /// ProxyBypass are used with the PROXY access type; Flags: sklOpenFlags).
    void InternetStart(sklInternetOpenFlags AccessType = SKL_INTERNET_OPEN_TYPE_PRECONFIG,
                       const std::string& ProxyName = {}, const std::string& ProxyBypass = {},
                       std::int32_t Flags = 0);

    /// The method closes all open internet handles and releases other resources held internally.
    ///
    /// Those are the request, connection and session handles.
    void InternetStop();

    /// Returns the header that needs to be appended to the request handle in order for a WWW server to process a POST operation correctly.
    ///
    /// That is "Content-Type: application/x-www-form-urlencoded", for a form POST.
    std::string HTTPPostHeaders() const;

    /// Returns the size, in bytes, of the document currently referenced.
    ///
    /// That is the size that HTML, Download or Body found: the Content-Length, -1 (HTML) or 100
    /// (Download, Body) when the server gave none (Download, Body: or gave 0). A length of 2 GiB
    /// or more does not fit: Size then reports 2147483647; transfers themselves count in 64
    /// bits, and QueryInfo reads such a Content-Length as its number.
    std::int32_t Size() const;

    /// Cleanup.
    ///
    /// The same as InternetStop.
    void Disconnect();

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace Skiffline
