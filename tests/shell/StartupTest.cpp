/*
 * Tests how the frame picks and opens its first book, and what it does with books that fail to
 * open. Each test gets a fresh in-memory store and a reporter that collects messages, so recent
 * files, bookmarks and the open dialog's last folder all start empty, and every message can be
 * compared exactly. The command line is set on the application before a frame is built.
 * startupOpen then opens the path given there, the most recent book, or whatever an open dialog
 * returns; a test may replace that dialog. Later opens go either straight through openPathInView
 * or through receiveHandOver, which posts the open to the event loop.
 */
#include "shell/FirstPagePreview.h"
#include "shell/PlaceholderView.h"
#include "shell/ReaderView.h"
#include "shell/VEZEvodi.h"

#include "view/CommandIds.h"
#include "reading/Book.h"
#include "layout/PageFormatter.h"
#include "reading/FileState.h"
#include "tests/shell/ShellTestSupport.h"

#include <QLayout>

namespace zelbo {
namespace {

// The message expected when there is neither a command-line path nor a recent book to fall back
// on.
const std::string NoFile = "No file name provided on the command line, and no recent files found.";

class StartupTest : public test::ShellTest {
protected:
    void setCommandLine(const std::string& text) { app().setCommandLine(QString::fromStdString(text)); }

