#include "MessageTable.h"

#include <algorithm>
#include <iterator>

namespace Skiffline::inet {

namespace {

struct Message {
    std::uint32_t code;
    const char* text;
};

// Sorted by code.
constexpr Message kInternetMessages[] = {
    {12001, "No more Internet handles could be allocated."},
    {12002, "The operation timed out."},
    {12003, "The server returned extended information."},
    {12004, "An internal error occurred in the Internet layer."},
    {12005, "The URL is invalid."},
    {12006, "The URL does not use a recognized protocol."},
    {12007, "The server name or address could not be resolved."},
    {12008, "A protocol with the required capabilities was not found."},
    {12009, "The option is invalid."},
    {12010, "The length of the option is incorrect for its type."},
    {12011, "The option cannot be set."},
    {12012, "The Internet functions have been shut down."},
    {12013, "The user name was not allowed."},
    {12014, "The password was not allowed."},
    {12015, "The login request was denied."},
    {12016, "The requested operation is invalid."},
    {12017, "The operation was cancelled."},
    {12018, "The type of handle supplied is incorrect for this operation."},
    {12019, "The handle is in the wrong state for the requested operation."},
    {12020, "The request cannot be made on a proxy."},
    {12021, "A required setting could not be found."},
    {12022, "A required setting has an invalid value."},
    {12023, "Direct Internet access is not available."},
    {12024, "No context value was supplied."},
    {12025, "No status callback was supplied."},
    {12026, "There are outstanding requests."},
    {12027, "The information format is invalid."},
    {12028, "The requested item could not be found."},
    {12029, "A connection with the server could not be established."},
    {12030, "The connection with the server was terminated abnormally."},
    {12031, "The connection with the server was reset."},
    {12032, "The request must be made again."},
    {12033, "The proxy request is invalid."},
    {12034, "User interaction is required to complete the operation."},
    {12036, "The handle already exists."},
    {12037, "The date in the server's certificate is bad or has expired."},
    {12038, "The host name in the server's certificate is invalid or does not match."},
    {12039, "The redirection requires a change from a non-secure to a secure connection."},
    {12040, "The redirection requires a change from a secure to a non-secure connection."},
    {12041, "The content is not entirely secure."},
    {12042, "Posting data is changing from a secure to a non-secure connection."},
    {12043, "The data is being posted over a non-secure connection."},
    {12044, "The server requests a client certificate."},
    {12045, "The certificate authority is invalid or incorrect."},
    {12046, "Client authorization is not set up on this computer."},
    {12047, "The asynchronous worker thread could not be started."},
    {12048, "The redirection changes the protocol."},
    {12049, "A dialog is pending for this request."},
    {12050, "The dialog must be shown again."},
    {12052, "The data submitted over a secure connection is being redirected to a non-secure one."},
    {12053, "The request needs a removable medium to be inserted."},
    {12110, "The operation cannot be done while a file transfer is in progress."},
    {12111, "The FTP connection was dropped."},
    {12112, "No data connection could be made with the FTP server."},
    {12150, "The requested header could not be found."},
    {12151, "The server does not support the requested protocol level."},
    {12152, "The server returned an invalid or unrecognized response."},
    {12153, "The supplied header is invalid."},
    {12154, "The request made for header information is invalid."},
    {12155, "The header could not be added because it already exists."},
    {12156, "The redirection failed."},
    {12157, "An error occurred in the secure channel support."},
    {12158, "The file could not be written to the cache."},
    {12159, "The TCP/IP protocol is not available."},
    {12160, "The request was not redirected."},
    {12161, "The cookie needs confirmation."},
    {12162, "The cookie was declined by the server."},
    {12163, "The Internet connection has been lost."},
    {12164, "The server is unreachable."},
    {12165, "The proxy server is unreachable."},
    {12166, "The automatic proxy configuration script is invalid."},
    {12167, "The automatic proxy configuration script could not be downloaded."},
    {12168, "The redirection needs confirmation."},
    {12169, "The server's certificate is invalid."},
    {12170, "The server's certificate has been revoked."},
};

constexpr Message kSystemMessages[] = {
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {13, "The data is invalid."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {21, "The device is not ready."},
    {23, "Data error (cyclic redundancy check)."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {32, "The process cannot access the file because it is being used by another process."},
    {38, "Reached the end of the file."},
    {39, "The disk is full."},
    {53, "The network path was not found."},
    {80, "The file exists."},
    {82, "The directory or file cannot be created."},
    {87, "The parameter is incorrect."},
    {112, "There is not enough space on the disk."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {145, "The directory is not empty."},
    {161, "The specified path is invalid."},
    {183, "Cannot create a file when that file already exists."},
    {206, "The filename or extension is too long."},
    {267, "The directory name is invalid."},
    {1117, "The request could not be performed because of an I/O device error."},
    {1450, "Insufficient system resources exist to complete the requested service."},
};

template <std::size_t N>
const char* lookup(const Message (&table)[N], std::uint32_t code) noexcept
{
    const auto it = std::lower_bound(std::begin(table), std::end(table), code,
                                     [](const Message& m, std::uint32_t c) { return m.code < c; });
    return it != std::end(table) && it->code == code ? it->text : nullptr;
}

} // namespace

const char* internetMessageText(std::uint32_t code) noexcept
{
    return lookup(kInternetMessages, code);
}

const char* systemMessageText(std::uint32_t code) noexcept
{
    return lookup(kSystemMessages, code);
}

} // namespace Skiffline::inet
