/*
 * Tests PalmDoc reading from end to end. Databases built byte by byte, files from the test corpus
 * and, when the tool is installed, files made by txt2pdbdoc are opened through PalmDocSource under
 * a ByteStream and read back against their text. palmDocDecompress and palmDocDecompressedSize are
 * checked code by code. isPalmDoc and palmDatabaseKind are checked on good, foreign and damaged
 * headers. A damaged database must give one message, an empty stream and the unpacked description,
 * while a record that only fails to decompress ends the stream at its block with no message.
 */
#include "sources/PalmDocSource.h"

#include "platform/ErrorReporter.h"
#include "sources/ByteStream.h"
#include "tests/support/MemorySource.h"
#include "tests/support/TestContext.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace zelbo {
namespace {

using Bytes = std::string;

// Writes the low 16 bits of value at `at`, high byte first; `at + 1` must lie inside out.
void putBig16(Bytes& out, std::size_t at, std::uint32_t value)
{
    out[at] = static_cast<char>(value >> 8);
    out[at + 1] = static_cast<char>(value);
}

void putBig32(Bytes& out, std::size_t at, std::uint32_t value)
{
    // High half first, so the whole 32-bit value is big-endian.
    putBig16(out, at, value >> 16);
    putBig16(out, at + 2, value & 0xFFFF);
}

// A Palm database built byte by byte: the 78-byte header, the record list,
// record 0 and the text records as given (already compressed when
// `compression` is 2), then any further records.
struct Database {
    // Both codes must stay four bytes long: replace swaps exactly four header bytes for the whole
    // string.
    std::string type = "TEXt";
    std::string creator = "REAd";
    // Written into record 0; the tests use 1 for stored text and 2 for compressed text.
    std::uint32_t compression = 2;
    // Text bytes one record may hold once unpacked, written into record 0; the damage tests go
    // past it.
    std::uint32_t recordSize = 4096;
    std::vector<Bytes> records;
    // Records placed after the text records and left out of record 0's count of text records.
    std::vector<Bytes> trailing;

    Bytes build() const
    {
        const std::size_t count = 1 + records.size() + trailing.size();
        // 78 header bytes, 8 list bytes for each record and 2 padding bytes. With one text record,
        // record 0 starts at 78 + 16 + 2 = 96.
        Bytes out(78 + 8 * count + 2, '\0');
        // Database name; the rest of the 32-byte name field stays zero.
        out.replace(0, 4, "Test");
        out.replace(60, 4, type);
        out.replace(64, 4, creator);
        // Record count at header offset 76, with record 0 included.
        putBig16(out, 76, static_cast<std::uint32_t>(count));
        // Record 0 holds compression at 0, the count of text records at 8 and the record size at
        // 10; its other bytes are zero.
        Bytes record0(16, '\0');
        putBig16(record0, 0, compression);
        putBig16(record0, 8, static_cast<std::uint32_t>(records.size()));
        putBig16(record0, 10, recordSize);
        std::vector<const Bytes*> all { &record0 };
        for (const auto& r : records)
            all.push_back(&r);
        for (const auto& r : trailing)
            all.push_back(&r);
        for (std::size_t i = 0; i < all.size(); ++i) {
            // Each entry's offset is the output length just before its record is appended, so
            // offsets rise in list order.
            putBig32(out, 78 + 8 * i, static_cast<std::uint32_t>(out.size()));
            out += *all[i];
        }
        return out;
    }
};

// PalmDoc's literal code: runs of up to 8 bytes behind a count byte, valid
// for any bytes at all.
Bytes literalPacked(std::string_view text)
{
    Bytes out;
    for (std::size_t i = 0; i < text.size(); i += 8) {
        auto run = text.substr(i, 8);
        // A count byte from 1 to 8, then that many bytes as they are; the last run may be shorter.
        out += static_cast<char>(run.size());
        out += run;
    }
    return out;
}

Bytes sampleText(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes text;
    // A fixed seed gives the same text on every run. About three bytes in four are lowercase
    // letters; the rest may be any byte, zeros and high bytes included.
    while (text.size() < size)
        text += random() % 4 ? static_cast<char>('a' + random() % 26) : static_cast<char>(random() % 256);
    return text;
}

std::unique_ptr<File> openFile(const std::filesystem::path& path)
{
    FileOpenError error;
    auto file = File::open(path.string(), error);
    // A failed open fails the test, yet the null pointer is still returned to the caller.
    EXPECT_TRUE(file) << path;
    return file;
}

// Writes the bytes to a file and opens them as a stream over a PalmDocSource.
struct OpenedDatabase {
    test::TemporaryFolder folder;
    std::unique_ptr<ByteStream> stream;

