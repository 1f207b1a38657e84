// The reader as a program: two starts of the same executable.

#include "platform/SqliteSettingsStore.h"
#include "reading/FileState.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zelbo {
namespace {

using namespace std::chrono_literals;

// One started reader.
class Reader {
public:
    // Started in `workingFolder`, or in the test's own when it is empty, with
    // DISPLAY set to `display` (the offscreen platform shows nothing there).
    Reader(const std::filesystem::path& config, const std::filesystem::path& runtime, const std::string& argument,
        const std::filesystem::path& workingFolder = {}, const std::string& display = ":7")
        : Reader(config, runtime, argument.empty() ? std::vector<std::string> {} : std::vector { argument },
              workingFolder, display)
    {
    }
    Reader(const std::filesystem::path& config, const std::filesystem::path& runtime,
        std::vector<std::string> arguments, const std::filesystem::path& workingFolder = {},
        const std::string& display = ":7")
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            std::string_view text(*entry);
            if (!text.starts_with("ZELBO_CONFIG_DIR=") && !text.starts_with("XDG_RUNTIME_DIR=")
                && !text.starts_with("QT_QPA_PLATFORM=") && !text.starts_with("DISPLAY=")
                && !text.starts_with("WAYLAND_DISPLAY="))
                environment.emplace_back(text);
        }
        environment.push_back("ZELBO_CONFIG_DIR=" + config.string());
        environment.push_back("XDG_RUNTIME_DIR=" + runtime.string());
        environment.push_back("QT_QPA_PLATFORM=offscreen");
        environment.push_back("DISPLAY=" + display);
        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = test::builtProgram("zelbo-reader").string();
        std::vector<char*> argv { program.data() };
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!workingFolder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        if (::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Reader()
    {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    bool started() const { return m_pid > 0; }
    // The exit status, or nothing while it still runs after `timeout`.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!m_status) {
            int status = 0;
            pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else if (std::chrono::steady_clock::now() > deadline)
                break;
            else
                std::this_thread::sleep_for(20ms);
        }
        return m_status;
    }
    std::optional<int> terminate()
    {
        ::kill(m_pid, SIGTERM);
        return waitForExit(10s);
    }

private:
    pid_t m_pid { -1 };
    std::optional<int> m_status;
};

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(test::builtProgram("zelbo-reader")));
        std::filesystem::create_directories(config);
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        first = writeBook("first.txt");
        second = writeBook("second.txt");
    }

    std::filesystem::path writeBook(const std::string& name)
    {
        auto path = folder / name;
        test::writeFileBytes(path, "A line of " + name + "\nand another one\n");
        return path;
    }

    std::unique_ptr<SqliteSettingsStore> openSettings()
    {
        return std::make_unique<SqliteSettingsStore>(config / "settings.sqlite", settingsRootFor(ReaderExecutableName));
    }

    // Waits until a reader listens for other starts. A reader starts in well
    // under a second, but on a machine busy with builds it can take many.
    bool listening()
    {
        for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(20ms)) {
            for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
                if (entry.path().extension() == ".socket")
                    return true;
            }
        }
        return false;
    }

    std::string mostRecent()
    {
        auto store = openSettings();
        return FileState::mostRecentFile(*store);
    }

    test::TemporaryFolder folder;
    std::filesystem::path config { folder / "config" };
    std::filesystem::path runtime { folder / "runtime" };
    std::filesystem::path first;
    std::filesystem::path second;
};

TEST_F(InstanceTest, SecondStartHandsItsPathToTheFirstAndEnds)
{
    Reader reader(config, runtime, first.string());
    ASSERT_TRUE(reader.started());
    ASSERT_TRUE(listening());

    Reader again(config, runtime, second.string());
    EXPECT_EQ(again.waitForExit(20s), 0);
    // An empty command line only brings the first reader forward.
    Reader empty(config, runtime, "");
    EXPECT_EQ(empty.waitForExit(20s), 0);

    EXPECT_EQ(reader.waitForExit(300ms), std::nullopt);
    EXPECT_EQ(reader.terminate(), 0);
    EXPECT_EQ(mostRecent(), second.string()); // the first reader opened it
}

