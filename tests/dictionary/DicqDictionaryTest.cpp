/*
 * Tests for the .dicq reader: fixture helpers build dictionary images, which are sometimes patched
 * through little-endian header and table fields, written into a temporary folder and opened with
 * openDictionary. The tests cover how entries map to lines, the message given for each kind of
 * malformed header or block table, stored and packed blocks reading the same, a block that fails
 * to unpack, the nearest-entry rule of lookup, and lookups across many blocks. A last test damages
 * every byte and cuts the file at every length, and requires each result either to fail with a
 * message or to answer every call.
 */
#include "dictionary/DicqDictionary.h"
#include "dictionary/DictionaryFormat.h"

#include "tests/dictionary/DictionaryFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zelbo {
namespace {

using test::dicqImage;
using test::dicqOf;
using test::EnglishLocale;
using test::TemporaryFolder;

// Opens with default options. A failure is a non-fatal expectation that carries the reader's
// message, so callers still get a null pointer and must ASSERT on it themselves.
std::unique_ptr<Dictionary> open(const std::filesystem::path& path)
{
    std::string message;
    auto dictionary = openDictionary(path.string(), message, {});
    EXPECT_TRUE(dictionary) << message;
    return dictionary;
}

// Reads four little-endian bytes at `offset` without a bounds check, so the offset must lie at
// least four bytes inside the image.
std::uint32_t field(const std::string& image, std::size_t offset)
{
    return dicq::readLittleEndian32(reinterpret_cast<const unsigned char*>(image.data() + offset));
}

void setField(std::string& image, std::size_t offset, std::uint32_t value)
{
    // Patches the image in place. The tests use it on copies of a good image, so one field at a
    // time is made invalid.
    dicq::writeLittleEndian32(reinterpret_cast<unsigned char*>(image.data() + offset), value);
}

// Where the table's five integers of block `b` start.
std::size_t blockFields(const std::string& image, std::uint32_t b)
{
    // Skips the table's leading block count and then 20 bytes per block. For a table at offset
    // 100, block 2 starts at 100 + 4 + 2 * 20 = 144.
    return field(image, 16) + 4 + b * 20;
}

TEST(DicqDictionaryTest, EntriesTakeTheirLinesAndOneEmptyLine)
{
    TemporaryFolder folder;
    auto path = test::writeDicq(folder, "small.dicq",
        dicqOf({ { u"apple", "apple  /ˈæpl/\nяблоко" }, { u"cat", "cat\nкошка\nкот" }, { u"dog", "dog" } }));
    auto dictionary = open(path);
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->entryCount(), 3);
    // Each entry takes its own lines plus one empty line: apple 2 + 1, cat 3 + 1, dog 1 + 1, which
    // gives 9 lines.
    EXPECT_EQ(dictionary->lineCount(), 3 + 4 + 2);
    EXPECT_EQ(dictionary->articleText(1), u"cat\nкошка\nкот");
    // Indexes past either end give empty text rather than failing.
    EXPECT_EQ(dictionary->articleText(3), u"");
    EXPECT_EQ(dictionary->articleText(-1), u"");

    const std::int32_t firstLines[] = { 0, 3, 7 };
    const std::int32_t entryOfLine[] = { 0, 0, 0, 1, 1, 1, 1, 2, 2 };
    for (std::int32_t entry = 0; entry < 3; ++entry)
        EXPECT_EQ(dictionary->lineOfEntry(entry), firstLines[entry]) << entry;
    for (std::int32_t line = 0; line < 9; ++line)
        EXPECT_EQ(dictionary->entryAtLine(line), entryOfLine[line]) << line;
    // The empty last line belongs to the last entry; lines past it to none.
    EXPECT_EQ(dictionary->entryAtLine(8), 2);
    // Lines outside the range 0..8 map to entry 0, not to an error value.
    EXPECT_EQ(dictionary->entryAtLine(9), 0);
    EXPECT_EQ(dictionary->entryAtLine(-1), 0);

    const DictionaryFacts facts = dictionary->facts();
    EXPECT_EQ(facts.headerLocale, EnglishLocale);
    EXPECT_EQ(facts.locale, EnglishLocale);
    EXPECT_EQ(facts.codePage, 65001u);
    EXPECT_EQ(facts.blocks, 1);
    EXPECT_EQ(facts.fileSize, std::filesystem::file_size(path));
}

