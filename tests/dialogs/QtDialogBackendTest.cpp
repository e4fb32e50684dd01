// The Qt dialogs driven as a user would, under QT_QPA_PLATFORM=offscreen.
#include "ModalDriver.h"

#include "dialogs/CredentialsDialog.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/QtDialogBackend.h"
#include "dialogs/QtHostKeyDialog.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

using namespace Skiffline;

namespace {

// Clicks the dialog's button of that role, as the user would.
void clickButton(QDialog* dialog, QDialogButtonBox::ButtonRole role)
{
    // A failed ASSERT only returns from this helper, not from the test: the step counts as done,
    // and the dialog may stay open until ModalDriver's bound rejects it.
    auto* box = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == role)
            return button->click();
    FAIL() << "no button of role " << role;
}

// Types a name into the file dialog's name field, as the user would.
void typeName(QFileDialog* dialog, const QString& name)
{
    // This is the object name of the field in Qt's own file dialog; a native dialog has no such
    // child widget to find.
    auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(field, nullptr);
    field->setText(name);
}

// button() gives null for a standard button the box does not have, so a wrong choice fails here
// instead of crashing on click().
void clickMessageBox(QMessageBox* box, QMessageBox::StandardButton which)
{
    ASSERT_NE(box->button(which), nullptr);
    box->button(which)->click();
}

void touch(const QString& path)
{
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before a dialog looks for it.
    std::ofstream(path.toStdString()) << "x";
}

class QtDialogs : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so each starts with an empty folder, which is
    // removed with its files afterwards.
    QTemporaryDir dir;
};

} // namespace

TEST_F(QtDialogs, DefaultBackendIsQtOnTheApplicationThreadOnly)
{
    // A dynamic_cast of a pointer gives null for another type, so a different backend shows up as
    // a failed expectation and not as an exception.
    EXPECT_NE(dynamic_cast<QtDialogBackend*>(&ThreadDialogBackend()), nullptr);
    // Widgets cannot be made on another thread: there every dialog answers as cancelled.
    auto other = std::async(std::launch::async, [] {
        // Both results go back through the future, so that the expectations are checked on the
        // test's own thread.
        return std::pair{dynamic_cast<QtDialogBackend*>(&ThreadDialogBackend()) != nullptr,
                         fShowFileDialog("a.txt", 0, "", "", "", "", false)};
    });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto [qtThere, chosen] = other.get();
    EXPECT_FALSE(qtThere);
    EXPECT_EQ(chosen, "");
}

// The driver's steps follow one dialog through a refusal and a second try: accept, answer No,
// accept again, answer Yes. They are queued before fShowFileDialog because that call does not
// return until the dialog is closed.
TEST_F(QtDialogs, SaveDialogAsksBeforeCreatingAFileAndReturnsItsPath)
{
    QWidget window;
    window.show();
    window.activateWindow();
    // The dialog is asked for with owner 0 and must take the active window as its parent, so the
    // window has to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // winId() can be wider than 32 bits; the casts keep its low 32 bits and reinterpret them as
    // signed, so 0x80000001 is expected as -2147483647.
    EXPECT_EQ(ThreadDialogBackend().ForegroundWindow(),
              static_cast<std::int32_t>(static_cast<std::uint32_t>(window.winId())));

    const QString chosen = dir.filePath("report.txt");
    ModalDriver driver;
    driver.then<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->parentWidget(), &window); // owned by the active window
        EXPECT_EQ(d->windowTitle(), "Keep as");
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        // The list passed below is read in pairs split at "|", and "*.*" becomes "*", because Qt
        // would take "*.*" to require a dot in the name.
        EXPECT_EQ(d->nameFilters(), QStringList({"Text (*.txt)", "All (*)"}));
        // Compared as QDir, so that two spellings of the same folder are equal.
        EXPECT_EQ(QDir(d->directory()), QDir(dir.path()));
        EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
        typeName(d, dir.filePath("report")); // the default extension completes it
        clickButton(d, QDialogButtonBox::AcceptRole);
    });
    driver.then<QMessageBox>([&](QMessageBox* box) {
        EXPECT_TRUE(box->text().contains("report.txt")) << box->text().toStdString();
        clickMessageBox(box, QMessageBox::No); // back to the dialog
    });
    // The name is still in the field after No, so accepting again is enough to bring the question
    // back.
    driver.then<QFileDialog>([](QFileDialog* d) { clickButton(d, QDialogButtonBox::AcceptRole); });
    driver.then<QMessageBox>([](QMessageBox* box) { clickMessageBox(box, QMessageBox::Yes); });

    const auto path = fShowFileDialog("", 0, "Keep as", "Text|*.txt|All|*.*", "txt",
                                      dir.path().toStdString(), false);
    // Without this check a step that never ran would go unnoticed, along with the expectations
    // inside it.
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(path, chosen.toStdString());
    EXPECT_FALSE(QFileInfo::exists(chosen)); // the dialog only names the file
}

