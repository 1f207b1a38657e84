/*
 * Checks that the index cache keeps a book's paragraph index after a load and serves it back
 * unchanged. Each test opens books through `Book::open`, once with no cache as the reference and
 * once or twice with one. It compares `test::everythingShown` of both loads and uses `hitCount` to
 * tell a load served from a cache file from one that wrote it. Cache files are replaced with
 * damaged, forged or foreign bytes to show they are passed over and rewritten. It also checks
 * which choices and styles give a new key, and which files go when the folder's size limit is
 * passed.
 */
#include "reading/IndexCache.h"

#include "reading/Book.h"
#include "sources/ByteStream.h"
#include "sources/SourceOpener.h"
#include "tests/support/DocumentTestContext.h"
#include "tests/support/EverythingShown.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zelbo {
namespace {

using namespace std::chrono_literals;

// Reads the whole file as bytes into a string, so that a cache file can be compared byte for byte
// and written back damaged.
std::string fileText(const std::filesystem::path& path)
{
    std::vector<unsigned char> bytes = test::readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A folder for the cache and one for books; every load is slow enough to keep.
class IndexCacheTest : public ::testing::Test {
protected:
    // `m_folder` is declared before `m_cache`, so it exists when the cache folder inside it is
    // named; reordering the fields would break that. The limits are a size cap of 64 MiB (`64ull
    // << 20`) and a least load time of 0 ms.
    IndexCacheTest()
        : m_cache(m_folder / "cache", IndexCache::Limits { 64ull << 20, 0ms })
    {
    }

    // `cache` may be null, which gives the uncached reference load. Each context stays in
    // `m_contexts` until the test ends, so it outlives the book opened against it.
    std::unique_ptr<Book> open(const std::string& path, IndexCache* cache)
    {
        // A context per open, as a new session of the reader has.
        m_contexts.push_back(std::make_unique<test::DocumentTestContext>());
        return Book::open(m_contexts.back()->context, path, {}, cache);
    }

    // The index of a zipped book gives its source the points a whole read
    // of the member keeps, so that its far pages need no inflating from the
    // start.
    void expectResumePointsKept(const std::string& name)
    {
        test::DocumentTestContext owner;
        // A read to the end, block by block until `readBlock` returns 0, makes the source record
        // its resume points; these are what the cache must give back.
        std::unique_ptr<DataSource> whole = openSource(owner.context, name);
        ASSERT_TRUE(whole);
        std::vector<unsigned char> block(whole->blockSize());
        while (whole->readBlock(block.data()) > 0) { }
        const std::vector<ResumePoint> expected = whole->resumePoints();
        EXPECT_FALSE(expected.empty());

        // Both choices are left at -1, as the opens in these tests leave them, so this is the key
        // the earlier cached open stored under.
        std::optional<IndexCache::Key> key = m_cache.keyFor(name, owner.context, -1, -1);
        ASSERT_TRUE(key);
        // A new source that has not been read yet; `load` must hand it the stored points, which
        // are then compared field by field.
        ByteStream stream(openSource(owner.context, name));
        ASSERT_TRUE(m_cache.load(*key, owner.context, stream, nullptr));
        const std::vector<ResumePoint> adopted = stream.source().resumePoints();
        ASSERT_EQ(adopted.size(), expected.size());
        for (std::size_t i = 0; i < adopted.size(); ++i) {
            EXPECT_EQ(adopted[i].output, expected[i].output);
            EXPECT_EQ(adopted[i].input, expected[i].input);
            EXPECT_EQ(adopted[i].bits, expected[i].bits);
            EXPECT_EQ(adopted[i].window, expected[i].window);
        }
    }

    // Books are written straight into `m_folder`, next to the cache's "cache" subfolder.
    std::string book(std::string_view name, std::string_view bytes)
    {
        auto path = m_folder / name;
        test::writeFileBytes(path, bytes);
        return path.string();
    }

    test::TemporaryFolder m_folder;
    IndexCache m_cache;
    std::vector<std::unique_ptr<test::DocumentTestContext>> m_contexts;
};

TEST_F(IndexCacheTest, CachedIndexShowsWhatAFreshLoadShowsOnCorpusBooks)
{
    const char* books[] = {
        "fb2/tolstoy_voina_i_mir_kniga1.fb2",
        "fb2/fb2cng_Test_ru.fb2",
        "fb2/coolreader_gribov_example.fb2",
        "fb2/twain_tom_sawyer_en.fb2",
        "fb2/fbreaderj_anna_karenina_cover.cp1251.fb2",
        "fb2/coolreader_cr3_manual_ru_bom.fb2",
        "zip/tolstoy_voina_i_mir_kniga1.fb2.zip",
        "txt/ru/pushkin_kapitanskaya_dochka.utf8.txt",
        "txt/ru/gogol_viy.cp866.crlf.txt",
        "txt/ru/gogol_viy.utf16le-bom.txt",
        "txt/ru/dostoevsky_idiot.cp1251.crlf.txt",
        "pdb/pushkin_kapitanskaya_dochka.cp1251.compressed.pdb",
    };
    // Only the listed books found on this machine are tested; with none of them found the test is
    // skipped, not failed.
    const std::vector<test::CorpusBook> present = test::corpusBooksHere(books);
    if (present.empty())
        GTEST_SKIP() << "the corpus is not here; skipping";
    for (const auto& [relative, name] : present) {
        SCOPED_TRACE(relative);
        // The reference load uses no cache; it is released before the cached opens.
        auto fresh = open(name, nullptr);
        ASSERT_TRUE(fresh);
        const std::vector<std::string> expected = test::everythingShown(*fresh);
        fresh.reset();

        // The first cached open is a miss: the hit count stays put, but the load writes the book's
        // cache file.
        const std::uint32_t hits = m_cache.hitCount();
        auto stored = open(name, &m_cache);
        ASSERT_TRUE(stored);
        EXPECT_EQ(m_cache.hitCount(), hits);
        EXPECT_TRUE(std::filesystem::exists(m_cache.fileFor(name)));
        stored.reset();

        // The second open must be a hit that shows, line for line, what the fresh load showed.
        auto cached = open(name, &m_cache);
        ASSERT_TRUE(cached);
        EXPECT_EQ(m_cache.hitCount(), hits + 1);
        const std::vector<std::string> shown = test::everythingShown(*cached);
        ASSERT_EQ(shown.size(), expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            ASSERT_EQ(shown[i], expected[i]) << "line " << i;
        if (std::string_view(relative).starts_with("zip/"))
            expectResumePointsKept(name);
    }
}

TEST_F(IndexCacheTest, AChangedBookIsNeverServedFromTheCache)
{
    const std::string text = "First paragraph.\n\nSecond one.\n\nThird, the last.\n";
    const std::string same = "First paragraph.\n\nSecond one!\n\nThird, the last.\n";
    struct Case {
        const char* name;
        void (*change)(const std::string& path, const std::string& other);
    };
    // Each case changes the book after it was cached; every change must be seen, not just a change
    // of size or time.
    const Case cases[] = {
        { "touched", [](const std::string& path, const std::string&) {
             // `UTIME_OMIT` keeps the access time; only the modification time moves, to
             // 1,000,000,000 seconds.
             struct timespec times[2] = { { 0, UTIME_OMIT }, { 1000000000, 0 } };
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         } },
        { "truncated", [](const std::string& path, const std::string&) {
             std::filesystem::resize_file(path, 20);
         } },
        { "rewritten with the same size and time", [](const std::string& path, const std::string& other) {
             // `same` differs from `text` in one character ('.' to '!'), so the size is kept, and
             // the old times are put back after the write; only the content tells the files apart.
             struct stat before {};
             ASSERT_EQ(::stat(path.c_str(), &before), 0);
             test::writeFileBytes(path, other);
             struct timespec times[2] = { before.st_atim, before.st_mtim };
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = book(std::string(c.name) + ".txt", text);
        ASSERT_TRUE(open(path, &m_cache));
        const std::uint32_t hits = m_cache.hitCount();
        c.change(path, same);
        auto changed = open(path, &m_cache);
        ASSERT_TRUE(changed);
        // The changed book is a miss, and what it shows must equal an uncached load of the new
        // bytes.
        EXPECT_EQ(m_cache.hitCount(), hits);
        auto fresh = open(path, nullptr);
        EXPECT_EQ(test::everythingShown(*changed), test::everythingShown(*fresh));
    }
}

TEST_F(IndexCacheTest, OtherChoicesOrStylesAreOtherIndexes)
{
    std::string path = book("book.fb2",
        "<?xml version=\"1.0\"?><FictionBook><body><section><title><p>T</p></title><p>Text <emphasis>of</emphasis> "
        "a book</p></section></body></FictionBook>");
    ASSERT_TRUE(open(path, &m_cache));
    test::DocumentTestContext context;
    // The key of the default choices; each step below changes one input and expects a different
    // key.
    auto key = m_cache.keyFor(path, context.context, -1, -1);
    ASSERT_TRUE(key);
    // A different third argument (4 in place of -1) or fourth (0) names a different index.
    EXPECT_NE(m_cache.keyFor(path, context.context, 4, -1), key);
    EXPECT_NE(m_cache.keyFor(path, context.context, -1, 0), key);
    // A change to a style row also gives a new key, since the index depends on the styles.
    context.styles.row(1).left += 7;
    EXPECT_NE(m_cache.keyFor(path, context.context, -1, -1), key);
    // A missing file gives no key at all.
    EXPECT_FALSE(m_cache.keyFor(path + ".missing", context.context, -1, -1));
}

TEST_F(IndexCacheTest, ADamagedCacheFileIsIgnoredAndRewritten)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "Paragraph number " + std::to_string(i) + " of the book.\n\n";
    std::string path = book("book.txt", text);
    auto fresh = open(path, nullptr);
    const std::vector<std::string> expected = test::everythingShown(*fresh);
    ASSERT_TRUE(open(path, &m_cache));
    const std::filesystem::path file = m_cache.fileFor(path);
    // The good cache file, kept to be damaged below and to check that each reload writes it again
    // byte for byte.
    const std::string good = fileText(file);
    // Over 100 bytes, so that the cut at 30 and the flips near the end fall inside the file.
    ASSERT_GT(good.size(), 100u);

    std::vector<std::pair<std::string, std::string>> damaged {
        { "empty", "" },
        { "cut in the header", good.substr(0, 30) },
        { "cut in the records", good.substr(0, good.size() / 2) },
        { "one byte more", good + "x" },
        { "not an index", std::string(good.size(), 'Z') },
    };
    // Flipping bit 0x20 at offsets spread over the file: 9 in the header, a third, a half, and 40
    // and 2 bytes before the end, the last of them in the trailing checksum.
    for (std::size_t at : { std::size_t { 9 }, good.size() / 3, good.size() / 2, good.size() - 40, good.size() - 2 }) {
        std::string flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x20);
        damaged.emplace_back("a byte changed at " + std::to_string(at), flipped);
    }
    // Another book's index, whole and checked, under this book's name.
    std::string other = book("other.txt", text + "One more.\n");
    ASSERT_TRUE(open(other, &m_cache));
    // The other book's text has one more paragraph, so its index is valid but not this book's.
    damaged.emplace_back("another book's", fileText(m_cache.fileFor(other)));
    // Records that no load makes, behind a checksum that holds: the header
    // (64 bytes and the path), the kind, format, code page and count, then
    // 12 bytes a paragraph (file offset, first character, byte length).
    const std::size_t records = 64 + path.size() + 13;
    struct Forged {
        const char* name;
        std::size_t field;
        std::uint32_t value;
    };
    // Field `records + 12` is the second paragraph's file offset; `records + 28` is the third
    // paragraph's first character, set to 0, before the second's; `records + 8` is the first
    // paragraph's byte length.
    const Forged forged[] = {
        { "a paragraph past the book's end", records + 12, 0xFFFFFF00u },
        { "a paragraph that starts before the one ahead", records + 24 + 4, 0 },
        { "a paragraph longer than any", records + 8, 0x7FFFFFFFu },
    };
    // The value goes in little-endian, then the CRC-32 over all but the last 4 bytes is recomputed
    // and stored little-endian in them, so the checksum holds and only the record checks can
    // reject the file.
    for (const Forged& f : forged) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[f.field + static_cast<std::size_t>(i)] = static_cast<char>(f.value >> (8 * i));
        const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
            static_cast<uInt>(bytes.size() - 4)));
        for (int i = 0; i < 4; ++i)
            bytes[bytes.size() - 4 + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i));
        damaged.emplace_back(f.name, bytes);
    }
    // Every damaged file must be a miss, show what a fresh load shows, and be overwritten by that
    // load with the same bytes as before.
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        test::writeFileBytes(file, bytes);
        const std::uint32_t hits = m_cache.hitCount();
        auto reopened = open(path, &m_cache);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(m_cache.hitCount(), hits);
        EXPECT_EQ(test::everythingShown(*reopened), expected);
        // Rewritten by that load, and good again.
        EXPECT_EQ(fileText(file), good);
    }
}