    OpenedDatabase(const Bytes& bytes, const SourceContext& context)
    {
        // folder is declared before stream, so it is destroyed after the stream that reads the
        // file.
        test::writeFileBytes(folder / "book.pdb", bytes);
        stream = std::make_unique<ByteStream>(std::make_unique<PalmDocSource>(openFile(folder / "book.pdb"), context));
    }
    Bytes readAll()
    {
        stream->seek(0);
        // One byte more than the declared size, so a stream that gave more than it declared would
        // show up as a longer result.
        Bytes text(stream->sourceSize() + 1, '\0');
        text.resize(static_cast<std::size_t>(stream->read(text.data(), static_cast<int>(text.size()))));
        return text;
    }
    std::string description()
    {
        std::string text;
        stream->describeSource(text);
        return text;
    }
};

Bytes readWholeSource(std::unique_ptr<DataSource> source)
{
    ByteStream stream(std::move(source));
    Bytes text(stream.sourceSize() + 1, '\0');
    text.resize(static_cast<std::size_t>(stream.read(text.data(), static_cast<int>(text.size()))));
    return text;
}

TEST(PalmDocDecompress, Codes)
{
    struct Case {
        Bytes in;
        std::size_t capacity;
        Bytes out;
        std::uint32_t scannedSize; // what the size scan counts for the same input
    };
    // 0xC1 stands for a space and 0xC1 ^ 0x80 = 'A'. Bytes 1 to 8 start a literal run. A pair
    // starting 0x80..0xBF keeps 14 bits, with distance = bits >> 3 and length = (bits & 7) + 3, so
    // 0x8020 is distance 4, length 3. The size scan counts every code's length, valid or not:
    // "ab", then 0x8022 (length 5), then "zz" gives 9. A copy that cannot fit stops the output,
    // but a literal run is cut to fit.
    const Case cases[] = {
        { "\xC1", 16, " A", 2 },
        { "plain", 16, "plain", 5 },
        { Bytes("\x00\x7F", 2), 16, Bytes("\x00\x7F", 2), 2 },
        { "\x03\x80\xFF\x01z", 16, "\x80\xFF\x01z", 4 },
        { "abcd\x80\x20", 16, "abcdabc", 7 }, // distance 4, length 3
        { "a\x80\x0F", 16, "aaaaaaaaaaa", 11 }, // distance 1, length 10: overlapping copy
        { "ab\x80\x22zz", 16, "ab", 9 }, // distance 4 reaches before the start: stop
        { "ab\x80\x07zz", 16, "ab", 14 }, // distance 0: stop
        { "ab\x80", 16, "ab", 2 }, // a back reference cut off by the end of the record
        { "\x05" "ab", 16, "ab", 2 }, // a literal run cut off by the end of the record
        { "\xC1\xC1", 3, " A ", 4 }, // the output fills up between space and letter
        { "abc\x80\x1A", 5, "abc", 8 }, // a copy that would overflow the output: stop
        { "\x08" "abcdefgh", 4, "abcd", 8 },
    };
    for (const auto& c : cases) {
        // capacity sets the output span; written says how much of it was filled.
        Bytes out(c.capacity, '\0');
        auto* data = reinterpret_cast<const unsigned char*>(c.in.data());
        std::size_t written = palmDocDecompress({ data, c.in.size() },
            { reinterpret_cast<unsigned char*>(out.data()), out.size() });
        EXPECT_EQ(out.substr(0, written), c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(palmDocDecompressedSize({ data, c.in.size() }), c.scannedSize) << testing::PrintToString(c.in);
    }
}

TEST(PalmDocSource, StoredDatabaseReadsBackByteForByte)
{
    Bytes text = sampleText(3 * 4096, 1);
    Database database;
    // Three stored records of exactly recordSize text bytes each.
    database.compression = 1;
    for (int i = 0; i < 3; ++i)
        database.records.push_back(text.substr(static_cast<std::size_t>(i) * 4096, 4096));
    test::SourceTestContext errors;
    OpenedDatabase opened(database.build(), errors.context);
    EXPECT_EQ(opened.stream->sourceSize(), text.size());
    EXPECT_EQ(opened.readAll(), text);
    EXPECT_EQ(opened.description(), "PDB, not packed");
    EXPECT_TRUE(errors.messages().empty());
}

TEST(PalmDocSource, CompressedRecordsReadBackAtAnyPosition)
{
    // Records of 3000 text bytes, so blocks start and end inside records; the
    // last one is shorter. With trailing records the last text record ends at
    // the next record, otherwise at the end of the file.
    for (bool trailing : { false, true }) {
        Bytes text = sampleText(10 * 3000 + 1234, 2);
        Database database;
        for (std::size_t at = 0; at < text.size(); at += 3000)
            database.records.push_back(literalPacked(std::string_view(text).substr(at, 3000)));
        if (trailing)
            database.trailing = { Bytes(20, 'B'), Bytes(20, 'M') };
        test::SourceTestContext errors;
        OpenedDatabase opened(database.build(), errors.context);
        ASSERT_EQ(opened.stream->sourceSize(), text.size()) << "trailing " << trailing;
        EXPECT_EQ(opened.readAll(), text);

        // A fixed seed gives 200 reads of 40 bytes at random positions. Near the end a read comes
        // back shorter, and substr shortens the expected bytes to match.
        std::mt19937 random(3);
        for (int i = 0; i < 200; ++i) {
            std::uint32_t at = static_cast<std::uint32_t>(random() % text.size());
            opened.stream->seek(at);
            char bytes[40];
            int got = opened.stream->read(bytes, sizeof bytes);
            ASSERT_EQ(Bytes(bytes, static_cast<std::size_t>(got)), text.substr(at, sizeof bytes)) << at;
        }
        EXPECT_TRUE(errors.messages().empty());
    }
}

TEST(PalmDocSource, PackedDescriptionShowsFileLengthOverTextLength)
{
    // 9 + 59 * 2 + 2 stored bytes give 8 + 59 * 8 + 2 text bytes: with the
    // 112 bytes of header, list and record 0 the text is twice the file.
    Bytes record = "\x08" "abcdefgh";
    for (int i = 0; i < 59; ++i)
        record += "\x80\x45"; // distance 8, length 8
    record += "xy";
    Database database;
    database.records = { record };
    Bytes bytes = database.build();
    test::SourceTestContext errors;
    OpenedDatabase opened(bytes, errors.context);
    ASSERT_EQ(opened.stream->sourceSize(), 2 * bytes.size());
    // The 112 + 129 stored bytes over 482 text bytes give 241 / 482.
    EXPECT_EQ(opened.description(), "PDB, packed (0.50)");
}

TEST(PalmDocSource, DamagedDatabaseIsReportedOnceAndReadsEmpty)
{
    auto base = [] {
        Database database;
        // 'first record' packs to 9 + 5 = 14 bytes and 'second record' to 9 + 6 = 15.
        database.records = { literalPacked("first record"), literalPacked("second record") };
        return database;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        Database database = base();
        database.recordSize = 16;
        database.records[1] = Bytes(9, '\xC1'); // 9 bytes stored, 18 bytes of text
        cases.push_back({ "a record claims more text than recordSize", database.build() });
    }
    {
        Database database = base();
        database.compression = 1;
        // Replaces the first text record: 4097 stored bytes against a record size of 4096.
        database.records[0] = Bytes(4097, 'x');
        cases.push_back({ "a stored record larger than recordSize", database.build() });
    }
    {
        Bytes bytes = base().build();
        // Record list entries 1 and 2 swapped: offsets that go backwards.
        std::swap_ranges(bytes.begin() + 86, bytes.begin() + 90, bytes.begin() + 94);
        cases.push_back({ "decreasing record offsets", bytes });
    }
    {
        Database database = base();
        database.trailing = { "bookmark" };
        Bytes bytes = database.build();
        // List entry 3 holds the offset of the trailing record.
        putBig32(bytes, 78 + 8 * 3, 0xFFFFFFF0u);
        cases.push_back({ "the record after the text lies beyond the file", bytes });
    }
    {
        Bytes bytes = base().build();
        // Removing 18 bytes drops the 15-byte second record and the last 3 bytes of the first.
        cases.push_back({ "cut inside the first record", bytes.substr(0, bytes.size() - 18) });
    }
    {
        Database database = base();
        database.records.resize(300, literalPacked("more"));
        // 300 text records need 78 + 8 * 301 list bytes; the cut keeps only 200 entries.
        cases.push_back({ "cut inside the record list", database.build().substr(0, 78 + 8 * 200) });
    }
    {
        // 65,000 stored records of 65,535 bytes each, none of them in the
        // file: 4 GB of text that is not there.
        Database database = base();
        database.compression = 1;
        database.recordSize = 65535;
        database.records.clear();
        Bytes bytes = database.build();
        const std::uint32_t records = 65000;
        Bytes list(8 * (records + 1), '\0');
        // Record 0 comes right after the header, the list and the 2 padding bytes.
        const std::uint32_t dataStart = static_cast<std::uint32_t>(78 + list.size() + 2);
        for (std::uint32_t i = 0; i <= records; ++i)
            putBig32(list, 8 * i, i == 0 ? dataStart : dataStart + 16 + (i - 1) * 65535u);
        // With no text records, the built database ends with record 0's 16 bytes.
        Bytes record0 = bytes.substr(bytes.size() - 16);
        putBig16(record0, 8, records);
        Bytes header = bytes.substr(0, 78);
        // The header count includes record 0.
        putBig16(header, 76, records + 1);
        cases.push_back({ "text records that lie past the end of the file", header + list + Bytes(2, '\0') + record0 });
    }
    {
        Database database = base();
        database.compression = 1;
        database.records = { "first", "second" };
        Bytes bytes = database.build();
        // List entry 2 holds the offset of the second and last text record.
        putBig32(bytes, 78 + 8 * 2, static_cast<std::uint32_t>(bytes.size() + 100));
        cases.push_back({ "the last text record starts past the end", bytes });
    }
    for (const auto& c : cases) {
        test::SourceTestContext errors;
        OpenedDatabase opened(c.bytes, errors.context);
        EXPECT_EQ(errors.messages(), std::vector<std::string> { "Invalid or unsupported PDB file" }) << c.what;
        EXPECT_EQ(opened.stream->sourceSize(), 0u) << c.what;
        EXPECT_EQ(opened.stream->getByte(), -1) << c.what;
        EXPECT_EQ(opened.description(), "PDB, not packed") << c.what;
    }
}

TEST(PalmDocSource, RecordThatFailsToDecompressEndsTheStreamAtItsBlock)
{
    Bytes text = sampleText(14 * 3000, 4);
    Database database;
    for (std::size_t at = 0; at < text.size(); at += 3000)
        database.records.push_back(literalPacked(std::string_view(text).substr(at, 3000)));
    // Record 6 (text 18000..20999, in the second block) gets, in place of its
    // second literal run, a back reference of the same length reaching before
    // its start: the size scan still counts 3000 bytes, decompression stops.
    database.records[6].replace(9, 9, "\x80\x4D"); // distance 9, length 8
    test::SourceTestContext errors;
    OpenedDatabase opened(database.build(), errors.context);
    ASSERT_EQ(opened.stream->sourceSize(), text.size());
    EXPECT_TRUE(errors.messages().empty());
    Bytes back = opened.readAll();
    // Reading stops at the end of the first block, since the damaged record lies in the second.
    ASSERT_EQ(back.size(), test::TestBlockSize);
    EXPECT_EQ(back, text.substr(0, back.size()));
    // Blocks after the damaged one read normally.
    opened.stream->seek(2 * test::TestBlockSize);
    EXPECT_EQ(opened.stream->getByte(), static_cast<unsigned char>(text[2 * test::TestBlockSize]));
}

TEST(PalmDocSource, NoTextRecordsIsAnEmptyBookWithoutAMessage)
{
    // All three values pass isPalmDoc when there are no text records, although 17480 fails it once
    // there is one; see IsPalmDoc.
    for (std::uint32_t compression : { 1u, 2u, 17480u }) {
        Database database;
        database.compression = compression;
        test::TemporaryFolder folder;
        test::writeFileBytes(folder / "empty.pdb", database.build());
        auto file = openFile(folder / "empty.pdb");
        EXPECT_TRUE(isPalmDoc(*file));
        test::SourceTestContext errors;
        EXPECT_EQ(readWholeSource(std::make_unique<PalmDocSource>(std::move(file), errors.context)), "");
        EXPECT_TRUE(errors.messages().empty());
    }
}

TEST(IsPalmDoc, ChecksTypeCreatorAndCompression)
{
    auto with = [](auto change) {
        Database database;
        database.records = { literalPacked("text") };
        change(database);
        return database.build();
    };
    struct Case {
        const char* what;
        Bytes bytes;
        bool palmDoc;
    };
    Bytes good = with([](Database&) { });
    // The record 0 cut keeps the header, both list entries and the padding, but only 15 of record
    // 0's 16 bytes.
    const Case cases[] = {
        { "compressed", good, true },
        { "stored", with([](Database& d) { d.compression = 1; }), true },
        { "type BOOK", with([](Database& d) { d.type = "BOOK"; }), false },
        { "creator MOBI", with([](Database& d) { d.creator = "MOBI"; }), false },
        { "compression 17480", with([](Database& d) { d.compression = 17480; }), false },
        { "header only", good.substr(0, 78), false },
        { "record 0 cut short", good.substr(0, 78 + 8 * 2 + 2 + 15), false },
        { "empty file", "", false },
    };
    test::TemporaryFolder folder;
    for (const auto& c : cases) {
        // The same file name is reused; each case overwrites it before opening.
        test::writeFileBytes(folder / "x.pdb", c.bytes);
        EXPECT_EQ(isPalmDoc(*openFile(folder / "x.pdb")), c.palmDoc) << c.what;
    }
}

TEST(IsPalmDoc, RejectsOtherPalmDatabasesOfTheCorpus)
{
    for (const char* name : { "pdb/negative/mobipocket_BOOK_MOBI_mobitest.prc", "pdb/negative/ereader_PNRd_PPrs_ertest.pdb",
             "pdb/negative/palm-pdb_generic_Test.pdb", "pdb/negative/header_only_zero_records.pdb" }) {
        ZELBO_CORPUS_FILE(path, name);
        EXPECT_FALSE(isPalmDoc(*openFile(path))) << name;
    }
}

TEST(PalmDatabaseKind, NamesTypeAndCreatorOfAnyPalmDatabase)
{
    auto with = [](auto change) {
        Database database;
        database.records = { literalPacked("text") };
        change(database);
        return database.build();
    };
    Bytes good = with([](Database&) { });
    Bytes longName = good;
    // All 32 name bytes are non-zero, so the name has no end.
    longName.replace(0, 32, std::string(32, 'N'));
    Bytes controlInName = good;
    controlInName[1] = '\n';
    Bytes recordPastTheEnd = good;
    // List entry 1 points one byte past the end of the file.
    putBig32(recordPastTheEnd, 78 + 8, static_cast<std::uint32_t>(good.size() + 1));
    Bytes recordsOutOfOrder = good;
    // Offset 80 lies inside the record list, before record 0 at 96.
    putBig32(recordsOutOfOrder, 78 + 8, 80);
    Bytes headerOnly(78, '\0');
    // Only a header: a name, zero codes and a record count of 0.
    headerOnly.replace(0, 6, "edited");
    Bytes utf16Text;
    for (char c : std::string("Plain text saved as UTF-16, a line of it and then some more of it"))
        utf16Text += std::string { c, '\0' };
    const struct {
        const char* what;
        Bytes bytes;
        std::optional<std::string> kind;
    } cases[] = {
        { "a DOC book", good, "type TEXt, creator REAd" },
        { "MOBI", with([](Database& d) { d.type = "BOOK"; d.creator = "MOBI"; }), "type BOOK, creator MOBI" },
        { "eReader", with([](Database& d) { d.type = "PNRd"; d.creator = "PPrs"; }), "type PNRd, creator PPrs" },
        { "codes that are no text", with([](Database& d) { d.type = std::string(4, '\0'); d.creator = "\x01\x02\x03\x04"; }),
            "type 0x00000000, creator 0x01020304" },
        { "a header and no records", headerOnly, "type 0x00000000, creator 0x00000000" },
        { "a name that does not end", longName, std::nullopt },
        { "a name that is no text", controlInName, std::nullopt },
        { "a record past the end", recordPastTheEnd, std::nullopt },
        { "records out of order", recordsOutOfOrder, std::nullopt },
        { "a record list past the end", good.substr(0, 90), std::nullopt },
        { "plain text", "It was the best of times, it was the worst of times, it was the age of wisdom, it was...",
            std::nullopt },
        { "UTF-16 text", utf16Text, std::nullopt },
        { "too short", good.substr(0, 77), std::nullopt },
    };
    for (const auto& c : cases) {
        auto bytes = RandomAccessBytes::ofSource(std::make_unique<test::MemorySource>(c.bytes));
        EXPECT_EQ(palmDatabaseKind(bytes), c.kind) << c.what;
    }
}

TEST(PalmDatabaseKind, NamesTheOtherPalmDatabasesOfTheCorpus)
{
    const std::pair<const char*, const char*> files[] = {
        { "pdb/negative/mobipocket_BOOK_MOBI_mobitest.prc", "type BOOK, creator MOBI" },
        { "pdb/negative/ereader_PNRd_PPrs_ertest.pdb", "type PNRd, creator PPrs" },
        { "pdb/negative/palm-pdb_generic_Test.pdb", "type 0x00000000, creator 0x00000000" },
        { "pdb/negative/header_only_zero_records.pdb", "type 0x00000000, creator 0x00000000" },
    };
    for (const auto& [name, kind] : files) {
        ZELBO_CORPUS_FILE(path, name);
        // Reads the file through blocks of the test block size instead of from memory.
        auto bytes = RandomAccessBytes::ofFile(openFile(path), test::TestBlockSize);
        EXPECT_EQ(palmDatabaseKind(bytes), std::optional<std::string>(kind)) << name;
    }
}

TEST(PalmDocSource, ReadsFromTheBytesOfAnotherSource)
{
    // Records larger than a block, so that reads cross the other source's
    // blocks and go back to earlier ones.
    std::mt19937 random(3);
    Bytes text;
    while (text.size() < 5 * test::TestBlockSize)
        text += static_cast<char>('a' + random() % 26);
    Database database;
    database.compression = 1;
    database.recordSize = 65000;
    for (std::size_t at = 0; at < text.size(); at += 65000)
        database.records.push_back(text.substr(at, 65000));
    Bytes bytes = database.build();

    // A reader over bytes in memory; isPalmDoc and PalmDocSource take it in place of a File.
    auto inMemory = RandomAccessBytes::ofSource(std::make_unique<test::MemorySource>(bytes));
    ASSERT_TRUE(isPalmDoc(inMemory));
    test::SourceTestContext errors;
    auto source = std::make_unique<PalmDocSource>(std::move(inMemory), errors.reporter);
    ByteStream stream(std::move(source));
    Bytes back(text.size() + 1, '\0');
    back.resize(static_cast<std::size_t>(stream.read(back.data(), static_cast<int>(back.size()))));
    EXPECT_EQ(back, text);
    // Seeks back to an earlier block after the whole text has been read.
    stream.seek(static_cast<std::uint32_t>(test::TestBlockSize + 7));
    EXPECT_EQ(stream.getByte(), static_cast<unsigned char>(text[test::TestBlockSize + 7]));
    EXPECT_TRUE(errors.messages().empty());
}

// Latin-1 bytes of UTF-8 text whose characters all lie below U+0100.
Bytes latin1OfUtf8(const Bytes& utf8)
{
    Bytes out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // ASCII passes through. A lead byte of 0xC2 or 0xC3 and its continuation byte become one
        // byte: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
        } else {
            // Any other lead byte is outside Latin-1 and fails the test.
            EXPECT_TRUE((lead & 0xFE) == 0xC2 && i + 1 < utf8.size()) << "not Latin-1 at " << i;
            out += static_cast<char>((lead & 0x03) << 6 | (utf8[++i] & 0x3F));
        }
    }
    return out;
}