    // Reads the first position of the page that the frame's reader view shows; the frame must
    // already hold a reader view with a formatter.
    static Position pageStart(VEZEvodi& frame)
    {
        return frame.readerView()->model().formatter()->start();
    }
};

TEST_F(StartupTest, WithoutPathOrRecentBookTheProgramEndsWithItsMessage)
{
    // A fresh store has no recent files, and the fixture leaves the command line empty, so
    // start-up has nothing to open.
    VEZEvodi frame(context());
    EXPECT_FALSE(frame.startupOpen());
    EXPECT_EQ(*messages, std::vector<std::string> { NoFile });
    EXPECT_FALSE(frame.isReaderView());
    // Without a book, the title stays the program's name.
    EXPECT_EQ(frame.windowTitle(), "Zelbo Reader");
}

TEST_F(StartupTest, PathThatDoesNotOpenIsReportedBeforeAskingForAnother)
{
    // The path lies in the test folder but is never written, so opening it must fail.
    auto missing = (folder / "missing.txt").string();
    setCommandLine(missing);
    VEZEvodi frame(context());
    EXPECT_FALSE(frame.startupOpen());
    // Asked for another book and cancelled: the failure was the message, a
    // file name was given.
    EXPECT_EQ(*messages, (std::vector<std::string> { "Can't open file '" + missing + "'" }));
}

TEST_F(StartupTest, QuotedPathOpensAfterOneRetryAndNamesTheWindow)
{
    auto book = writeBook("quoted book.txt", 10);
    // The path holds a space, and the whole of it is wrapped in double quotes.
    setCommandLine('"' + book.string() + '"');
    VEZEvodi frame(context());
    ASSERT_TRUE(frame.startupOpen());
    EXPECT_TRUE(messages->empty());
    EXPECT_TRUE(frame.isReaderView());
    EXPECT_EQ(frame.windowTitle(), "quoted book.txt");
    // The book keeps the unquoted path.
    EXPECT_EQ(frame.readerView()->book()->path(), book.string());
}

TEST_F(StartupTest, DictionaryModeWithoutDictionariesEndsWithItsMessage)
{
    // -d starts dictionary mode; with no dictionaries configured, start-up fails and the title
    // reads Dictionary.
    setCommandLine("-d");
    VEZEvodi frame(context());
    EXPECT_FALSE(frame.startupOpen());
    EXPECT_EQ(frame.windowTitle(), "Dictionary");
    EXPECT_EQ(*messages, std::vector<std::string> { "No dictionaries found. Please add at least one in Options->Dictionaries" });
}

TEST_F(StartupTest, ReopensTheMostRecentBookAtThePageLeft)
{
    // Both books are opened in one frame, older first, so newer becomes the most recent one.
    auto older = writeBook("older.txt", 50);
    auto newer = writeBook("newer.txt", 200);
    Position left;
    {
        setCommandLine(older.string());
        VEZEvodi frame(context());
        ASSERT_TRUE(frame.startupOpen());
        ASSERT_TRUE(frame.openPathInView(newer.string()));
        // Three page steps at 240 by 320 move the page off the start; the ASSERT_LT below makes
        // sure it really moved, so reopening at the start could not pass by chance.
        frame.resize(240, 320);
        for (int i = 0; i < 3; ++i)
            frame.dispatchCommand(command::PageForward);
        left = pageStart(frame);
        ASSERT_LT(Position {}, left);
    }
    // With no path on the command line, the second frame must fall back on the most recent book,
    // which the first frame left when this scope ended.
    setCommandLine("");
    VEZEvodi again(context());
    // The same size the first frame had when it paged.
    again.resize(240, 320);
    ASSERT_TRUE(again.startupOpen());
    EXPECT_EQ(again.readerView()->book()->path(), newer.string());
    EXPECT_EQ(again.windowTitle(), "newer.txt");
    EXPECT_EQ(pageStart(again), left);
}

TEST_F(StartupTest, FailedOpenKeepsTheCurrentBook)
{
    auto book = writeBook("kept.txt", 10);
    setCommandLine(book.string());
    VEZEvodi frame(context());
    ASSERT_TRUE(frame.startupOpen());
    auto missing = (folder / "gone.txt").string();
    // A quoted missing path fails, and its message names the path without the quotes.
    EXPECT_FALSE(frame.openPathInView('"' + missing + '"'));
    EXPECT_EQ(*messages, std::vector<std::string> { "Can't open file '" + missing + "'" });
    EXPECT_EQ(frame.readerView()->book()->path(), book.string());
    EXPECT_EQ(frame.windowTitle(), "kept.txt");
    // An empty path also fails, but it adds no message.
    EXPECT_FALSE(frame.openPathInView(""));
    EXPECT_EQ(messages->size(), 1u);
}

// Files that do not open, however they come: named at start-up (and so
// preloaded), opened over a book, handed over. Each says why once, the book
// shown stays, and nothing of them is stored.
TEST_F(StartupTest, WhatDoesNotOpenSaysWhyOnceKeepsTheBookAndStoresNothing)
{
    using namespace std::string_literals;
    // An empty message means any single message starting with "Unsupported Palm database" is
    // accepted.
    struct Failing {
        std::string path;
        std::string message; // empty: one message, whatever it says
    };
    std::vector<Failing> failing;
    // Writes the bytes into the test folder and records the path together with the message it must
    // produce.
    auto write = [&](const std::string& name, const std::string& bytes, const std::string& message) {
        test::writeFileBytes(folder / name, bytes);
        failing.push_back({ (folder / name).string(), message });
    };
    // Bytes that are not a book, saved under a book's extension.
    write("picture.fb2", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0"s, "This file is not a book");
    write("empty.txt", "", "The file is empty");
    // A FictionBook with a description but no body; its message quotes the full path.
    write("nobody.fb2",
        "<?xml version=\"1.0\"?><FictionBook><description><title-info><book-title>Title</book-title>"
        "</title-info></description></FictionBook>",
        "'" + (folder / "nobody.fb2").string() + "' has no body to show");
    // This case runs only where a zip program is found.
    if (test::haveProgram("zip")) {
        // An archive inside an archive, named as one: refused, not browsed.
        writeBook("inner.txt", 3);
        ASSERT_EQ(test::runCommand("cd '" + folder.path().string() + "' && zip -q inner.zip inner.txt && zip -q outer.zip inner.zip")
                      .status,
            0);
        // The backslash joins the outer archive's path to the name of the member inside it.
        failing.push_back({ (folder / "outer.zip").string() + "\\inner.zip",
            "Can't open an archive inside an archive: 'inner.zip'" });
    }
    for (const char* palm : { "pdb/negative/mobipocket_BOOK_MOBI_mobitest.prc", "pdb/negative/ereader_PNRd_PPrs_ertest.pdb",
             "pdb/negative/palm-pdb_generic_Test.pdb", "pdb/negative/header_only_zero_records.pdb" }) {
        // Each Palm sample takes part only where corpusFile finds it.
        if (auto path = test::corpusFile(palm))
            failing.push_back({ path->string(), "" });
    }
    // Each failure must give exactly one message; the list is then cleared, so the next file
    // starts from none.
    auto expectOneMessage = [&](const Failing& file) {
        ASSERT_EQ(messages->size(), 1u) << file.path;
        if (!file.message.empty())
            EXPECT_EQ(messages->front(), file.message);
        else
            EXPECT_TRUE(messages->front().starts_with("Unsupported Palm database")) << messages->front();
        messages->clear();
    };

    for (const auto& file : failing) {
        SCOPED_TRACE(file.path);
        setCommandLine(file.path);
        // The preload is built from the store and the path, as it is at start-up with a named
        // file.
        VEZEvodi frame(context(), VEZEvodi::startupPreload(store(), file.path));
        EXPECT_FALSE(frame.startupOpen());
        expectOneMessage(file);
    }
    // None of the failed files left a bookmark value or a bookmark subsection behind.
    EXPECT_TRUE(store().values("Bookmarks").empty());
    EXPECT_TRUE(store().subsections("Bookmarks").empty());

    auto book = writeBook("kept.txt", 10);
    setCommandLine(book.string());
    VEZEvodi frame(context());
    ASSERT_TRUE(frame.startupOpen());
    for (const auto& file : failing) {
        SCOPED_TRACE(file.path);
        EXPECT_FALSE(frame.openPathInView(file.path));
        expectOneMessage(file);
        // A handed-over path is opened later from the loop, so the test waits for its message
        // before checking it.
        frame.receiveHandOver(QString::fromStdString(file.path));
        ASSERT_TRUE(test::runEventsUntil([&] { return !messages->empty(); }));
        expectOneMessage(file);
        EXPECT_EQ(frame.readerView()->book()->path(), book.string());
        EXPECT_EQ(frame.windowTitle(), "kept.txt");
    }
    // Only the kept book appears in the recent list and in the Bookmarks section.
    EXPECT_EQ(FileState::recentFiles(10, store()).paths, std::vector<std::string> { book.string() });
    EXPECT_EQ(store().values("Bookmarks").size(), 1u);
}

TEST_F(StartupTest, HandedOverPathOpensFromTheLoopAndDashDOpensNothing)
{
    auto first = writeBook("first.txt", 10);
    auto second = writeBook("second.txt", 10);
    setCommandLine(first.string());
    VEZEvodi frame(context());
    ASSERT_TRUE(frame.startupOpen());

    // Neither -d nor an empty path opens anything; 20 ms of events let anything they posted run.
    frame.receiveHandOver("-d");
    frame.receiveHandOver("");
    test::runEventsFor(20);
    EXPECT_EQ(frame.readerView()->book()->path(), first.string());

    frame.receiveHandOver(QString::fromStdString(second.string()));
    // Posted, not opened inside the handler.
    EXPECT_EQ(frame.readerView()->book()->path(), first.string());
    // The second book opens once the loop runs the posted open.
    ASSERT_TRUE(test::runEventsUntil([&] { return frame.readerView()->book()->path() == second.string(); }));
    EXPECT_EQ(frame.windowTitle(), "second.txt");
    EXPECT_TRUE(messages->empty());
}

TEST_F(StartupTest, AskingForABookStartsWhereTheLastDialogEnded)
{
    auto book = writeBook("chosen.txt", 5);
    // The open dialog's starting folder comes from Parameters/OpenPath.
    store().writeString("Parameters", "OpenPath", "/last/folder");
    VEZEvodi frame(context());
    std::vector<std::string> starts;
    // The replacement dialog records where it starts, moves the folder to the test folder through
    // the reference, and picks the book.
    frame.setOpenDialog([&](std::string& where) {
        starts.push_back(where);
        where = folder.path().string();
        return book.string();
    });
    ASSERT_TRUE(frame.startupOpen());
    EXPECT_EQ(starts, std::vector<std::string> { "/last/folder" });
    // The folder the dialog ended in is written back to OpenPath.
    EXPECT_EQ(store().getString("Parameters", "OpenPath", ""), folder.path().string());
    EXPECT_EQ(frame.windowTitle(), "chosen.txt");
}

TEST_F(StartupTest, ArchiveOnTheCommandLineIsBrowsedAndAFailedPathAsksAgain)
{
    auto book = writeBook("member.txt", 5);
    const std::string archive = (folder / "library.ZIP").string();
    setCommandLine(archive);
    VEZEvodi frame(context());
    std::vector<std::string> starts;
    int calls = 0;
    frame.setOpenDialog([&](std::string& where) {
        starts.push_back(where);
        // First a path that does not open, then a book; then cancelled.
        return ++calls == 1 ? (folder / "nothing.txt").string() : book.string();
    });
    ASSERT_TRUE(frame.startupOpen());
    // Started inside the archive; its folder did not change, so nothing is stored.
    EXPECT_EQ(starts, (std::vector<std::string> { archive, "" }));
    EXPECT_FALSE(store().readString("Parameters", "OpenPath"));
    // The failed pick gives one message; the second pick then opens the book.
    EXPECT_EQ(*messages, std::vector<std::string> { "Can't open file '" + (folder / "nothing.txt").string() + "'" });
    EXPECT_EQ(frame.windowTitle(), "member.txt");

    VEZEvodi cancelled(context());
    // This dialog always cancels; with the command line empty and no recent book left, start-up
    // fails with NoFile.
    cancelled.setOpenDialog([](std::string&) { return std::string(); });
    setCommandLine("");
    messages->clear();
    // Removes the recent book that the first frame left.
    store().deleteSection("Bookmarks");
    EXPECT_FALSE(cancelled.startupOpen());
    EXPECT_EQ(*messages, std::vector<std::string> { NoFile });
}


// The frame as the window shows it, its pane at its final size.
void layOut(VEZEvodi& frame)
{
    // Activating the layout gives the pane its final size at once, so previews below are made at
    // that size.
    frame.resize(480, 640);
    frame.layout()->activate();
}

TEST_F(StartupTest, BigBookShowsItsFirstPageAheadAndThenOpensWholeAtItsStart)
{
    // Sixty thousand paragraphs, far more than one page holds.
    auto path = writeBook("big.txt", 60000);
    setCommandLine(path.string());
    VEZEvodi frame(context());
    layOut(frame);
    // A preview of the first page can be made at the pane's size before the book is opened.
    ASSERT_FALSE(firstPagePreview(context(), path.string(), frame.pane()->size(), 1.0).isNull());

    ASSERT_TRUE(frame.startupOpen());
    EXPECT_TRUE(messages->empty());
    ASSERT_TRUE(frame.isReaderView());
    EXPECT_EQ(frame.readerView()->book()->paragraphCount(0), 60000);
    // The whole book opens at its start and is the only recent file.
    EXPECT_EQ(pageStart(frame), Position {});
    EXPECT_EQ(FileState::recentFiles(10, store()).paths, std::vector<std::string> { path.string() });
}

// A FictionBook whose start loads, so it gets a preview, and whose whole
// load the parser stops (entities that expand past its limit, far after the
// start): the message and the state are those of the load alone.
TEST_F(StartupTest, AFailedLoadAfterItsPreviewEndsAsWithoutIt)
{
    // Entity a is 1000 characters, b is 100 a's (100000 characters), and c is 100 b's (10000000);
    // the last paragraph uses c twice, which would be 20000000 characters.
    std::string book = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE FictionBook [\n<!ENTITY a \""
        + std::string(1000, 'a') + "\">\n<!ENTITY b \"";
    for (int i = 0; i < 100; ++i)
        book += "&a;";
    book += "\">\n<!ENTITY c \"";
    for (int i = 0; i < 100; ++i)
        book += "&b;";
    book += "\">\n]>\n<FictionBook><body><section>\n";
    // Paragraphs are added until the text passes 4 MiB plus 4096 bytes, that is 4198400, so the
    // expanding paragraph comes after all of them.
    for (int i = 0; book.size() < (4u << 20) + 4096; ++i)
        book += "<p>Paragraph " + std::to_string(i) + " of a book whose end the parser refuses to expand.</p>\n";
    book += "<p>&c;&c;</p>\n</section></body></FictionBook>\n";
    auto path = folder / "refused.fb2";
    test::writeFileBytes(path, book);

    // Opening with no frame gives the message and the state of the load alone, to compare with
    // start-up below.
    ASSERT_FALSE(Book::open(context(), path.string()));
    const std::vector<std::string> alone = *messages;
    ASSERT_EQ(alone.size(), 1u);
    messages->clear();
    ASSERT_TRUE(FileState::recentFiles(10, store()).paths.empty());

    setCommandLine(path.string());
    VEZEvodi frame(context());
    layOut(frame);
    // The start of the same book still yields a preview.
    ASSERT_FALSE(firstPagePreview(context(), path.string(), frame.pane()->size(), 1.0).isNull());
    EXPECT_FALSE(frame.startupOpen());
    // Start-up ends with the same single message as the bare load.
    EXPECT_EQ(*messages, alone);
    EXPECT_FALSE(frame.isReaderView());
    // Since no reader view opened, the pane is the placeholder, and it has dropped the preview.
    EXPECT_FALSE(static_cast<PlaceholderView*>(frame.pane())->hasPreview());
    EXPECT_TRUE(FileState::recentFiles(10, store()).paths.empty());
}

}
}
