#include "QtFileDialog.h"

#include "DialogFlags.h"
#include "QtNameFilters.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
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
    fitToScreen();
}

QtFileDialog::QtFileDialog(QWidget* parent, const FolderDialogRequest& request)
    : QFileDialog(parent, QString::fromStdString(request.title),
                  QString::fromStdString(request.startFolder)),
      m_createPrompt(false), m_pathMustExist(false)
{
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    setFileMode(QFileDialog::Directory);
    fitDetailColumns();
    fitToScreen();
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
    header->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        if (column != 0)
            keepNamesReadable();
    });
}

void QtFileDialog::keepNamesReadable()
{
    // Where the rest is too narrow for names (a small screen), Name keeps a width of its own
    // and the view scrolls sideways.
    QHeaderView* header = detailHeader();
    if (!header)
        return;
    const int least = header->fontMetrics().horizontalAdvance(QLatin1Char('w')) * 12;
    int others = 0;
    for (int column = 1; column < header->count(); ++column)
        others += header->isSectionHidden(column) ? 0 : header->sectionSize(column);
    const bool stretch = header->width() - others >= least;
    if (stretch && header->sectionResizeMode(0) != QHeaderView::Stretch) {
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    } else if (!stretch && header->sectionResizeMode(0) == QHeaderView::Stretch) {
        header->setSectionResizeMode(0, QHeaderView::Interactive);
        header->resizeSection(0, least);
    }
}

bool QtFileDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == detailHeader())
        keepNamesReadable();
    return QFileDialog::eventFilter(watched, event);
}

void QtFileDialog::fitToScreen()
{
    // Qt's size for the dialog runs off a small screen (or one at a large scale factor), its
    // buttons out of reach; it can do with much less. Not shown yet, the dialog has no frame:
    // its owner's is the same kind.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* shown = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    QSize room = shown->availableGeometry().size();
    if (owner)
        room -= owner->frameGeometry().size() - owner->geometry().size();
    resize(sizeHint().boundedTo(room).expandedTo(minimumSizeHint()));
}

void QtFileDialog::accept()
{
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        const QFileInfo chosen(files.first());
        const QString shown = QDir::toNativeSeparators(chosen.absoluteFilePath());
        // The folder is checked before the create question, so the user is not asked to create a
        // file in a folder that is missing.
        if (!chosen.exists() && m_pathMustExist && !chosen.absoluteDir().exists()) {
            QMessageBox::warning(this, windowTitle(),
                                 tr("%1\nThe folder does not exist.\nCheck the path and try again.")
                                     .arg(shown));
            // Returning without the base call keeps the dialog open for another name; answering
            // anything but Yes below does the same.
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
