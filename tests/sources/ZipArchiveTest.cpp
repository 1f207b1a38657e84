/*
 * Tests ZipArchive as a DataSource over ZIP bytes. ZipWriter builds archives header by header,
 * with optional data descriptors, a chosen host, flags and false sizes, and ArchiveFile writes
 * them to a temporary file and opens them. readDirectory must succeed before changeDirectory,
 * beginListing/nextEntry and openMember can walk the folder tree built from member paths. Each
 * opened member is read through a ByteStream over a BorrowedSource, so the test keeps the archive
 * to inspect resume points, read-ahead and descriptions. Where zip and unzip are installed, the
 * bytes read are compared with unzip -p.
 */
#include "sources/ZipArchive.h"

#include "platform/SettingsStore.h"
#include "sources/ByteStream.h"
#include "tests/support/TestContext.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <set>

namespace zelbo {
namespace {

using Bytes = std::string;

// `bytes` little-endian bytes of `value`, zeros past its fourth byte.
void putLittle(Bytes& out, std::uint32_t value, int bytes)
{
    // The i < 4 guard also keeps the shift under 32 bits. For bytes = 2 and value 0x0814 the
    // output is 0x14 then 0x08; for bytes = 12, eight zero bytes follow the value's four.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(i < 4 ? value >> (8 * i) : 0);
}

// One Z_FINISH call into a buffer sized by deflateBound, so the output fits in a single pass.
// Negative window bits make zlib write raw deflate with no zlib header or checksum, which is the
// form a ZIP member's data takes. The buffer is then cut to total_out.
Bytes rawDeflate(const Bytes& data, int level)
{
    z_stream stream {};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// An archive written byte by byte, with the fields each case needs.
struct ZipMember {
    // Method 8 is deflate and 0 is stored; the flags go into both the local and the central
    // header, so 0x0800 marks a name as UTF-8 in the name-decoding cases.
    ZipMember(Bytes name, Bytes data, std::uint16_t method = 8, std::uint16_t flags = 0)
        : name(std::move(name))
        , data(std::move(data))
        , method(method)
        , flags(flags)
    {
    }

    Bytes name;
    Bytes data;
    std::uint16_t method;
    std::uint16_t flags;
    // The sizes in the headers when set; the true ones otherwise.
    std::optional<std::uint32_t> claimedSize;
};

struct ZipWriter {
    // High byte of the central record's "version made by" field; the name-decoding test varies it,
    // and 3 is the value used elsewhere.
    std::uint8_t host = 3;
    // Local headers carry flag 0x0008 and zero sizes, and a data descriptor
    // follows each member's data, as streaming writers do.
    bool descriptors = false;

    // Local headers and data go into out while each central record collects in a second buffer;
    // the central directory and the end record pointing back at it are appended last. Offsets are
    // taken from out.size() before each write, so they stay right whatever the name and data
    // lengths are.
    Bytes build(const std::vector<ZipMember>& members) const
    {
        Bytes out;
        Bytes central;
        for (const auto& m : members) {
            // Only method 8 is compressed; any other method, such as 12 in the unsupported-method
            // test, keeps the bytes as given.
            Bytes stored = m.method == 8 ? rawDeflate(m.data, 6) : m.data;
            // The CRC is over the uncompressed data, as ZIP requires.
            auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(m.data.data()),
                static_cast<uInt>(m.data.size())));
            // claimedSize replaces only the uncompressed size, while the compressed size stays
            // true. A member can therefore claim more or fewer bytes than its data inflates to.
            std::uint32_t size = m.claimedSize.value_or(static_cast<std::uint32_t>(m.data.size()));
            std::uint16_t flags = m.flags | (descriptors ? 0x0008 : 0);
            auto offset = static_cast<std::uint32_t>(out.size());
            putLittle(out, 0x04034B50, 4);
            putLittle(out, 20, 2);
            putLittle(out, flags, 2);
            putLittle(out, m.method, 2);
            putLittle(out, 0, 4); // time and date
            // With descriptors the local CRC and sizes are zero, and the real values appear only
            // in the descriptor and the central record.
            putLittle(out, descriptors ? 0 : crc, 4);
            putLittle(out, descriptors ? 0 : static_cast<std::uint32_t>(stored.size()), 4);
            putLittle(out, descriptors ? 0 : size, 4);
            putLittle(out, static_cast<std::uint32_t>(m.name.size()), 2);
            putLittle(out, 0, 2);
            out += m.name;
            out += stored;
            if (descriptors) {
                putLittle(out, 0x08074B50, 4);
                putLittle(out, crc, 4);
                putLittle(out, static_cast<std::uint32_t>(stored.size()), 4);
                putLittle(out, size, 4);
            }
            putLittle(central, 0x02014B50, 4);
            // Host in the high byte and version 20 in the low: host 3 gives 0x0314.
            putLittle(central, std::uint32_t { host } << 8 | 20, 2);
            putLittle(central, 20, 2);
            putLittle(central, flags, 2);
            putLittle(central, m.method, 2);
            putLittle(central, 0, 4);
            putLittle(central, crc, 4);
            putLittle(central, static_cast<std::uint32_t>(stored.size()), 4);
            putLittle(central, size, 4);
            putLittle(central, static_cast<std::uint32_t>(m.name.size()), 2);
            // Twelve zero bytes in one call, since putLittle pads with zeros past the value's
            // fourth byte.
            putLittle(central, 0, 2 + 2 + 2 + 2 + 4); // extra, comment, disk, attributes
            putLittle(central, offset, 4);
            central += m.name;
        }
        auto centralOffset = static_cast<std::uint32_t>(out.size());
        out += central;
        putLittle(out, 0x06054B50, 4);
        // Two 2-byte disk numbers, both zero.
        putLittle(out, 0, 4);
        // These counts are 16-bit, so 65,536 members are written as 0, and the many-members case
        // relies on that wrap.
        putLittle(out, static_cast<std::uint32_t>(members.size()), 2);
        putLittle(out, static_cast<std::uint32_t>(members.size()), 2);
        putLittle(out, static_cast<std::uint32_t>(central.size()), 4);
        putLittle(out, centralOffset, 4);
        putLittle(out, 0, 2);
        return out;
    }
};

// Lets a stream read the archive while the test keeps using it.
class BorrowedSource final : public DataSource {
public:
    explicit BorrowedSource(DataSource& source)
        : m_source(source)
    {
    }
    std::uint32_t blockSize() const override { return m_source.blockSize(); }
    std::uint32_t size() override { return m_source.size(); }
    int readBlock(unsigned char* buffer) override { return m_source.readBlock(buffer); }
    void seekBlock(std::uint32_t position) override { m_source.seekBlock(position); }
    void describe(Message& text) override { m_source.describe(text); }

private:
    DataSource& m_source;
};

// Reads the member last opened by openMember from its start. The buffer is one byte longer than
// sourceSize, and the result is trimmed to the count read returns, so a member whose data ends
// before its recorded size comes back short.
Bytes readOpenMember(ZipArchive& archive)
{
    ByteStream stream(std::make_unique<BorrowedSource>(archive));
    Bytes data(stream.sourceSize() + 1, '\0');
    data.resize(static_cast<std::size_t>(stream.read(data.data(), static_cast<int>(data.size()))));
    return data;
}

struct Entry {
    std::string name;
    bool isDirectory;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// beginListing comes first because nextEntry yields nothing after a changeDirectory until it is
// called, as FoldersAreMadeFromMemberPaths checks.
std::vector<Entry> listing(ZipArchive& archive)
{
    std::vector<Entry> entries;
    archive.beginListing();
    Entry entry;
    while (archive.nextEntry(entry.name, entry.isDirectory))
        entries.push_back(entry);
    return entries;
}

// Every member of the archive by its path ("a/b/c.txt"), read through a stream.
std::map<std::string, Bytes> readAllMembers(ZipArchive& archive, const std::string& folder = "")
{
    std::map<std::string, Bytes> members;
    // changeDirectory takes an absolute path as a backslash followed by backslash-separated
    // folders, so folder "x/y" becomes "\x\y" and the root is "\".
    std::string backslashed = "\\" + folder;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    EXPECT_TRUE(archive.changeDirectory(backslashed)) << backslashed;
    for (const auto& entry : listing(archive)) {
        std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
        if (entry.isDirectory) {
            // The recursive call leaves the current folder somewhere below, so the walk changes
            // back before the next entry's openMember. Paths in the subtree are unique, so merge
            // loses nothing.
            members.merge(readAllMembers(archive, path));
            EXPECT_TRUE(archive.changeDirectory(backslashed));
        } else {
            EXPECT_TRUE(archive.openMember(entry.name)) << path;
            members[path] = readOpenMember(archive);
        }
    }
    return members;
}

// Archives open with no "ZipEncoding" set unless a test gives a context.
const SourceContext& plainContext()
{
    // One context shared by every archive opened with the default argument.
    static test::SourceTestContext context;
    return context.context;
}

std::unique_ptr<ZipArchive> openArchive(const std::filesystem::path& path, const SourceContext& context = plainContext())
{
    FileOpenError error;
    auto file = File::open(path.string(), error);
    EXPECT_TRUE(file) << path;
    // When the open fails, the failure is recorded and nullptr is returned.
    return file ? std::make_unique<ZipArchive>(std::move(file), context) : nullptr;
}

// Writes the bytes to a file and opens an archive over it (directory unread).
struct ArchiveFile {
    test::TemporaryFolder folder;
    std::unique_ptr<ZipArchive> archive;

