// The main window on screens of every size: run once per screen (the offscreen platform's
// screen configuration, and QT_SCALE_FACTOR), it keeps its design size where the screen has
// room for it, and otherwise lies whole on the screen with every control scrolled to on
// demand.
#include "HarnessWindowTest.h"

#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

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