// Two paths are two books: the running reader opens the first and says the
// second was not opened; the start that handed them over ends with status 0,
// as it did what it was asked.
TEST_F(InstanceTest, TwoPathsHandedOverOpenTheFirstOnly)
{
    Reader reader(config, runtime, first.string());
    ASSERT_TRUE(reader.started());
    ASSERT_TRUE(listening());
    auto third = writeBook("third.txt");
    Reader again(config, runtime, { second.string(), third.string() });
    EXPECT_EQ(again.waitForExit(20s), 0);
    std::string recent;
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         recent != second.string() && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms))
        recent = mostRecent();
    EXPECT_EQ(recent, second.string());
    EXPECT_EQ(reader.terminate(), 0);
    for (const auto& path : FileState::recentFiles(8, *openSettings()).paths)
        EXPECT_NE(path, third.string());
}

TEST_F(InstanceTest, OnlyADwordZeroAllowsASecondReader)
{
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> write;
        bool secondRuns;
    };
    const Case cases[] = {
        { "DWORD 0", [](SettingsStore& s) { s.writeInt("Parameters", "AllowOnlyOneInstance", 0); }, true },
        { "string 0", [](SettingsStore& s) { s.writeString("Parameters", "AllowOnlyOneInstance", "0"); }, false },
        { "DWORD 2", [](SettingsStore& s) { s.writeInt("Parameters", "AllowOnlyOneInstance", 2); }, false },
    };
    for (const auto& c : cases) {
        {
            auto store = openSettings();
            c.write(*store);
        }
        Reader reader(config, runtime, first.string());
        ASSERT_TRUE(reader.started());
        if (!c.secondRuns)
            ASSERT_TRUE(listening()) << c.name;
        else
            std::this_thread::sleep_for(500ms);
        Reader again(config, runtime, second.string());
        auto status = again.waitForExit(c.secondRuns ? 1500ms : 20s);
        if (c.secondRuns) {
            EXPECT_EQ(status, std::nullopt) << c.name;
            EXPECT_EQ(again.terminate(), 0) << c.name;
        } else {
            EXPECT_EQ(status, 0) << c.name;
        }
        EXPECT_EQ(reader.terminate(), 0) << c.name;
    }
}

// A reader of another settings folder or on another display is another
// reader: its book and state are its own, and a window on another display
// could not be seen by whoever started the second.
TEST_F(InstanceTest, ReadersOfOtherSettingsOrDisplaysRunSideBySide)
{
    auto otherConfig = folder / "other-config";
    std::filesystem::create_directories(otherConfig);
    struct Case {
        const char* name;
        std::filesystem::path config;
        std::string display;
        bool handsOver;
    };
    const Case cases[] = {
        { "another settings folder", otherConfig, ":7", false },
        { "another display", config, ":8", false },
        { "the same folder named another way", folder / "." / "config", ":7", true },
    };
    for (const auto& c : cases) {
        Reader reader(config, runtime, first.string(), {}, ":7");
        ASSERT_TRUE(reader.started());
        ASSERT_TRUE(listening()) << c.name;
        Reader again(c.config, runtime, second.string(), {}, c.display);
        auto status = again.waitForExit(c.handsOver ? 20s : 1500ms);
        if (c.handsOver) {
            EXPECT_EQ(status, 0) << c.name;
        } else {
            EXPECT_EQ(status, std::nullopt) << c.name << ": both run";
            EXPECT_EQ(again.terminate(), 0) << c.name;
        }
        EXPECT_EQ(reader.terminate(), 0) << c.name;
    }
    // The second book went to the reader of its own settings.
    auto store = std::make_unique<SqliteSettingsStore>(otherConfig / "settings.sqlite", settingsRootFor(ReaderExecutableName));
    EXPECT_EQ(FileState::mostRecentFile(*store), second.string());
}

