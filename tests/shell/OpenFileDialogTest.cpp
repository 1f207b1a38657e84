/*
 * Tests the file-open dialog against a real folder tree: listing order and images, moving through
 * folders and ZIP archives, what a chosen file or archive member gives back, and how unreadable
 * archives and folders, keys and buttons are handled. The OpenDialogWiringTest half drives the
 * dialog through the frame's start-up, the Open command and hand-over, where it runs modally.
 * There, whenDialogShows arms a polling timer before the blocking call, so the test acts inside
 * the dialog's own event loop. HOME points at a fresh folder per test because the dialog falls
 * back to it, and storedZip writes the archives the tests browse.
 */
#include "shell/OpenFileDialog.h"

#include "shell/ReaderView.h"
#include "shell/VEZEvodi.h"

#include "view/CommandIds.h"
#include "reading/Book.h"
#include "reading/FileState.h"
#include "sources/ArchivePath.h"
#include "tests/shell/ShellTestSupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>

namespace zelbo {
namespace {

namespace fs = std::filesystem;

// The message expected when start-up has neither a command-line book nor a recent file;
// StartupWithoutBookAsksAndEndsWhenCancelled checks it is the only one reported.
const std::string NoFile = "No file name provided on the command line, and no recent files found.";

// A ZIP archive of stored members, enough for the dialog and the opener
// (neither checks the CRC).
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& members)
{
    // Local headers with their data go into out as each member is written. The central records
    // collect separately in central and are appended after the last member, followed by the end
    // record.
    std::string out;
    std::string central;
    // Writes value little-endian in the given number of bytes. Bytes past the fourth are zeros, so
    // one call can pad several zero fields at once: put(out, 20, 2) writes the bytes 20 and 0, and
    // put(central, 0, 12) writes twelve zeros.
    auto put = [](std::string& to, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            to += static_cast<char>(i < 4 ? value >> (8 * i) : 0);
    };
    for (const auto& [name, data] : members) {
        // Where this member's local header begins, recorded later in its central record. The local
        // header is 30 bytes, so in lib.zip the second member starts at 30 + 16 (name) + 43
        // (BookText) = 89.
        auto offset = static_cast<std::uint32_t>(out.size());
        auto size = static_cast<std::uint32_t>(data.size());
        auto nameSize = static_cast<std::uint32_t>(name.size());
        put(out, 0x04034B50, 4);
        put(out, 20, 2);
        put(out, 0, 2); // flags
        put(out, 0, 2); // stored
        put(out, 0, 4); // time, date
        put(out, 0, 4); // crc
        // Stored data is not compressed, so the compressed and uncompressed sizes are the same
        // value.
        put(out, size, 4);
        put(out, size, 4);
        put(out, nameSize, 2);
        put(out, 0, 2);
        out += name;
        out += data;
        put(central, 0x02014B50, 4);
        // << binds tighter than |, so this is 3 * 256 + 20 = 788, written as the bytes 20 and 3.
        put(central, 3 << 8 | 20, 2);
        put(central, 20, 2);
        // Twelve zero bytes for flags, method, time and date, and CRC: the same fields the local
        // header zeroes.
        put(central, 0, 2 + 2 + 4 + 4);
        put(central, size, 4);
        put(central, size, 4);
        put(central, nameSize, 2);
        // Zeros for the extra and comment lengths, disk number and both attribute fields, ahead of
        // the local header's offset.
        put(central, 0, 2 + 2 + 2 + 2 + 4);
        put(central, offset, 4);
        central += name;
    }
    // The central records start right after the last member's data, and the end record points
    // here.
    auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    // The end record holds zero disk numbers, the member count twice, the central directory's size
    // and offset, and an empty comment.
    put(out, 0x06054B50, 4);
    put(out, 0, 4);
    put(out, static_cast<std::uint32_t>(members.size()), 2);
    put(out, static_cast<std::uint32_t>(members.size()), 2);
    put(out, static_cast<std::uint32_t>(central.size()), 4);
    put(out, centralOffset, 4);
    put(out, 0, 2);
    return out;
}

// 43 bytes: lines of 29 and 13 characters joined by a line feed. It is used for every book and
// member, so each is an openable text.
const std::string BookText = "Paragraph one of a small book\nParagraph two";

// Each test gets a folder of its own as the home folder, since the dialog
// starts there when it has nowhere better to go.
class OpenFileDialogTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The caller's HOME, if any, is kept so TearDown can put it back; when none was set,
        // TearDown unsets it instead.
        if (const char* home = std::getenv("HOME"))
            m_home = home;
        // The pointer named home declared in the if ends with that statement, so this assigns the
        // member path.
        home = folder / "home";
        fs::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override
    {
        // HOME is restored before the base TearDown runs, the reverse of SetUp's order.
        if (m_home)
            ::setenv("HOME", m_home->c_str(), 1);
        else
            ::unsetenv("HOME");
        ShellTest::TearDown();
    }