    explicit ArchiveFile(const Bytes& bytes, const SourceContext& context = plainContext())
    {
        test::writeFileBytes(folder / "a.zip", bytes);
        archive = openArchive(folder / "a.zip", context);
    }
};

// A context whose settings hold the given "ZipEncoding".
struct ZipEncodingSetting {
    test::SourceTestContext owner;
    explicit ZipEncodingSetting(std::string_view value)
    {
        // An empty value writes nothing, so the context then holds no ZipEncoding, as with
        // plainContext.
        if (!value.empty())
            owner.settings.writeString(settings::section::Parameters, settings::ZipEncoding.name, value);
    }
    const SourceContext& context() const { return owner.context; }
};

// Each quote inside the text becomes '\'' (close, escaped quote, reopen), so it's turns into
// 'it'\''s'.
std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Checks every file member against `unzip -p` of it. Members whose stored name
// is UTF-8 are paired by path; the others (names in an old code page) by content.
void expectMembersMatchUnzip(const std::filesystem::path& zip, const std::map<std::string, Bytes>& members)
{
    // unzip -Z1 prints one stored name per line. Folder entries end in '/' and are skipped, so
    // only file names are counted.
    auto names = test::runCommand("unzip -Z1 " + shellQuoted(zip.string()));
    ASSERT_EQ(names.status, 0) << zip;
    std::multiset<Bytes> unpaired;
    std::size_t files = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = names.output.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string name = names.output.substr(start, end - start);
        if (name.empty() || name.back() == '/')
            continue;
        ++files;
        // unzip treats these characters as wildcards in a member argument, so such a name could
        // extract other members.
        ASSERT_EQ(name.find_first_of("[]*?\\"), std::string::npos) << "a name unzip would take as a pattern";
        auto unzipped = test::runCommand("unzip -p " + shellQuoted(zip.string()) + " " + shellQuoted(name));
        ASSERT_EQ(unzipped.status, 0) << name;
        // A name that unzip prints exactly as the reader's decoded path is paired by path; any
        // other name is set aside by its content.
        if (auto it = members.find(name); it != members.end())
            EXPECT_TRUE(it->second == unzipped.output) << zip << ": " << name << " differs from unzip -p";
        else
            unpaired.insert(unzipped.output);
    }
    // Each file unzip lists must match one member here, so a member dropped or invented by the
    // reader changes the count.
    EXPECT_EQ(members.size(), files) << zip;
    // Each member's data removes at most one equal output from the multiset, so two members with
    // the same content need two equal outputs. Whatever is left matched no member.
    for (const auto& [path, data] : members) {
        if (unpaired.empty())
            break;
        if (auto it = unpaired.find(data); it != unpaired.end())
            unpaired.erase(it);
    }
    EXPECT_TRUE(unpaired.empty()) << zip << ": members whose content differs from unzip -p";
}

// Deterministic for a given seed, so every run and every archive mode builds the same bytes.
Bytes sampleText(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    const char* words[] = { "war ", "peace ", "\xD0\xBC\xD0\xB8\xD1\x80 ", "book\n", "chapter " };
    Bytes text;
    while (text.size() < size)
        text += random() % 5 ? Bytes(words[random() % 5]) : Bytes(1, static_cast<char>(random() % 256));
    // Cuts the last word short so the text is exactly size bytes.
    text.resize(size);
    return text;
}

std::uint16_t firstLocalFlags(const std::filesystem::path& zip)
{
    auto bytes = test::readFileBytes(zip);
    // The general-purpose flags of the first local header sit at bytes 6 and 7, after the 4-byte
    // signature and the 2-byte version. A file under 8 bytes gives 0, which fails any case that
    // needs a bit.
    return bytes.size() < 8 ? 0 : static_cast<std::uint16_t>(bytes[6] | bytes[7] << 8);
}

// Real zip output in five modes must read back as exactly the input files, including an empty file
// and a stored member exactly two blocks long, and must agree with unzip.
TEST(ZipArchive, MembersMadeByZipReadBackLikeUnzip)
{
    if (!test::haveProgram("zip") || !test::haveProgram("unzip"))
        GTEST_SKIP() << "zip or unzip is not installed; skipping";
    test::TemporaryFolder folder;
    std::map<std::string, Bytes> files {
        { "book.txt", sampleText(70000, 1) },
        { "x/y/z.txt", "a small member\n" },
        // A stored member whose last block ends exactly at its last byte.
        { "x/y/two blocks.bin", sampleText(2 * test::TestBlockSize, 2) },
        { "x/empty.txt", "" },
        { "\xD0\x91\xD0\xB8\xD0\xB1\xD0\xBB\xD0\xB8\xD0\xBE\xD1\x82\xD0\xB5\xD0\xBA\xD0\xB0/\xD0\x92\xD0\xBE\xD0\xB9"
          "\xD0\xBD\xD0\xB0 \xD0\xB8 \xD0\xBC\xD0\xB8\xD1\x80.txt",
            sampleText(40000, 3) },
    };
    std::filesystem::create_directories(folder / "in/x/y");
    std::filesystem::create_directories(folder / "in/\xD0\x91\xD0\xB8\xD0\xB1\xD0\xBB\xD0\xB8\xD0\xBE\xD1\x82\xD0\xB5\xD0\xBA\xD0\xB0");
    for (const auto& [path, data] : files)
        test::writeFileBytes(folder / "in" / path, data);

    struct Case {
        const char* what;
        const char* command; // run inside the input folder, writing ../out.zip
        std::uint16_t flagsOfFirstMember; // bits that must be set, showing the case is what it claims
    };
    const Case cases[] = {
        { "stored", "zip -q -r -0 ../out.zip .", 0 },
        { "fastest deflate, flag bit 2", "zip -q -r -1 ../out.zip book.txt x \xD0\x91*", 0x0004 },
        { "best deflate", "zip -q -r -9 ../out.zip .", 0 },
        { "data descriptors", "zip -q -r -fd ../out.zip book.txt x \xD0\x91*", 0x0008 },
        { "written to a pipe", "zip -q -r - book.txt x \xD0\x91* | cat > ../out.zip", 0x0008 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(folder / "out.zip");
        // zip runs inside the input folder so stored paths are relative. stderr is merged into the
        // output so a failure shows zip's message.
        auto made = test::runCommand("cd " + shellQuoted((folder / "in").string()) + " && " + c.command + " 2>&1");
        ASSERT_EQ(made.status, 0) << made.output;
        // Proves the archive has the layout its case names before the reader is judged on it.
        ASSERT_EQ(firstLocalFlags(folder / "out.zip") & c.flagsOfFirstMember, c.flagsOfFirstMember);

        auto archive = openArchive(folder / "out.zip");
        ASSERT_TRUE(archive->readDirectory());
        auto members = readAllMembers(*archive);
        EXPECT_EQ(members, files);
        expectMembersMatchUnzip(folder / "out.zip", members);
    }
}

// The tree comes only from member paths. "x" and "x/y" exist without folder entries, the explicit
// "x/y/" entry adds nothing, and a folder x can hold another x.
TEST(ZipArchive, FoldersAreMadeFromMemberPaths)
{
    ArchiveFile zip(ZipWriter().build({
        { "x/y/z.txt", "zzz" },
        { "x/a.txt", "aaa" },
        { "x/y/", "" }, // a folder entry adds nothing of its own
        { "top.txt", "top" },
        { "x/x/inner.txt", "inner" },
    }));
    ZipArchive& archive = *zip.archive;
    ASSERT_TRUE(archive.readDirectory());
    EXPECT_EQ(listing(archive), (std::vector<Entry> { { "top.txt", false }, { "x", true } }));
    std::string name;
    // The root holds more than one entry, so singleMember is false.
    EXPECT_FALSE(archive.singleMember(name));

    ASSERT_TRUE(archive.changeDirectory("\\x\\y"));
    std::string ignored;
    bool isDirectory;
    EXPECT_FALSE(archive.nextEntry(ignored, isDirectory)) << "a new folder is listed only after beginListing";
    EXPECT_EQ(listing(archive), (std::vector<Entry> { { "z.txt", false } }));
    ASSERT_TRUE(archive.openMember("z.txt"));
    EXPECT_EQ(readOpenMember(archive), "zzz");

    // ".." moves to the parent, here from \x\y to \x.
    ASSERT_TRUE(archive.changeDirectory(".."));
    EXPECT_EQ(listing(archive), (std::vector<Entry> { { "a.txt", false }, { "x", true }, { "y", true } }));
    EXPECT_FALSE(archive.openMember("y")) << "a folder is not a member";
    EXPECT_FALSE(archive.openMember("missing.txt"));
    // A relative name resolves against the current folder: from \x, "x" is \x\x, and \x\x has no x
    // of its own.
    EXPECT_TRUE(archive.changeDirectory("x")) << "x holds its own x";
    EXPECT_FALSE(archive.changeDirectory("x"));
    // Refused in turn: an empty path, a y that \x\x lacks, a missing absolute folder, a path
    // ending at a file, and an empty component from a doubled backslash.
    for (const char* bad : { "", "y", "\\nowhere", "\\x\\a.txt", "\\x\\\\y" })
        EXPECT_FALSE(archive.changeDirectory(bad)) << bad;
    // \x\x is still current after the refusals, so its one file is listed.
    EXPECT_EQ(listing(archive), (std::vector<Entry> { { "inner.txt", false } })) << "failed changes move nothing";
    EXPECT_TRUE(archive.changeDirectory("\\"));
    EXPECT_FALSE(archive.changeDirectory("..")) << "the root has no parent";
}

// singleMember is true only for one file alone at the root, and then gives its name; a file inside
// a folder, or two files, both give false.
TEST(ZipArchive, SingleMemberIsAFileAloneAtTheRoot)
{
    struct Case {
        std::vector<ZipMember> members;
        bool single;
    };
    const Case cases[] = {
        { { { "book.fb2", "x" } }, true },
        { { { "folder/book.fb2", "x" } }, false },
        { { { "a.fb2", "x" }, { "b.fb2", "y" } }, false },
    };
    for (const auto& c : cases) {
        ArchiveFile zip(ZipWriter().build(c.members));
        ASSERT_TRUE(zip.archive->readDirectory());
        std::string name;
        EXPECT_EQ(zip.archive->singleMember(name), c.single) << c.members[0].name;
        if (c.single) {
            EXPECT_EQ(name, c.members[0].name);
        }
    }
}

// Such names are normalised rather than refused. Leading ".." and "/" are dropped and "." and
// empty components are removed, so every member lands under the root.
TEST(ZipArchive, MemberNamesNeverLeaveTheArchiveTree)
{
    ArchiveFile zip(ZipWriter().build({
        { "../../etc/evil.txt", "1" },
        { "/absolute/path.txt", "2" },
        { "./a//b/./c.txt", "3" },
    }));
    ASSERT_TRUE(zip.archive->readDirectory());
    EXPECT_EQ(readAllMembers(*zip.archive),
        (std::map<std::string, Bytes> { { "etc/evil.txt", "1" }, { "absolute/path.txt", "2" }, { "a/b/c.txt", "3" } }));
}

TEST(ZipArchive, DeeplyNestedFoldersAreReachable)
{
    // 255 folders under "Книги", the deepest an archive may go, twice: once
    // under a name flagged as UTF-8, once under the same name in CP866, so
    // the two deep chains are merged.
    Bytes deep;
    std::string deepPath;
    for (int i = 0; i < 255; ++i) {
        deep += "a/";
        deepPath += "\\a";
    }
    // Both layouts are run so the result does not depend on sizes in the local header.
    for (bool descriptors : { false, true }) {
        // Host 0 with one name flagged 0x0800 and one not. 255 folders plus the top one make 256
        // levels, one fewer than the refused 257-level case.
        ArchiveFile zip(ZipWriter { 0, descriptors }.build({
            { "Книги/" + deep + "1.txt", "one", 8, 0x0800 },
            { "\x8A\xAD\xA8\xA3\xA8/" + deep + "2.txt", "two" },
        }));
        ASSERT_TRUE(zip.archive->readDirectory());
        // 2.txt being listed beside 1.txt in the deepest folder shows that both names decoded to
        // the same top folder.
        ASSERT_TRUE(zip.archive->changeDirectory("\\Книги" + deepPath));
        EXPECT_EQ(listing(*zip.archive), (std::vector<Entry> { { "1.txt", false }, { "2.txt", false } }));
        ASSERT_TRUE(zip.archive->openMember("2.txt"));
        EXPECT_EQ(readOpenMember(*zip.archive), "two");
    }
}

TEST(ZipArchive, ArchivesBeyondTheBoundsOfABookArchiveAreRefused)
{
    // Each folder level of a path is a node of the tree: 750 members of
    // 32,000 levels once took gigabytes to list.
    Bytes deep;
    for (int i = 0; i < 32000; ++i)
        deep += "d/";
    std::vector<ZipMember> deepMembers;
    for (int i = 0; i < 20; ++i)
        deepMembers.push_back({ deep + std::to_string(i), "x", 0 });
    Bytes level257;
    for (int i = 0; i < 257; ++i)
        level257 += "d/";
    // 1,100 members, each 250 folders deep in folders of its own: 276,100
    // files and folders.
    std::vector<ZipMember> wide;
    // Member i repeats "i/" 250 times, so no folder is shared: 1,100 × (250 folders + 1 file) =
    // 276,100 nodes, past 262,144.
    for (int i = 0; i < 1100; ++i) {
        Bytes path;
        for (int level = 0; level < 250; ++level)
            path += std::to_string(i) + "/";
        wide.push_back({ path + "f", "", 0 });
    }
    Bytes manyMembers;
    {
        std::vector<ZipMember> members;
        // Written as two bytes, 65,536 becomes 0 in the end record.
        for (int i = 0; i < 65536; ++i)
            members.push_back({ std::to_string(i), "", 0 });
        // Too many for the end record's 16-bit count: the walk sees them all.
        manyMembers = ZipWriter().build(members);
    }
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        { "paths 32,000 folders deep", ZipWriter().build(deepMembers) },
        { "paths 32,000 folders deep, streamed", ZipWriter { 3, true }.build(deepMembers) },
        { "a path 257 folders deep", ZipWriter().build({ { level257 + "f.txt", "x" } }) },
        { "more than 262,144 files and folders", ZipWriter().build(wide) },
        { "more than 65,535 members", manyMembers },
    };
    for (const auto& c : cases) {
        ArchiveFile zip(c.bytes);
        EXPECT_FALSE(zip.archive->readDirectory()) << c.what;
    }
}

// Each fault must make readDirectory fail outright rather than yield part of a tree.
TEST(ZipArchive, StructuralFaultsMakeTheArchiveUnreadable)
{
    Bytes good = ZipWriter().build({ { "a.txt", "alpha" }, { "b/c.txt", "gamma" } });
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases {
        { "two members with the same path", ZipWriter().build({ { "a/b.txt", "1" }, { "a/b.txt", "2" } }) },
        { "a member named like a folder", ZipWriter().build({ { "a", "1" }, { "a/b.txt", "2" } }) },
        { "a folder named like a member", ZipWriter().build({ { "a/b.txt", "1" }, { "a", "2" } }) },
        { "an empty name", ZipWriter().build({ { "", "1" } }) },
        { "not an archive", "This is not a valid zip file for tests" },
        { "an empty file", "" },
        { "junk before the first header", "junk" + good },
        { "no central directory", good.substr(0, good.find("PK\x01\x02")) },
        { "streamed, without its end record", ZipWriter { 3, true }.build({ { "a.txt", "alpha" } }).substr(0, 60) },
    };
    {
        Bytes bytes = ZipWriter { 3, true }.build({ { "a.txt", Bytes(1000, 'a') } });
        // The central record's local header offset moved past the data.
        bytes.replace(bytes.find("PK\x01\x02") + 42, 4, "\x00\x10\x00\x00", 4);
        cases.push_back({ "streamed, a central record pointing outside", bytes });
    }
    {
        Bytes bytes = ZipWriter { 3, true }.build({ { "a.txt", Bytes(1000, 'a') } });
        // Offset 20 of a central record is the compressed size.
        bytes.replace(bytes.find("PK\x01\x02") + 20, 4, "\x00\x00\x10\x00", 4); // compressed size 1 MiB
        cases.push_back({ "streamed, data running past the directory", bytes });
    }
    for (const auto& c : cases) {
        ArchiveFile zip(c.bytes);
        EXPECT_FALSE(zip.archive->readDirectory()) << c.what;
    }
}

TEST(ZipArchive, TruncatedArchivesFailWithoutReadingPastTheirEnd)
{
    // A stored member, a deflated one and a folder, in both layouts.
    std::vector<ZipMember> members { { "s.txt", sampleText(600, 4), 0 }, { "d/e.txt", sampleText(2000, 5) } };
    test::TemporaryFolder folder;
    for (bool descriptors : { false, true }) {
        Bytes whole = ZipWriter { 3, descriptors }.build(members);
        const std::size_t centralStart = whole.find("PK\x01\x02");
        // Every cut through the headers at both ends, a sample through the data.
        std::vector<std::size_t> cuts;
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            // Every cut in the first 100 bytes and in the last 200, and every 17th cut in between.
            if (cut < 100 || cut + 200 > whole.size() || cut % 17 == 0)
                cuts.push_back(cut);
        }
        for (std::size_t cut : cuts) {
            // A new file each time: rewriting one file waits for the disk.
            auto path = folder / (std::to_string(descriptors) + "-" + std::to_string(cut) + ".zip");
            test::writeFileBytes(path, std::string_view(whole).substr(0, cut));
            auto archive = openArchive(path);
            bool read = archive->readDirectory();
            // The walk needs the first 30 bytes of the central directory; a
            // streamed archive needs its end record.
            EXPECT_EQ(read, !descriptors && cut >= centralStart + 30) << "cut at " << cut;
            if (read) {
                auto back = readAllMembers(*archive);
                EXPECT_EQ(back["s.txt"], members[0].data);
                EXPECT_EQ(back["d/e.txt"], members[1].data);
            }
        }
    }
}