TEST(DicqDictionaryTest, InvalidFilesTellWhy)
{
    TemporaryFolder folder;
    const std::string good = dicqOf({ { u"one", "one" }, { u"two", "two" } });

    struct Case {
        const char* what;
        std::string bytes;
    };
    auto changed = [&](std::size_t offset, std::uint32_t value) {
        std::string image = good;
        setField(image, offset, value);
        return image;
    };
    // Taken from the good image, so the cases that touch the table follow its real layout.
    const std::size_t table = field(good, 16);
    // Every case must end in the same generic message. Only a missing file and a path that is a
    // folder get messages of their own.
    const Case cases[] = {
        { "empty file", "" },
        { "shorter than the magic", "DIC" },
        { "other magic", "DICQ" + good.substr(4) },
        { "magic only", "DICq" },
        { "header cut short", good.substr(0, 12) },
        { "locale 0", changed(4, 0) },
        { "no entries", changed(8, 0) },
        { "code page 0", changed(12, 0) },
        { "table offset 0", changed(16, 0) },
        { "table past the end", changed(16, static_cast<std::uint32_t>(good.size() + 10)) },
        { "no blocks", changed(table, 0) },
        { "more blocks than entries", changed(table, 3) },
        { "entries do not add up", changed(8, 3) },
        { "a block field of 0", changed(blockFields(good, 0) + 8, 0) },
        { "stored size 0", changed(blockFields(good, 0) + 4, 0) },
        { "keys cut short", good.substr(0, good.size() - 1) },
        { "block past the table", changed(blockFields(good, 0) + 4, static_cast<std::uint32_t>(table)) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto path = folder / "bad.dicq";
        test::writeFileBytes(path, c.bytes);
        std::string message;
        EXPECT_FALSE(openDictionary(path.string(), message, {}));
        EXPECT_EQ(message, path.string() + ": Invalid dictionary file");
    }

    std::string message;
    EXPECT_FALSE(openDictionary((folder / "missing.dicq").string(), message, {}));
    EXPECT_EQ(message, (folder / "missing.dicq").string() + ": File not found");
    // A folder exists but cannot be read as a file, which is reported as an I/O error.
    EXPECT_FALSE(openDictionary(folder.path().string(), message, {}));
    EXPECT_EQ(message, folder.path().string() + ": I/O Error");
}

TEST(DicqDictionaryTest, StoredAndPackedBlocksReadAlike)
{
    TemporaryFolder folder;
    // Too little to pack: zlib's wrapper alone is longer.
    const std::string stored = dicqOf({ { u"a", "a" } });
    // In a stored block the first two block fields, unpacked size and stored size, are equal.
    ASSERT_EQ(field(stored, blockFields(stored, 0)), field(stored, blockFields(stored, 0) + 4));
    const std::string repeated = "word " + std::string(2000, 'x');
    const std::string packed = dicqOf({ { u"word", repeated } });
    // Packing shrinks the repeated text, so the stored size is less than the unpacked size.
    ASSERT_LT(field(packed, blockFields(packed, 0) + 4), field(packed, blockFields(packed, 0)));

    auto storedDictionary = open(test::writeDicq(folder, "stored.dicq", stored));
    auto packedDictionary = open(test::writeDicq(folder, "packed.dicq", packed));
    ASSERT_TRUE(storedDictionary && packedDictionary);
    EXPECT_EQ(storedDictionary->articleText(0), u"a");
    EXPECT_EQ(packedDictionary->articleText(0), std::u16string(repeated.begin(), repeated.end()));
}

TEST(DicqDictionaryTest, ABlockThatDoesNotUnpackAnswersEmpty)
{
    TemporaryFolder folder;
    std::string image = dicqOf({ { u"word", "word " + std::string(2000, 'x') } });
    // Damage the zlib stream after its two-byte header.
    for (std::size_t i = 22; i < 30; ++i)
        image[i] = static_cast<char>(~image[i]);
    auto dictionary = open(test::writeDicq(folder, "damaged.dicq", image));
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->articleText(0), u"");
    EXPECT_EQ(dictionary->lineOfEntry(0), 0);
    std::int32_t entry = -1;
    int kind = -1;
    EXPECT_FALSE(dictionary->lookup(u"word", entry, kind));
}