TEST(PalmDocSource, CorpusDatabasesReadBackTheirSourceText)
{
    struct Case {
        const char* pdb;
        const char* text;
        bool latin1; // the database holds the text converted from UTF-8 to Latin-1
    };
    const Case cases[] = {
        { "pdb/pushkin_kapitanskaya_dochka.cp1251.compressed.pdb", "txt/ru/pushkin_kapitanskaya_dochka.cp1251.txt", false },
        { "pdb/pushkin_kapitanskaya_dochka.cp1251.uncompressed.pdb", "txt/ru/pushkin_kapitanskaya_dochka.cp1251.txt", false },
        { "pdb/tolstoy_war_and_peace_en.utf8.compressed.pdb", "txt/en/tolstoy_war_and_peace_en_gutenberg2600.utf8.txt", false },
        { "pdb/txt2pdbdoc_upstream_tests/txt2pdbdoc-t_01.pdb", "pdb/txt2pdbdoc_upstream_tests/sample.txt", false },
        { "pdb/txt2pdbdoc_upstream_tests/txt2pdbdoc-c-t_01.pdb", "pdb/txt2pdbdoc_upstream_tests/sample.txt", false },
        { "pdb/txt2pdbdoc_upstream_tests/txt2pdbdoc-t_02.pdb", "pdb/txt2pdbdoc_upstream_tests/ISO_8859-1.md", true },
        { "pdb/txt2pdbdoc_upstream_tests/txt2pdbdoc-c-t_02.pdb", "pdb/txt2pdbdoc_upstream_tests/ISO_8859-1.md", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pdb);
        ZELBO_CORPUS_FILE(pdb, c.pdb);
        ZELBO_CORPUS_FILE(textFile, c.text);
        auto raw = test::readFileBytes(textFile);
        Bytes expected(raw.begin(), raw.end());
        if (c.latin1)
            expected = latin1OfUtf8(expected);
        auto file = openFile(pdb);
        ASSERT_TRUE(isPalmDoc(*file));
        test::SourceTestContext errors;
        EXPECT_EQ(readWholeSource(std::make_unique<PalmDocSource>(std::move(file), errors.context)), expected);
        EXPECT_TRUE(errors.messages().empty());
    }
}