TEST(ZipArchive, UnsupportedMethodsAreInvisible)
{
    for (bool descriptors : { false, true }) {
        // Method 12 is neither stored nor deflate, so that member drops out of the listing while
        // the stored one stays.
        ArchiveFile zip(ZipWriter { 3, descriptors }.build({ { "bzip2.txt", "BZh9", 12 }, { "plain.txt", "plain", 0 } }));
        ASSERT_TRUE(zip.archive->readDirectory());
        EXPECT_EQ(listing(*zip.archive), (std::vector<Entry> { { "plain.txt", false } }));
    }
}

TEST(ZipArchive, DamagedOrMisreportedDeflateDataEndsTheMemberEarly)
{
    Bytes text = sampleText(5 * test::TestBlockSize, 6);
    {
        Bytes bytes = ZipWriter().build({ { "a.txt", text } });
        // Garble the middle of the deflate data.
        for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
            bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
        ArchiveFile zip(bytes);
        ASSERT_TRUE(zip.archive->readDirectory());
        ASSERT_TRUE(zip.archive->openMember("a.txt"));
        Bytes back = readOpenMember(*zip.archive);
        // Output stops early, yet the first 1,000 bytes, inflated before the damage, are right.
        EXPECT_LT(back.size(), text.size());
        EXPECT_EQ(back.substr(0, 1000), text.substr(0, 1000));
    }
    struct Case {
        std::uint32_t claimed;
        std::size_t delivered;
    };
    const Case cases[] = {
        { static_cast<std::uint32_t>(text.size()) * 3, text.size() }, // the data ends first
        { 12345, 12345 }, // the recorded size ends first
    };
    for (const auto& c : cases) {
        ZipMember member { "a.txt", text };
        member.claimedSize = c.claimed;
        ArchiveFile zip(ZipWriter().build({ member }));
        ASSERT_TRUE(zip.archive->readDirectory());
        ASSERT_TRUE(zip.archive->openMember("a.txt"));
        // size() reports the claimed size, not what the data inflates to.
        EXPECT_EQ(zip.archive->size(), c.claimed);
        EXPECT_EQ(readOpenMember(*zip.archive), text.substr(0, c.delivered)) << c.claimed;
    }
}

