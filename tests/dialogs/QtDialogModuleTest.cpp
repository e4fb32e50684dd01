// The shared library in a Qt program: it loads Qt's dialogs from the module next to its own
// file, and falls back to cancelling every dialog when that module is missing or broken.
#include "ModalDriver.h"

#include <Skiffline/DialogBackend.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <future>

using namespace Skiffline;

namespace {

// The id the backend gives a window.
std::int32_t windowId(QWidget& window)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(window.winId()));
}

class QtDialogModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
};

} // namespace

TEST_F(QtDialogModule, DefaultBackendShowsQtDialogsOnTheApplicationThreadOnly)
{
    EXPECT_EQ(ThreadDialogBackend().ForegroundWindow(), windowId(window));

    QTemporaryDir dir;
    ModalDriver driver;
    driver.then<QFileDialog>([](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Where to?");
        auto* box = d->findChild<QDialogButtonBox*>();
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                return button->click();
        ADD_FAILURE() << "no accept button";
    });
    const auto folder = ThreadDialogBackend().BrowseForFolder({0, "Where to?", dir.path().toStdString(), 1});
    EXPECT_TRUE(driver.finished());
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(QDir(QString::fromStdString(*folder)), QDir(dir.path()));

    // Widgets cannot be made on another thread: there every dialog answers as cancelled.
    auto other = std::async(std::launch::async, [] {
        auto& backend = ThreadDialogBackend();
        return std::pair{backend.ForegroundWindow(), backend.ShowFileDialog({}).has_value()};
    });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(other.get(), std::pair(0, false));
}

// A copy of the library in a folder of its own looks for the module in that folder only.
TEST_F(QtDialogModule, ModuleIsFoundNextToTheLibraryAndItsAbsenceMeansNoDialogs)
{
    enum class Module { Copied, Missing, Broken };
    const struct {
        Module module;
        bool qtDialogs;
    } cases[] = {{Module::Copied, true}, {Module::Missing, false}, {Module::Broken, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.module));
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir("skiffline"));
        const QString library = dir.filePath("libskiffline.so.1");
        const QString module = dir.filePath("skiffline/" SKIFFLINE_QT_DIALOG_MODULE_NAME);
        ASSERT_TRUE(QFile::copy(SKIFFLINE_LIBRARY_FILE, library));
        if (c.module == Module::Copied)
            ASSERT_TRUE(QFile::copy(SKIFFLINE_QT_DIALOG_MODULE_FILE, module));
        if (c.module == Module::Broken) {
            QFile broken(module);
            ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
            broken.write("not a shared object\n");
        }

        // Another file than the one this program links, so another instance of the library.
        void* copy = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(copy, nullptr) << dlerror();
        using Lookup = DialogBackend& (*)();
        auto threadBackend = reinterpret_cast<Lookup>(dlsym(copy, "_ZN9Skiffline19ThreadDialogBackendEv"));
        ASSERT_NE(threadBackend, nullptr);
        EXPECT_EQ(threadBackend().ForegroundWindow(), c.qtDialogs ? windowId(window) : 0);
        if (!c.qtDialogs)
            EXPECT_FALSE(threadBackend().PromptForCredentials({"127.0.0.1:8080", "", false}).has_value());
    }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKIFFLINE_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(SKIFFLINE_TEST_ASAN)
// The copies of the library define the same globals as the library this program links, on
// purpose; AddressSanitizer would take them for an ODR violation.
extern "C" const char* __asan_default_options()
{
    return "detect_odr_violation=0";
}
#endif
