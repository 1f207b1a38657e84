// The book subcommands of zelbo, run as a user runs them.

#include "encodings/CodePageTable.h"
#include "platform/SqliteSettingsStore.h"
#include "reading/FileState.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace zelbo {
namespace {

std::string quoted(const std::filesystem::path& path)
{
    // Single quotes make the shell take a path with spaces as one word.
    return "'" + path.string() + "'";
}

test::CommandResult zelbo(const std::string& arguments, const std::string& environment = {})
{
    auto program = test::builtProgram("zelbo");
    // The environment text goes before the program, so it can set variables or, as with "cd ...
    // &&", run a command first; stderr is merged into the captured output.
    return test::runCommand(environment + " " + quoted(program) + " " + arguments + " 2>&1");
}

std::string codePageName(std::uint32_t codePage)
{
    // The catalogue's name for a code page, looked up through its row index.
    return std::string(*codePageTable().nameOf(codePageTable().indexOfCodePage(codePage)));
}

TEST(BookCommandsTest, TextInfoAndContentsOfAPlainFile)
{
    test::TemporaryFolder folder;
    auto book = folder / "book.txt";
    // 42 bytes in six lines: Heading, an empty line, two lines of the middle paragraph, another
    // empty line and Last; the info output below counts them.
    test::writeFileBytes(book, "Heading\n\nFirst   paragraph,\nwrapped.\n\nLast");

    auto text = zelbo("text " + quoted(book));
    EXPECT_EQ(text.status, 0);
    // Plain text output collapses the run of spaces inside the middle paragraph and keeps the line
    // breaks.
    EXPECT_EQ(text.output, "Heading\n\nFirst paragraph,\nwrapped.\n\nLast\n");
    auto indented = zelbo("text " + quoted(book) + " --format 1");
    EXPECT_EQ(indented.status, 0);
    EXPECT_EQ(indented.output, "Heading\nFirst paragraph, wrapped.\nLast\n") << "blank lines end paragraphs without leaving empty ones";

    auto info = zelbo("info " + quoted(book));
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.output, book.string() + "\n\n42 byte(s), 6 paragraph(s)\nFormat: Auto, detected: Line per paragraph\n"
            "Encoding: Auto, detected: " + codePageName(1252) + "\nCompression: None\nPosition: 0:0\n");

    // Only the heading becomes a contents entry.
    auto contents = zelbo("contents " + quoted(book));
    EXPECT_EQ(contents.status, 0);
    EXPECT_EQ(contents.output, "0\t0\t0\t0\tHeading\n");
}

TEST(BookCommandsTest, ChoicesAreKeptOnlyWithAConfigFolder)
{
    test::TemporaryFolder folder;
    auto book = folder / "kept.txt";
    test::writeFileBytes(book, "one\n two\n");
    // Wherever the tool might look for the user's settings, it finds this folder.
    std::string home = "HOME=" + quoted(folder / "home") + " XDG_CONFIG_HOME=" + quoted(folder / "xdg")
        + " ZELBO_CONFIG_DIR=" + quoted(folder / "env");
    auto config = folder / "config";
    std::filesystem::create_directories(config);
    // --encoding takes a row index of the code page catalogue, not a code page number, so KOI8's
    // row is looked up.
    std::int32_t koi8 = codePageTable().indexOfCodePage(20866);

    EXPECT_EQ(zelbo("text " + quoted(book) + " --format 3 --encoding " + std::to_string(koi8), home).status, 0);
    auto info = zelbo("info " + quoted(book), home);
    // Without --config-dir the chosen format is not kept: info still shows Auto, and none of the
    // three settings folders named in home gets created.
    EXPECT_NE(info.output.find("Format: Auto, detected:"), std::string::npos) << info.output;
    EXPECT_FALSE(std::filesystem::exists(folder / "home"));
    EXPECT_FALSE(std::filesystem::exists(folder / "xdg"));
    EXPECT_FALSE(std::filesystem::exists(folder / "env"));

    std::string withConfig = " --config-dir " + quoted(config);
    EXPECT_EQ(zelbo("text " + quoted(book) + " --format 3 --encoding " + std::to_string(koi8) + withConfig, home).status, 0);
    // With --config-dir the choices go into settings.sqlite there, and a later info run reads back
    // the format and KOI8.
    EXPECT_TRUE(std::filesystem::exists(config / "settings.sqlite"));
    info = zelbo("info " + quoted(book) + withConfig, home);
    EXPECT_NE(info.output.find("Format: MAC Indented first line\nEncoding: " + codePageName(20866) + "\n"), std::string::npos)
        << info.output;
}

TEST(BookCommandsTest, ABookNamedFromItsFolderIsKeptUnderItsAbsolutePath)
{
    test::TemporaryFolder folder;
    auto book = folder / "books" / "kept.txt";
    std::filesystem::create_directories(book.parent_path());
    test::writeFileBytes(book, "one\n two\n");
    auto config = folder / "config";
    std::filesystem::create_directories(config);
    // Both spellings of the relative name, run from the books folder against the same store, must
    // give the absolute path.
    for (const char* relative : { "kept.txt", "./kept.txt" }) {
        auto run = zelbo(std::string("info ") + relative + " --config-dir " + quoted(config),
            "cd " + quoted(folder / "books") + " &&");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.substr(0, run.output.find('\n')), book.string());
        SqliteSettingsStore store(config / "settings.sqlite", settingsRootFor(ReaderExecutableName));
        // The store's most recent file is checked too, so the absolute path is what gets saved,
        // not just what gets printed.
        EXPECT_EQ(FileState::mostRecentFile(store), book.string()) << relative;
    }
}

TEST(BookCommandsTest, BadArgumentsAndBooksFail)
{
    test::TemporaryFolder folder;
    auto book = folder / "b.txt";
    test::writeFileBytes(book, "x");
    auto bodiless = folder / "bodiless.fb2";
    test::writeFileBytes(bodiless, "<?xml version=\"1.0\"?><FictionBook><description/></FictionBook>");
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    // Argument errors end with status 2, and books that cannot be opened or shown end with 1; each
    // message need only appear somewhere in the output.
    const Case cases[] = {
        { "text", 2, "a book is needed" },
        { "text " + quoted(book) + " " + quoted(book), 2, "only one book" },
        { "text " + quoted(book) + " --format 7", 2, "--format" },
        { "text " + quoted(book) + " --encoding -2", 2, "--encoding" },
        { "text " + quoted(book) + " --encoding x", 2, "integer" },
        { "text " + quoted(book) + " --body 1", 2, "--body" },
        // A FictionBook book without a body opens, but has no text to show.
        { "text " + quoted(bodiless), 1, "'" + bodiless.string() + "' has no body to show" },
        { "text " + quoted(bodiless) + " --body 0", 1, "has no body to show" },
        { "info " + quoted(book) + " --format 1", 2, "unknown option --format" },
        { "info " + quoted(folder / "missing.txt"), 1, "Can't open file '" + (folder / "missing.txt").string() + "'" },
        { "contents " + quoted(folder.path()), 1, "Can't open file" },
    };
    for (const Case& c : cases) {
        auto result = zelbo(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        // The output holds stderr too, so messages are found wherever the tool prints them.
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.arguments << ": " << result.output;
    }
}

}
}