TEST(ZipArchive, SeekingBackInADeflatedMemberGivesTheSameBytes)
{
    Bytes text = sampleText(6 * test::TestBlockSize + 321, 7);
    // Stored data is checked too, so the same seek pattern covers both methods.
    for (std::uint16_t method : { 8, 0 }) {
        ArchiveFile zip(ZipWriter().build({ { "a.txt", text, method } }));
        ASSERT_TRUE(zip.archive->readDirectory());
        ASSERT_TRUE(zip.archive->openMember("a.txt"));
        ByteStream stream(std::make_unique<BorrowedSource>(*zip.archive));
        std::mt19937 random(8);
        for (int i = 0; i < 60; ++i) {
            // Reads that start near the end give fewer than 100 bytes, and substr shortens the
            // expected text to match.
            std::uint32_t at = static_cast<std::uint32_t>(random() % text.size());
            stream.seek(at);
            char bytes[100];
            int got = stream.read(bytes, sizeof bytes);
            ASSERT_EQ(Bytes(bytes, static_cast<std::size_t>(got)), text.substr(at, sizeof bytes)) << "at " << at;
        }
    }
}

// Reads 300 bytes at each offset in turn and compares them with the text.
void expectBytesAt(ByteStream& stream, const Bytes& text, const std::vector<std::uint32_t>& offsets)
{
    for (std::uint32_t at : offsets) {
        stream.seek(at);
        char bytes[300];
        int got = stream.read(bytes, sizeof bytes);
        ASSERT_EQ(Bytes(bytes, static_cast<std::size_t>(std::max(got, 0))), text.substr(at, sizeof bytes)) << "at " << at;
    }
}

