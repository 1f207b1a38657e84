// The per-file state in the settings file while writers die: a writer is
// killed at random points, again and again, while another process reads and
// writes the same file.

#include "platform/SqliteSettingsStore.h"
#include "reading/FileState.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelbo {
namespace {

constexpr const char* Root = "Software\\Zelbo\\test";

// What a writer reports once a write returned: the book it wrote and the
// number of bookmarks that book has from then on.
struct Committed {
    std::int32_t book;
    std::int32_t bookmarks;
};

std::string bookPath(int book)
{
    return "/books/book " + std::to_string(book) + ".txt";
}

// Opens the book's state, adds one bookmark and saves, as closing the reader
// on a new bookmark does; reports each save on `report`.
[[noreturn]] void runWriter(const std::filesystem::path& database, int firstBook, int report)
{
    SqliteSettingsStore store(database, Root);
    if (!store.isPersistent()) {
        std::fprintf(stderr, "writer: %s\n", store.problem().c_str());
        ::_exit(2);
    }
    for (int round = 0;; ++round) {
        const int book = firstBook + round % 3;
        FileState state(bookPath(book), store);
        state.loadBookmarks();
        const int count = state.bookmarkCount() + 1;
        state.addEntry(0, 0, 0, u"mark " + std::u16string(1, static_cast<char16_t>(u'a' + count % 26)),
            Position { count, 0, 0 }, ContentsFlag::Bookmark, -1);
        state.setPosition(Position { count, 1, 0 });
        state.saveValue();
        state.saveBookmarks();
        Committed done { book, count };
        if (::write(report, &done, sizeof done) != sizeof done)
            ::_exit(3);
    }
}

// Reads every book's state and writes values of its own until `stop` closes.
[[noreturn]] void runNeighbour(const std::filesystem::path& database, int stop, int report)
{
    SqliteSettingsStore store(database, Root);
    if (!store.isPersistent()) {
        std::fprintf(stderr, "neighbour: %s\n", store.problem().c_str());
        ::_exit(2);
    }
    ::fcntl(stop, F_SETFL, O_NONBLOCK);
    for (std::int32_t n = 0;; ++n) {
        char byte;
        if (::read(stop, &byte, 1) == 0)
            ::_exit(0);
        FileState::recentFiles(100, store);
        FileState state(bookPath(n % 50), store);
        state.loadBookmarks();
        state.abandon();
        store.writeInt("Neighbour", "N" + std::to_string(n), n);
        if (::write(report, &n, sizeof n) != sizeof n)
            ::_exit(3);
        // Busy, but leaving the writers room to make progress.
        ::usleep(1000);
    }
}

TEST(FileStateUnderFaultsTest, WritersKilledAtRandomPointsLoseNothingTheyCommitted)
{
    test::TemporaryFolder folder;
    const auto database = folder / "settings.sqlite";
    SqliteSettingsStore(database, Root).writeInt("Parameters", "FontSize", 12);

    int stop[2], neighbourReport[2];
    ASSERT_EQ(::pipe(stop), 0);
    ASSERT_EQ(::pipe(neighbourReport), 0);
    pid_t neighbour = ::fork();
    ASSERT_GE(neighbour, 0);
    if (neighbour == 0) {
        ::close(stop[1]);
        ::close(neighbourReport[0]);
        runNeighbour(database, stop[0], neighbourReport[1]);
    }
    ::close(stop[0]);
    ::close(neighbourReport[1]);
    ::fcntl(neighbourReport[0], F_SETFL, O_NONBLOCK);

    constexpr int Rounds = 30;
    std::mt19937 random(20261213);
    // The bookmarks each book had when its last save returned.
    std::vector<int> committed(3 * Rounds, 0);
    std::int32_t neighbourLast = -1;
    int writes = 0;
    for (int round = 0; round < Rounds; ++round) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::close(report[0]);
            ::close(stop[1]);
            // Books overlap from round to round, so a new writer finds the
            // state its killed predecessor left.
            runWriter(database, round, report[1]);
        }
        ::close(report[1]);
        // Killed after a random number of saves, or in the middle of one:
        // the kill lands wherever the writer is when the parent wakes.
        const int saves = static_cast<int>(random() % 12);
        Committed done {};
        for (int i = 0; i < saves && ::read(report[0], &done, sizeof done) == sizeof done; ++i) {
            committed[static_cast<std::size_t>(done.book)] = done.bookmarks;
            ++writes;
        }
        ::usleep(static_cast<useconds_t>(random() % 3000));
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
        // Saves reported before the kill had returned, so they count.
        while (::read(report[0], &done, sizeof done) == sizeof done) {
            committed[static_cast<std::size_t>(done.book)] = done.bookmarks;
            ++writes;
        }
        ::close(report[0]);
        std::int32_t n = 0;
        while (::read(neighbourReport[0], &n, sizeof n) == sizeof n)
            neighbourLast = n;
    }
    ::close(stop[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(neighbour, &status, 0), neighbour);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::fcntl(neighbourReport[0], F_SETFL, 0);
    std::int32_t n = 0;
    while (::read(neighbourReport[0], &n, sizeof n) == sizeof n)
        neighbourLast = n;
    ::close(neighbourReport[0]);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);

    // A reader starting now finds every book with at least the bookmarks
    // its last returned save had, and the neighbour's values.
    SqliteSettingsStore store(database, Root);
    ASSERT_TRUE(store.isPersistent()) << store.problem();
    int booksChecked = 0, bookmarksChecked = 0;
    for (std::size_t book = 0; book < committed.size(); ++book) {
        if (committed[book] == 0)
            continue;
        FileState state(bookPath(static_cast<int>(book)), store);
        state.loadBookmarks();
        state.abandon();
        // A save killed after its subkey was written may have added one more.
        EXPECT_GE(state.bookmarkCount(), committed[book]) << book;
        EXPECT_LE(state.bookmarkCount(), committed[book] + 1) << book;
        for (int i = 0; i < state.entryCount(); ++i)
            EXPECT_EQ(state.entryPosition(i).paragraph, i + 1) << book;
        ++booksChecked;
        bookmarksChecked += committed[book];
    }
    auto recent = FileState::recentFiles(1000, store);
    EXPECT_GE(static_cast<int>(recent.paths.size()), booksChecked);
    for (std::int32_t i = 0; i <= neighbourLast; ++i)
        ASSERT_EQ(store.getInt("Neighbour", "N" + std::to_string(i), -1), i);
    EXPECT_GT(writes, Rounds);
    std::printf("%d writers killed; %d saves reported; %d books with %d bookmarks and %d neighbour values checked, "
                "none lost\n",
        Rounds, writes, booksChecked, bookmarksChecked, neighbourLast + 1);
}

}
}
