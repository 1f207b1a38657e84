// zelbo tap: what a tap at a window point does, with the real fonts, on a
// small book whose lines begin with what is tapped.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace zelbo {
namespace {

// Single quotes keep a path one shell word, so spaces and the '?' in a dictionary's name reach
// zelbo unchanged instead of being split or matched as a pattern.
std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// The standard output, or with `withErrors` both outputs.
test::CommandResult zelbo(const std::string& arguments, bool withErrors = false)
{
    // Runs the built zelbo with the arguments. With withErrors the error stream is merged into
    // output through 2>&1; otherwise it goes to /dev/null and output holds only the standard
    // output.
    return test::runCommand(
        test::builtProgram("zelbo").string() + " " + arguments + (withErrors ? " 2>&1" : " 2>/dev/null"));
}

class TapCommandTest : public ::testing::Test {
protected:
    // Each test gets a fresh folder holding the book and a two-entry dictionary built by zelbo
    // itself. It also gets tap points read from zelbo layout at the same 300x400 size the taps
    // use, so each point lands on the line it is meant for.
    void SetUp() override
    {
        book = folder / "notes.fb2";
        test::writeFileBytes(book,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
            "xmlns:l=\"http://www.w3.org/1999/xlink\"><body><section>"
            "<p><a l:href=\"#n1\" type=\"note\">[1]</a> begins this line.</p>"
            "<p>house and home</p>"
            "<p><a l:href=\"http://example.org/\">web</a> link.</p>"
            "</section></body><body name=\"notes\"><section id=\"n1\"><title><p>1</p></title>"
            "<p>The note's text.</p></section></body></FictionBook>");
        auto words = folder / "words.txt";
        // The \\n writes a backslash and an n into the file, not a line break, so each entry stays
        // on one tab-separated line.
        test::writeFileBytes(words, "house\thouse  /haus/\\nдом\nhome\thome\\nдом, жилище\n");
        dictionary = folder / "words.dicq";
        EXPECT_EQ(zelbo("dict build --from tab --locale en " + quoted(words) + " -o " + quoted(dictionary)).status, 0);

        // Where each paragraph's first line is, from zelbo layout.
        auto layout = zelbo("layout " + quoted(book) + " --size 300x400");
        ASSERT_EQ(layout.status, 0) << layout.output;
        std::istringstream in(layout.output);
        std::string row;
        int top = 0;
        while (std::getline(in, row)) {
            if (row.starts_with("page "))
                continue;
            std::istringstream fields(row);
            int column = 0, paragraph = 0, offset = 0, body = 0, x = 0, height = 0;
            char colon = 0;
            // Reading into colon swallows the two colons of PARAGRAPH:OFFSET:BODY; the text after
            // the height is left unread.
            fields >> column >> paragraph >> colon >> offset >> colon >> body >> x >> height;
            // Offset 0 marks a paragraph's first line. Its point lies a few pixels right of the
            // line's x and halfway down the line, with top being the summed heights of the rows
            // above: two rows of height 20 put the second row's middle at y 30.
            if (offset == 0)
                starts[paragraph] = { 3 + x + 3, top + height / 2 };
            top += height;
        }
        // The section opens with an empty paragraph.
        ASSERT_EQ(starts.size(), 4u) << layout.output;
    }

    // The paragraph must be one SetUp found, since map operator[] would otherwise insert a point
    // at 0,0.
    std::string tap(std::size_t paragraph, const std::string& options = {}, bool withErrors = false)
    {
        auto [x, y] = starts[paragraph];
        auto result = zelbo("tap " + quoted(book) + " " + std::to_string(x) + "," + std::to_string(y)
                + " --size 300x400 " + options,
            withErrors);
        EXPECT_EQ(result.status, 0) << result.output;
        return result.output;
    }

    test::TemporaryFolder folder;
    std::filesystem::path book;
    std::filesystem::path dictionary;
    // The middle of the first character of each paragraph's first line.
    std::map<std::size_t, std::pair<int, int>> starts;
};

TEST_F(TapCommandTest, ANoteLinkGoesToTheNoteOrShowsItInThePopup)
{
    // By default the note link is followed like any link and its target line is printed; with the
    // popup option the note's title and text are printed instead.
    EXPECT_EQ(tap(1), "page\t0:0:0\nlink\t#n1\t1:0:1\tpage 1:0:1\nline\t1\n");
    EXPECT_EQ(tap(1, "--note-popup 1"), "page\t0:0:0\nnote\t#n1\t1:0:1\n\t1\n\tThe note's text.\n");
}

TEST_F(TapCommandTest, AWordShowsItsArticleAndAnExternalLinkBeeps)
{
    EXPECT_EQ(tap(2, "--dict " + quoted(dictionary)), "page\t0:0:0\nword\thouse\t3:0:-1\narticle\thouse  /haus/\n");
    EXPECT_EQ(tap(3), "page\t0:0:0\nlink\thttp://example.org/\texternal (beep)\n");
    // A dictionary without the word: its nearest entry, and the notice above it.
    auto homeOnly = folder / "home.txt";
    test::writeFileBytes(homeOnly, "home\thome\\nдом, жилище\n");
    auto homeDictionary = folder / "home.dicq";
    ASSERT_EQ(zelbo("dict build --from tab --locale en " + quoted(homeOnly) + " -o " + quoted(homeDictionary)).status, 0);
    EXPECT_EQ(tap(2, "--dict " + quoted(homeDictionary)),
        "page\t0:0:0\nword\thouse\t0:0:-1\nnotice\tNot found: house — nearest: home\narticle\thome\n");
    // Without a dictionary the reader's message.
    EXPECT_EQ(tap(2), "page\t0:0:0\nword\thouse\tnot found\n");
    EXPECT_NE(tap(2, {}, true).find("Error: No dictionaries found. Please add at least one in Options->Dictionaries\n"),
        std::string::npos);
}

TEST_F(TapCommandTest, ADictionaryPathTheListCannotHoldIsRefused)
{
    const auto questioned = folder / "words?.dicq";
    std::filesystem::copy_file(dictionary, questioned);
    auto [x, y] = starts[2];
    auto result = zelbo("tap " + quoted(book) + " " + std::to_string(x) + "," + std::to_string(y)
            + " --size 300x400 --dict " + quoted(questioned),
        true);
    // Status 1 marks the refused dictionary, as against status 2 for the usage errors below.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("cannot hold a path containing '?'"), std::string::npos) << result.output;
}

TEST_F(TapCommandTest, APointOutsideTheWindowIsAUsageError)
{
    // Points run from 0 to 299 across a 300-wide window, so x 300 is just outside; "ten,10" fails
    // with the same usage status.
    auto result = zelbo("tap " + quoted(book) + " 300,10 --size 300x400", true);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.output.find("outside the 300x400 window"), std::string::npos) << result.output;
    EXPECT_EQ(zelbo("tap " + quoted(book) + " ten,10").status, 2);
}

}
}