// Offsets around the member's ends and around each point, backwards,
// forwards past points, and at random.
std::vector<std::uint32_t> offsetsAround(const std::vector<ResumePoint>& points, std::uint32_t size)
{
    const std::uint32_t block = test::TestBlockSize;
    // Reads start at the first bytes, the first block boundary and near the end; offsets past the
    // end are then dropped by the near < size check.
    std::vector<std::uint32_t> offsets { 0, 1, block - 1, block, size - 1, size - 100, size - block };
    for (const ResumePoint& point : points) {
        const std::uint32_t at = point.output;
        for (std::uint32_t near : { at - block - 1, at - 1, at, at + 1, at + block - 1, at + block })
            if (near < size)
                offsets.push_back(near);
    }
    std::vector<std::uint32_t> shuffled = offsets;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(10));
    // Each offset is visited three times: in reverse order, in forward order, and shuffled with a
    // fixed seed, so backward seeks, forward seeks and jumps all use the points.
    std::vector<std::uint32_t> order(offsets.rbegin(), offsets.rend());
    order.insert(order.end(), offsets.begin(), offsets.end());
    order.insert(order.end(), shuffled.begin(), shuffled.end());
    return order;
}

TEST(ZipArchive, SeekPointsGiveTheBytesOfAFreshInflate)
{
    // Past four intervals, with a tail that is no whole block.
    const std::uint32_t interval = ZipArchive::MinimumSeekInterval;
    // Four intervals plus 512 KiB plus 77 bytes gives four points, and the tail is not a whole
    // block.
    Bytes text = sampleText(4 * interval + 512 * 1024 + 77, 9);
    const Bytes zipBytes = ZipWriter().build({ { "a.txt", text } });
    ArchiveFile zip(zipBytes);
    ASSERT_TRUE(zip.archive->readDirectory());
    ASSERT_TRUE(zip.archive->openMember("a.txt"));
    ASSERT_EQ(zip.archive->seekPointInterval(), interval);
    ByteStream stream(std::make_unique<BorrowedSource>(*zip.archive));
    // The load reads the member whole first, which keeps the points: one at
    // the first deflate block boundary past each interval, with its window.
    ASSERT_EQ(readOpenMember(*zip.archive), text);
    const std::vector<ResumePoint> points = zip.archive->resumePoints();
    ASSERT_EQ(points.size(), 4u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_GE(points[i].output, (i + 1) * interval);
        EXPECT_LT(points[i].output, (i + 1) * interval + 512 * 1024);
        EXPECT_EQ(points[i].window.size(), 32768u);
    }
    // The points cost more than four 32 KiB windows but under four times 33 KiB, so each adds
    // under 1 KiB beyond its window.
    EXPECT_GT(zip.archive->seekPointBytes(), 4u * 32768);
    EXPECT_LT(zip.archive->seekPointBytes(), 4u * 33 * 1024);

    const auto size = static_cast<std::uint32_t>(text.size());
    const std::vector<std::uint32_t> offsets = offsetsAround(points, size);
    expectBytesAt(stream, text, offsets);

    // Another open of the same bytes takes the points and reads from them,
    // not from the member's start: with the first 200 KiB of its deflate
    // data garbled, every block past the first point is still right.
    Bytes garbled = zipBytes;
    // Garbled from byte 1,000 of the archive, past its headers, up to 200 KiB.
    for (std::size_t i = 1000; i < 200 * 1024; ++i)
        garbled[i] = static_cast<char>(garbled[i] ^ 0x5A);
    ArchiveFile other(garbled);
    ASSERT_TRUE(other.archive->readDirectory());
    ASSERT_TRUE(other.archive->openMember("a.txt"));
    // Reading the last point's block before the points are adopted shows that the garbled stream
    // cannot reach it from the start.
    other.archive->seekBlock(points.back().output / test::TestBlockSize * test::TestBlockSize);
    std::vector<unsigned char> block(test::TestBlockSize);
    EXPECT_EQ(other.archive->readBlock(block.data()), 0) << "the garbled data ends the member early";
    ASSERT_TRUE(other.archive->adoptResumePoints(points));
    EXPECT_EQ(other.archive->seekPointCount(), 4u);
    ByteStream otherStream(std::make_unique<BorrowedSource>(*other.archive));
    std::vector<std::uint32_t> past;
    std::copy_if(offsets.begin(), offsets.end(), std::back_inserter(past),
        [&](std::uint32_t at) { return at / test::TestBlockSize * test::TestBlockSize >= points.front().output; });
    expectBytesAt(otherStream, text, past);

    // The points belong to the open member: opening it again drops them.
    ASSERT_TRUE(zip.archive->openMember("a.txt"));
    EXPECT_EQ(zip.archive->seekPointCount(), 0u);
    EXPECT_EQ(zip.archive->seekPointBytes(), 0u);
}

