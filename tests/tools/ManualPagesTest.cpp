// The manual pages installed with the programs.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zelbo {
namespace {

std::string readText(const std::filesystem::path& path)
{
    // A page that cannot be opened reads as empty, which the assert below catches.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A command added to zelbo and left out of its page would go unnoticed.
TEST(ManualPagesTest, TheZelboPageDescribesEveryCommand)
{
    const std::string page = readText(test::sourceFile("resources/man/zelbo.1"));
    ASSERT_FALSE(page.empty());
    auto help = test::runCommand(test::builtProgram("zelbo").string() + " --help 2>&1");
    std::istringstream lines(help.output);
    std::string line;
    int commands = 0;
    while (std::getline(lines, line)) {
        // "  zelbo NAME ...": a command's usage line.
        if (!line.starts_with("  zelbo "))
            continue;
        std::istringstream words(line);
        std::string program, name;
        words >> program >> name;
        ++commands;
        EXPECT_NE(page.find("zelbo " + name), std::string::npos) << name;
    }
    // Guards against a change to the help's format that would leave no lines to check.
    EXPECT_GT(commands, 10);
}

TEST(ManualPagesTest, PagesAreFormattedWithoutWarnings)
{
    if (!test::haveProgram("groff"))
        GTEST_SKIP() << "groff is not installed";
    for (const char* name : { "resources/man/zelbo.1", "resources/man/zelbo-reader.1" }) {
        // -ww turns on every warning and -z throws the formatted page away, so any output at all
        // is a warning.
        auto result = test::runCommand("groff -man -Tutf8 -ww -z '" + test::sourceFile(name).string() + "' 2>&1");
        EXPECT_EQ(result.status, 0) << name;
        EXPECT_EQ(result.output, "") << name;
    }
}

}
}
