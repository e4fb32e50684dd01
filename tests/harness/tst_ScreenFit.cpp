// The main window on screens of every size: run once per screen (the offscreen platform's
// screen configuration, and QT_SCALE_FACTOR), it keeps its design size where the screen has
// room for it, and otherwise lies whole on the screen with every control scrolled to on
// demand; the library's file dialog over it lies whole on the screen too.
#include "HarnessWindowTest.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

class tst_ScreenFit : public HarnessWindowTest {
    Q_OBJECT

    static constexpr QSize kDesignSize{548, 430};

    QScrollArea* controls() const { return window->Controls(); }

    // Whether room holds the design size with the window's frame.
    bool designFits(const QRect& room) const
    {
        const QSize frame = window->frameGeometry().size() - window->geometry().size();
        return room.width() >= kDesignSize.width() + frame.width() &&
               room.height() >= kDesignSize.height() + frame.height();
    }

private slots:
    void initTestCase()
    {
        if (!Demo::Available())
            QFAIL(Demo::kMissing);
    }

    void init() { QVERIFY(openWindow()); }
    void cleanup() { closeWindow(); }

    void windowLiesWholeOnTheAvailableScreen()
    {
        const QRect room = window->screen()->availableGeometry();
        qInfo("screen %dx%d available, window %dx%d", room.width(), room.height(), window->width(),
              window->height());
        QVERIFY2(room.contains(window->frameGeometry()), "the window runs off the screen");
        const bool fits = designFits(room);
        QCOMPARE(window->size() == kDesignSize, fits);
        QCOMPARE(controls()->horizontalScrollBar()->isVisible() || controls()->verticalScrollBar()->isVisible(),
                 !fits);
        // A window put partly off the screen comes back whole when it is fitted again.
        window->move(room.right() - 100, room.bottom() - 100);
        window->sFitToScreen();
        QVERIFY(room.contains(window->frameGeometry()));
    }

    void fileDialogLiesWholeOnTheScreen()
    {
        // The library's own Qt dialog, over the window: Choose File of the Upload page.
        Skiffline::SetThreadDialogBackend(nullptr);
        const auto scripted = qScopeGuard([this] { Skiffline::SetThreadDialogBackend(dialogs); });
        window->SSTab1->setCurrentIndex(2);
        const QRect room = window->screen()->availableGeometry();
        QRect placed;
        bool buttonsShown = false;
        int nameWidth = 0;
        int leastNameWidth = 0;
        QElapsedTimer clock;
        clock.start();
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible() && placed.isNull()) {
                placed = dialog->frameGeometry();
                auto* buttons = dialog->findChild<QDialogButtonBox*>();
                buttonsShown = buttons && !buttons->visibleRegion().isEmpty() &&
                               dialog->rect().contains(QRect(buttons->mapTo(dialog, QPoint()), buttons->size()));
                // However little room, the names keep a readable width (the view scrolls).
                const QHeaderView* header = dialog->findChild<QTreeView*>("treeView")->header();
                nameWidth = header->sectionSize(0);
                leastNameWidth = header->fontMetrics().horizontalAdvance(QStringLiteral("wwwwwwwwww"));
                dialog->reject();
            } else if (dialog && clock.elapsed() > 10000) {
                dialog->reject();
            }
        });
        watcher.start(20);
        window->Button(8)->click();
        watcher.stop();
        QVERIFY2(!placed.isNull(), "no file dialog");
        qInfo("dialog %dx%d", placed.width(), placed.height());
        QVERIFY2(room.contains(placed), "the dialog runs off the screen");
        QVERIFY(buttonsShown);
        QVERIFY2(nameWidth >= leastNameWidth, qPrintable(QString::number(nameWidth)));
    }

    void everyButtonCanBeScrolledToAndClicked()
    {
        // Each of the window's buttons, on its page, is brought into view whole.
        QWidget* viewport = controls()->viewport();
        for (int index = 0; index <= 17; ++index) {
            QPushButton* button = window->Button(index);
            if (!button)
                continue;
            for (QWidget* up = button; up; up = up->parentWidget())
                if (const int tab = window->SSTab1->indexOf(up); tab >= 0)
                    window->SSTab1->setCurrentIndex(tab);
            controls()->ensureWidgetVisible(button, 0, 0);
            const QRect shown(button->mapTo(viewport, QPoint()), button->size());
            QVERIFY2(viewport->rect().contains(shown), qPrintable(button->text()));
        }

        // Connect, brought into view, takes a real click and logs in.
        window->SSTab1->setCurrentIndex(3);
        QPushButton* connectButton = window->Button(9);
        controls()->ensureWidgetVisible(connectButton, 0, 0);
        QTest::mouseClick(connectButton, Qt::LeftButton);
        QVERIFY2(services->boxes.empty(), qPrintable(services->BoxesText()));
        QVERIFY(window->Button(10)->isEnabled());
        QVERIFY(control<QListWidget>("lbxFiles")->count() > 0);

        // So does Exit, which closes the window.
        QPushButton* exitButton = window->Button(6);
        controls()->ensureWidgetVisible(exitButton, 0, 0);
        QTest::mouseClick(exitButton, Qt::LeftButton);
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(tst_ScreenFit)
#include "tst_ScreenFit.moc"
