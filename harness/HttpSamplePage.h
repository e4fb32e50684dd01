// The "HTTP Sample" page: Start connects and opens a GET request, the combo box queries any
// header of the response, Get HTML fetches the document, Save downloads it, End disconnects.
#pragma once

#include <QMap>
#include <QWidget>

#include <functional>

namespace Skiffline {
class HTTP;
}

class HelpFrame;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class frmHTTP;

class HttpSamplePage : public QWidget {
    Q_OBJECT
public:
    explicit HttpSamplePage(frmHTTP& window);

    // Puts the 68 info-level names into cbxQueryOptions, level n at position n.
    void sFillQueryOptions();
    // Makes the text part of cbxQueryOptions read-only and gives it the thin flat edge.
    void sLockQueryOptionsText();
    // Builds m_colLevelDescriptions anew, keyed by the level's decimal text.
    void sLoadLevelDescriptions();

    // Raises the harness's "Connect" error for an empty address; else connects m_HTTP and opens
    // a GET request with the reload and no-cache-write flags, and the page turns Open.
    void sHttpStart();
    // The header query of the chosen level (-1 when none is chosen), of a fresh GET when a
    // cancel closed the request. Traps every failure: the value goes to txtResults, else the
    // last failure to the message line.
    void cbxQueryOptions_Click();
    // Fetches the document into txtResults; a request that a cancel closed is opened again
    // first (connect, a fresh GET).
    void sGetHtml();
    // Downloads the resource to a file that the library's save dialog asks for. A body that
    // Get HTML or an earlier Save has read, or a request that a cancel closed, is asked for
    // again first (connect, a fresh GET).
    void sSaveToDisk();
    // Disconnects m_HTTP; the page turns Idle.
    void sHttpEnd();

    QLabel* Label3;
    QLabel* lblWininetVersion;
    QGroupBox* Frame1_0;
    QLabel* Label1_0;
    QLineEdit* txtURL;
    QCheckBox* chkSecured;
    HelpFrame* Frame1_1;
    QComboBox* cbxQueryOptions;
    QLabel* lblItemDesc;
    HelpFrame* Frame3;
    QCheckBox* chkOverwrite;
    QGroupBox* Frame2;
    QPlainTextEdit* txtResults;

private:
    // Idle: Start enabled, the other steps disabled, the address editable; Open the reverse.
    void sSetOpen(bool open);

    // Connects http to the address and opens the page's GET request.
    void sOpenGetRequest(Skiffline::HTTP& http);
    // Opens the page's GET request again when a cancel closed the one of http: the library
    // keeps no request that a cancel ended, and the page goes on as before.
    void sReopenCancelledRequest(Skiffline::HTTP& http);
    // Runs transfer, which reads the body of the page's request on http, so that Esc cancels
    // it; a cancel closes the request (m_requestClosedSerial).
    void sTransfer(Skiffline::HTTP& http, const std::function<void()>& transfer);

    frmHTTP& m_window;
    QMap<QString, QString> m_colLevelDescriptions;
    // The serial of the m_HTTP object whose open request's body has been read to its end
    // (0: none), so that a new object that the upload put in is not taken for it.
    int m_bodyReadSerial = 0;
    // The serial of the m_HTTP object whose request a cancel closed (0: none).
    int m_requestClosedSerial = 0;
};