    // A library: folders, books, archives and other files, named so that
    // plain byte order and the order the dialog shows differ.
    fs::path makeLibrary()
    {
        auto library = folder / "library";
        // In byte order uppercase sorts first (Zeta before alpha, B.FB2 and Notes before a.txt).
        // The dialog's case-blind order puts alpha and a.txt first.
        fs::create_directories(library / "Zeta");
        fs::create_directories(library / "alpha");
        test::writeFileBytes(library / "a.txt", BookText);
        test::writeFileBytes(library / "B.FB2", BookText);
        test::writeFileBytes(library / "Notes", "not a book");
        // lib.zip has no folder entries, only member paths, so the dialog must derive ru and
        // ru/tales from them. inner.zip is a zip inside a zip.
        test::writeFileBytes(library / "lib.zip",
            storedZip({ { "ru/tales/one.txt", BookText }, { "ru/two.txt", BookText }, { "top.txt", BookText },
                { "inner.zip", "x" } }));
        // An archive of exactly one book, which the dialog opens without listing it.
        test::writeFileBytes(library / "single.zip", storedZip({ { "only.txt", BookText } }));
        // Hidden ones, which are never listed.
        fs::create_directories(library / ".cache");
        test::writeFileBytes(library / ".hidden.txt", BookText);
        return library;
    }

    static std::vector<int> images(const OpenFileDialog& dialog)
    {
        std::vector<int> result;
        // Reads the ImageRole of each top-level row in display order, so the result lines up index
        // for index with itemNames().
        for (int row = 0; row < dialog.fileList()->topLevelItemCount(); ++row)
            result.push_back(dialog.fileList()->topLevelItem(row)->data(0, OpenFileDialog::ImageRole).toInt());
        return result;
    }

    static void press(OpenFileDialog& dialog, Qt::Key key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent delivers synchronously, so the key's effect is visible as soon as press
        // returns.
        QCoreApplication::sendEvent(dialog.fileList(), &event);
    }

    // Once a dialog shows, acts in it as the user would, and cancels it if
    // that did not end it, so that no test can hang on a modal dialog.
    void whenDialogShows(std::function<void(OpenFileDialog&)> act)
    {
        // Parented to m_timerOwner, so any timer still running ends with the fixture. One that
        // never finds a dialog stays armed for the next dialog that shows.
        auto* timer = new QTimer(&m_timerOwner);
        // The blocking calls run the dialog's modal loop, which still fires timers, so polling
        // every 5 ms lets the test act inside it.
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, act = std::move(act)] {
            auto* dialog = qobject_cast<OpenFileDialog*>(QApplication::activeModalWidget());
            // Ticks before the dialog is modal, or while another kind of modal widget is active,
            // do nothing.
            if (!dialog)
                return;
            // Stopped before acting, so each registration acts on one dialog. Folder and title are
            // read before act can change them.
            timer->stop();
            ++dialogsShown;
            shownFolder = dialog->currentFolder();
            shownTitle = dialog->windowTitle().toStdString();
            act(*dialog);
            // Rejecting when act left the dialog open returns control to the blocked call instead
            // of waiting forever.
            if (!dialog->ended())
                dialog->reject();
        });
        timer->start();
    }

    // The per-test home folder that SetUp exports as HOME.
    fs::path home;
    // How many dialogs a whenDialogShows action has acted on, counted over the whole test.
    int dialogsShown { 0 };
    // The folder and title of the last dialog acted on, as it first showed.
    std::string shownFolder;
    std::string shownTitle;

