/// \file
/// The FTP client: one session and one control connection at a time.
#pragma once

#include <Skiffline/Constants.h>
#include <Skiffline/Export.h>
#include <Skiffline/FTPEvents.h>
#include <Skiffline/Files.h>
#include <Skiffline/Folders.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Skiffline {

/// The FTP client object, for plain FTP, FTP over TLS and SFTP.
///
/// Every failure is raised as Skiffline::Error. With RaiseInternetAPIErrors false (the default)
/// a failed Internet call ends its operation quietly, without an error; the library's own errors
/// are raised either way.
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
/// A control connection that the server ended is made again with a new log-in, and the
/// directory the client had reached is restored on it.
class SKIFFLINE_EXPORT FTP {
public:
    /// A new object holds no handles and does not raise Internet errors.
    FTP();
    /// Closes nothing, by design: the session and connection stay open until InternetStop or
    /// Disconnect releases them (call one of them before the object goes).
    ~FTP();
    /// Not copyable: an object owns its handles.
    FTP(const FTP&) = delete;
    /// Not assignable: an object owns its handles.
    FTP& operator=(const FTP&) = delete;

    /// Receives the events of this object; nullptr for none. The listener must outlive its use.
    void SetEventSink(FTPEvents* sink);

    /// Asks the operation that runs now on the object to stop: a Download, Upload, HTML, an
    /// EnumerateFolder, a connect or a log-in ends before its next chunk (a wait within a
    /// moment) with Error 12017, raised whatever RaiseInternetAPIErrors says. The one member
    /// that any thread may call, also a FileProgress or StatusChanged handler; with nothing
    /// running it does nothing and is not remembered.
    void Cancel();

    /// Whether a failed Internet call raises an error (false in a new object).
    bool RaiseInternetAPIErrors() const;
    /// Sets whether a failed Internet call raises an error.
    void RaiseInternetAPIErrors(bool raise);

    /// The time-out of Option in milliseconds (30000 in a new object): one of
    /// SKL_INTERNET_OPTION_CONNECT_TIMEOUT, SKL_INTERNET_OPTION_SEND_TIMEOUT and
    /// SKL_INTERNET_OPTION_RECEIVE_TIMEOUT (Error 12009 for another option).
    std::int32_t Timeout(sklInternetOptions Option) const;
    /// Sets a time-out of this object, in milliseconds (at least 1, else Error 87).
    ///
    /// CONNECT bounds a connect with its TLS or SSH handshake; SEND how long an upload may go
    /// without a byte going out; RECEIVE how long a download, a listing or a command's reply may
    /// go without a byte coming in (a peer that moves less than 256 bytes a second over that
    /// time counts as stalled too). A stall past one of them ends the operation with 12002,
    /// under the error convention; Cancel still ends any wait at once. The value holds for the
    /// next exchange on the session and connection now open and on those opened later, in every
    /// transport (FTP, FTPS, SFTP). Error 12009 for another option; both errors are raised
    /// whatever RaiseInternetAPIErrors says.
    void SetTimeout(sklInternetOptions Option, std::int32_t Milliseconds);

    /// Creates a folder at the specified location on the remote server.
    ///
    /// One folder (MKD), relative to the current directory unless absolute.
    void CreateDirectory(const std::string& Path);

    /// Removes a file from the remote server.
    ///
    /// Sent to the server as DELE.
    void Delete(const std::string& FileName);

    /// Uploads the specified local file to the server on the FTP protocol.
    ///
    /// It is stored as UploadURL (STOR), in 4,096-byte chunks, with a FileProgress after each;
    /// without LocalFileName an open dialog asks (cancelled: nothing happens).
    /// OverWriteIfPresentOnServer is not consulted. A local file that cannot be read raises its
    /// system code (2: missing, 5: access denied) whatever RaiseInternetAPIErrors says, before
    /// anything goes to the server. A local file that ends before the length it had when the
    /// upload began (cut short meanwhile) ends the upload with its system code 38 (the end of
    /// the file), under RaiseInternetAPIErrors; one that grew is sent up to that length.
    /// With ResumeIfPresent an upload that ended early goes on: the server's copy keeps its N
    /// bytes (its size: SIZE, or over SFTP its size attribute) and the rest of the local file
    /// follows them (REST and STOR, or APPE where the server refuses that REST; SFTP appends);
    /// FileProgress counts the whole file. A server without the file gets all of it. A copy
    /// longer than the local file is left alone (Error SKL_ERROR_CANNOT_RESUME), as is a result
    /// whose size is not the local file's, and an ASCII upload that the server holds a part of
    /// (line ends differ on the two sides, so the part's length is no offset).
    void Upload(sklTransferFlags TransferType = SKL_INTERNET_FLAG_TRANSFER_BINARY,
                const std::string& LocalFileName = {}, const std::string& UploadURL = {},
                bool OverWriteIfPresentOnServer = false, std::int32_t hWnd = 0,
                const std::string& DialogTitle = {}, const std::string& Filter = "All Files|*.*",
                const std::string& StartInDirectory = {}, bool ResumeIfPresent = false);

