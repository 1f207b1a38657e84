// What a reader killed without warning (power lost, the system short of
// memory, kill -9) keeps: a real process turns pages and is killed.

#include "platform/SqliteSettingsStore.h"
#include "reading/FileState.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zelbo {
namespace {

using namespace std::chrono_literals;

TEST(KilledReaderTest, APageTurnedASecondBeforeTheKillIsKept)
{
    test::TemporaryFolder folder;
    const auto config = folder / "config";
    std::filesystem::create_directories(config);
    std::string text;
    // Four hundred long lines give the book many pages, so the turns move the position well off
    // the start.
    for (int i = 0; i < 400; ++i)
        text += "Paragraph " + std::to_string(i) + " with a few words to fill the page line after line.\n";
    const auto book = folder / "book.txt";
    test::writeFileBytes(book, text);

    std::vector<std::string> environment;
    // The child inherits this environment without ZELBO_CONFIG_DIR and QT_QPA_PLATFORM, which are
    // set anew. Settings then go to the temporary config folder, and Qt draws offscreen.
    for (char** entry = environ; *entry; ++entry) {
        std::string_view variable(*entry);
        if (!variable.starts_with("ZELBO_CONFIG_DIR=") && !variable.starts_with("QT_QPA_PLATFORM="))
            environment.emplace_back(variable);
    }
    environment.push_back("ZELBO_CONFIG_DIR=" + config.string());
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = test::builtProgram("test_shell_page_turner").string();
    std::string bookArgument = book.string();
    std::string pages = "7";
    char* argv[] = { program.data(), bookArgument.data(), pages.data(), nullptr };

    int output[2];
    // The child's stdout is dup'ed onto the pipe, and the child closes its copy of the read end.
    // The parent closes the write end after spawning, so read sees end of file if the child dies
    // without printing a line.
    ASSERT_EQ(::pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ASSERT_EQ(spawned, 0);

    // The page it shows once the pages have turned.
    std::string line;
    char c;
    // Bytes are read one at a time up to the first newline. A failed read or end of file also
    // stops the loop, leaving whatever part of the line arrived.
    while (::read(output[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(output[0]);
    Position shown;
    // The line must hold three integers: the paragraph, offset and body of the position shown.
    const bool reported = std::sscanf(line.c_str(), "%d %d %d", &shown.paragraph, &shown.offset, &shown.body) == 3;
    if (reported) {
        // About a second after the last turn, and some time for a busy machine.
        std::this_thread::sleep_for(1500ms);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    // waitpid reaps the child and gives its status before any assertion can return, so the child
    // is never left running.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(reported) << "the reader said: " << line;
    // A child that ended by itself would not test a kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "it ended by itself: " << status;
    // The position must lie past the default Position, which compares as the start.
    ASSERT_LT(Position {}, shown) << "no page turned";

    // The settings are opened from the file the killed process used, so only what it had stored
    // before the kill is read back.
    SqliteSettingsStore store(config / "settings.sqlite", settingsRootFor(ReaderExecutableName));
    FileState state(book.string(), store);
    state.loadBookmarks();
    EXPECT_EQ(state.position(), shown);
    EXPECT_EQ(FileState::mostRecentFile(store), book.string());
    state.abandon();
}

}
}