private:
    // HOME as it was before SetUp, or empty when it was not set.
    std::optional<std::string> m_home;
    QObject m_timerOwner;
};

using Names = std::vector<std::string>;

TEST_F(OpenFileDialogTest, FileImagesFollowTheEndingOfTheName)
{
    struct Case {
        const char* name;
        bool insideArchive;
        int image;
    };
    // insideArchive matters only for the zip ending: an archive outside one, an other file inside.
    const Case cases[] = {
        { "war.txt", false, ImageStrip::BookFile },
        { "WAR.FB2", false, ImageStrip::BookFile },
        { "a.Xml", false, ImageStrip::BookFile },
        { "b.prc", false, ImageStrip::BookFile },
        { "c.pdb", true, ImageStrip::BookFile },
        { ".txt", false, ImageStrip::OtherFile }, // the ending alone is not a book's name
        { "books.ZIP", false, ImageStrip::Archive },
        { "books.zip", true, ImageStrip::OtherFile }, // an archive inside an archive is not entered
        { "book.txt.gz", false, ImageStrip::OtherFile },
        { "readme", false, ImageStrip::OtherFile },
    };
    for (const auto& c : cases)
        EXPECT_EQ(imageForFileName(c.name, c.insideArchive), c.image) << c.name;
}

TEST_F(OpenFileDialogTest, ListsFoldersFirstThenFilesIgnoringCase)
{
    auto library = makeLibrary();
    OpenFileDialog dialog(context(), library.string());
    EXPECT_EQ(dialog.windowTitle(), "Open file");
    EXPECT_EQ(dialog.currentFolder(), library.string());
    EXPECT_EQ(dialog.pathText()->text().toStdString(), library.string());
    // Hidden entries are absent and ".." heads the list. Folders come before files, and each group
    // ignores case. The eight names are counted again in ParentOfTheArchiveTopLeavesTheArchive.
    EXPECT_EQ(dialog.itemNames(), (Names { "..", "alpha", "Zeta", "a.txt", "B.FB2", "lib.zip", "Notes", "single.zip" }));
    using S = ImageStrip;
    EXPECT_EQ(images(dialog),
        (std::vector<int> { S::Folder, S::Folder, S::Folder, S::BookFile, S::BookFile, S::Archive, S::OtherFile, S::Archive }));
    EXPECT_FALSE(dialog.ended());
}

TEST_F(OpenFileDialogTest, ParentItemGoesUpToTheTopWhereThereIsNone)
{
    auto library = makeLibrary();
    OpenFileDialog dialog(context(), library.string());
    ASSERT_TRUE(dialog.activateItem("alpha"));
    EXPECT_EQ(dialog.currentFolder(), (library / "alpha").string());
    // alpha is empty, so only the way back up is listed.
    EXPECT_EQ(dialog.itemNames(), Names { ".." });
    ASSERT_TRUE(dialog.activateItem(".."));
    EXPECT_EQ(dialog.currentFolder(), library.string());
    // Each ".." removes one folder until the root is reached.
    while (dialog.currentFolder() != "/")
        ASSERT_TRUE(dialog.activateItem(".."));
    ASSERT_FALSE(dialog.itemNames().empty());
    // At the root there is no parent, so the list starts with a real entry instead of "..".
    EXPECT_NE(dialog.itemNames().front(), "..");
    EXPECT_EQ(dialog.pathText()->text(), "/");
}

