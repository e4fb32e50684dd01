// A window of transfers: URLs pasted into its box are downloaded into a folder, files dropped on
// it are uploaded below a URL; one row per transfer with its progress, state and a cancel
// button. The queue runs beside the window: a QSocketNotifier on its descriptor hands its
// events to the window, so the window answers input throughout.
#pragma once

#include <Skiffline/TransferQueue.h>

#include <QList>
#include <QSocketNotifier>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <map>

class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

class QueueWindow : public QWidget {
    Q_OBJECT
public:
    // The table's columns.
    enum Column { NameColumn, ProgressColumn, StateColumn, CancelColumn };

    // Downloads go into folder; uploads below uploadTo (a URL that ends in "/").
    QueueWindow(const QString& folder, const QString& uploadTo, QWidget* parent = nullptr);

    // Queues a download of each URL in text (one a line; blank lines skipped).
    void addUrls(const QString& text);
    // Queues an upload of each local file, a download of each other URL.
    void addDropped(const QList<QUrl>& urls);

    QTableWidget* table() const { return m_table; }
    Skiffline::TransferQueue& queue() { return m_queue; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void addRow(std::uint64_t id, const QString& name);
    void display(const Skiffline::TransferEvent& event);

    Skiffline::TransferQueue m_queue;
    QSocketNotifier m_notifier; // after the queue, whose descriptor it watches
    QString m_folder;
    QPlainTextEdit* m_urls = nullptr;
    QLineEdit* m_uploadTo = nullptr;
    QTableWidget* m_table = nullptr;
    std::map<std::uint64_t, int> m_rows; // a transfer's row
};