TEST(PalmDocSource, TruncatedCorpusDatabaseNeverReadsPastItsData)
{
    ZELBO_CORPUS_FILE(path, "pdb/pushkin_kapitanskaya_dochka.cp1251.compressed.pdb");
    auto raw = test::readFileBytes(path);
    Bytes whole(raw.begin(), raw.end());
    test::TemporaryFolder folder;
    // 80 and 300 cut before the end of record 0, half cuts among the text records, and one byte
    // short only shortens the last record.
    for (std::size_t cut : { std::size_t { 80 }, std::size_t { 300 }, whole.size() / 2, whole.size() - 1 }) {
        SCOPED_TRACE(cut);
        test::writeFileBytes(folder / "cut.pdb", whole.substr(0, cut));
        auto file = openFile(folder / "cut.pdb");
        bool palmDoc = isPalmDoc(*file);
        test::SourceTestContext errors;
        Bytes text = readWholeSource(std::make_unique<PalmDocSource>(std::move(file), errors.context));
        if (cut == whole.size() - 1) {
            // Only the last record lost a byte: the text is a little shorter.
            EXPECT_TRUE(errors.messages().empty());
            // The cut byte only shortens the last record, so most of the text still reads back.
            EXPECT_GT(text.size(), 200000u);
        } else {
            EXPECT_EQ(errors.messages(), std::vector<std::string> { "Invalid or unsupported PDB file" });
            EXPECT_EQ(text, "");
            EXPECT_EQ(palmDoc, cut > 300) << "record 0 lies beyond the first cuts";
        }
    }
}

