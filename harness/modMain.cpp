/*
 * Keeps the help topics in a table compiled into the program and puts one of them on the screen.
 * sShowHelpPopup fetches a text by its id through fLoadResString, turns the stored marks into line
 * breaks and hands the result to the shared pop-up, so a topic opened while another still shows
 * replaces it in the same window.
 */
#include "modMain.h"

#include "frmPopup.h"

namespace modMain {
namespace {

// The example addresses of the texts: an upload target on the local machine's web server, and
// the RFC that tells how a form is posted.
#define SKL_UPLOAD_EXAMPLE "http://localhost/uploadFolder/UploadFile.zip"
#define SKL_RFC_ADDRESS "https://www.rfc-editor.org/rfc/rfc1866.txt"

// Adjacent literals join into one text, which is how the address macros end up inside the
// sentences; they must therefore stay string literals.
const struct {
    int id;
    const char* text;
} kStrings[] = {
    {101, "If this checkbox is checked, then the \"PUT\" verb is used as the request type for the "
          "upload request made to the server. In this case, the \"Server\" textbox must contain "
          "the path where you want to place the uploaded file on the server. For example,"
          "||" SKL_UPLOAD_EXAMPLE "||||"
          "Under IIS 4/5, the folder must have \"Write\" permissions enabled in the MMC."
          "||||"
          "If this checkbox is not checked, then the object uses the \"POST\" method to send the "
          "bytes to the server. The \"Server\" textbox in this case must point to a URL which is "
          "setup to  receive the bytes on the server (for example, an ASP page)."},
    {102, "Contains the server PATH where you want to upload the file. Example,"
          "||" SKL_UPLOAD_EXAMPLE},
    {103, "The path to the local file you want to upload. Example,||c:\\temp\\uploadfile.zip"},
    {104, "This is the URL that the form POSTS to. For example, if sample.asp posted it's results "
          "to results.asp then the HTML code it would represent is||<form "
          "action=\"_vti_bin/shtml.exe/search.htm\" method=\"POST\">"},
    {105, "This is a concatenated listed of all the values that should be POSTed back to the web "
          "server.||In order to determine what arguments to concatenate together, you will need "
          "to inpect the HTML of the form in question.||For concatenation rules and other "
          "posting rules, refer to section 8.2 of the RFC 1866 (" SKL_RFC_ADDRESS ")."},
    {106, "Get HTML - Retrieve a text file's contents as a string||||Save Binary - Download the "
          "file specified in step (1) to the hard disk||||Save HTML - For HTML files, save the "
          "content retrieved in step (2) to the hard disk||||End - The last step (recommended; "
          "to assure cleanup)"},
    {107, "Indicates what information associated with an HTTP request to retrieve."},
};

#undef SKL_UPLOAD_EXAMPLE
#undef SKL_RFC_ADDRESS

} // namespace

QString fLoadResString(int id)
{
    // Searched from the top by id, so the rows may stand in any order, and of two with the same id
    // the first would win.
    for (const auto& entry : kStrings) {
        if (entry.id == id)
            return QString::fromUtf8(entry.text);
    }
    return {};
}

void sShowHelpPopup(int id, const QString& caption)
{
    // Marks are replaced from left to right without overlap, so "||||" counts as two and leaves a
    // blank line between paragraphs. Text 103 has one mark and puts its example path on a second
    // line. An unknown id still opens the pop-up, with no text.
    const QString text = fLoadResString(id).replace(QStringLiteral("||"), QStringLiteral("\r\n"));
    frmPopup::Instance()->ShowText(caption, text);
}

} // namespace modMain