TEST(ZipArchive, PointsThatDoNotFitTheMemberAreRefused)
{
    const std::uint32_t interval = ZipArchive::MinimumSeekInterval;
    Bytes text = sampleText(2 * interval + 512 * 1024, 13);
    // The stored member is there to check that a stored member refuses points.
    ArchiveFile zip(ZipWriter().build({ { "a.txt", text }, { "stored.txt", text, 0 } }));
    ASSERT_TRUE(zip.archive->readDirectory());
    ASSERT_TRUE(zip.archive->openMember("a.txt"));
    ASSERT_EQ(readOpenMember(*zip.archive), text);
    const std::vector<ResumePoint> good = zip.archive->resumePoints();
    ASSERT_EQ(good.size(), 2u);

    using Change = void (*)(std::vector<ResumePoint>&);
    const std::pair<const char*, Change> cases[] = {
        { "out of order", [](auto& p) { std::swap(p[0], p[1]); } },
        { "twice the same", [](auto& p) { p[1] = p[0]; } },
        { "past the member's end", [](auto& p) { p[1].output = 0xFFFFFF00u; } },
        { "at its start", [](auto& p) { p[0].output = 0; } },
        { "input past its data", [](auto& p) { p[1].input += 100u << 20; } },
        { "input before its data", [](auto& p) { p[0].input = 0; } },
        { "nine bits", [](auto& p) { p[0].bits = 8; } },
        { "a short window", [](auto& p) { p[0].window.pop_back(); } },
        { "too many", [](auto& p) { p.insert(p.end(), ZipArchive::MaximumSeekPoints, p.back()); } },
    };
    for (const auto& [what, change] : cases) {
        ASSERT_TRUE(zip.archive->openMember("a.txt"));
        std::vector<ResumePoint> points = good;
        change(points);
        EXPECT_FALSE(zip.archive->adoptResumePoints(points)) << what;
        // A refused set leaves no points at all, not the part that fitted.
        EXPECT_EQ(zip.archive->seekPointCount(), 0u) << what;
    }
    ASSERT_TRUE(zip.archive->openMember("stored.txt"));
    EXPECT_FALSE(zip.archive->adoptResumePoints(good));
    // A stored member refuses any non-empty set but accepts an empty one.
    EXPECT_TRUE(zip.archive->adoptResumePoints({}));
}

