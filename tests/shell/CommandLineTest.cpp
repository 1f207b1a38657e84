// What the reader makes of its command line: one book, the rest reported as
// not opened, at start-up and by hand-over; the help and the version without
// a display.

#include "shell/CommandLine.h"
#include "shell/ReaderView.h"
#include "shell/VEZEvodi.h"

#include "reading/Book.h"
#include "reading/FileState.h"
#include "tests/shell/ShellTestSupport.h"

#include <QDir>

namespace zelbo {
namespace {

TEST(CommandLineTest, TheFirstArgumentIsTheBookAndTheRestIsNotOpened)
{
    using Request = CommandLine::Request;
    struct Case {
        QStringList arguments;
        Request request;
        QString book;
        QStringList notOpened;
    };
    const Case cases[] = {
        { {}, Request::Read, {}, {} },
        { { "a.fb2" }, Request::Read, "a.fb2", {} },
        { { "a.fb2", "b.txt" }, Request::Read, "a.fb2", { "b.txt" } },
        { { "my book.fb2" }, Request::Read, "my book.fb2", {} },
        { { "-d" }, Request::Read, "-d", {} },
        { { "-d", "a.fb2" }, Request::Read, "-d", { "a.fb2" } },
        { { "--help" }, Request::Help, {}, {} },
        { { "a.fb2", "-h" }, Request::Help, {}, {} },
        { { "--version", "a.fb2" }, Request::Version, {}, {} },
        // "--" ends the options: what follows is a book, "-d" a file.
        { { "--", "--help" }, Request::Read, "--help", {} },
        { { "--", "-d" }, Request::Read, "./-d", {} },
        { { "a.fb2", "--", "--version" }, Request::Read, "a.fb2", { "--version" } },
    };
    for (const auto& c : cases) {
        const CommandLine line = CommandLine::parse(c.arguments);
        const QString name = c.arguments.join(' ');
        EXPECT_EQ(line.request, c.request) << name.toStdString();
        EXPECT_EQ(line.book, c.book) << name.toStdString();
        EXPECT_EQ(line.notOpened, c.notOpened) << name.toStdString();
    }
}

TEST(CommandLineTest, AHandOverCarriesTheBookAbsoluteAndTheRestAsGiven)
{
    CommandLine line = CommandLine::parse(QStringList { "book.fb2", "other.txt", "third one.txt" });
    const CommandLine received = CommandLine::fromHandOver(line.handOverText());
    EXPECT_EQ(received.book, QDir::current().absoluteFilePath("book.fb2"));
    EXPECT_EQ(received.notOpened, (QStringList { "other.txt", "third one.txt" }));
    // "-d" and nothing at all stay as they are: they only bring the reader
    // forward.
    for (const QString& alone : { QString(), QStringLiteral("-d") }) {
        const CommandLine bare = CommandLine::fromHandOver(CommandLine::parse(QStringList { alone }).handOverText());
        EXPECT_EQ(bare.book, alone);
        EXPECT_TRUE(bare.notOpened.isEmpty());
    }
}

class CommandLineFrameTest : public test::ShellTest {
protected:
    static std::string notOpenedMessage(const std::string& paths)
    {
        return "One book opens at a time; not opened: " + paths;
    }
};

// Two paths are two books, never one path joined with a space: the first
// opens and the message names the rest.
TEST_F(CommandLineFrameTest, TwoPathsAtStartUpOpenTheFirstAndNameTheRest)
{
    auto first = writeBook("a.fb2.txt", 20);
    auto second = writeBook("b.txt", 20);
    app().setCommandLine(QString::fromStdString(first.string()), { QString::fromStdString(second.string()), "c.txt" });
    VEZEvodi frame(context());
    ASSERT_TRUE(frame.startupOpen());
    EXPECT_EQ(frame.readerView()->book()->path(), first.string());
    // Said from the event loop, once the book shows.
    EXPECT_TRUE(messages->empty());
    ASSERT_TRUE(test::runEventsUntil([&] { return !messages->empty(); }));
    EXPECT_EQ(*messages, std::vector<std::string> { notOpenedMessage("'" + second.string() + "', 'c.txt'") });
    EXPECT_EQ(FileState::recentFiles(8, store()).paths, std::vector<std::string> { first.string() });
}

TEST_F(CommandLineFrameTest, TwoPathsHandedOverOpenTheFirstAndNameTheRest)
{
    auto first = writeBook("first.txt", 20);
    auto second = writeBook("second.txt", 20);
    app().setCommandLine(QString::fromStdString(first.string()));
    VEZEvodi frame(context());
    ASSERT_TRUE(frame.startupOpen());

    const CommandLine line = CommandLine::parse(QStringList { QString::fromStdString(second.string()), "more.txt" });
    frame.receiveHandOver(line.handOverText());
    ASSERT_TRUE(test::runEventsUntil([&] { return frame.readerView()->book()->path() == second.string(); }));
    test::runEventsFor(20);
    EXPECT_EQ(*messages, std::vector<std::string> { notOpenedMessage("'more.txt'") });

    // "-d" with more brings the reader forward, opens nothing and says so.
    messages->clear();
    frame.receiveHandOver(CommandLine::parse(QStringList { "-d", "x.txt" }).handOverText());
    ASSERT_TRUE(test::runEventsUntil([&] { return !messages->empty(); }));
    EXPECT_EQ(*messages, std::vector<std::string> { notOpenedMessage("'x.txt'") });
    EXPECT_EQ(frame.readerView()->book()->path(), second.string());
}

// Scripts and packagers ask for the help and the version where there is no
// display: the answer comes before Qt would need one.
TEST(CommandLineProgramTest, HelpAndVersionNeedNoDisplay)
{
    const std::string program = test::builtProgram("zelbo-reader").string();
    const std::string withoutDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LANGUAGE= LC_ALL=C.UTF-8 ";
    for (const char* request : { "--help", "-h", "--version" }) {
        SCOPED_TRACE(request);
        const test::CommandResult result = test::runCommand(withoutDisplay + "'" + program + "' " + request + " 2>&1");
        EXPECT_EQ(result.status, 0) << result.output;
        if (std::string_view(request) == "--version")
            EXPECT_TRUE(result.output.starts_with("zelbo-reader ")) << result.output;
        else
            EXPECT_TRUE(result.output.starts_with("Usage: zelbo-reader [BOOK]\n")) << result.output;
        EXPECT_EQ(result.output.find("platform plugin"), std::string::npos) << result.output;
    }
    // In Russian where the user speaks it.
    const test::CommandResult russian
        = test::runCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LANGUAGE=ru LC_ALL=ru_RU.UTF-8 '"
            + program + "' --help 2>&1");
    EXPECT_EQ(russian.status, 0) << russian.output;
    EXPECT_EQ(russian.output.find("Usage:"), std::string::npos) << russian.output;
}

}
}