// Only one step is queued. If a question did appear, nothing would answer it until the driver's
// bound, when it is rejected and finished() turns false.
TEST_F(QtDialogs, SaveDialogTakesAnExistingFileWithoutAsking)
{
    const QString existing = dir.filePath("old.bin");
    touch(existing);
    ModalDriver driver;
    driver.then<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->defaultSuffix(), ""); // none given
        typeName(d, existing);
        clickButton(d, QDialogButtonBox::AcceptRole);
    });
    const auto path = fShowFileDialog("", 0, "", "", "", dir.path().toStdString(), false);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(path, existing.toStdString());
}

// The warning does not end the dialog: after Ok the same file dialog is on top again, and the last
// step has to cancel it, which gives the empty path.
TEST_F(QtDialogs, SaveDialogRefusesANameInAMissingFolder)
{
    ModalDriver driver;
    driver.then<QFileDialog>([&](QFileDialog* d) {
        typeName(d, dir.filePath("missing/new.txt"));
        clickButton(d, QDialogButtonBox::AcceptRole);
    });
    driver.then<QMessageBox>([](QMessageBox* box) {
        // The icon tells this refusal from the question about creating a file.
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        clickMessageBox(box, QMessageBox::Ok);
    });
    driver.then<QFileDialog>([](QFileDialog* d) { clickButton(d, QDialogButtonBox::RejectRole); });
    const auto path = fShowFileDialog("", 0, "", "", "", dir.path().toStdString(), false);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(path, "");
}

TEST_F(QtDialogs, OpenDialogStartsWithTheInitialNameAndReturnsTheChosenFile)
{
    const QString existing = dir.filePath("in.txt");
    touch(existing);
    ModalDriver driver;
    driver.then<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Open file");
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
        // The filter argument is empty, and this is the filter the dialog is expected to show in
        // its place.
        EXPECT_EQ(d->nameFilters(), QStringList({"All Files (*)"}));
        clickButton(d, QDialogButtonBox::AcceptRole); // the initial name is already there
    });
    const auto path = fShowFileDialog("in.txt", 0, "", "", "", dir.path().toStdString(), true);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(path, existing.toStdString());
}

// The detail view's Size, Type and Date Modified columns of the file dialog and the folder
// chooser are as wide as their widest text (Qt's own widths, those of sample texts, cut a
// long type name or a date with a two-digit day); Name takes the rest. The settings that Qt
// keeps for every program's dialog get the widths only.
TEST_F(QtDialogs, FileDialogColumnsShowWhatTheyHoldWhole)
{
    // What earlier dialogs left in the settings is read back into the columns: none here.
    QSettings(QSettings::UserScope, "QtProject").remove("FileDialog/treeViewHeader");
    QFile big(dir.filePath("big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(12 << 20)); // "12.00 MiB"
    big.close();
    touch(dir.filePath("notes.markdown")); // a long type name
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const auto christmas = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(
        std::chrono::sys_days(std::chrono::year(2026) / 12 / 25) + std::chrono::hours(23)));
    for (const char* name : {"notes.markdown", "sub"})
        std::filesystem::last_write_time(dir.filePath(name).toStdString(), christmas);

    const auto checkColumns = [&](QFileDialog* d, int rows) {
        auto* details = d->findChild<QTreeView*>("treeView");
        ASSERT_NE(details, nullptr);
        EXPECT_TRUE(details->isVisible());
        const QAbstractItemView* view = details;
        QHeaderView* header = details->header();
        // The widest text of a column, or its caption with the sort mark.
        const auto fits = [&](int column) {
            return header->sectionSize(column) >=
                   std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
        };
        // The folder is read on another thread; its rows and their texts come when they come.
        const auto listed = [&] { return details->model()->rowCount(details->rootIndex()) == rows; };
        QElapsedTimer clock;
        clock.start();
        while ((!listed() || !fits(1) || !fits(2) || !fits(3)) && clock.elapsed() < 5000)
            QTest::qWait(20);
        EXPECT_TRUE(listed());
        for (int column = 1; column <= 3; ++column)
            EXPECT_TRUE(fits(column)) << "column " << column << " is " << header->sectionSize(column)
                                      << " wide, its texts " << view->sizeHintForColumn(column);
        // Nor is anything cut off at the right: the columns share the view's width.
        int total = 0;
        for (int column = 0; column < header->count(); ++column)
            total += header->isSectionHidden(column) ? 0 : header->sectionSize(column);
        EXPECT_LE(total, details->viewport()->width());
        clickButton(d, QDialogButtonBox::RejectRole);
    };
    {
        SCOPED_TRACE("file dialog");
        ModalDriver driver; // one step each: the check's wait must not run the next
        driver.then<QFileDialog>([&](QFileDialog* d) { checkColumns(d, 3); });
        fShowFileDialog("", 0, "", "", "", dir.path().toStdString(), false);
        EXPECT_TRUE(driver.finished());
    }
    {
        SCOPED_TRACE("folder chooser");
        ModalDriver driver;
        driver.then<QFileDialog>([&](QFileDialog* d) { checkColumns(d, 1); });
        fBrowseForFolder(0, "", dir.path().toStdString());
        EXPECT_TRUE(driver.finished());
    }

    QFileDialog another;
    another.setOption(QFileDialog::DontUseNativeDialog);
    QHeaderView* kept = another.findChild<QTreeView*>("treeView")->header();
    for (int column = 0; column < kept->count(); ++column)
        EXPECT_EQ(kept->sectionResizeMode(column), QHeaderView::Interactive) << "column " << column;
}

TEST_F(QtDialogs, FolderChooserOpensInTheStartFolderAndReturnsIt)
{
    ModalDriver driver;
    driver.then<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Where to?");
        EXPECT_EQ(d->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(d->testOption(QFileDialog::ShowDirsOnly));
        // Nothing is typed or selected, so accepting returns the folder the dialog opened in.
        clickButton(d, QDialogButtonBox::AcceptRole);
    });
    const auto folder = fBrowseForFolder(0, "Where to?", dir.path().toStdString());
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(QDir(QString::fromStdString(folder)), QDir(dir.path()));
}

