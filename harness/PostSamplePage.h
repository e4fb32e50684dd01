// The "POST Sample" page: posts a line of form arguments to a URL with a throw-away HTTP
// object and shows the server's answer; failures go to the message line.
#pragma once

#include <QWidget>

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
    // The POST: never empties the message line first, never shows the error box.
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
    frmHTTP& m_window;
};
