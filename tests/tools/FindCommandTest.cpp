// zelbo find, run as a user runs it.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace zelbo {
namespace {

// Wraps a path in single quotes for the shell.
std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

test::CommandResult zelbo(const std::string& arguments)
{
    // stderr is merged, so a result's output holds messages as well as matches.
    return test::runCommand(quoted(test::builtProgram("zelbo")) + " " + arguments + " 2>&1");
}

TEST(FindCommandTest, EveryMatchInOrderWithTheTextAroundIt)
{
    test::TemporaryFolder folder;
    auto book = folder / "book.txt";
    // Every line counts as a paragraph, blank ones included, so the matches fall in paragraphs 0,
    // 4 and 6. "needle" and "spans" sit in separate paragraphs.
    test::writeFileBytes(book, "One needle here.\n\nNothing.\n\nA Needle, a NEEDLE, needleneedle.\n\nneedle\nspans");
    struct Case {
        std::string arguments;
        int status;
        std::string output;
    };
    // Each line is the position of a match, a tab, and its whole paragraph; the second number is
    // the character offset, so "needleneedle" gives 20 and 26. Without --match-case, "Needle" at 2
    // and "NEEDLE" at 12 are found as well.
    const Case cases[] = {
        { "needle --match-case", 0,
            "0:4:0\tOne needle here.\n4:20:0\tA Needle, a NEEDLE, needleneedle.\n"
            "4:26:0\tA Needle, a NEEDLE, needleneedle.\n6:0:0\tneedle\n" },
        { "NEEDLE", 0,
            "0:4:0\tOne needle here.\n4:2:0\tA Needle, a NEEDLE, needleneedle.\n"
            "4:12:0\tA Needle, a NEEDLE, needleneedle.\n4:20:0\tA Needle, a NEEDLE, needleneedle.\n"
            "4:26:0\tA Needle, a NEEDLE, needleneedle.\n6:0:0\tneedle\n" },
        // Nothing, and nothing across paragraphs.
        { "absent", 1, "" },
        { "'needle spans'", 1, "" },
        { "needle --body 3", 2, "" },
        { "", 2, "" },
    };
    for (const auto& c : cases) {
        auto result = zelbo("find " + quoted(book) + " " + c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << ": " << result.output;
        // Status 2 marks a bad command line, where only the status is checked.
        if (c.status != 2) {
            EXPECT_EQ(result.output, c.output) << c.arguments;
        }
    }
}

TEST(FindCommandTest, NatashaInWarAndPeace)
{
    ZELBO_CORPUS_FILE(book, "fb2/tolstoy_voina_i_mir_kniga1.fb2");
    auto exact = zelbo("find " + quoted(book) + " Наташа --match-case");
    ASSERT_EQ(exact.status, 0);
    auto any = zelbo("find " + quoted(book) + " НАТАША");
    ASSERT_EQ(any.status, 0);
    // Counts the output lines and checks that each has the tab between the position and the text.
    auto lines = [](const std::string& text) {
        std::istringstream in(text);
        std::string line;
        int count = 0;
        while (std::getline(in, line)) {
            EXPECT_NE(line.find('\t'), std::string::npos);
            ++count;
        }
        return count;
    };
    EXPECT_GT(lines(exact.output), 100);
    // Ignoring case can only add matches.
    EXPECT_GE(lines(any.output), lines(exact.output));
    // The notes are a body of their own.
    EXPECT_EQ(zelbo("find " + quoted(book) + " Наташа --body 1").output.find(":0\t"), std::string::npos);
}

}
}
