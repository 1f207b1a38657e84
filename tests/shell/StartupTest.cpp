#include "shell/ReaderView.h"
#include "shell/VEZEvodi.h"

#include "view/CommandIds.h"
#include "reading/Book.h"
#include "layout/PageFormatter.h"
#include "reading/FileState.h"
#include "tests/shell/ShellTestSupport.h"

namespace zelbo {
namespace {

const std::string NoFile = "No file name provided on the command line, and no recent files found.";

class StartupTest : public test::ShellTest {
protected:
    void setCommandLine(const std::string& text) { app().setCommandLine(QString::fromStdString(text)); }

    static Position pageStart(VEZEvodi& frame)
    {
        return frame.readerView()->model().formatter()->start();
    }
};

TEST_F(StartupTest, WithoutPathOrRecentBookTheProgramEndsWithItsMessage)
{
    VEZEvodi frame(context());
    EXPECT_FALSE(frame.startupOpen());
    EXPECT_EQ(*messages, std::vector<std::string> { NoFile });
    EXPECT_FALSE(frame.isReaderView());
    EXPECT_EQ(frame.windowTitle(), "Zelbo Reader");
}

TEST_F(StartupTest, PathThatDoesNotOpenIsReportedBeforeAskingForAnother)
{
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
    setCommandLine('"' + book.string() + '"');
    VEZEvodi frame(context());
    ASSERT_TRUE(frame.startupOpen());
    EXPECT_TRUE(messages->empty());
    EXPECT_TRUE(frame.isReaderView());
    EXPECT_EQ(frame.windowTitle(), "quoted book.txt");
    EXPECT_EQ(frame.readerView()->book()->path(), book.string());
}

TEST_F(StartupTest, DictionaryModeWithoutDictionariesEndsWithItsMessage)
{
    setCommandLine("-d");
    VEZEvodi frame(context());
    EXPECT_FALSE(frame.startupOpen());
    EXPECT_EQ(frame.windowTitle(), "Dictionary");
    EXPECT_EQ(*messages, std::vector<std::string> { "No dictionaries found. Please add at least one in Options->Dictionaries" });
}

TEST_F(StartupTest, ReopensTheMostRecentBookAtThePageLeft)
{
    auto older = writeBook("older.txt", 50);
    auto newer = writeBook("newer.txt", 200);
    Position left;
    {
        setCommandLine(older.string());
        VEZEvodi frame(context());
        ASSERT_TRUE(frame.startupOpen());
        ASSERT_TRUE(frame.openPathInView(newer.string()));
        frame.resize(240, 320);
        for (int i = 0; i < 3; ++i)
            frame.dispatchCommand(command::PageForward);
        left = pageStart(frame);
        ASSERT_LT(Position {}, left);
    }
    setCommandLine("");
    VEZEvodi again(context());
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
    EXPECT_FALSE(frame.openPathInView('"' + missing + '"'));
    EXPECT_EQ(*messages, std::vector<std::string> { "Can't open file '" + missing + "'" });
    EXPECT_EQ(frame.readerView()->book()->path(), book.string());
    EXPECT_EQ(frame.windowTitle(), "kept.txt");
    EXPECT_FALSE(frame.openPathInView(""));
    EXPECT_EQ(messages->size(), 1u);
}

TEST_F(StartupTest, HandedOverPathOpensFromTheLoopAndDashDOpensNothing)
{
    auto first = writeBook("first.txt", 10);
    auto second = writeBook("second.txt", 10);
    setCommandLine(first.string());
    VEZEvodi frame(context());
    ASSERT_TRUE(frame.startupOpen());

    frame.receiveHandOver("-d");
    frame.receiveHandOver("");
    test::runEventsFor(20);
    EXPECT_EQ(frame.readerView()->book()->path(), first.string());

    frame.receiveHandOver(QString::fromStdString(second.string()));
    // Posted, not opened inside the handler.
    EXPECT_EQ(frame.readerView()->book()->path(), first.string());
    ASSERT_TRUE(test::runEventsUntil([&] { return frame.readerView()->book()->path() == second.string(); }));
    EXPECT_EQ(frame.windowTitle(), "second.txt");
    EXPECT_TRUE(messages->empty());
}

TEST_F(StartupTest, AskingForABookStartsWhereTheLastDialogEnded)
{
    auto book = writeBook("chosen.txt", 5);
    store().writeString("Parameters", "OpenPath", "/last/folder");
    VEZEvodi frame(context());
    std::vector<std::string> starts;
    frame.setOpenDialog([&](std::string& where) {
        starts.push_back(where);
        where = folder.path().string();
        return book.string();
    });
    ASSERT_TRUE(frame.startupOpen());
    EXPECT_EQ(starts, std::vector<std::string> { "/last/folder" });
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
    EXPECT_EQ(*messages, std::vector<std::string> { "Can't open file '" + (folder / "nothing.txt").string() + "'" });
    EXPECT_EQ(frame.windowTitle(), "member.txt");

    VEZEvodi cancelled(context());
    cancelled.setOpenDialog([](std::string&) { return std::string(); });
    setCommandLine("");
    messages->clear();
    store().deleteSection("Bookmarks");
    EXPECT_FALSE(cancelled.startupOpen());
    EXPECT_EQ(*messages, std::vector<std::string> { NoFile });
}

}
}