// An unknown SSH host key: shown with its server and fingerprint; only Trust trusts it, and
// Return alone (the default button) cancels.
TEST_F(QtDialogs, HostKeyDialogShowsTheKeyAndTrustsOnlyWhenTrustIsClicked)
{
    ModalDriver driver;
    driver.then<QtHostKeyDialog>([](QtHostKeyDialog* d) {
        // The labels are looked up by object name, so these names have to match the ones the
        // dialog gives them.
        const auto shown = [d](const char* name) { return d->findChild<QLabel*>(name)->text(); };
        EXPECT_EQ(shown("host"), "example.org");
        EXPECT_EQ(shown("port"), "2222");
        EXPECT_EQ(shown("keyType"), "ssh-ed25519");
        EXPECT_EQ(shown("fingerprint"), "SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU");
        EXPECT_TRUE(shown("message").contains("example.org"));
        clickButton(d, QDialogButtonBox::AcceptRole);
    });
    // The key goes to the dialog itself, and QDialog answers Return by clicking its default
    // button.
    driver.then<QtHostKeyDialog>([](QtHostKeyDialog* d) { QTest::keyClick(d, Qt::Key_Return); });

    const HostKeyRequest request{"example.org", 2222, "ssh-ed25519",
                                 "SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU"};
    auto& backend = ThreadDialogBackend();
    // The two calls use up the two steps in order, with the same request both times: the first is
    // trusted by a click, the second cancelled by Return. The second result also shows that the
    // earlier consent is not reused.
    EXPECT_TRUE(backend.ConfirmHostKey(request));
    EXPECT_FALSE(backend.ConfirmHostKey(request));
    EXPECT_TRUE(driver.finished());
}

TEST_F(QtDialogs, CredentialsDialogReturnsWhatWasTypedOrNothingWhenCancelled)
{
    ModalDriver driver;
    driver.then<CredentialsDialog>([](CredentialsDialog* d) {
        const auto text = d->findChild<QLabel*>("message")->text();
        EXPECT_TRUE(text.contains("127.0.0.1:8080")) << text.toStdString();
        EXPECT_TRUE(text.contains("Staff")) << text.toStdString();
        auto* password = d->findChild<QLineEdit*>("password");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        // keyClicks sends one key event per character, so the text takes the same path as real
        // typing.
        QTest::keyClicks(d->findChild<QLineEdit*>("userName"), "alice");
        QTest::keyClicks(password, "s3cret");
        clickButton(d, QDialogButtonBox::AcceptRole);
    });
    driver.then<CredentialsDialog>([](CredentialsDialog* d) {
        // A name is typed before cancelling to show that it is dropped and not returned.
        QTest::keyClicks(d->findChild<QLineEdit*>("userName"), "bob");
        clickButton(d, QDialogButtonBox::RejectRole);
    });

    auto& backend = ThreadDialogBackend();
    const auto given = backend.PromptForCredentials({"127.0.0.1:8080", "Staff", false});
    const auto cancelled = backend.PromptForCredentials({"127.0.0.1:8080", "", true});
    EXPECT_TRUE(driver.finished());
    // Fatal, because the lines below dereference given.
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(given->userName, "alice");
    EXPECT_EQ(given->password, "s3cret");
    EXPECT_FALSE(cancelled.has_value());
}