TEST(ZipArchive, APointNearTheEndKeepsTheLastPagesNear)
{
    // Two intervals and 600 KiB: the last interval point is about 600 KiB
    // from the end, so one more is kept past EndReach before it.
    const std::uint32_t interval = ZipArchive::MinimumSeekInterval;
    Bytes text = sampleText(2 * interval + 600 * 1024, 11);
    ArchiveFile zip(ZipWriter().build({ { "a.txt", text } }));
    ASSERT_TRUE(zip.archive->readDirectory());
    ASSERT_TRUE(zip.archive->openMember("a.txt"));
    ByteStream stream(std::make_unique<BorrowedSource>(*zip.archive));
    ASSERT_EQ(readOpenMember(*zip.archive), text);
    const std::vector<ResumePoint> points = zip.archive->resumePoints();
    ASSERT_EQ(points.size(), 3u);
    const auto size = static_cast<std::uint32_t>(text.size());
    const std::uint32_t block = test::TestBlockSize;
    // size - EndReach rounded down to a block boundary; the extra point must be at or past it.
    const std::uint32_t nearEnd = (size - ZipArchive::EndReach) / block * block;
    EXPECT_GE(points.back().output, nearEnd);
    expectBytesAt(stream, text, offsetsAround(points, size));

    // A member whose last interval point is that near already keeps no more.
    Bytes shorter = sampleText(2 * interval + 200 * 1024, 12);
    ArchiveFile other(ZipWriter().build({ { "b.txt", shorter } }));
    ASSERT_TRUE(other.archive->readDirectory());
    ASSERT_TRUE(other.archive->openMember("b.txt"));
    ASSERT_EQ(readOpenMember(*other.archive), shorter);
    // Two intervals plus 200 KiB: only the two interval points are kept.
    EXPECT_EQ(other.archive->seekPointCount(), 2u);
}

TEST(ZipArchive, ReadingAheadGivesTheSameBytesWhateverTheReaderDoes)
{
    const Bytes text = sampleText(ZipArchive::ReadAheadMinimum + 2 * 1024 * 1024 + 777, 14);
    const auto size = static_cast<std::uint32_t>(text.size());
    const Bytes zipBytes = ZipWriter().build({ { "a.txt", text }, { "b.txt", "another member" } });
    // Each block size gets a fresh context and archive, so read-ahead state does not carry between
    // runs.
    for (std::uint32_t blockSize : { test::TestBlockSize, MaximumBlockSize }) {
        SCOPED_TRACE("blocks of " + std::to_string(blockSize));
        test::SourceTestContext context(blockSize);
        ArchiveFile zip(zipBytes, context.context);
        ASSERT_TRUE(zip.archive->readDirectory());
        ASSERT_TRUE(zip.archive->openMember("a.txt"));
        ByteStream stream(std::make_unique<BorrowedSource>(*zip.archive));
        auto readFrom = [&](std::uint32_t at, std::uint32_t count) {
            stream.seek(at);
            Bytes bytes(count, '\0');
            bytes.resize(static_cast<std::size_t>(std::max(stream.read(bytes.data(), static_cast<int>(count)), 0)));
            return bytes;
        };
        // Straight through: reading ahead starts after a while.
        EXPECT_EQ(readFrom(0, 512 * 1024), text.substr(0, 512 * 1024));
        // (A block of 1 MiB is as much as reading ahead waits for.)
        const bool smallBlocks = blockSize < ZipArchive::ReadAheadAfter;
        if (smallBlocks) {
            EXPECT_FALSE(zip.archive->readingAhead());
        }
        EXPECT_EQ(readFrom(512 * 1024, 2 * 1024 * 1024), text.substr(512 * 1024, 2 * 1024 * 1024));
        EXPECT_TRUE(zip.archive->readingAhead());

        // Seeks inside what is inflated ahead keep it; others stop it.
        struct Step {
            std::uint32_t at;
            bool stillAhead;
        };
        const std::uint32_t here = stream.position();
        // Three reads inside the stretch already inflated ahead, then a jump near the end and a
        // jump back to just past 1 MiB, both outside it.
        const Step steps[] = {
            { here + 100 * 1024, true },
            { here + 100 * 1024 + 300, true },
            { here + 600 * 1024, true },
            { size - 1000, false },
            { 1024 * 1024 + 5, false },
        };
        for (const Step& step : steps) {
            EXPECT_EQ(readFrom(step.at, 300), text.substr(step.at, 300)) << "at " << step.at;
            if (smallBlocks) {
                EXPECT_EQ(zip.archive->readingAhead(), step.stillAhead) << "at " << step.at;
            }
        }
        // Straight on to the end, reading ahead again on the way.
        const std::uint32_t from = stream.position();
        // Reads from wherever the steps left the stream through to the end; passing size as the
        // count lets read stop at the member's end.
        EXPECT_EQ(readFrom(from, size), text.substr(from));
        // One point past each MiB but the last, which has no block boundary
        // after it.
        EXPECT_EQ(zip.archive->seekPointCount(), 5u);
        // Stopped in the middle by another member, by reading the directory
        // again, and by the archive's end.
        ASSERT_TRUE(zip.archive->openMember("a.txt"));
        EXPECT_EQ(readOpenMember(*zip.archive), text);
        // The reads are left running at 3 MiB so that the next openMember interrupts read-ahead
        // mid-way.
        readFrom(0, 3 * 1024 * 1024);
        ASSERT_TRUE(zip.archive->openMember("b.txt"));
        EXPECT_FALSE(zip.archive->readingAhead());
        EXPECT_EQ(readOpenMember(*zip.archive), "another member");
        ASSERT_TRUE(zip.archive->openMember("a.txt"));
        readFrom(0, 3 * 1024 * 1024);
        EXPECT_TRUE(zip.archive->readingAhead());
        // Reading the directory again stops read-ahead and drops the points; the member can still
        // be opened and read afterwards.
        ASSERT_TRUE(zip.archive->readDirectory());
        EXPECT_FALSE(zip.archive->readingAhead());
        EXPECT_EQ(zip.archive->seekPointCount(), 0u);
        ASSERT_TRUE(zip.archive->openMember("a.txt"));
        readFrom(0, 3 * 1024 * 1024);
    }
}

TEST(ZipArchive, SeekPointsAreBoundedForAnyMemberSize)
{
    // Only the recorded size sets the interval; the data may end long before.
    struct Case {
        std::uint32_t claimed;
        std::uint32_t interval;
    };
    const std::uint32_t block = test::TestBlockSize;
    const Case cases[] = {
        { 1000, ZipArchive::MinimumSeekInterval },
        { 33 * ZipArchive::MinimumSeekInterval, ZipArchive::MinimumSeekInterval + block },
        { 0xFFFFFFFFu, (0xFFFFFFFFu / 33 + 1 + block - 1) / block * block },
    };
    for (const auto& c : cases) {
        ZipMember member { "a.txt", "some text" };
        member.claimedSize = c.claimed;
        ArchiveFile zip(ZipWriter().build({ member }));
        ASSERT_TRUE(zip.archive->readDirectory());
        ASSERT_TRUE(zip.archive->openMember("a.txt"));
        EXPECT_EQ(zip.archive->seekPointInterval(), c.interval) << c.claimed;
        // With that interval, even a 4 GiB claim yields at most MaximumSeekPoints + 1 intervals.
        EXPECT_LE(std::uint64_t { c.claimed } / zip.archive->seekPointInterval(), ZipArchive::MaximumSeekPoints + 1);
    }
}