// Keys made around the key of a searched word, to put the nearest-entry rule
// to the test byte by byte.
TEST(DicqDictionaryTest, NearestEntryHasTheHigherScoreAndTheEarlierOnATie)
{
    TemporaryFolder folder;
    const std::u16string word = u"word";
    // The key is built with the same sortKey function the dictionary uses, so bytes built around
    // it compare the way lookup compares them.
    const std::string searched = sortKey(EnglishLocale, word);
    // A place where the searched key's bytes can be raised and lowered
    // without making a 0 byte.
    std::size_t k = 1;
    // Looks for the first k from 1 where bytes k and k + 1 both lie in 3..0xFC, so that adding or
    // subtracting 1 can neither make a 0 byte nor wrap around.
    while (k + 1 < searched.size()
        && !(static_cast<unsigned char>(searched[k]) > 2 && static_cast<unsigned char>(searched[k]) < 0xFD
            && static_cast<unsigned char>(searched[k + 1]) > 2 && static_cast<unsigned char>(searched[k + 1]) < 0xFD))
        ++k;
    ASSERT_LT(k + 1, searched.size());
    // Keeps the first `shared` bytes of the searched key, changes the next byte by delta, and
    // drops the rest. with(k, +1) therefore shares k bytes and then sorts after the key.
    auto with = [&](std::size_t shared, int delta) {
        return searched.substr(0, shared) + static_cast<char>(static_cast<unsigned char>(searched[shared]) + delta);
    };

    struct Case {
        const char* what;
        std::string before;
        std::string after;
        const char* expected;
    };
    const Case cases[] = {
        { "a prefix loses to a follower that shares as much and then differs", searched.substr(0, k), with(k, +1), "after" },
        { "equal scores give the earlier", with(k, -1), with(k, +1), "before" },
        { "the earlier shares more", with(k + 1, -1), with(k, +1), "before" },
        { "the later shares more", with(k, -1), with(k + 1, +1), "after" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Preconditions: each pair straddles the searched key, so lookup lands between the two
        // entries and must choose one by shared length.
        ASSERT_LT(dicq::compareKeys(c.before, searched), 0);
        ASSERT_GT(dicq::compareKeys(c.after, searched), 0);
        auto path = test::writeDicq(folder, "keys.dicq", dicqImage({ { c.before, "before" }, { c.after, "after" } }));
        auto dictionary = open(path);
        ASSERT_TRUE(dictionary);
        std::int32_t entry = -1;
        int kind = -1;
        ASSERT_TRUE(dictionary->lookup(word, entry, kind));
        EXPECT_EQ(kind, LookupKind::Nearest);
        EXPECT_EQ(dictionary->articleText(entry), std::u16string(c.expected, c.expected + std::strlen(c.expected)));
    }
}

TEST(DicqDictionaryTest, WordsBeforeTheFirstAndAfterTheLastHeadword)
{
    TemporaryFolder folder;
    auto dictionary = open(test::writeDicq(folder, "mid.dicq", dicqOf({ { u"mmm", "mmm" }, { u"nnn", "nnn" } })));
    ASSERT_TRUE(dictionary);
    // The cast reaches findKey, which is called on the concrete type, not through the base
    // Dictionary.
    auto& dicq = static_cast<DicqDictionary&>(*dictionary);
    std::int32_t entry = -1;
    int kind = -1;
    ASSERT_TRUE(dicq.lookup(u"aaa", entry, kind));
    EXPECT_EQ(entry, 0);
    EXPECT_EQ(kind, LookupKind::BeforeFirst);
    // For a word before the first headword, lookup answers BeforeFirst while findKey(false)
    // reports nothing found.
    EXPECT_FALSE(dicq.findKey(u"aaa", false, entry, kind));
    ASSERT_TRUE(dicq.lookup(u"zzz", entry, kind));
    EXPECT_EQ(entry, 1);
    EXPECT_EQ(kind, LookupKind::Nearest);
    ASSERT_TRUE(dicq.lookup(u"MMM", entry, kind)) << "case does not count";
    EXPECT_EQ(entry, 0);
    EXPECT_EQ(kind, LookupKind::Exact);
    ASSERT_TRUE(dicq.lookup(u"n\u030Dnn", entry, kind)) << "nor do stress marks";
    EXPECT_EQ(entry, 1);
    EXPECT_EQ(kind, LookupKind::Exact);
}

TEST(DicqDictionaryTest, ManyBlocksFindEveryHeadwordAndEveryLine)
{
    TemporaryFolder folder;
    std::vector<std::pair<std::u16string, std::string>> articles;
    std::vector<std::u16string> headwords;
    // Steps b by 5 (a, f, k, p, u, z), giving 26 * 6 = 156 headwords in sorted order. The b == 'a'
    // articles get an extra line, so entries differ in length.
    for (char16_t a = u'a'; a <= u'z'; ++a) {
        for (char16_t b = u'a'; b <= u'z'; b += 5) {
            std::u16string headword { a, b, u'x' };
            std::string utf8 { static_cast<char>(a), static_cast<char>(b), 'x' };
            headwords.push_back(headword);
            articles.push_back({ headword, utf8 + "\nline of " + utf8 + (b == u'a' ? "\nand one more" : "") });
        }
    }
    // The last argument keeps blocks small, which spreads the entries over more than 10 blocks.
    auto path = test::writeDicq(folder, "blocks.dicq", dicqOf(articles, EnglishLocale, 100));
    auto dictionary = open(path);
    ASSERT_TRUE(dictionary);
    ASSERT_GT(dictionary->facts().blocks, 10);
    ASSERT_EQ(dictionary->entryCount(), static_cast<std::int32_t>(headwords.size()));

    std::int32_t line = 0;
    for (std::int32_t entry = 0; entry < dictionary->entryCount(); ++entry) {
        SCOPED_TRACE(entry);
        const std::u16string& headword = headwords[static_cast<std::size_t>(entry)];
        std::int32_t found = -1;
        int kind = -1;
        ASSERT_TRUE(dictionary->lookup(headword, found, kind));
        EXPECT_EQ(found, entry);
        EXPECT_EQ(kind, LookupKind::Exact);
        EXPECT_EQ(dictionary->lineOfEntry(entry), line);
        const std::u16string article = dictionary->articleText(entry);
        // The lines of an article are its newlines plus one, and one more for the empty line that
        // follows the article.
        const auto lines = static_cast<std::int32_t>(std::count(article.begin(), article.end(), u'\n')) + 2;
        for (std::int32_t i = 0; i < lines; ++i)
            EXPECT_EQ(dictionary->entryAtLine(line + i), entry);
        line += lines;
    }
    EXPECT_EQ(dictionary->lineCount(), line);

    // Between the last entry of one block and the first of the next.
    std::int32_t found = -1;
    int kind = -1;
    ASSERT_TRUE(dictionary->lookup(u"azz", found, kind));
    EXPECT_EQ(kind, LookupKind::Nearest);
    // "azx" is entry 5 (az after aa, af, ak, ap, au) and "bax" is entry 6. "azz" shares "az" with
    // the former and nothing with the latter.
    EXPECT_EQ(found, 5) << "azx shares more of the key than bax";
}

// Every byte of a small dictionary damaged in turn, and every shorter file:
// each opens or not, and answers without reading outside what it holds.
TEST(DicqDictionaryTest, DamagedFilesNeverCrash)
{
    TemporaryFolder folder;
    std::vector<std::pair<std::u16string, std::string>> articles;
    for (const char16_t* word : { u"ant", u"bee", u"cat", u"dog", u"eel", u"fox", u"gnu", u"hen" })
        articles.push_back({ word, std::string(word, word + 3) + "  /x/\nline\n  more" });
    const std::string good = dicqOf(articles, EnglishLocale, 40);
    // The count at the start of the table must exceed 2, so the damage also reaches later block
    // entries.
    ASSERT_GT(field(good, field(good, 16)), 2u) << "several blocks";

    auto exercise = [&](const std::string& image) {
        auto path = test::writeDicq(folder, "damaged.dicq", image);
        std::string message;
        auto dictionary = openDictionary(path.string(), message, {});
        if (!dictionary) {
            EXPECT_FALSE(message.empty());
            return;
        }
        // Runs from -1 to entryCount, so both out-of-range ends are tried as well.
        for (std::int32_t entry = -1; entry <= dictionary->entryCount(); ++entry) {
            dictionary->articleText(entry);
            dictionary->lineOfEntry(entry);
        }
        // A damaged line count may claim millions: the first lines and the last do.
        for (std::int32_t line = -1; line <= std::min(dictionary->lineCount(), 100); ++line)
            dictionary->entryAtLine(line);
        // Covers the last lines, which a capped first loop would miss whenever the line count is
        // above 100.
        for (std::int32_t line = std::max(0, dictionary->lineCount() - 5); line <= dictionary->lineCount(); ++line)
            dictionary->entryAtLine(line);
        std::int32_t entry = 0;
        int kind = 0;
        for (const char16_t* word : { u"aardvark", u"cats", u"dig", u"zebra" })
            dictionary->lookup(word, entry, kind);
    };
    for (std::size_t at = 0; at < good.size(); ++at) {
        SCOPED_TRACE(at);
        std::string damaged = good;
        // Inverting the byte changes it for certain, whatever its value.
        damaged[at] = static_cast<char>(~damaged[at]);
        exercise(damaged);
        // A cut at 0 gives an empty file, so every shorter length is tried, down to nothing.
        exercise(good.substr(0, at));
    }
}

}
}