TEST_F(OpenFileDialogTest, ChoosingAFileEndsWithItsPath)
{
    auto library = makeLibrary();
    OpenFileDialog dialog(context(), (library / "").string()); // a trailing '/' is tidied away
    EXPECT_EQ(dialog.currentFolder(), library.string());
    // Activating a file, unlike a folder, ends the dialog at once and accepts it.
    ASSERT_TRUE(dialog.activateItem("B.FB2"));
    EXPECT_TRUE(dialog.ended());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.resultPath(), (library / "B.FB2").string());
    // The folder the file was in stays current, to start from next time.
    EXPECT_EQ(dialog.currentFolder(), library.string());
}

TEST_F(OpenFileDialogTest, ArchiveFoldersAreBrowsedAndAMemberComesBackWithBackslashes)
{
    auto library = makeLibrary();
    auto archive = (library / "lib.zip").string();
    OpenFileDialog dialog(context(), library.string());
    // Activating an archive enters it like a folder instead of ending the dialog.
    ASSERT_TRUE(dialog.activateItem("lib.zip"));
    EXPECT_TRUE(dialog.archiveOpen());
    EXPECT_FALSE(dialog.ended());
    EXPECT_EQ(dialog.currentFolder(), archive);
    EXPECT_EQ(dialog.pathText()->text().toStdString(), archive);
    // The same order holds inside: "..", then the derived folder ru, then files ignoring case.
    EXPECT_EQ(dialog.itemNames(), (Names { "..", "ru", "inner.zip", "top.txt" }));
    // inner.zip, an archive inside the archive, shows as an other file and is not entered.
    EXPECT_EQ(images(dialog)[2], ImageStrip::OtherFile);

    ASSERT_TRUE(dialog.activateItem("ru"));
    // Inside an archive, member folders are joined to the archive path with backslashes.
    EXPECT_EQ(dialog.currentFolder(), archive + "\\ru");
    EXPECT_EQ(dialog.itemNames(), (Names { "..", "tales", "two.txt" }));
    // The text names the archive and the folder within it.
    EXPECT_EQ(dialog.pathText()->text().toStdString(), archive + "\\ru");
    ASSERT_TRUE(dialog.activateItem("tales"));
    EXPECT_EQ(dialog.pathText()->text().toStdString(), archive + "\\ru\\tales");
    // Inside the archive ".." goes up one member folder, not out of the archive.
    ASSERT_TRUE(dialog.activateItem(".."));
    EXPECT_EQ(dialog.currentFolder(), archive + "\\ru");
    ASSERT_TRUE(dialog.activateItem("tales"));
    ASSERT_TRUE(dialog.activateItem("one.txt"));

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.resultPath(), archive + "\\ru\\tales\\one.txt");
    // What is kept as the folder to start from next time is the archive's.
    EXPECT_EQ(dialog.currentFolder(), library.string());

    // The backslash member path the dialog returns is one Book::open accepts, which ties the two
    // ends together.
    auto book = Book::open(context(), dialog.resultPath());
    ASSERT_TRUE(book);
}

TEST_F(OpenFileDialogTest, ParentOfTheArchiveTopLeavesTheArchive)
{
    auto library = makeLibrary();
    OpenFileDialog dialog(context(), library.string());
    ASSERT_TRUE(dialog.activateItem("lib.zip"));
    // ".." at the archive's top leaves it for the folder holding it, with the full listing back.
    ASSERT_TRUE(dialog.activateItem(".."));
    EXPECT_FALSE(dialog.archiveOpen());
    EXPECT_EQ(dialog.currentFolder(), library.string());
    EXPECT_EQ(dialog.itemNames().size(), 8u);
    ASSERT_TRUE(dialog.activateItem("Zeta"));
    EXPECT_EQ(dialog.currentFolder(), (library / "Zeta").string());
}