TEST(ZipArchive, DescriptionNamesTheCompression)
{
    // 4000 bytes that deflate to exactly 2000 would be hard to make; the
    // claimed size gives the ratio instead.
    ZipMember half { "half.txt", Bytes(1000, 'a') };
    Bytes deflatedSize = rawDeflate(half.data, 6);
    // A claimed size twice the deflated size makes compressed over uncompressed come out at 0.50.
    half.claimedSize = static_cast<std::uint32_t>(deflatedSize.size() * 2);
    ArchiveFile zip(ZipWriter().build({ half, { "stored.txt", "plain", 0 }, { "empty.txt", "" } }));
    std::string text;
    zip.archive->describe(text);
    // Before any member is opened, the description says so.
    EXPECT_EQ(text, "No open file");
    ASSERT_TRUE(zip.archive->readDirectory());
    const std::pair<const char*, const char*> cases[] = {
        { "half.txt", "ZIP, deflated (0.50)" },
        { "stored.txt", "ZIP, stored" },
        { "empty.txt", "ZIP, stored" },
    };
    for (const auto& [member, description] : cases) {
        ASSERT_TRUE(zip.archive->openMember(member));
        zip.archive->describe(text);
        EXPECT_EQ(text, description);
    }
}

TEST(ZipArchive, MemberNamesDecodeByFlagHostAndSetting)
{
    const Bytes cp1251 = "\xCA\xED\xE8\xE3\xE8/\xC2\xEE\xE9\xED\xE0.txt";
    const Bytes cp866 = "\x8A\xAD\xA8\xA3\xA8/\x82\xAE\xA9\xAD\xA0.txt";
    const Bytes koi8r = "\xEB\xCE\xC9\xC7\xC9/\xF7\xCF\xCA\xCE\xC1.txt";
    const Bytes utf8 = "Книги/Война.txt";
    struct Case {
        const char* what;
        const char* setting;
        std::uint8_t host;
        std::vector<ZipMember> members;
    };
    // Each case's bytes, decoded by its flag, host and setting, must give the same UTF-8 path.
    const Case cases[] = {
        { "NTFS host", "", 11, { { cp1251, "x" } } },
        { "host 5", "", 5, { { koi8r, "x" } } },
        { "MS-DOS host", "", 0, { { cp866, "x" } } },
        { "Unix host, UTF-8 names", "", 3, { { utf8, "x" } } },
        { "macOS host, UTF-8 names", "", 19, { { utf8, "x" } } },
        { "Unix host, names that are not UTF-8", "", 3, { { cp866, "x" } } },
        { "UTF-8 flag beside an old code page", "", 0, { { utf8, "x", 8, 0x0800 }, { "\x8A\xAD\xA8\xA3\xA8/" "2.txt", "y" } } },
        { "configured code page", "KOI8-R", 3, { { koi8r, "x" } } },
        { "configured code page by its display name", "ANSI - Cyrillic", 0, { { cp1251, "x" } } },
        { "unknown configured code page", "no-such-encoding", 11, { { cp1251, "x" } } },
        { "the flag wins over the setting", "cp866", 0, { { utf8, "x", 8, 0x0800 } } },
    };
    for (bool descriptors : { false, true }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (descriptors ? ", streamed" : ""));
            ZipEncodingSetting encoding(c.setting);
            ArchiveFile zip(ZipWriter { c.host, descriptors }.build(c.members), encoding.context());
            ASSERT_TRUE(zip.archive->readDirectory());
            // A second member adds 2.txt in the same folder, as in the mixed-flag case.
            std::map<std::string, Bytes> expected { { "Книги/Война.txt", "x" } };
            if (c.members.size() > 1)
                expected["Книги/2.txt"] = "y";
            EXPECT_EQ(readAllMembers(*zip.archive), expected);
        }
    }
}

TEST(ZipArchive, CorpusArchives)
{
    struct Case {
        const char* zip;
        bool readable;
        std::vector<std::pair<const char*, const char*>> sameAs; // member path, corpus file
    };
    const Case cases[] = {
        { "zip/tolstoy_voina_i_mir_kniga1.fb2.zip", true,
            { { "tolstoy_voina_i_mir_kniga1.fb2", "fb2/tolstoy_voina_i_mir_kniga1.fb2" } } },
        { "zip/library_deflated_cyrillic_names_utf8_noflag.zip", true,
            { { "Библиотека/Пушкин А.С/Капитанская дочка.txt", "txt/ru/pushkin_kapitanskaya_dochka.cp1251.txt" } } },
        { "zip/utf8_flag_cyrillic_names.zip", true, {} },
        { "zip/cp866_names_no_utf8_flag.zip", true, { { "КНИГИ/Гоголь Н.В. - Вий.txt", "txt/ru/gogol_viy.cp866.crlf.txt" } } },
        { "zip/library_stored.zip", true, {} },
        { "zip/streamed_data_descriptor.zip", true, {} },
        { "zip/nested_zip_in_zip.zip", true, { { "tolstoy_voina_i_mir_kniga1.fb2.zip", "zip/tolstoy_voina_i_mir_kniga1.fb2.zip" } } },
        { "zip/MALFORMED_corrupt_prestuplenie.fb2.zip", false, {} },
        { "zip/NOT_ZIP_sopds_badfile.zip", false, {} },
    };
    bool haveUnzip = test::haveProgram("unzip");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zip);
        ZELBO_CORPUS_FILE(path, c.zip);
        auto archive = openArchive(path);
        // Malformed and non-ZIP files must fail readDirectory; the rest must read.
        ASSERT_EQ(archive->readDirectory(), c.readable);
        if (!c.readable)
            continue;
        auto members = readAllMembers(*archive);
        for (const auto& [member, file] : c.sameAs) {
            ZELBO_CORPUS_FILE(expected, file);
            auto bytes = test::readFileBytes(expected);
            ASSERT_TRUE(members.contains(member)) << member;
            // Each named member must be byte for byte equal to its corpus file; a nested archive
            // is compared as raw bytes, not opened.
            EXPECT_TRUE(members[member] == Bytes(bytes.begin(), bytes.end())) << member;
        }
        // Without unzip, only the listed corpus files are checked.
        if (haveUnzip)
            expectMembersMatchUnzip(path, members);
    }
}

}
}
