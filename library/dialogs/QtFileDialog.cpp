#include "QtFileDialog.h"

#include "DialogFlags.h"
#include "QtNameFilters.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QTreeView>

namespace Skiffline {

QtFileDialog::QtFileDialog(QWidget* parent, const FileDialogRequest& request)
    : QFileDialog(parent, QString::fromStdString(request.title)),
      m_createPrompt(!request.open && (request.flags & kCreatePrompt) != 0),
      m_pathMustExist(!request.open && (request.flags & kPathMustExist) != 0)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::DontConfirmOverwrite);
    if (request.open) {
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode((request.flags & kFileMustExist) != 0 ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
    } else {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
    }
    const QStringList filters = qtNameFilters(request.filter);
    if (!filters.isEmpty())
        setNameFilters(filters);
    if (!request.startFolder.empty())
        setDirectory(QString::fromStdString(request.startFolder));
    if (request.defaultExtension)
        setDefaultSuffix(QString::fromStdString(*request.defaultExtension));
    if (!request.fileName.empty())
        selectFile(QString::fromStdString(request.fileName));
    fitDetailColumns();
}

QtFileDialog::~QtFileDialog()
{
    // Qt keeps the columns in the user's settings, which every Qt program's dialog reads: it
    // keeps their widths only, as a user's dragging would leave them.
    if (QHeaderView* header = detailHeader()) {
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setStretchLastSection(true);
    }
}

QHeaderView* QtFileDialog::detailHeader() const
{
    auto* details = findChild<QTreeView*>(QStringLiteral("treeView"));
    return details ? details->header() : nullptr;
}

void QtFileDialog::fitDetailColumns()
{
    // Qt gives the detail view's columns widths of sample texts, which cut a long type name
    // or date: Size, Type and Date Modified follow what they show, and Name takes the rest.
    QHeaderView* header = detailHeader();
    if (!header)
        return;
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
}

QtFileDialog::QtFileDialog(QWidget* parent, const FolderDialogRequest& request)
    : QFileDialog(parent, QString::fromStdString(request.title),
                  QString::fromStdString(request.startFolder)),
      m_createPrompt(false), m_pathMustExist(false)
{
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    setFileMode(QFileDialog::Directory);
    fitDetailColumns();
}

void QtFileDialog::accept()
{
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        const QFileInfo chosen(files.first());
        const QString shown = QDir::toNativeSeparators(chosen.absoluteFilePath());
        if (!chosen.exists() && m_pathMustExist && !chosen.absoluteDir().exists()) {
            QMessageBox::warning(this, windowTitle(),
                                 tr("%1\nThe folder does not exist.\nCheck the path and try again.")
                                     .arg(shown));
            return;
        }
        if (!chosen.exists() && m_createPrompt &&
            QMessageBox::question(this, windowTitle(),
                                  tr("%1\nThis file does not exist.\nDo you want to create it?")
                                      .arg(shown)) != QMessageBox::Yes)
            return;
    }
    QFileDialog::accept();
}

} // namespace Skiffline
