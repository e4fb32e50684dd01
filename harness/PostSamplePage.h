// The "POST Sample" page: posts a line of form arguments to a URL with a throw-away HTTP
// object and shows the server's answer; failures go to the message line.
#pragma once

#include <QWidget>

namespace Skiffline {
class HTTP;
}

class LinkLabel;
class QCursor;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class frmHTTP;

class PostSamplePage : public QWidget {
    Q_OBJECT
public:
    explicit PostSamplePage(frmHTTP& window);

    // Gives the help links their custom cursor (start-up).
    void sSetLinkCursors(const QCursor& cursor);
    // The POST: never empties the message line first, never shows the error box. Esc cancels
    // it; the message line then says so.
    void cmdPost_Click();

    QGroupBox* FramePostInfo;
    LinkLabel* lblURL_0;
    QLineEdit* txtPostURL;
    LinkLabel* lblURL_1;
    QLineEdit* txtArgs;
    QPushButton* cmdPost;
    QGroupBox* FramePostResults;
    QPlainTextEdit* txtPostResults;

private:
    // Starts a session on post, connects, sends the form arguments and shows the answer.
    void sPost(Skiffline::HTTP& post);

    frmHTTP& m_window;
};