TEST_F(IndexCacheTest, QuickLoadsAreNotKeptAndTheFolderStaysWithinItsLimit)
{
    // A one-hour least load time; a one-line book loads far faster than that, so no file is
    // written.
    IndexCache slowOnly(m_folder / "slow", IndexCache::Limits { 1ull << 20, 1h });
    std::string path = book("quick.txt", "A quick book.\n");
    ASSERT_TRUE(open(path, &slowOnly));
    EXPECT_FALSE(std::filesystem::exists(slowOnly.fileFor(path)));

    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "Another paragraph of text, number " + std::to_string(i) + ".\n\n";
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i)
        paths.push_back(book("book" + std::to_string(i) + ".txt", text));
    // All four books hold the same text and names of the same length, so this first file's size
    // `one` stands for each; `small` shares the "cache" folder and already finds book 0's file
    // there.
    ASSERT_TRUE(open(paths[0], &m_cache));
    const std::uintmax_t one = std::filesystem::file_size(m_cache.fileFor(paths[0]));
    // Cap of 3.5 files: three fit, a fourth goes over.
    IndexCache small(m_folder / "cache", IndexCache::Limits { 3 * one + one / 2, 0ms });
    // Room for three files. Each gets a distinct time of use, book 0 the
    // oldest, then book 0 is used again, and a fourth pushes out book 1.
    for (int i = 1; i < 3; ++i) {
        ASSERT_TRUE(open(paths[static_cast<std::size_t>(i)], &small));
        // Books 1 and 2 get modification times 1,000,001 and 1,000,002 seconds.
        struct timespec times[2] = { { 0, UTIME_OMIT }, { 1000000 + i, 0 } };
        ::utimensat(AT_FDCWD, small.fileFor(paths[static_cast<std::size_t>(i)]).c_str(), times, 0);
    }
    // Book 0 gets 1,000,000, the oldest of the three.
    struct timespec old[2] = { { 0, UTIME_OMIT }, { 1000000, 0 } };
    ::utimensat(AT_FDCWD, small.fileFor(paths[0]).c_str(), old, 0);
    // A hit, on the file `m_cache` wrote; the test expects this use to make book 0 newer than book
    // 1.
    ASSERT_TRUE(open(paths[0], &small));
    EXPECT_EQ(small.hitCount(), 1u);
    // The fourth file passes the cap, and book 1, now the least recently used, is the file
    // removed.
    ASSERT_TRUE(open(paths[3], &small));
    EXPECT_TRUE(std::filesystem::exists(small.fileFor(paths[0])));
    EXPECT_FALSE(std::filesystem::exists(small.fileFor(paths[1])));
    EXPECT_TRUE(std::filesystem::exists(small.fileFor(paths[2])));
    EXPECT_TRUE(std::filesystem::exists(small.fileFor(paths[3])));
}

}
}
