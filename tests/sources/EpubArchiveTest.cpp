#include "sources/EpubArchive.h"

#include "platform/File.h"
#include "sources/ZipArchive.h"
#include "tests/support/TestContext.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace zelbo {
namespace {

// `bytes` little-endian bytes of `value`, zeros past its fourth byte.
void putLittle(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(i < 4 ? value >> (8 * i) : 0);
}

std::string rawDeflate(const std::string& data)
{
    z_stream stream {};
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A ZIP archive of the members, in order, deflated unless their name is
// "mimetype" (as EPUBs store it).
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& members)
{
    std::string out, central;
    for (const auto& [name, data] : members) {
        const bool stored = name == "mimetype";
        const std::string bytes = stored ? data : rawDeflate(data);
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const auto offset = static_cast<std::uint32_t>(out.size());
        auto header = [&](std::string& to, bool local) {
            putLittle(to, local ? 0x04034B50 : 0x02014B50, 4);
            if (!local)
                putLittle(to, 0x0314, 2); // made on Unix: names in UTF-8
            putLittle(to, 20, 2);
            putLittle(to, 0, 2);
            putLittle(to, stored ? 0 : 8, 2);
            putLittle(to, 0, 4);
            putLittle(to, crc, 4);
            putLittle(to, static_cast<std::uint32_t>(bytes.size()), 4);
            putLittle(to, static_cast<std::uint32_t>(data.size()), 4);
            putLittle(to, static_cast<std::uint32_t>(name.size()), 2);
            putLittle(to, 0, 2);
            if (!local) {
                putLittle(to, 0, 2 + 2 + 2 + 4);
                putLittle(to, offset, 4);
            }
            to += name;
        };
        header(out, true);
        out += bytes;
        header(central, false);
    }
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    putLittle(out, 0x06054B50, 4);
    putLittle(out, 0, 4);
    putLittle(out, static_cast<std::uint32_t>(members.size()), 2);
    putLittle(out, static_cast<std::uint32_t>(members.size()), 2);
    putLittle(out, static_cast<std::uint32_t>(central.size()), 4);
    putLittle(out, centralOffset, 4);
    putLittle(out, 0, 2);
    return out;
}

// An archive written to a file and opened, its directory read.
class ArchiveOf {
public:
    explicit ArchiveOf(const std::vector<std::pair<std::string, std::string>>& members)
    {
        test::writeFileBytes(folder / "book.epub", zipOf(members));
        FileOpenError error;
        archive = std::make_unique<ZipArchive>(File::open((folder / "book.epub").string(), error), context.context);
        EXPECT_TRUE(archive->readDirectory());
    }

    test::TemporaryFolder folder;
    test::SourceTestContext context;
    std::unique_ptr<ZipArchive> archive;
};

const char* const Container = "<container><rootfiles><rootfile full-path='OEBPS/content.opf' "
                              "media-type='application/oebps-package+xml'/></rootfiles></container>";

TEST(ZipEpubMembers, FindsMembersSpelledInAnotherCaseOrWithBackslashes)
{
    // A chapter larger than a block, so that it is read in several.
    std::string chapter = "<html><body>";
    while (chapter.size() < 100000)
        chapter += "<p>A line of the chapter, " + std::to_string(chapter.size()) + ".</p>";
    chapter += "</body></html>";
    ArchiveOf zip({ { "mimetype", "application/epub+zip" }, { "META-INF/container.xml", Container },
        { "OEBPS/Content.OPF",
            "<package version='2.0'><manifest><item id='a' href='Text/Chapter%201.xhtml' "
            "media-type='application/xhtml+xml'/><item id='b' href='Text/two.xhtml' media-type='application/xhtml+xml'/>"
            "</manifest><spine><itemref idref='a'/><itemref idref='b'/></spine></package>" },
        { "OEBPS/text/chapter 1.xhtml", chapter }, { "OEBPS\\Text\\two.xhtml", "<html/>" } });
    ZipEpubMembers members(*zip.archive);

    EXPECT_TRUE(members.exists("OEBPS/Content.OPF"));
    EXPECT_TRUE(members.exists("oebps/content.opf"));
    EXPECT_FALSE(members.exists("OEBPS/content.opf.bak"));
    EXPECT_EQ(members.archivePath("OEBPS/TEXT/Chapter 1.xhtml"), "OEBPS\\text\\chapter 1.xhtml");
    EXPECT_EQ(members.archivePath("oebps/text/two.xhtml"), "OEBPS\\Text\\two.xhtml");
    EXPECT_EQ(members.read("OEBPS/Text/Chapter 1.xhtml", 1 << 20), chapter);

    bool tooLarge = false;
    EXPECT_EQ(members.read("OEBPS/Text/Chapter 1.xhtml", chapter.size() - 1, &tooLarge), std::nullopt);
    EXPECT_TRUE(tooLarge);
    EXPECT_EQ(members.read("OEBPS/missing.xhtml", 1 << 20, &tooLarge), std::nullopt);
    EXPECT_FALSE(tooLarge);

    EpubPackage book;
    std::string detail;
    ASSERT_EQ(readEpubPackage(members, book, &detail), EpubError::None) << detail;
    ASSERT_EQ(book.spine.size(), 2u);
    EXPECT_TRUE(book.missing.empty());
}

TEST(ZipEpubMembers, LooksLikeEpubByItsMimetypeOrContainer)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> members;
        bool epub;
    };
    const Case cases[] = {
        { "mimetype", { { "mimetype", " application/epub+zip\r\n" }, { "a.xhtml", "<html/>" } }, true },
        { "container only", { { "meta-inf/CONTAINER.XML", Container } }, true },
        { "another type", { { "mimetype", "application/vnd.oasis.opendocument.text" }, { "content.xml", "<x/>" } },
            false },
        { "a book in an archive", { { "book.fb2", "<FictionBook/>" } }, false },
        { "a container elsewhere", { { "OEBPS/META-INF/container.xml", Container } }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveOf zip(c.members);
        EXPECT_EQ(looksLikeEpub(*zip.archive), c.epub);
    }
}

}
}