    /// Downloads a file from the server on the FTP protocol and saves it locally.
    ///
    /// The remote file URL is fetched (RETR) in 4,096-byte chunks; without LocalFileName a save
    /// dialog asks (cancelled: nothing happens). An existing local file is replaced only with
    /// OverWriteIfPresent, and a name that holds anything but a regular file (a symbolic link
    /// that leads nowhere) counts as existing, also with ResumeIfPresent. The FileProgress after each chunk is the share of the size the last
    /// listing gave for URL (looked up as a bare name); when no listing gives it, every factor
    /// is 0. A failed or cancelled download leaves what was written closed on disk.
    /// With ResumeIfPresent (which wins over OverWriteIfPresent) a local file of N bytes is
    /// continued: REST N before RETR (SFTP reads from N) and the rest appended; FileProgress
    /// counts the N bytes too, and a file that was already whole gets one factor of 100. The
    /// transfer begins 4,096 bytes before N (REST N-4096), and those bytes must be the part's;
    /// where the server offers MDTM, the remote file's time must also be the one recorded with
    /// the local file (its extended attribute user.skiffline.remote-time) when its download
    /// began with ResumeIfPresent (a download without it asks no time and records none). A part of another version of the file, or a server that sends from elsewhere than
    /// asked, is left alone (Error SKL_ERROR_CANNOT_RESUME), as is a local file longer than the
    /// remote one, and a local part of an ASCII download.
    void Download(sklTransferFlags TransferType = SKL_INTERNET_FLAG_TRANSFER_BINARY,
                  const std::string& URL = {}, bool OverWriteIfPresent = false,
                  const std::string& LocalFileName = {}, std::int32_t hWnd = 0,
                  const std::string& DialogTitle = {}, const std::string& Filter = "All Files|*.*",
                  const std::string& StartInDirectory = {}, bool ResumeIfPresent = false);

    /// Wrapper to GetOpenFileName/GetSaveAsFileName API.
    ///
    /// Here it shows an open (OpenMode true) or save dialog: Qt's, on the thread that runs the
    /// program's QApplication; on any other thread and in a program without Qt it answers as
    /// cancelled (see DialogBackend.h). The chosen path, or empty when cancelled.
    std::string FileDialog(const std::string& InitialFileName, const std::string& DialogTitle,
                           const std::string& Filter, const std::string& DefaultExtension,
                           const std::string& StartInDirectory, bool OpenMode,
                           std::int32_t hWnd = 0);

    /// Renames a file on the remote ftp server.
    ///
    /// Sent to the server as RNFR and RNTO.
    void Rename(const std::string& OldFileName, const std::string& NewFileName);

    /// Changes the current path on the ftp server.
    ///
    /// Walks NewPath one "/"-separated segment at a time from the current directory ("/" alone
    /// goes to the root), creating missing folders when asked.
    void ChangeDirectory(const std::string& NewPath, bool AutoCreateMissingFolders = false);

    /// Returns the current directory on the remote server.
    ///
    /// The server is asked with PWD.
    std::string CurrentDirectory();

    /// Returns all the sub-folders found on the ftp server's working directory.
    ///
    /// Those of the last listing (EnumerateFolder); nothing is asked of the server.
    std::shared_ptr<Skiffline::Folders> Folders();
    /// Returns all the files found on the ftp server's working directory.
    ///
    /// Those of the last listing (EnumerateFolder); nothing is asked of the server.
    std::shared_ptr<Skiffline::Files> Files();

    /// Lists the current remote directory into Folders and Files (Path is not used).
    void EnumerateFolder(const std::string& Path = {});

    /// Resets the WinInet environment.
    ///
    /// Here: the same as InternetStop.
    void Disconnect();

    /// Allows user to select local folder to save the remote file in.
    ///
    /// Here it shows Qt's folder chooser on the thread that runs the program's QApplication; on
    /// any other thread and in a program without Qt it answers as cancelled (see
    /// DialogBackend.h). The folder's path, or empty when cancelled.
    std::string FolderDialog(std::int32_t hWnd, const std::string& DialogTitle,
                             const std::string& CurrentDirectory);

    /// Reclaims all open resources being used by the API functions.
    ///
    /// Here: closes the transfer, connection and session handles of the Internet layer.
    void InternetStop();

    /// Establish a connection to the remote server.
    ///
    /// Connects to the server of URL and logs in, anonymously without a UserName. The scheme
    /// chooses the transport: "ftp://" (or none) plain FTP, port 21; "ftpes://" FTP with explicit
    /// TLS, required (a server without AUTH TLS fails with 12157), port 21; "ftps://" FTP with
    /// implicit TLS, port 990. Certificates and host names are checked as for HTTPS (12045,
    /// 12037, 12038, 12157). "sftp://" SSH file transfer, port 22, host keys in ~/.ssh/known_hosts
    /// (or the file that the environment variable SKIFFLINE_KNOWN_HOSTS names, when set).
    /// A port in the URL is used; the URL's user, password and path are not.
    void Connect(const std::string& URL, bool UsePassiveMode = false,
                 const std::optional<std::string>& UserName = std::nullopt,
                 const std::optional<std::string>& Password = std::nullopt);

    /// Set up the class to make WinInet calls.
    ///
    /// Here it opens a session of the library's Internet layer, over libcurl (Flags:
    /// sklOpenFlags). A session that names a proxy (SKL_INTERNET_OPEN_TYPE_PROXY) carries no
    /// FTP: Connect then fails with 12033 unless the server is in ProxyBypass; the preconfigured
    /// type connects directly.
    void InternetStart(sklInternetOpenFlags AccessType = SKL_INTERNET_OPEN_TYPE_PRECONFIG,
                       const std::string& ProxyName = {}, const std::string& ProxyBypass = {},
                       std::int32_t Flags = 0);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace Skiffline