TEST_F(OpenFileDialogTest, SingleBookArchiveOpensAtOnce)
{
    auto library = makeLibrary();
    auto single = (library / "single.zip").string();
    {
        OpenFileDialog dialog(context(), library.string());
        // With one member that is a book, activating the archive ends the dialog with that
        // member's path and lists nothing.
        ASSERT_TRUE(dialog.activateItem("single.zip"));
        EXPECT_TRUE(dialog.ended());
        EXPECT_EQ(dialog.resultPath(), single + "\\only.txt");
        EXPECT_EQ(dialog.currentFolder(), library.string());
    }
    // Started in it, the dialog is never shown.
    whenDialogShows([](OpenFileDialog& dialog) { dialog.reject(); });
    std::string start = single;
    // start is checked afterwards: opening the single book leaves it naming the archive.
    EXPECT_EQ(showOpenDialog(context(), start), single + "\\only.txt");
    EXPECT_EQ(start, single);
    EXPECT_EQ(dialogsShown, 0);

    // One folder at the top is no book: the archive is listed.
    test::writeFileBytes(library / "deep.zip", storedZip({ { "ru/only.txt", BookText } }));
    OpenFileDialog dialog(context(), library.string());
    ASSERT_TRUE(dialog.activateItem("deep.zip"));
    EXPECT_FALSE(dialog.ended());
    EXPECT_EQ(dialog.itemNames(), (Names { "..", "ru" }));
    // Entering deep.zip reports nothing.
    EXPECT_TRUE(messages->empty());
}

TEST_F(OpenFileDialogTest, ArchiveThatCannotBeReadIsReportedAndTheListingStays)
{
    auto library = makeLibrary();
    // A short text with a zip name: no archive can be read from it.
    test::writeFileBytes(library / "bad.zip", "PK\x03\x04 this is no archive");
    // The first member alone needs 30 + 5 + 43 = 78 bytes. Cutting at 60 leaves part of it and no
    // central directory or end record.
    test::writeFileBytes(library / "cut.zip", storedZip({ { "a.txt", BookText }, { "b.txt", BookText } }).substr(0, 60));
    // create_symlink(target, link) makes gone.zip a dangling link. It is listed, but opening it
    // fails with a different message from a broken archive.
    fs::create_symlink(library / "missing-target.zip", library / "gone.zip");
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        { "bad.zip", "Invalid or unsupported ZIP file" },
        { "cut.zip", "Invalid or unsupported ZIP file" },
        { "gone.zip", "Can't open zip file" },
    };
    for (const auto& c : cases) {
        messages->clear();
        // A fresh dialog per case, with messages cleared, so each case sees only its own report.
        OpenFileDialog dialog(context(), library.string());
        // Taken before activation, so the comparison below proves the listing was left as it was.
        auto before = dialog.itemNames();
        ASSERT_TRUE(dialog.activateItem(c.name));
        EXPECT_EQ(*messages, std::vector<std::string> { c.message }) << c.name;
        EXPECT_FALSE(dialog.ended()) << c.name;
        EXPECT_FALSE(dialog.archiveOpen()) << c.name;
        EXPECT_EQ(dialog.currentFolder(), library.string()) << c.name;
        EXPECT_EQ(dialog.itemNames(), before) << c.name;
    }
}

TEST_F(OpenFileDialogTest, StartsInAUsableFolderOrArchiveElseAtHome)
{
    auto library = makeLibrary();
    test::writeFileBytes(library / "bad.zip", "not an archive");
    auto archive = (library / "lib.zip").string();
    struct Case {
        std::string start;
        std::string folder;
        bool archiveOpen;
        std::vector<std::string> messages;
    };
    // Only an existing folder or a readable archive is started in. A missing path, a plain file
    // and a folder inside an archive all fall back to home.
    const Case cases[] = {
        { "", home.string(), false, {} },
        { (library / "gone").string(), home.string(), false, {} },
        { (library / "a.txt").string(), home.string(), false, {} },
        // Where a cancel inside an archive leaves the dialog.
        { archive + "\\ru", home.string(), false, {} },
        { archive, archive, true, {} },
        // A broken archive shows the folder it is in, so the next start does
        // not come back to it.
        { (library / "bad.zip").string(), library.string(), false, { "Invalid or unsupported ZIP file" } },
    };
    for (const auto& c : cases) {
        messages->clear();
        OpenFileDialog dialog(context(), c.start);
        EXPECT_EQ(dialog.currentFolder(), c.folder) << c.start;
        EXPECT_EQ(dialog.archiveOpen(), c.archiveOpen) << c.start;
        EXPECT_EQ(*messages, c.messages) << c.start;
        EXPECT_FALSE(dialog.ended()) << c.start;
    }
}

