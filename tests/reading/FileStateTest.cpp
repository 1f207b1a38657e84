/*
 * Tests FileState, which keeps a book's reading state in a SettingsStore. Each book has a value
 * under "Bookmarks", named by its escaped path, holding format, encoding, the two halves of a
 * stamp and the path. It also has a subsection "Bookmarks\<name>" that keeps the position under
 * the empty name and bookmarks under numbers from 0. The tests cover escaping and storage round
 * trips for both stores, moving states kept under bare file names, minimal writes, and parsing of
 * malformed values. They also cover entry ordering, the find modes, pending edits, stamps, the
 * recent list and pruning.
 */
#include "reading/FileState.h"

#include "encodings/Utf.h"

#include "platform/SqliteSettingsStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelbo {
namespace {

// This is the section of the per-book values; each book's subsection is this name, a backslash and
// the book's escaped name.
constexpr std::string_view Bookmarks = "Bookmarks";

struct Mark {
    Position position;
    std::u16string title;
    friend bool operator==(const Mark&, const Mark&) = default;
};

// Only the title's length is printed, since titles here run to 6000 units or contain line breaks.
std::ostream& operator<<(std::ostream& out, const Mark& mark)
{
    return out << mark.position.paragraph << ',' << mark.position.offset << ',' << mark.position.body << " (title of "
               << mark.title.size() << " units)";
}

// Keeps entries in stored order, so comparisons also check where bookmarks are placed.
std::vector<Mark> bookmarksOf(const FileState& state)
{
    std::vector<Mark> marks;
    for (const auto& entry : state.entries()) {
        if (entry.isBookmark())
            marks.push_back({ entry.position, entry.title });
    }
    return marks;
}

// A value reads "format,encoding,low,high,path". The first two fields are skipped, and 0 comes
// back when the two stamp halves do not parse, missing values included. For example "0,-1,5,2,/p"
// gives (2 << 32) | 5.
std::uint64_t stampOf(const SettingsStore& store, std::string_view name)
{
    auto text = store.getString(Bookmarks, name, "");
    unsigned low = 0, high = 0;
    if (std::sscanf(text.c_str(), "%*d,%*d,%u,%u", &low, &high) != 2)
        return 0;
    return (std::uint64_t { high } << 32) | low;
}

// Writes a value with format 0 and encoding -1 in the stored layout, splitting the stamp into its
// low and high 32 bits.
void writeFileValue(SettingsStore& store, const std::string& name, std::uint64_t stamp, const std::string& path)
{
    store.writeString(Bookmarks, name,
        "0,-1," + std::to_string(stamp & 0xFFFFFFFF) + "," + std::to_string(stamp >> 32) + "," + path);
}

TEST(FileStateTest, EscapesWhatTheStoreWouldFoldOrSplit)
{
    // An escaped byte becomes "%00" and two hex digits, as '%' (0x25) becomes %0025. Slashes and
    // backslashes are escaped too, since a backslash separates section names.
    const struct {
        const char* name;
        const char* escaped;
    } rows[] = {
        { "book.txt", "book.txt" },
        { "50% off.txt", "50%0025 off.txt" },
        { "%%", "%0025%0025" },
        { "a/b\\c", "a%002Fb%005Cc" },
        // Letters with a lower case, by their bytes: the store ignores case.
        { "Book.TXT", "%0042ook.%0054%0058%0054" },
        { "Война и мир.fb2", "%00D0%0092ойна и мир.fb2" },
        { "ς σ ß", "%00CF%0082 σ ß" },
        // Bytes of no character.
        { "a\xFF\xD0.txt", "a%00FF%00D0.txt" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(FileState::escape(row.name), row.escaped) << row.name;
    // legacyName escapes the '%' only and leaves capitals and spaces as they are.
    EXPECT_EQ(FileState::legacyName("Book 50%.txt"), "Book 50%0025.txt");

    MemorySettingsStore store;
    {
        FileState state("/books/50% off.txt", store);
        // The stored name is the escape of the whole path, not just the file name.
        EXPECT_EQ(state.storedName(), "%002Fbooks%002F50%0025 off.txt");
        state.saveValue();
        state.saveBookmarks();
    }
    // Both the value and the subsection are found under the escaped name, so neither one is kept
    // under the raw path.
    EXPECT_TRUE(store.readString(Bookmarks, "%002Fbooks%002F50%0025 off.txt"));
    EXPECT_TRUE(store.sectionExists("Bookmarks\\%002Fbooks%002F50%0025 off.txt"));
}

TEST(FileStateTest, StateRoundTripsUnderTheBooksPath)
{
    const std::u16string longTitle(6000, u'ж'); // longer than any fixed read buffer
    // The titles test what the comma-separated format must survive: an empty title, a negative
    // paragraph, CRLF, commas that look like fields, a title of 6000 units, edge spaces and a
    // later body.
    const std::vector<Mark> marks {
        { { -2, 0, 0 }, u"" },
        { { 3, 0, 0 }, u"Chapter one, part 2\r\nsecond line" },
        { { 3, 7, 0 }, u"5,looks like numbers" },
        { { 40, 2, 0 }, longTitle },
        { { 1, 1, 2 }, u"  notes, with spaces  " },
    };
    const std::string path = "/books/War, and Peace/my book, vol 1.txt";
    const std::string name = FileState::escape(path);
    // The same round trip runs on both stores; for the SQLite store, a new store is opened on the
    // file before reading back.
    for (bool onDisk : { false, true }) {
        SCOPED_TRACE(onDisk ? "SQLite store" : "memory store");
        test::TemporaryFolder folder;
        auto open = [&]() -> std::unique_ptr<SettingsStore> {
            if (onDisk)
                return std::make_unique<SqliteSettingsStore>(folder / "settings.sqlite", "Software\\Zelbo\\test");
            return std::make_unique<MemorySettingsStore>();
        };
        auto store = open();
        {
            FileState state(path, *store);
            EXPECT_EQ(state.fileName(), "my book, vol 1.txt");
            EXPECT_EQ(state.savedFormat(), -1);
            state.setSavedFormat(4);
            state.setSavedEncoding(7);
            state.setPosition({ 12, 34, 1 });
            for (const auto& mark : marks)
                state.addEntry(0, 0, 0, mark.title, mark.position, ContentsFlag::Bookmark, -1);
            // The section entry added here must not be stored: only bookmarks go into the
            // subsection.
            state.addEntry(3, 1, 0, u"", { 3, 0, 0 }, 0, 0); // a section is not saved
            ASSERT_TRUE(state.saveValue());
            state.saveBookmarks();
        }
        auto value = store->getString(Bookmarks, name, "");
        // The path is the last field, so the commas in it survive when the value is parsed.
        EXPECT_TRUE(value.starts_with("4,7,")) << value;
        EXPECT_TRUE(value.ends_with("," + path)) << value;
        // The position sits under the empty name as "paragraph,offset,body". Bookmark number 1
        // keeps its title, CRLF and commas included, as is after the third comma.
        EXPECT_EQ(store->getString("Bookmarks\\" + name, "", ""), "12,34,1");
        EXPECT_EQ(store->getString("Bookmarks\\" + name, "1", ""), "3,0,0,Chapter one, part 2\r\nsecond line");

        if (onDisk)
            store = open();
        FileState state(path, *store);
        EXPECT_EQ(state.savedFormat(), 4);
        EXPECT_EQ(state.savedEncoding(), 7);
        state.loadBookmarks();
        EXPECT_EQ(state.position(), (Position { 12, 34, 1 }));
        std::vector<Mark> sorted = marks;
        // Loaded bookmarks come back sorted by position, whatever order they were added in.
        std::sort(sorted.begin(), sorted.end(), [](const Mark& a, const Mark& b) { return a.position < b.position; });
        EXPECT_EQ(bookmarksOf(state), sorted);
        EXPECT_EQ(state.bookmarkCount(), 5);
        state.abandon();
    }
}

TEST(FileStateTest, BooksOfOneNameKeepStatesOfTheirOwn)
{
    // Each pair differs only by folder, letter case, or the path around an archive member, and
    // each pair must still get two separate states.
    const std::pair<const char*, const char*> pairs[] = {
        { "/a/book.fb2", "/b/book.fb2" },
        { "/a/Book.fb2", "/a/book.fb2" },
        { "/a/Книга.fb2", "/a/книга.fb2" },
        { "/a/lib.zip\\book.fb2", "/b/lib.zip\\book.fb2" },
        { "/a/lib.zip\\book.fb2", "/a/book.fb2" },
    };
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(std::string(first) + " and " + second);
        MemorySettingsStore store;
        const std::string paths[] = { first, second };
        for (int i = 0; i < 2; ++i) {
            FileState state(paths[i], store);
            state.loadBookmarks();
            state.setSavedEncoding(i + 1);
            state.setPosition({ 10 * (i + 1), i, 0 });
            state.addEntry(0, 0, 0, i == 0 ? u"first" : u"second", { i, 0, 0 }, ContentsFlag::Bookmark, -1);
            state.save();
        }
        for (int i = 0; i < 2; ++i) {
            FileState state(paths[i], store);
            state.loadBookmarks();
            EXPECT_EQ(state.savedEncoding(), i + 1);
            EXPECT_EQ(state.position(), (Position { 10 * (i + 1), i, 0 }));
            EXPECT_EQ(bookmarksOf(state), (std::vector<Mark> { { { i, 0, 0 }, i == 0 ? u"first" : u"second" } }));
            state.abandon();
        }
        // The recent list is newest first, so the second path, saved last, leads.
        EXPECT_EQ(FileState::recentFiles(8, store).paths, (std::vector<std::string> { second, first }));
    }
}

TEST(FileStateTest, AStateKeptUnderTheFileNameMovesToTheBookItNames)
{
    const std::string path = "/a/book.fb2";
    for (const char* oldName : { "book.fb2", "BOOK.fb2" }) {
        SCOPED_TRACE(oldName);
        MemorySettingsStore store;
        // As earlier versions left it: one state for the name, naming the
        // book read last.
        writeFileValue(store, oldName, 100, path);
        store.writeString(std::string("Bookmarks\\") + oldName, "", "5,6,0");
        store.writeString(std::string("Bookmarks\\") + oldName, "0", "1,0,0,mark");
        writeFileValue(store, "other.txt", 99, "/a/other.txt");

        // Another book of that name starts afresh and leaves it alone.
        {
            // The path differs from the one in the old value, so this book starts empty and must
            // not take over the old state.
            FileState other("/b/book.fb2", store);
            other.loadBookmarks();
            EXPECT_EQ(other.savedFormat(), -1);
            EXPECT_EQ(other.position(), Position {});
            EXPECT_EQ(other.bookmarkCount(), 0);
            other.save();
        }
        EXPECT_TRUE(store.readString(Bookmarks, oldName));

        {
            FileState state(path, store);
            // Format 0 comes from the old value, so the old state was found when the state was
            // constructed.
            EXPECT_EQ(state.savedFormat(), 0);
            state.loadBookmarks();
            EXPECT_EQ(state.position(), (Position { 5, 6, 0 }));
            EXPECT_EQ(bookmarksOf(state), (std::vector<Mark> { { { 1, 0, 0 }, u"mark" } }));
            // Moved at the first save, whatever saves it.
            EXPECT_TRUE(state.saveValue());
        }
        EXPECT_FALSE(store.readString(Bookmarks, oldName));
        EXPECT_FALSE(store.sectionExists(std::string("Bookmarks\\") + oldName));
        EXPECT_TRUE(store.readString(Bookmarks, FileState::escape(path)));
        EXPECT_EQ(store.getString("Bookmarks\\" + FileState::escape(path), "0", ""), "1,0,0,mark");
        // The moved book was saved last and leads; /b/book.fb2 was saved earlier in this test, and
        // other.txt keeps its stamp of 99 and comes last.
        EXPECT_EQ(FileState::recentFiles(8, store).paths,
            (std::vector<std::string> { path, "/b/book.fb2", "/a/other.txt" }));

        FileState again(path, store);
        again.loadBookmarks();
        EXPECT_EQ(again.position(), (Position { 5, 6, 0 }));
        EXPECT_EQ(again.bookmarkCount(), 1);
        again.abandon();
    }
}

TEST(FileStateTest, AMovedPageWritesThePositionAlone)
{
    // Counts the writes a save makes.
    class CountingStore final : public SettingsStore {
    public:
        std::optional<SettingsValue> readValue(std::string_view section, std::string_view name) const override
        {
            return store.readValue(section, name);
        }
        void writeValue(std::string_view section, const SettingsValue& value) override
        {
            ++writes;
            store.writeValue(section, value);
        }
        void deleteValue(std::string_view section, std::string_view name) override
        {
            ++writes;
            store.deleteValue(section, name);
        }
        std::vector<SettingsValue> values(std::string_view section) const override { return store.values(section); }
        std::vector<std::string> subsections(std::string_view section) const override
        {
            return store.subsections(section);
        }
        bool sectionExists(std::string_view section) const override { return store.sectionExists(section); }
        void createSection(std::string_view section) override
        {
            ++writes;
            store.createSection(section);
        }
        void deleteSection(std::string_view section) override
        {
            ++writes;
            store.deleteSection(section);
        }
        void replaceSection(std::string_view section, const std::vector<SettingsValue>& values) override
        {
            ++writes;
            store.replaceSection(section, values);
        }
        MemorySettingsStore store;
        // Counts every call that changes the store, deletions and whole-section writes included;
        // reads pass through uncounted.
        int writes { 0 };
    } counting;
    const std::string name = FileState::escape("/b/a.txt");
    const std::string subkey = "Bookmarks\\" + name;

    FileState state("/b/a.txt", counting);
    state.loadBookmarks();
    state.addEntry(0, 0, 0, u"mark", { 3, 0, 0 }, ContentsFlag::Bookmark, -1);
    // The first save of a new book writes both the value and the subsection.
    ASSERT_TRUE(state.save()); // new: value and subkey
    const std::string value = counting.store.getString(Bookmarks, name, "");

    // Moving the position alone must cost one write, the position under the empty name, with the
    // value and its stamp left unchanged.
    for (Position moved : { Position { 7, 1, 0 }, Position { 9, 0, 0 } }) {
        counting.writes = 0;
        state.setPosition(moved);
        EXPECT_TRUE(state.save());
        EXPECT_EQ(counting.writes, 1);
        EXPECT_EQ(counting.store.getString(subkey, "", ""),
            std::to_string(moved.paragraph) + "," + std::to_string(moved.offset) + ",0");
    }
    // With nothing changed, save returns false and the value and the bookmarks stay as they were.
    EXPECT_FALSE(state.save());
    EXPECT_EQ(counting.store.getString(Bookmarks, name, ""), value);
    EXPECT_EQ(counting.store.getString(subkey, "0", ""), "3,0,0,mark");

    // A bookmark with the move: everything again.
    state.setPosition({ 12, 0, 0 });
    // A new bookmark with the move causes several writes, and the changed value shows that the
    // stamp was refreshed.
    state.addEntry(0, 0, 0, u"new", { 12, 0, 0 }, ContentsFlag::Bookmark, -1);
    counting.writes = 0;
    EXPECT_TRUE(state.save());
    EXPECT_GT(counting.writes, 1);
    EXPECT_NE(counting.store.getString(Bookmarks, name, ""), value);
    EXPECT_EQ(counting.store.getString(subkey, "1", ""), "12,0,0,new");
    EXPECT_EQ(counting.store.getString(subkey, "", ""), "12,0,0");
}

TEST(FileStateTest, MalformedFileValuesGiveNoChoices)
{
    // Format and encoding are taken only from a value with at least four comma-separated numbers
    // that fit. Leading spaces are accepted; three fields, semicolons, an overflowing stamp, an
    // empty text and a DWORD all give -1 for both.
    const struct {
        std::optional<std::string> text; // nothing: a DWORD is stored
        int format;
        int encoding;
    } rows[] = {
        { "4,5,6,7", 4, 5 },
        { "4,5,6,7,/books/a.txt", 4, 5 },
        { " -1, 12,1,2,path", -1, 12 },
        { "4,5,6", -1, -1 },
        { "4;5;6;7", -1, -1 },
        { "4,5,99999999999,7,path", -1, -1 },
        { "", -1, -1 },
        { std::nullopt, -1, -1 },
    };
    for (const auto& row : rows) {
        MemorySettingsStore store;
        if (row.text)
            store.writeString(Bookmarks, FileState::escape("/x/a.txt"), *row.text);
        else
            store.writeInt(Bookmarks, FileState::escape("/x/a.txt"), 4);
        FileState state("/x/a.txt", store);
        EXPECT_EQ(state.savedFormat(), row.format) << row.text.value_or("(dword)");
        EXPECT_EQ(state.savedEncoding(), row.encoding) << row.text.value_or("(dword)");
    }
}

TEST(FileStateTest, LoadsWhatIsWellFormedAndStopsAtTheFirstGap)
{
    using Values = std::vector<std::pair<std::string, std::optional<std::string>>>; // nullopt: a DWORD
    const struct {
        const char* name;
        Values values;
        Position position;
        std::vector<Mark> marks;
    } rows[] = {
        { "numbers 0, 1 and 3", { { "", "5,6,1" }, { "0", "1,0,0,a" }, { "1", "2,0,0,b" }, { "3", "3,0,0,c" } }, { 5, 6, 1 },
            { { { 1, 0, 0 }, u"a" }, { { 2, 0, 0 }, u"b" } } },
        { "older three-field form", { { "", "5,6" }, { "0", "7,8,Old title, with comma" } }, { 5, 6, 0 },
            { { { 7, 8, 0 }, u"Old title, with comma" } } },
        { "malformed values skipped", { { "", "5" }, { "0", "garbage" }, { "1", "9" }, { "2", "4,4,1,ok" } }, { 0, 0, 0 },
            { { { 4, 4, 1 }, u"ok" } } },
        { "a DWORD ends the list", { { "", std::nullopt }, { "0", "1,0,0,a" }, { "1", std::nullopt }, { "2", "2,0,0,b" } },
            { 0, 0, 0 }, { { { 1, 0, 0 }, u"a" } } },
        { "empty titles", { { "0", "1,2,3," }, { "1", "4,5," } }, { 0, 0, 0 },
            { { { 4, 5, 0 }, u"" }, { { 1, 2, 3 }, u"" } } },
    };
    // Each row writes directly into the subsection and loads it; "b.txt" has no character to
    // escape, so its subsection name is the same raw text.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MemorySettingsStore store;
        for (const auto& [name, text] : row.values) {
            if (text)
                store.writeString("Bookmarks\\b.txt", name, *text);
            else
                store.writeInt("Bookmarks\\b.txt", name, 1);
        }
        // In "numbers 0, 1 and 3", loading stops at the missing number 2, so bookmark 3 is never
        // read. A malformed text is skipped and the next number is still read, but a DWORD ends
        // the list like a gap. A malformed or DWORD position falls back to {0,0,0}. Two numbers
        // before the title mean the older form, with body 0. In "empty titles", {4,5,0} comes
        // before {1,2,3}, so body is compared before paragraph.
        FileState state("b.txt", store);
        state.loadBookmarks();
        EXPECT_EQ(state.position(), row.position);
        EXPECT_EQ(bookmarksOf(state), row.marks);
    }
}

TEST(FileStateTest, LoadedBookmarksTakeThePlacesAddEntryGivesThem)
{
    // Stored out of order, two of them at one place and one at a section's.
    MemorySettingsStore store;
    // Stored out of order, with two bookmarks at {4,0,0}, where a section already sits, and one in
    // body 1.
    const char* stored[] = { "9,0,0,last", "4,0,0,older", "2,0,1,other body", "4,0,0,newer", "1,5,0,first" };
    for (std::size_t n = 0; n < std::size(stored); ++n)
        store.writeString("Bookmarks\\b.txt", std::to_string(n), stored[n]);
    FileState loaded("b.txt", store);
    loaded.addEntry(0, 1, 0, u"", { 4, 0, 0 }, 0, 0);
    loaded.loadBookmarks();

    FileState added("b.txt", store);
    added.addEntry(0, 1, 0, u"", { 4, 0, 0 }, 0, 0);
    for (const char* value : stored) {
        std::string_view text(value);
        std::vector<int> numbers;
        // Three numbers are split off at commas and the rest is the title; the titles are ASCII,
        // so copying bytes into UTF-16 units is exact.
        for (int i = 0; i < 3; ++i) {
            auto comma = text.find(',');
            numbers.push_back(std::stoi(std::string(text.substr(0, comma))));
            text.remove_prefix(comma + 1);
        }
        added.addEntry(0, 0, 0, std::u16string(text.begin(), text.end()), { numbers[0], numbers[1], numbers[2] },
            ContentsFlag::Bookmark, -1);
    }
    ASSERT_EQ(loaded.entryCount(), added.entryCount());
    for (int i = 0; i < loaded.entryCount(); ++i) {
        EXPECT_EQ(loaded.entryPosition(i), added.entryPosition(i)) << i;
        EXPECT_EQ(loaded.entryTitle(i, nullptr), added.entryTitle(i, nullptr)) << i;
    }
    EXPECT_EQ(loaded.bookmarkCount(), 5);
    // Six top-level entries: the five bookmarks plus the level-0 section.
    EXPECT_EQ(loaded.topLevelCount(), 6);
}

TEST(FileStateTest, AStoredBookmarkCostsAtMostItsFirst64Kilobytes)
{
    // A value of a megabyte keeps its first 64 KiB, cut between characters;
    // a long real title stays whole.
    MemorySettingsStore store;
    const std::u16string realTitle(6000, u'ж');
    store.writeString("Bookmarks\\b.txt", "0", "1,0,0," + std::string(1 << 20, 'x'));
    store.writeString("Bookmarks\\b.txt", "1", "2,0,0," + utf16ToUtf8(realTitle));
    // "3,0,0," and 65,529 bytes end in the middle of a two-byte character.
    store.writeString("Bookmarks\\b.txt", "2", "3,0,0," + std::string(65529, 'a') + "\xD0\x96tail");
    FileState state("b.txt", store);
    state.loadBookmarks();
    auto marks = bookmarksOf(state);
    ASSERT_EQ(marks.size(), 3u);
    // The megabyte value is cut to 65,536 bytes in all, and 6 of them are the "1,0,0," prefix. The
    // 6000-unit title is 12,000 bytes and stays whole.
    EXPECT_EQ(marks[0].title, std::u16string(65536 - 6, u'x'));
    EXPECT_EQ(marks[1].title, realTitle);
    // Six bytes of prefix plus 65,529 make 65,535, so the two-byte character would cross the limit
    // and is dropped entirely, "tail" with it.
    EXPECT_EQ(marks[2].title, std::u16string(65529, u'a'));
}

TEST(FileStateTest, BookmarksFollowTheSectionAtTheirPlaceNewestFirst)
{
    MemorySettingsStore store;
    FileState state("a.txt", store);
    state.addEntry(0, 1, 0, u"", { 4, 0, 0 }, 0, 0);
    state.addEntry(0, 1, 0, u"", { 2, 0, 1 }, 0, 1);
    state.addEntry(0, 0, 0, u"first", { 4, 0, 0 }, ContentsFlag::Bookmark, -1);
    state.addEntry(0, 0, 0, u"second", { 4, 0, 0 }, ContentsFlag::Bookmark, -1);
    state.addEntry(0, 0, 0, u"earlier", { 3, 9, 0 }, ContentsFlag::Bookmark, -1);

    std::vector<std::u16string> order;
    for (int i = 0; i < state.entryCount(); ++i)
        order.push_back(state.entries()[static_cast<std::size_t>(i)].title);
    // The bookmark at {3,9,0} comes before the section at paragraph 4. The two bookmarks at that
    // section's place follow it, newest first, and the body-1 section comes last.
    EXPECT_EQ(order, (std::vector<std::u16string> { u"earlier", u"", u"second", u"first", u"" }));
    EXPECT_EQ(state.bookmarkCount(), 3);
    // The level-1 section is not top level, so 3 bookmarks plus 1 section give 4.
    EXPECT_EQ(state.topLevelCount(), 4);
}

TEST(FileStateTest, RenumberShiftsSectionLevelsToZero)
{
    MemorySettingsStore store;
    FileState state("a.fb2", store);
    state.addEntry(0, 1, 0, u"", { 0, 0, 0 }, 0, 2);
    state.addEntry(1, 1, 0, u"", { 1, 0, 0 }, 0, 3);
    state.addEntry(0, 0, 0, u"mark", { 1, 5, 0 }, ContentsFlag::Bookmark, -1);
    state.addEntry(2, 1, 0, u"", { 2, 0, 0 }, 0, 2);
    // The section levels 2, 3, 2 become 0, 1, 0, and 2, the amount subtracted, is returned; the
    // bookmark keeps -1.
    EXPECT_EQ(state.renumber(), 2);
    std::vector<int> levels;
    for (const auto& entry : state.entries())
        levels.push_back(entry.level);
    EXPECT_EQ(levels, (std::vector<int> { 0, 1, -1, 0 }));
    EXPECT_EQ(state.topLevelCount(), 3);
    EXPECT_EQ(state.bookmarkCount(), 1);

    FileState onlyBookmarks("b.txt", store);
    onlyBookmarks.addEntry(0, 0, 0, u"m", { 1, 0, 0 }, ContentsFlag::Bookmark, -1);
    // With no sections there is nothing to shift, so -1 comes back and the bookmark's level is
    // unchanged.
    EXPECT_EQ(onlyBookmarks.renumber(), -1);
    EXPECT_EQ(onlyBookmarks.entries()[0].level, -1);
    EXPECT_EQ(onlyBookmarks.topLevelCount(), 1);
}

TEST(FileStateTest, FindEntryAnswersEveryMode)
{
    MemorySettingsStore store;
    FileState state("a.fb2", store);
    // 0: section (0,0,0)  1: section (5,0,0)  2: bookmark (5,0,0)
    // 3: bookmark (7,3,0) 4: section (9,0,0)  5: bookmark (2,0,1)
    state.addEntry(0, 1, 0, u"", { 0, 0, 0 }, 0, 0);
    state.addEntry(5, 1, 0, u"", { 5, 0, 0 }, 0, 0);
    state.addEntry(0, 0, 0, u"b", { 5, 0, 0 }, ContentsFlag::Bookmark, -1);
    state.addEntry(0, 0, 0, u"b", { 7, 3, 0 }, ContentsFlag::Bookmark, -1);
    state.addEntry(9, 1, 0, u"", { 9, 0, 0 }, 0, 0);
    state.addEntry(0, 0, 0, u"b", { 2, 0, 1 }, ContentsFlag::Bookmark, -1);
    ASSERT_EQ(state.entryPosition(2), (Position { 5, 0, 0 }));
    ASSERT_TRUE(state.entries()[2].isBookmark());

    // In row {0,0,0}, InsertionPoint is 1 where LowerBound is 0, so an insertion point lies after
    // an equal entry. In row {5,0,0}, both are 2. Past the end, both are 6, the entry count.
    const struct {
        Position position;
        // ContentsAtOrBefore, ContentsAtOrAfter, AtOrBefore, LowerBound, InsertionPoint, BookmarkAtOrBefore
        int expected[6];
    } rows[] = {
        { { 5, 0, 0 }, { 1, 4, 2, 2, 2, 2 } }, // equal to a bookmark that follows a section
        { { 6, 0, 0 }, { 1, 4, 2, 3, 3, 2 } },
        { { 0, 0, 0 }, { 0, 0, 0, 0, 1, -1 } }, // equal to the first section
        { { 8, 0, 0 }, { 1, 4, 3, 4, 4, 3 } },
        { { 0, 0, 1 }, { 4, 6, 4, 5, 5, 3 } }, // start of the second body
        { { 3, 0, 1 }, { 4, 6, 5, 6, 6, 5 } }, // past the end
        { { 0, 0, -1 }, { 0, 0, 0, 0, 0, -1 } }, // before everything
    };
    for (const auto& row : rows) {
        for (int mode = 0; mode < 6; ++mode) {
            EXPECT_EQ(state.findEntry(row.position, static_cast<FindMode>(mode)), row.expected[mode])
                << row.position.paragraph << "," << row.position.offset << "," << row.position.body << " mode " << mode;
        }
    }

    FileState empty("b.txt", store);
    // With no entries every mode gives 0 except BookmarkAtOrBefore, which gives -1 for none.
    const int emptyExpected[6] = { 0, 0, 0, 0, 0, -1 };
    for (int mode = 0; mode < 6; ++mode)
        EXPECT_EQ(empty.findEntry({ 3, 0, 0 }, static_cast<FindMode>(mode)), emptyExpected[mode]) << mode;

    FileState bookmarkFirst("c.txt", store);
    bookmarkFirst.addEntry(0, 0, 0, u"b", { 1, 0, 0 }, ContentsFlag::Bookmark, -1);
    bookmarkFirst.addEntry(5, 1, 0, u"", { 5, 0, 0 }, 0, 0);
    // Before the first section, ContentsAtOrBefore gives 0, the index of the bookmark at paragraph
    // 1.
    EXPECT_EQ(bookmarkFirst.findEntry({ 3, 0, 0 }, FindMode::ContentsAtOrBefore), 0);
}

TEST(FileStateTest, FindsBookmarksInAHalfOpenRange)
{
    MemorySettingsStore store;
    FileState state("a.fb2", store);
    EXPECT_FALSE(state.bookmarkBetween({ 0, 0, 0 }, { 100, 0, 5 }));
    state.addEntry(0, 1, 0, u"", { 0, 0, 0 }, 0, 0);
    state.addEntry(5, 1, 0, u"", { 5, 0, 0 }, 0, 0);
    state.addEntry(0, 0, 0, u"b", { 5, 0, 0 }, ContentsFlag::Bookmark, -1);
    state.addEntry(0, 0, 0, u"b", { 7, 3, 0 }, ContentsFlag::Bookmark, -1);
    state.addEntry(9, 1, 0, u"", { 9, 0, 0 }, 0, 0);

    // Each range includes from and excludes to: [{5,0,0},{5,1,0}) holds the bookmark at {5,0,0},
    // but [{5,1,0},{7,3,0}) misses the one at {7,3,0}.
    const struct {
        Position from;
        Position to;
        std::optional<Position> first;
    } rows[] = {
        { { 0, 0, 0 }, { 5, 0, 0 }, std::nullopt },
        { { 0, 0, 0 }, { 0, 0, 1 }, Position { 5, 0, 0 } },
        { { 5, 0, 0 }, { 5, 1, 0 }, Position { 5, 0, 0 } },
        { { 5, 1, 0 }, { 7, 3, 0 }, std::nullopt },
        { { 5, 1, 0 }, { 7, 4, 0 }, Position { 7, 3, 0 } },
        { { 7, 4, 0 }, { 0, 0, 1 }, std::nullopt },
    };
    for (const auto& row : rows) {
        // The sentinel is compared only when a bookmark was found, since nothing says whether
        // first is written otherwise.
        Position first { -9, -9, -9 };
        EXPECT_EQ(state.firstBookmarkBetween(row.from, row.to, first), row.first.has_value());
        EXPECT_EQ(state.bookmarkBetween(row.from, row.to), row.first.has_value());
        if (row.first) {
            EXPECT_EQ(first, *row.first);
        }
    }
}

// Stands in for the book's text; a paragraph the map lacks reads as "?".
class FakeBook final : public ParagraphTextSource {
public:
    std::u16string paragraphText(std::int32_t body, std::int32_t index) override
    {
        auto it = paragraphs.find({ body, index });
        return it == paragraphs.end() ? u"?" : it->second;
    }
    std::map<std::pair<int, int>, std::u16string> paragraphs;
};

TEST(FileStateTest, EntryTitlesComeFromTheirTextOrTheirParagraphs)
{
    FakeBook book;
    book.paragraphs = { { { 1, 7 }, u"Part One" }, { { 1, 8 }, u"The Beginning" } };
    MemorySettingsStore store;
    FileState state("a.fb2", store);
    // The arguments give the first title paragraph, the number of title paragraphs and the body:
    // paragraphs 7 and 8 of body 1, joined by a space, make "Part One The Beginning".
    state.addEntry(7, 2, 1, u"", { 7, 0, 1 }, 0, 1);
    state.addEntry(2, 1, 0, u"Stored", { 2, 0, 0 }, 0, 1);
    state.addEntry(0, 0, 0, u"My mark", { 3, 0, 0 }, ContentsFlag::Bookmark, -1);
    state.addEntry(9, 0, 0, u"", { 9, 0, 0 }, 0, 1);

    // The entries are sorted by position, so index 3 is this body-1 section, added first.
    EXPECT_EQ(state.entryTitle(3, &book), u"Part One The Beginning");
    EXPECT_EQ(state.entryTitle(3, nullptr), u"");
    EXPECT_EQ(state.entryTitle(0, &book), u"Stored");
    EXPECT_EQ(state.entryTitle(1, &book), u"My mark");
    // Index 2 is the entry at paragraph 9, with zero title paragraphs and no text, so its title is
    // empty; out-of-range indices also give "" and a default position.
    EXPECT_EQ(state.entryTitle(2, &book), u""); // no title paragraphs
    EXPECT_EQ(state.entryTitle(4, &book), u"");
    EXPECT_EQ(state.entryTitle(-1, &book), u"");
    EXPECT_EQ(state.entryPosition(3), (Position { 7, 0, 1 }));
    EXPECT_EQ(state.entryPosition(9), Position {});

    // A rename shows at once but only on bookmarks; discardEdits brings back the old title.
    state.renameBookmark(1, u"Renamed");
    state.renameBookmark(0, u"Not a bookmark");
    EXPECT_EQ(state.entryTitle(1, &book), u"Renamed");
    EXPECT_EQ(state.entryTitle(0, &book), u"Stored");
    state.discardEdits();
    EXPECT_EQ(state.entryTitle(1, &book), u"My mark");
}

TEST(FileStateTest, EditsApplyOrDiscardTogether)
{
    MemorySettingsStore store;
    FileState state("a.txt", store);
    state.addEntry(0, 1, 0, u"", { 0, 0, 0 }, 0, 0); // 0
    for (int i = 1; i <= 4; ++i)
        state.addEntry(0, 0, 0, u"b" + std::u16string(1, static_cast<char16_t>(u'0' + i)), { i, 0, 0 }, ContentsFlag::Bookmark, -1);
    // 0: section, 1: b1, 2: b2, 3: b3, 4: b4

    state.markForDeletion(1);
    state.markForDeletion(0); // a section: ignored
    state.renameBookmark(3, u"three");
    state.discardEdits();
    // With the pending edits discarded, applyEdits leaves the list alone and returns the given
    // index unchanged.
    EXPECT_EQ(state.applyEdits(4), 4);
    EXPECT_EQ(state.entryCount(), 5);
    EXPECT_EQ(state.entries()[3].flags, ContentsFlag::Bookmark);

    // saveValue leaves the state clean, so isDirty after applyEdits below shows that applied edits
    // mark it changed.
    state.saveValue();
    ASSERT_FALSE(state.isDirty());
    state.markForDeletion(1);
    state.renameBookmark(2, u"two");
    state.markForDeletion(2); // renamed and deleted: gone
    state.renameBookmark(4, u"four");
    // The argument is an entry index and the result is its new index: with 1 and 2 removed, index
    // 3 becomes 1. An entry that is renamed and also marked for deletion is removed.
    EXPECT_EQ(state.applyEdits(3), 1);
    EXPECT_TRUE(state.isDirty());
    ASSERT_EQ(state.entryCount(), 3);
    EXPECT_EQ(state.entries()[1].title, u"b3");
    EXPECT_EQ(state.entries()[2].title, u"four");
    // An applied rename sets Edited and clears the pending title.
    EXPECT_EQ(state.entries()[2].flags, ContentsFlag::Bookmark | ContentsFlag::Edited);
    EXPECT_TRUE(state.entries()[2].pendingTitle.empty());
    EXPECT_EQ(state.bookmarkCount(), 2);
    EXPECT_EQ(state.topLevelCount(), 3);
}

TEST(FileStateTest, DeletedBookmarkStaysDeletedWhenTheBookClosesWithoutMoving)
{
    MemorySettingsStore store;
    // What the book does when it saves its position.
    auto savePosition = [](FileState& state, const Position& position) {
        // The bookmarks are written only when saveValue reports a change.
        state.setPosition(position);
        if (state.saveValue())
            state.saveBookmarks();
    };
    {
        FileState state("/b/a.txt", store);
        state.loadBookmarks();
        state.addEntry(0, 0, 0, u"keep", { 1, 0, 0 }, ContentsFlag::Bookmark, -1);
        state.addEntry(0, 0, 0, u"drop", { 2, 0, 0 }, ContentsFlag::Bookmark, -1);
        savePosition(state, { 2, 0, 0 });
    }
    {
        FileState state("/b/a.txt", store);
        state.loadBookmarks();
        savePosition(state, state.position());
        state.markForDeletion(1);
        state.applyEdits(-1);
        // The position is unchanged, yet the deletion must reach the store, so applied edits have
        // to make saveValue report a change.
        savePosition(state, state.position());
    }
    FileState state("/b/a.txt", store);
    state.loadBookmarks();
    EXPECT_EQ(bookmarksOf(state), (std::vector<Mark> { { { 1, 0, 0 }, u"keep" } }));
    EXPECT_EQ(state.position(), (Position { 2, 0, 0 }));
}

TEST(FileStateTest, SavesOnlyWhatChangedAndOnDestruction)
{
    MemorySettingsStore store;
    {
        // Even a state that only opens a new book writes its value when destroyed, with a non-zero
        // stamp.
        FileState state("/b/new.txt", store); // new: changed, so opening refreshes the stamp
    }
    const std::string name = FileState::escape("/b/new.txt");
    auto first = stampOf(store, name);
    EXPECT_NE(first, 0u);

    FileState state("/b/new.txt", store);
    EXPECT_TRUE(state.saveValue());
    auto second = stampOf(store, name);
    EXPECT_GT(second, first);
    EXPECT_FALSE(state.saveValue());
    // Setting the same position is no change; after that each of paragraph, offset and body counts
    // as one.
    state.setPosition({ 0, 0, 0 });
    EXPECT_FALSE(state.saveValue());
    for (Position moved : { Position { 1, 0, 0 }, Position { 1, 1, 0 }, Position { 1, 1, 1 } }) {
        state.setPosition(moved);
        EXPECT_TRUE(state.saveValue());
    }
    // An encoding of -1 is no change here, while 3 is, and that save raises the stamp again.
    state.setSavedEncoding(-1);
    EXPECT_FALSE(state.saveValue());
    state.setSavedEncoding(3);
    EXPECT_TRUE(state.saveValue());
    EXPECT_GT(stampOf(store, name), second);
}

TEST(FileStateTest, StampIsTheLocalTimeAsFileTime)
{
    const char* oldZone = std::getenv("TZ");
    std::string saved = oldZone ? oldZone : "";
    const struct {
        const char* zone;
        std::int64_t offsetSeconds;
    } rows[] = { { "UTC0", 0 }, { "<+03>-3", 3 * 3600 }, { "<-0530>5:30", -(5 * 3600 + 1800) } };
    const auto moment = std::chrono::system_clock::time_point {} + std::chrono::microseconds(1234567);
    for (const auto& row : rows) {
        ::setenv("TZ", row.zone, 1);
        ::tzset();
        // The expected stamp is the Unix epoch in 100 ns ticks plus 1,234,567 µs as 12,345,670
        // ticks, plus the zone offset. POSIX TZ signs are reversed, so "<+03>-3" is three hours
        // ahead of UTC.
        EXPECT_EQ(FileState::localFileTime(moment),
            static_cast<std::uint64_t>(116444736000000000 + 12345670 + row.offsetSeconds * 10000000))
            << row.zone;
    }
    // The zone furthest ahead, so no stamp made earlier in this process is newer.
    ::setenv("TZ", "<+14>-14", 1);
    ::tzset();
    MemorySettingsStore store;
    // The stamp must fall between two readings taken around the save, with 100 ticks of slack.
    auto before = FileState::localFileTime(std::chrono::system_clock::now());
    FileState("/b/x.txt", store).saveValue();
    auto after = FileState::localFileTime(std::chrono::system_clock::now());
    auto stamp = stampOf(store, FileState::escape("/b/x.txt"));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after + 100);