// Each start names its book from its own working folder; the running reader
// has another. Paths are kept absolute, so the book reopens from anywhere.
TEST_F(InstanceTest, RelativePathsAreHandedOverAndKeptAbsolute)
{
    auto elsewhere = folder / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    Reader reader(config, runtime, "first.txt", folder.path());
    ASSERT_TRUE(reader.started());
    ASSERT_TRUE(listening());
    Reader again(config, runtime, "../second.txt", elsewhere);
    EXPECT_EQ(again.waitForExit(20s), 0);
    EXPECT_EQ(reader.waitForExit(300ms), std::nullopt);
    EXPECT_EQ(reader.terminate(), 0);

    RecentFiles recent = FileState::recentFiles(8, *openSettings());
    ASSERT_EQ(recent.paths.size(), 2u);
    for (const auto& path : recent.paths)
        EXPECT_EQ(path.front(), '/') << path;
    EXPECT_TRUE(std::filesystem::equivalent(recent.paths[0], second)) << recent.paths[0];
    EXPECT_TRUE(std::filesystem::equivalent(recent.paths[1], first)) << recent.paths[1];

    // Started again without a book, from a third folder: the last book opens.
    Reader fromConfig(config, runtime, "", config);
    ASSERT_TRUE(listening());
    EXPECT_EQ(fromConfig.terminate(), 0);
    RecentFiles after = FileState::recentFiles(8, *openSettings());
    ASSERT_FALSE(after.paths.empty());
    EXPECT_EQ(after.paths.front(), recent.paths[0]);
    EXPECT_GT(after.newestStamp, recent.newestStamp) << "the book was shown again";
}

// A file manager hands the running reader an archive as it would a book: a
// single-book archive opens that book, and the archive is never shown as text
// nor kept as a recent file of its own.
TEST_F(InstanceTest, AHandedOverSingleBookArchiveOpensItsBook)
{
    ZELBO_CORPUS_FILE(corpusArchive, "zip/tolstoy_voina_i_mir_kniga1.fb2.zip");
    const std::string archive = std::filesystem::absolute(corpusArchive).string();
    Reader reader(config, runtime, first.string());
    ASSERT_TRUE(reader.started());
    ASSERT_TRUE(listening());
    Reader again(config, runtime, archive);
    EXPECT_EQ(again.waitForExit(20s), 0);

    // The book is large and the machine may be busy: wait for its state.
    const std::string member = archive + "\\tolstoy_voina_i_mir_kniga1.fb2";
    std::string recent;
    for (auto deadline = std::chrono::steady_clock::now() + 60s;
         recent != member && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms))
        recent = mostRecent();
    EXPECT_EQ(recent, member);
    EXPECT_EQ(reader.waitForExit(100ms), std::nullopt);
    EXPECT_EQ(reader.terminate(), 0);
    for (const auto& path : FileState::recentFiles(8, *openSettings()).paths)
        EXPECT_NE(path, archive);
}

TEST_F(InstanceTest, QuittingAndStartingAgainReopensTheLastBook)
{
    {
        Reader reader(config, runtime, second.string());
        ASSERT_TRUE(listening());
        EXPECT_EQ(reader.terminate(), 0);
    }
    EXPECT_EQ(mostRecent(), second.string());
    std::uint64_t stamp = FileState::recentFiles(8, *openSettings()).newestStamp;
    Reader again(config, runtime, "");
    ASSERT_TRUE(listening());
    EXPECT_EQ(again.terminate(), 0);
    // Opening a book renews its stamp: the book was shown again.
    RecentFiles recent = FileState::recentFiles(8, *openSettings());
    ASSERT_FALSE(recent.paths.empty());
    EXPECT_EQ(recent.paths.front(), second.string());
    EXPECT_GT(recent.newestStamp, stamp);
}

}
}