TEST_F(OpenFileDialogTest, FolderThatCannotBeReadListsEmpty)
{
    auto library = makeLibrary();
    OpenFileDialog dialog(context(), library.string());
    // Removed after it was listed, so its item still exists to activate.
    fs::remove(library / "alpha");
    ASSERT_TRUE(dialog.activateItem("alpha"));
    EXPECT_EQ(dialog.currentFolder(), (library / "alpha").string());
    // Reading the missing folder gives just ".." and, per the messages check, no report.
    EXPECT_EQ(dialog.itemNames(), Names { ".." });
    EXPECT_TRUE(messages->empty());
}

TEST_F(OpenFileDialogTest, KeysEnterGoUpAndChoose)
{
    auto library = makeLibrary();
    OpenFileDialog dialog(context(), library.string());
    QTreeWidget* list = dialog.fileList();

    // Rows follow the order ListsFoldersFirstThenFilesIgnoringCase checks, with ".." at row 0.
    list->setCurrentItem(list->topLevelItem(1)); // alpha
    press(dialog, Qt::Key_Right);
    EXPECT_EQ(dialog.currentFolder(), (library / "alpha").string());
    press(dialog, Qt::Key_Left);
    EXPECT_EQ(dialog.currentFolder(), library.string());

    // Return on an archive enters it, as activating it does.
    list->setCurrentItem(list->topLevelItem(5)); // lib.zip
    press(dialog, Qt::Key_Return);
    ASSERT_TRUE(dialog.archiveOpen());
    // Left arrow goes up from anywhere in the list while ".." heads it.
    list->setCurrentItem(list->topLevelItem(3));
    press(dialog, Qt::Key_Left);
    EXPECT_FALSE(dialog.archiveOpen());
    EXPECT_EQ(dialog.currentFolder(), library.string());

    // The platform's OK takes the selected item, like Enter.
    list->setCurrentItem(list->topLevelItem(3)); // a.txt
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.resultPath(), (library / "a.txt").string());
}

// On a phone there is no Enter or Escape: OK takes the selected item, Cancel
// ends the dialog.
TEST_F(OpenFileDialogTest, OkAndCancelButtonsWorkWithoutKeys)
{
    auto library = makeLibrary();
    {
        OpenFileDialog dialog(context(), library.string());
        QPushButton* ok = dialog.buttons()->button(QDialogButtonBox::Ok);
        ASSERT_NE(ok, nullptr);
        QTreeWidget* list = dialog.fileList();
        list->setCurrentItem(list->topLevelItem(1)); // alpha
        // OK on a folder enters it instead of ending the dialog.
        ok->click();
        EXPECT_FALSE(dialog.ended());
        EXPECT_EQ(dialog.currentFolder(), (library / "alpha").string());
        list->setCurrentItem(list->topLevelItem(0)); // ..
        // OK on ".." goes back up, so row 3 below is the library's a.txt again.
        ok->click();
        list->setCurrentItem(list->topLevelItem(3)); // a.txt
        ok->click();
        EXPECT_TRUE(dialog.ended());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.resultPath(), (library / "a.txt").string());
    }
    OpenFileDialog dialog(context(), library.string());
    QPushButton* cancel = dialog.buttons()->button(QDialogButtonBox::Cancel);
    ASSERT_NE(cancel, nullptr);
    // Cancel rejects at once, whatever is selected.
    cancel->click();
    EXPECT_TRUE(dialog.ended());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // The buttons keep below the list, which keeps below the path.
    dialog.resize(240, 320);
    // Showing makes the layout give the widgets real geometry; the dialog is hidden again
    // afterwards.
    dialog.show();
    EXPECT_LE(dialog.pathText()->geometry().bottom(), dialog.fileList()->geometry().top());
    // Strictly less: the list's bottom edge must lie above the buttons' top.
    EXPECT_LT(dialog.fileList()->geometry().bottom(), dialog.buttons()->geometry().top());
    EXPECT_LE(dialog.buttons()->geometry().bottom(), dialog.height());
    dialog.hide();
}