    // TZ is restored or removed as it was, so later tests see the process's own zone.
    if (oldZone)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(FileStateTest, RecentFilesAreTheNewestWellFormedValues)
{
    MemorySettingsStore store;
    EXPECT_TRUE(FileState::recentFiles(8, store).paths.empty());
    EXPECT_EQ(FileState::recentFiles(8, store).newestStamp, 0u);
    EXPECT_EQ(FileState::mostRecentFile(store), "");

    const std::uint64_t high = std::uint64_t { 5 } << 32;
    writeFileValue(store, "a.txt", high | 1, "/b/a.txt");
    writeFileValue(store, "b, c.txt", high | 2, "/b/b, c.txt");
    // A high word of 4 beats no high word of 5 even with every low bit set, so the high word is
    // compared first.
    writeFileValue(store, "c.txt", (std::uint64_t { 4 } << 32) | 0xFFFFFFFF, "/c.txt");
    store.writeString(Bookmarks, "bad", "1,2,x,4,/bad.txt");
    store.writeString(Bookmarks, "nopath", "1,2," + std::to_string(high >> 32) + ",9,");
    store.writeInt(Bookmarks, "dword", 7);
    writeFileValue(store, "d.txt", high | 2, "/d.txt");

    auto recent = FileState::recentFiles(2, store);
    // Values with a non-numeric stamp, an empty path or a DWORD are left out, and newestStamp is
    // the largest stamp among the listed values.
    EXPECT_EQ(recent.paths, (std::vector<std::string> { "/b/b, c.txt", "/d.txt" }));
    EXPECT_EQ(recent.newestStamp, high | 2);
    EXPECT_EQ(FileState::recentFiles(8, store).paths,
        (std::vector<std::string> { "/b/b, c.txt", "/d.txt", "/b/a.txt", "/c.txt" }));
    EXPECT_EQ(FileState::mostRecentFile(store), "/b/b, c.txt");
}

TEST(FileStateTest, PruneKeepsTheNewestFiles)
{
    MemorySettingsStore store;
    constexpr int Files = 70;
    for (int k = 0; k < Files; ++k) {
        // 37 and 70 share no factor, so every age from 0 to 69 is written exactly once, in a
        // scrambled order.
        int age = (k * 37) % Files; // stored out of order
        auto name = "f" + std::to_string(age) + ".txt";
        writeFileValue(store, name, 1000 + static_cast<std::uint64_t>(age), "/b/" + name);
        store.writeString("Bookmarks\\" + name, "0", "1,0,0,mark");
    }
    store.writeString(Bookmarks, "junk", "not a file value");
    store.writeString("Bookmarks\\junk", "0", "1,0,0,mark");

    // Ages 6 to 69 stay and the six oldest lose both their value and their subsection; the junk
    // value has no stamp and is left alone.
    FileState::prune(64, store);

    for (int age = 0; age < Files; ++age) {
        auto name = "f" + std::to_string(age) + ".txt";
        bool kept = age >= Files - 64;
        EXPECT_EQ(store.readString(Bookmarks, name).has_value(), kept) << name;
        EXPECT_EQ(store.sectionExists("Bookmarks\\" + name), kept) << name;
    }
    EXPECT_TRUE(store.readString(Bookmarks, "junk"));
    EXPECT_TRUE(store.sectionExists("Bookmarks\\junk"));
    EXPECT_EQ(FileState::recentFiles(100, store).paths.size(), 64u);

    // Nothing, or less, still keeps the book read last.
    for (int count : { 0, -5 }) {
        // A count of zero or less still keeps one book, the newest, f69.
        FileState::prune(count, store);
        EXPECT_EQ(FileState::recentFiles(100, store).paths, std::vector<std::string> { "/b/f69.txt" }) << count;
    }
}

TEST(FileStateTest, EmptyBookAndNamelessPathsLeaveNoTrace)
{
    // A device name, a path ending in a slash and an empty path have no file name, so nothing is
    // saved for them.
    for (const char* path : { "NUL", "/books/", "" }) {
        SCOPED_TRACE(path);
        MemorySettingsStore store;
        writeFileValue(store, "other.txt", 5, "/other.txt");
        store.writeString("Bookmarks\\other.txt", "", "1,1,0");
        {
            FileState state(path, store);
            state.loadBookmarks();
            state.setPosition({ 3, 4, 0 });
            state.addEntry(0, 0, 0, u"mark", { 3, 0, 0 }, ContentsFlag::Bookmark, -1);
            EXPECT_FALSE(state.saveValue());
            state.saveBookmarks();
        }
        // Only the other book's value and subsection remain, and its position is untouched.
        EXPECT_EQ(store.values(Bookmarks).size(), 1u);
        EXPECT_EQ(store.subsections(Bookmarks), std::vector<std::string> { "other.txt" });
        EXPECT_EQ(store.getString("Bookmarks\\other.txt", "", ""), "1,1,0");
    }
}

}
}
