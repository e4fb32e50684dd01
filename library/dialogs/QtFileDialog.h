// Qt's own open or save dialog set up from a file dialog request: its title, name filters,
// start folder, initial name, default extension and flags. A save dialog never asks before
// overwriting; with the create-prompt flag it asks before accepting a file that does not exist
// yet, and with path-must-exist it refuses a name in a folder that does not exist. Or Qt's
// folder chooser, from a folder dialog request. The detail view's Size, Type and Date Modified
// columns are as wide as what they show (Name takes the rest, or scrolls where that is too
// little), and the dialog is no larger than its screen's room.
#pragma once

#include <Skiffline/DialogBackend.h>

#include <QFileDialog>

class QHeaderView;

namespace Skiffline {

class QtFileDialog final : public QFileDialog {
    Q_OBJECT

public:
    QtFileDialog(QWidget* parent, const FileDialogRequest& request);
    QtFileDialog(QWidget* parent, const FolderDialogRequest& request);
    ~QtFileDialog() override;

protected:
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHeaderView* detailHeader() const;
    void fitDetailColumns();
    void keepNamesReadable();
    void fitToScreen();

    bool m_createPrompt;
    bool m_pathMustExist;
};

} // namespace Skiffline
