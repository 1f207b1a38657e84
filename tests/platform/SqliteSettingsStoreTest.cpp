/*
 * Tests the parts of `SqliteSettingsStore` that the shared contract does not cover. Roots come
 * from executable names, and the database path comes from environment variables. Values must
 * persist across reopening, with roots kept apart. A read-only start must leave the WAL empty,
 * while a missing index is rebuilt. Reported writes must survive the writer being killed, and two
 * processes may write at once. An unusable or full database must fall back to an in-memory session
 * that leaves the file's bytes unchanged. Helpers work on the file through the raw `sqlite3` API
 * and set environment variables for one scope.
 */
#include "platform/SqliteSettingsStore.h"

#include "platform/ErrorReporter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zelbo {
namespace {

constexpr const char* TestRoot = "Software\\Zelbo\\test";

// Runs SQL on a database file directly, as another program would.
void runSql(const std::filesystem::path& path, const char* sql)
{
    // `ASSERT_EQ` in a void function returns early, so a failed open skips the SQL.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Gives the whole file as a string, for byte-for-byte comparison before and after a session.
std::string fileBytes(const std::filesystem::path& path)
{
    auto bytes = test::readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    // Keeps a copy of any old value, so an unset variable and an empty one stay distinct. A null
    // `value` unsets the variable.
    ScopedEnvironment(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Puts back the old value, or unsets the variable if it had none.
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(SqliteSettingsStoreTest, RootComesFromTheExecutableName)
{
    // Directories are split on both "/" and "\", and one ".exe" is removed in any case.
    // "Reader.EXE" gives "Reader", "reader.exe.exe" gives "reader.exe", ".ex" is kept, and
    // "/x/.exe" gives "".
    const struct {
        const char* modulePath;
        const char* baseName;
    } rows[] = {
        { "/usr/bin/zelbo-reader", "zelbo-reader" },
        { "\\Program Files\\Zelbo\\Reader.EXE", "Reader" },
        { "/opt/z/bin\\mixed/reader.exe.exe", "reader.exe" },
        { "/home/u/reader.ex", "reader.ex" },
        { "reader", "reader" },
        { "/x/.exe", "" },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(exeBaseName(row.modulePath), row.baseName) << row.modulePath;
        // The root is always "Software\Zelbo\" followed by the base name, even when that name is
        // empty.
        EXPECT_EQ(settingsRootFor(row.modulePath), std::string("Software\\Zelbo\\") + row.baseName);
    }
    // The running test binary itself is named `test_platform`.
    EXPECT_EQ(exeBaseName(currentExecutablePath()), "test_platform");
}

TEST(SqliteSettingsStoreTest, DatabaseGoesToTheUsersConfigurationFolder)
{
    // A non-empty `ZELBO_CONFIG_DIR` is used as it stands. An empty one falls back to
    // `XDG_CONFIG_HOME` plus "zelbo". A relative `XDG_CONFIG_HOME` is ignored in favour of
    // `HOME/.config/zelbo`.
    const struct {
        const char* configDir;
        const char* xdgConfigHome;
        const char* home;
        const char* expected;
    } rows[] = {
        { "/tmp/zc", "/x", "/home/u", "/tmp/zc/settings.sqlite" },
        { "", "/x/config", "/home/u", "/x/config/zelbo/settings.sqlite" },
        { nullptr, "relative/config", "/home/u", "/home/u/.config/zelbo/settings.sqlite" },
        { nullptr, nullptr, "/home/u", "/home/u/.config/zelbo/settings.sqlite" },
    };
    for (const auto& row : rows) {
        // The three guards restore the environment in reverse order at the end of each row.
        ScopedEnvironment configDir("ZELBO_CONFIG_DIR", row.configDir);
        ScopedEnvironment xdg("XDG_CONFIG_HOME", row.xdgConfigHome);
        ScopedEnvironment home("HOME", row.home);
        EXPECT_EQ(SqliteSettingsStore::defaultDatabasePath(), row.expected);
    }
}

TEST(SqliteSettingsStoreTest, KeepsEverythingAcrossReopeningAndSeparatesRoots)
{
    test::TemporaryFolder folder;
    // Neither "config" nor "zelbo" exists yet, so the store must create both.
    auto path = folder / "config" / "zelbo" / "settings.sqlite";
    {
        SqliteSettingsStore reader(path, TestRoot);
        ASSERT_TRUE(reader.isPersistent()) << reader.problem();
        reader.writeString("Parameters", "FontFace", "DejaVu Serif");
        reader.writeInt("Parameters", "FontSize", 16);
        reader.writeString("Parameters", "OpenPath", "/books");
        reader.writeInt("Parameters", "FontSize", 18);
        reader.writeString("Bookmarks\\b.txt", "", "3,4,0");
        reader.createSection("Bookmarks\\a.txt");
        // A second root in the same file must not disturb `TestRoot`'s values.
        SqliteSettingsStore other(path, "Software\\Zelbo\\other");
        other.writeInt("Parameters", "FontSize", 40);
    }
    // The folders the store creates must be open to their owner only.
    EXPECT_EQ(std::filesystem::status(folder / "config" / "zelbo").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_all);

    SqliteSettingsStore reader(path, TestRoot);
    ASSERT_TRUE(reader.isPersistent()) << reader.problem();
    auto values = reader.values("Parameters");
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], (SettingsValue { "FontFace", SettingsValue::Type::String, 0, "DejaVu Serif" }));
    // FontSize was written twice; it keeps its first position, its last value 18, and an empty
    // string part.
    EXPECT_EQ(values[1], (SettingsValue { "FontSize", SettingsValue::Type::Dword, 18, "" }));
    EXPECT_EQ(values[2].name, "OpenPath");
    // "b.txt" was written before "a.txt" was created, so first-creation order wins over
    // alphabetical order.
    EXPECT_EQ(reader.subsections("Bookmarks"), (std::vector<std::string> { "b.txt", "a.txt" }));
    EXPECT_EQ(SqliteSettingsStore(path, "Software\\Zelbo\\other").getInt("Parameters", "FontSize", 0), 40);
    // A root never written sees none of the other roots' values and gets the default 0.
    EXPECT_EQ(SqliteSettingsStore(path, "Software\\Zelbo\\third").getInt("Parameters", "FontSize", 0), 0);
}

// A start only reads: it must neither write nor wait for the disk. A
// database that lacks part of the schema still gets it.
TEST(SqliteSettingsStoreTest, OpeningACompleteDatabaseWritesNothingAndAnIncompleteOneIsCompleted)
{
    test::TemporaryFolder folder;
    auto path = folder / "settings.sqlite";
    auto wal = folder / "settings.sqlite-wal";
    // A missing WAL file counts as zero bytes.
    auto walBytes = [&] { return std::filesystem::exists(wal) ? std::filesystem::file_size(wal) : 0; };
    {
        SqliteSettingsStore store(path, TestRoot);
        ASSERT_TRUE(store.isPersistent()) << store.problem();
        store.writeInt("Parameters", "FontSize", 18);
    }
    {
        SqliteSettingsStore store(path, TestRoot);
        ASSERT_TRUE(store.isPersistent()) << store.problem();
        EXPECT_EQ(store.getInt("Parameters", "FontSize", 0), 18);
        // Opening and reading a complete database must leave no bytes in the WAL.
        EXPECT_EQ(walBytes(), 0u);
    }

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Dropping the index from outside leaves the schema incomplete.
    ASSERT_EQ(sqlite3_exec(db, "DROP INDEX settings_keys_parent", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    {
        SqliteSettingsStore store(path, TestRoot);
        ASSERT_TRUE(store.isPersistent()) << store.problem();
        EXPECT_EQ(store.getInt("Parameters", "FontSize", 0), 18);
    }
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = 'settings_keys_parent'",
                  -1, &statement, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // The reopen above rebuilt the index, so exactly one exists.
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST(SqliteSettingsStoreTest, EveryReportedWriteSurvivesTheWriterBeingKilled)
{
    test::TemporaryFolder folder;
    auto path = folder / "settings.sqlite";
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // The child writes without end. It sends counter `i` only after both writes for `i` have
    // returned, so every counter the parent reads was reported as written.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        SqliteSettingsStore store(path, TestRoot);
        for (std::uint32_t i = 0;; ++i) {
            store.writeInt("Counter", "N" + std::to_string(i), static_cast<int>(i));
            store.writeString("Counter", "Last", std::to_string(i));
            if (::write(report[1], &i, sizeof i) != sizeof i)
                ::_exit(1);
        }
    }
    ::close(report[1]);
    std::uint32_t last = 0;
    std::uint32_t received = 0;
    // Collects at least 150 counters before the kill, unless the pipe closes first.
    while (received < 150 && ::read(report[0], &last, sizeof last) == sizeof last)
        ++received;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Counters the child wrote to the pipe before it died were committed too.
    while (::read(report[0], &last, sizeof last) == sizeof last)
        ++received;
    ::close(report[0]);
    ASSERT_GE(received, 150u);

    SqliteSettingsStore store(path, TestRoot);
    ASSERT_TRUE(store.isPersistent()) << store.problem();
    for (std::uint32_t i = 0; i <= last; ++i)
        ASSERT_EQ(store.readDword("Counter", "N" + std::to_string(i)), i);
    // The child may die after committing "Last" for `last + 1` but before sending that counter. So
    // with `last` = 160, "Last" is 160 or 161, never 162.
    auto stored = std::stoul(store.getString("Counter", "Last", "0"));
    EXPECT_GE(stored, last);
    EXPECT_LE(stored, last + 1);
}

TEST(SqliteSettingsStoreTest, TwoProcessesWritingAtOnceBothSucceed)
{
    test::TemporaryFolder folder;
    auto path = folder / "settings.sqlite";
    constexpr int Writes = 150;
    // Both children block reading the gate until every write end is closed. Closing the parent's
    // copy gives them end-of-file together.
    int startGate[2];
    ASSERT_EQ(::pipe(startGate), 0);
    std::vector<pid_t> children;
    for (int writer = 0; writer < 2; ++writer) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(startGate[1]);
            char byte;
            (void)!::read(startGate[0], &byte, 1); // returns when the parent closes the gate
            // Both open a database that does not exist yet, then write at once.
            SqliteSettingsStore store(path, TestRoot);
            if (!store.isPersistent()) {
                std::fprintf(stderr, "%s\n", store.problem().c_str());
                ::_exit(2);
            }
            for (int i = 0; i < Writes; ++i) {
                store.writeInt("Shared", "W" + std::to_string(writer) + "_" + std::to_string(i), i);
                // Both writers share the name "Both", so the file ends with 2 × 150 + 1 = 301
                // values.
                store.writeInt("Shared", "Both", writer);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    ::close(startGate[0]);
    ::close(startGate[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Exit status 2 would mean that child's store fell back to memory instead of opening the
        // shared file.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    SqliteSettingsStore store(path, TestRoot);
    ASSERT_TRUE(store.isPersistent()) << store.problem();
    EXPECT_EQ(store.values("Shared").size(), 2u * Writes + 1);
    for (int writer = 0; writer < 2; ++writer) {
        for (int i = 0; i < Writes; ++i)
            ASSERT_EQ(store.getInt("Shared", "W" + std::to_string(writer) + "_" + std::to_string(i), -1), i);
    }
}

TEST(SqliteSettingsStoreTest, UnusableDatabaseIsLeftAloneAndTheSessionRunsInMemory)
{
    // Each row builds a file the store must refuse. Defaults means nothing from the file is read;
    // FileValues means the file's values are read but never written back.
    enum class Expect { Defaults, FileValues };
    const struct {
        const char* name;
        void (*make)(const std::filesystem::path& path);
        Expect reads;
    } rows[] = {
        { "not a database", [](const std::filesystem::path& path) { test::writeFileBytes(path, std::string(3000, 'z')); }, Expect::Defaults },
        { "another program's database",
            [](const std::filesystem::path& path) { runSql(path, "CREATE TABLE books (title TEXT); INSERT INTO books VALUES ('x');"); },
            Expect::Defaults },
        { "a newer layout",
            [](const std::filesystem::path& path) {
                SqliteSettingsStore(path, TestRoot).writeInt("Parameters", "FontSize", 30);
                // A valid file whose `user_version` is set to 7 afterwards.
                runSql(path, "PRAGMA user_version = 7");
            },
            Expect::Defaults },
        { "damaged pages",
            [](const std::filesystem::path& path) {
                {
                    SqliteSettingsStore store(path, TestRoot);
                    for (int i = 0; i < 400; ++i)
                        store.writeString("Bookmarks\\b" + std::to_string(i), "", std::string(100, 'p'));
                }
                auto bytes = fileBytes(path);
                // The file must be longer than three 4096-byte spans, so the overwrite below stays
                // inside it.
                ASSERT_GT(bytes.size(), 3 * 4096u);
                // Overwrites the 8192 bytes that start at offset 4096 with 0xA5, leaving the first
                // 4096 bytes as they were.
                bytes.replace(4096, 2 * 4096, 2 * 4096, '\xA5');
                test::writeFileBytes(path, bytes);
            },
            Expect::Defaults },
        { "this layout's version over another program's tables",
            [](const std::filesystem::path& path) {
                // The file claims `user_version` 1 but holds only another program's table.
                runSql(path, "CREATE TABLE books (title TEXT); INSERT INTO books VALUES ('x'); PRAGMA user_version = 1;");
            },
            Expect::Defaults },
        { "a read-only file",
            [](const std::filesystem::path& path) {
                SqliteSettingsStore(path, TestRoot).writeInt("Parameters", "FontSize", 30);
                // The file stays readable, so its FontSize of 30 is still read, but the store must
                // not report itself persistent.
                std::filesystem::permissions(path, std::filesystem::perms::owner_read);
            },
            Expect::FileValues },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::TemporaryFolder folder;
        auto path = folder / "settings.sqlite";
        row.make(path);
        // A user who can still write to a read-only file, such as root, cannot test this row.
        if (::access(path.c_str(), W_OK) == 0 && row.reads == Expect::FileValues) {
            std::printf("skipping '%s': this user may write to read-only files\n", row.name);
            continue;
        }
        auto before = fileBytes(path);
        {
            SqliteSettingsStore store(path, TestRoot);
            EXPECT_FALSE(store.isPersistent());
            EXPECT_NE(store.problem().find(path.string()), std::string::npos) << store.problem();
            // The problem text must not be a message for a success code, such as SQLite's "not an
            // error".
            EXPECT_EQ(store.problem().find("not an error"), std::string::npos) << store.problem();
            EXPECT_EQ(getSetting(store, settings::FontSize), row.reads == Expect::Defaults ? 12 : 30);
            store.writeInt("Parameters", "Margins", 9);
            store.writeString("Bookmarks\\a.txt", "", "1,2,0");
            EXPECT_EQ(getSetting(store, settings::Margins), 9);
            // The new subkey appears last in the in-memory session.
            EXPECT_EQ(store.subsections("Bookmarks").back(), "a.txt");
        }
        // Writes made during the session must leave the file byte for byte unchanged.
        EXPECT_EQ(fileBytes(path), before);
    }

    // A damaged file is told apart by what SQLite found in it.
    {
        test::TemporaryFolder folder;
        auto path = folder / "settings.sqlite";
        test::writeFileBytes(path, std::string(3000, 'z'));
        SqliteSettingsStore store(path, TestRoot);
        // SQLite's own message for a file that is not a database must reach the problem text.
        EXPECT_NE(store.problem().find("file is not a database"), std::string::npos) << store.problem();
    }

    // A folder that cannot be made: nothing is kept, nothing breaks.
    test::TemporaryFolder folder;
    test::writeFileBytes(folder / "file", "x");
    // A plain file stands where a folder is needed, so the folder cannot be created.
    SqliteSettingsStore store(folder / "file" / "settings.sqlite", TestRoot);
    EXPECT_FALSE(store.isPersistent());
    store.writeInt("Parameters", "Columns", 2);
    EXPECT_EQ(getSetting(store, settings::Columns), 2);
}

TEST(SqliteSettingsStoreTest, AFileThatRefusesWritesIsToldOnceAndKeptAsItWas)
{
    // The disk fills up in the middle of a session: a size limit on the files
    // of a child process stands in for a full file system. The child reports
    // through its exit status and a pipe of counters, the parent checks.
    test::TemporaryFolder folder;
    auto path = folder / "settings.sqlite";
    {
        SqliteSettingsStore store(path, TestRoot);
        for (int i = 0; i < 50; ++i)
            store.writeString("Before", "V" + std::to_string(i), std::string(200, 'b'));
    }
    int committed[2];
    ASSERT_EQ(::pipe(committed), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(committed[0]);
        CollectingErrorReporter reporter;
        SqliteSettingsStore store(path, TestRoot);
        // Collects every problem the store reports, so the child can count them.
        store.reportProblemsTo(&reporter);
        if (!store.isPersistent())
            ::_exit(2);
        ::signal(SIGXFSZ, SIG_IGN);
        // 256 KiB per file; 2000 writes of 1000 bytes would reach about 2 MB, so the limit is hit.
        rlimit limit { 256 * 1024, 256 * 1024 };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        int i = 0;
        for (; i < 2000 && store.isPersistent(); ++i) {
            store.writeString("During", "V" + std::to_string(i), std::string(1000, 'd'));
            // A counter is sent only while the store is still persistent, that is, only for a
            // committed write.
            if (store.isPersistent() && ::write(committed[1], &i, sizeof i) != sizeof i)
                ::_exit(4);
        }
        if (store.isPersistent())
            ::_exit(5); // the limit was never reached
        // The session goes on in memory with everything it had.
        store.writeString("After", "X", "kept for the session");
        // `i - 1` is the write that failed on disk, yet its value must still be kept in memory.
        bool consistent = store.getString("After", "X", "") == "kept for the session"
            && store.getString("During", "V" + std::to_string(i - 1), "") == std::string(1000, 'd')
            && store.getString("Before", "V49", "") == std::string(200, 'b');
        store.writeString("After", "Y", "still in memory");
        // Exactly one message must name the path, even though the writes to X and Y came after the
        // failure.
        bool toldOnce = reporter.messages.size() == 1 && reporter.messages[0].find(path.string()) != std::string::npos
            && reporter.messages[0].find("not an error") == std::string::npos;
        if (!toldOnce)
            std::fprintf(stderr, "messages: %zu, first: %s\n", reporter.messages.size(),
                reporter.messages.empty() ? "" : reporter.messages[0].c_str());
        ::_exit(consistent && toldOnce ? 0 : 6);
    }
    ::close(committed[1]);
    int last = -1;
    int value = 0;
    // The loop ends at end-of-file, once the child exits and its write end closes.
    while (::read(committed[0], &value, sizeof value) == sizeof value)
        last = value;
    ::close(committed[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // At least the first "During" write must have been committed before the limit was hit.
    ASSERT_GE(last, 0);

    SqliteSettingsStore store(path, TestRoot);
    ASSERT_TRUE(store.isPersistent()) << store.problem();
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(store.getString("Before", "V" + std::to_string(i), ""), std::string(200, 'b')) << i;
    for (int i = 0; i <= last; ++i)
        ASSERT_EQ(store.getString("During", "V" + std::to_string(i), ""), std::string(1000, 'd')) << i;
    // Writes made after the failure must never reach the file.
    EXPECT_FALSE(store.readString("After", "X"));
}

}
}