TEST(PalmDocSource, DatabasesMadeByTxt2pdbdocReadBack)
{
    if (!test::haveProgram("txt2pdbdoc"))
        GTEST_SKIP() << "txt2pdbdoc is not installed; skipping";
    // Repeated phrases give the compressor back references to use, and the
    // stray bytes give it bytes that need escaping.
    std::mt19937 random(5);
    const char* words[] = { "the ", "reader ", "book ", "\xCF\xF0\xE8\xE2\xE5\xF2 ", "\r\n", "page " };
    Bytes text;
    // About one piece in nine is a single random byte; the rest are words from the list.
    while (text.size() < 70000)
        text += random() % 9 ? Bytes(words[random() % 6]) : Bytes(1, static_cast<char>(random() % 256));
    test::TemporaryFolder folder;
    test::writeFileBytes(folder / "in.txt", text);
    for (const char* options : { "-b", "-b -c" }) {
        SCOPED_TRACE(options);
        // Paths are single-quoted for the shell and stderr joins stdout, so a failure shows the
        // tool's own messages.
        auto made = test::runCommand("txt2pdbdoc " + std::string(options) + " Made '" + (folder / "in.txt").string() + "' '"
            + (folder / "out.pdb").string() + "' 2>&1");
        ASSERT_EQ(made.status, 0) << made.output;
        auto file = openFile(folder / "out.pdb");
        ASSERT_TRUE(isPalmDoc(*file));
        test::SourceTestContext errors;
        EXPECT_EQ(readWholeSource(std::make_unique<PalmDocSource>(std::move(file), errors.context)), text);
        EXPECT_TRUE(errors.messages().empty());
    }
}

}
}