// Start-up and "Open..." with the real dialog.
class OpenDialogWiringTest : public OpenFileDialogTest {
protected:
    // Sets the text the frame reads as its command line at start-up.
    void setCommandLine(const std::string& text) { app().setCommandLine(QString::fromStdString(text)); }

    // The folder kept in the store under Parameters/OpenPath, or nullopt when nothing was written.
    std::optional<std::string> storedOpenPath() { return store().readString("Parameters", "OpenPath"); }
};

TEST_F(OpenDialogWiringTest, StartupWithoutBookAsksAndEndsWhenCancelled)
{
    VEZEvodi frame(context());
    // Installed before start-up, so startupOpen can ask with this dialog.
    installOpenDialog(frame);
    whenDialogShows([](OpenFileDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(frame.startupOpen());
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(shownTitle, "Open file");
    EXPECT_EQ(shownFolder, home.string());
    EXPECT_EQ(*messages, std::vector<std::string> { NoFile });
    // Cancelling leaves the frame without a reader view.
    EXPECT_FALSE(frame.isReaderView());
    // The folder the dialog ended in differs from the empty value: kept.
    EXPECT_EQ(storedOpenPath(), home.string());
}

TEST_F(OpenDialogWiringTest, BookThatDoesNotOpenIsReportedThenAnotherIsChosen)
{
    auto library = makeLibrary();
    // The kept folder is what the dialog starts from once the command-line book fails.
    store().writeString("Parameters", "OpenPath", library.string());
    auto missing = (library / "gone.txt").string();
    setCommandLine(missing);
    VEZEvodi frame(context());
    installOpenDialog(frame);
    whenDialogShows([](OpenFileDialog& dialog) { dialog.activateItem("a.txt"); });
    ASSERT_TRUE(frame.startupOpen());
    EXPECT_EQ(*messages, std::vector<std::string> { "Can't open file '" + missing + "'" });
    EXPECT_EQ(shownFolder, library.string());
    EXPECT_EQ(frame.readerView()->book()->path(), (library / "a.txt").string());
    EXPECT_EQ(frame.windowTitle(), "a.txt");
    // The kept value is the folder the dialog ended in, here the same library.
    EXPECT_EQ(storedOpenPath(), library.string());
}

TEST_F(OpenDialogWiringTest, ArchiveOnTheCommandLineOpensTheDialogInsideIt)
{
    auto library = makeLibrary();
    auto archive = (library / "lib.zip").string();
    setCommandLine(archive);
    VEZEvodi frame(context());
    installOpenDialog(frame);
    // Set inside the action, because the dialog only exists while startupOpen blocks.
    bool wasInside = false;
    whenDialogShows([&](OpenFileDialog& dialog) {
        wasInside = dialog.archiveOpen();
        // Each step runs only if the previous one succeeded, so a missing item leaves the dialog
        // for whenDialogShows to reject.
        if (dialog.activateItem("ru"))
            dialog.activateItem("two.txt");
    });
    ASSERT_TRUE(frame.startupOpen());
    EXPECT_TRUE(wasInside);
    EXPECT_EQ(shownFolder, archive);
    EXPECT_EQ(frame.readerView()->book()->path(), archive + "\\ru\\two.txt");
    EXPECT_EQ(frame.windowTitle(), "two.txt");
    EXPECT_TRUE(messages->empty());
    // The dialog ended where it began, in the archive: nothing to keep.
    EXPECT_EQ(storedOpenPath(), std::nullopt);
}

TEST_F(OpenDialogWiringTest, OpenCommandAsksFromTheKeptFolderAndKeepsTheNewOne)
{
    auto library = makeLibrary();
    test::writeFileBytes(library / "Zeta" / "z.txt", BookText);
    setCommandLine((library / "a.txt").string());
    VEZEvodi frame(context());
    // The command line names a book, so startupOpen opens it without a dialog.
    ASSERT_TRUE(frame.startupOpen());
    // The Open command has no routed state until installOpenDialog provides one.
    EXPECT_FALSE(frame.routedState(command::Open).has_value());
    installOpenDialog(frame);
    ASSERT_TRUE(frame.routedState(command::Open).has_value());

    // Written after start-up, so the dialog opened by Open begins in library.
    store().writeString("Parameters", "OpenPath", library.string());
    whenDialogShows([](OpenFileDialog& dialog) {
        if (dialog.activateItem("Zeta"))
            dialog.activateItem("z.txt");
    });
    frame.dispatchCommand(command::Open);
    EXPECT_EQ(shownFolder, library.string());
    EXPECT_EQ(frame.readerView()->book()->path(), (library / "Zeta" / "z.txt").string());
    // Ending in Zeta moves the kept folder there.
    EXPECT_EQ(storedOpenPath(), (library / "Zeta").string());

    // Cancelled, the book stays and nothing is reported.
    whenDialogShows([](OpenFileDialog& dialog) { dialog.reject(); });
    frame.dispatchCommand(command::Open);
    // dialogsShown counts both Open dialogs, this one and the one before.
    EXPECT_EQ(dialogsShown, 2);
    EXPECT_EQ(shownFolder, (library / "Zeta").string());
    EXPECT_EQ(frame.readerView()->book()->path(), (library / "Zeta" / "z.txt").string());
    EXPECT_TRUE(messages->empty());
}

// A file manager hands an archive to the running reader as it would a book:
// it is browsed as at start-up, never shown as text.
TEST_F(OpenDialogWiringTest, HandedOverArchivesAreBrowsedAsAtStartup)
{
    auto library = makeLibrary();
    setCommandLine((library / "a.txt").string());
    VEZEvodi frame(context());
    installOpenDialog(frame);
    ASSERT_TRUE(frame.startupOpen());
    // Evaluated at each call, so it reflects whichever book is open at that moment.
    auto bookPath = [&] { return frame.readerView()->book()->path(); };

    // One book in it: that book, without asking. (The first dialog shown
    // will be the one of the next archive.)
    whenDialogShows([](OpenFileDialog& dialog) { dialog.activateItem("top.txt"); });
    const std::string single = (library / "single.zip").string();
    frame.receiveHandOver(QString::fromStdString(single));
    // The hand-over's result is waited for through the event loop, not checked right after the
    // call.
    ASSERT_TRUE(test::runEventsUntil([&] { return bookPath() == single + "\\only.txt"; })) << bookPath();
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_EQ(frame.windowTitle(), "only.txt");

    // More in it: the dialog, inside the archive.
    const std::string archive = (library / "lib.zip").string();
    frame.receiveHandOver(QString::fromStdString(archive));
    ASSERT_TRUE(test::runEventsUntil([&] { return bookPath() == archive + "\\top.txt"; })) << bookPath();
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(shownFolder, archive);

    // Cancelled, the book stays.
    whenDialogShows([](OpenFileDialog& dialog) { dialog.reject(); });
    frame.receiveHandOver(QString::fromStdString(archive));
    ASSERT_TRUE(test::runEventsUntil([&] { return dialogsShown == 2; }));
    // Runs a little longer, so a late open, had one happened, would show in the check below.
    test::runEventsFor(20);
    EXPECT_EQ(bookPath(), archive + "\\top.txt");
    EXPECT_TRUE(messages->empty());
    // No archive was ever a book of its own.
    for (const auto& path : FileState::recentFiles(8, store()).paths)
        EXPECT_FALSE(isArchiveName(path)) << path;
}

}
}
