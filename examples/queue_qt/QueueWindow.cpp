/*
 * Turns pasted text and dropped URLs into queued transfers and keeps one table row for each. Both
 * inputs meet in addDropped, which picks upload or download and passes the new transfer's id to
 * addRow. Progress comes back the other way: the notifier wakes the GUI thread, Poll runs display,
 * and display finds the row by id in m_rows. Since events arrive only through Poll, a row is in
 * place before the first event for it is shown.
 */
#include "QueueWindow.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using Skiffline::TransferEvent;
using Skiffline::TransferState;

QString stateText(const TransferEvent& event)
{
    switch (event.State) {
    case TransferState::Queued: return QueueWindow::tr("Queued");
    case TransferState::Running: return QueueWindow::tr("Running");
    // One more than event.Try is shown, so a Try of 1 reads "try 2".
    case TransferState::Retrying: return QueueWindow::tr("Retrying (try %1)").arg(event.Try + 1);
    case TransferState::Done: return QueueWindow::tr("Done");
    case TransferState::Failed:
        return QueueWindow::tr("Failed: %1").arg(QString::fromStdString(event.ErrorDescription));
    case TransferState::Cancelled: return QueueWindow::tr("Cancelled");
    }
    // Reached only by a value outside the enumerators; the cell text is then empty.
    return {};
}

// Retrying does not count as ended, so such a transfer keeps its Cancel button enabled.
bool ended(TransferState state)
{
    return state == TransferState::Done || state == TransferState::Failed ||
           state == TransferState::Cancelled;
}

} // namespace

QueueWindow::QueueWindow(const QString& folder, const QString& uploadTo, QWidget* parent)
    : QWidget(parent),
      // [notifier]
      // The queue's descriptor is readable while events are pending: Poll() delivers them to
      // the handler, here on the GUI thread, and never blocks.
      m_notifier(m_queue.Descriptor(), QSocketNotifier::Read),
      // [notifier end]
      m_folder(folder)
{
    setWindowTitle(tr("Transfers"));
    // Without this Qt delivers no drag or drop events to the window.
    setAcceptDrops(true);
    m_urls = new QPlainTextEdit(this);
    m_urls->setObjectName("urls");
    m_urls->setPlaceholderText(tr("Paste URLs here, one a line, or drop files on the window"));
    m_urls->setMaximumHeight(80);
    auto* add = new QPushButton(tr("Download"), this);
    add->setObjectName("add");
    m_uploadTo = new QLineEdit(uploadTo, this);
    m_uploadTo->setObjectName("uploadTo");
    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName("transfers");
    m_table->setHorizontalHeaderLabels({tr("File"), tr("Progress"), tr("State"), QString()});
    m_table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(ProgressColumn, QHeaderView::Fixed);
    m_table->setColumnWidth(ProgressColumn, 180);
    m_table->horizontalHeader()->setSectionResizeMode(StateColumn, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(CancelColumn, QHeaderView::ResizeToContents);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* input = new QHBoxLayout;
    input->addWidget(m_urls, 1);
    input->addWidget(add);
    auto* target = new QHBoxLayout;
    target->addWidget(new QLabel(tr("Downloads into %1; dropped files go to").arg(folder), this));
    target->addWidget(m_uploadTo, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(input);
    layout->addLayout(target);
    layout->addWidget(m_table, 1);
    resize(720, 420);

    connect(add, &QPushButton::clicked, this, [this] {
        addUrls(m_urls->toPlainText());
        m_urls->clear();
    });
    // [poll]
    m_queue.SetEventHandler([this](const TransferEvent& event) { display(event); });
    // The notifier fires from the event loop, so the handler set just above is in place before the
    // first Poll.
    connect(&m_notifier, &QSocketNotifier::activated, this, [this] { m_queue.Poll(); });
    // [poll end]
}

// fromUserInput completes a bare host such as "example.com" to an http URL, and turns an absolute
// local path into a file URL, which addDropped then uploads. Lines that give no valid URL are
// skipped silently.
void QueueWindow::addUrls(const QString& text)
{
    for (const QString& line : text.split('\n')) {
        const QUrl url = QUrl::fromUserInput(line.trimmed());
        if (!line.trimmed().isEmpty() && url.isValid())
            addDropped({url});
    }
}

void QueueWindow::addDropped(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            const QString path = url.toLocalFile();
            const QString name = QFileInfo(path).fileName();
            // The name is appended as it is, so the target field must end in "/". Encoding keeps a
            // space, "#" or "?" inside the name: "a b.txt" becomes "a%20b.txt".
            const QString target = m_uploadTo->text() + QString::fromLatin1(QUrl::toPercentEncoding(name));
            addRow(m_queue.Upload(path.toStdString(), target.toStdString()), tr("%1 (upload)").arg(name));
        } else {
            // Only the path counts, so a query does not reach the file name; a path ending in "/"
            // has no name and gets the fallback.
            QString name = QFileInfo(url.path()).fileName();
            if (name.isEmpty())
                name = QStringLiteral("index.html");
            const QString path = QDir(m_folder).filePath(name);
            addRow(m_queue.Download(url.toString().toStdString(), path.toStdString()), name);
        }
    }
}

// The row count before the insertion is the new row's index. m_rows stays right only while rows
// are neither removed nor reordered, so sorting the table or deleting rows would need the map
// updated.
void QueueWindow::addRow(std::uint64_t id, const QString& name)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_rows[id] = row;
    m_table->setItem(row, NameColumn, new QTableWidgetItem(name));
    auto* bar = new QProgressBar;
    // Steps of a tenth of a percent; %p still shows the value as a percentage.
    bar->setRange(0, 1000);
    bar->setValue(0);
    bar->setFormat(QStringLiteral("%p%"));
    m_table->setCellWidget(row, ProgressColumn, bar);
    m_table->setItem(row, StateColumn, new QTableWidgetItem(tr("Queued")));
    auto* cancel = new QPushButton(tr("Cancel"));
    m_table->setCellWidget(row, CancelColumn, cancel);
    // Clicking only asks the queue; the row changes when the resulting event reaches display.
    connect(cancel, &QPushButton::clicked, this, [this, id] { m_queue.Cancel(id); });
}

void QueueWindow::display(const TransferEvent& event)
{
    const auto found = m_rows.find(event.Id);
    // A transfer started directly through queue() has no row, so its events are dropped here.
    if (found == m_rows.end())
        return;
    const int row = found->second;
    auto* bar = static_cast<QProgressBar*>(m_table->cellWidget(row, ProgressColumn));
    if (event.Type == TransferEvent::Kind::Progress) {
        // Multiplying first keeps the integer division useful: 512 of 2048 bytes gives 250, shown
        // as 25%. With a total of zero or less the bar stays put and only the tooltip counts
        // bytes.
        if (event.Total > 0)
            bar->setValue(static_cast<int>(event.BytesDone * 1000 / static_cast<std::uint64_t>(event.Total)));
        bar->setToolTip(tr("%1 bytes").arg(event.BytesDone));
        return;
    }
    m_table->item(row, StateColumn)->setText(stateText(event));
    // Fills the bar even when no total was known.
    if (event.State == TransferState::Done)
        bar->setValue(bar->maximum());
    if (ended(event.State))
        m_table->cellWidget(row, CancelColumn)->setEnabled(false);
}

void QueueWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends the drop only if the drag was accepted here.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void QueueWindow::dropEvent(QDropEvent* event)
{
    addDropped(event->mimeData()->urls());
    event->acceptProposedAction();
}
