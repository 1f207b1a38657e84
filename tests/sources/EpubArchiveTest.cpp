/*
 * Tests ZipEpubMembers, which looks up EPUB member paths in a real zip archive, and looksLikeEpub,
 * which decides from an archive's members whether it holds an EPUB. ArchiveOf writes the members
 * into a zip file in a temporary folder, opens it and reads its directory. Each test therefore
 * goes through the same file and archive code as a book on disk.
 */
#include "sources/EpubArchive.h"

#include "platform/File.h"
#include "sources/ZipArchive.h"
#include "tests/support/TestContext.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

// An archive written to a file and opened, its directory read.
class ArchiveOf {
public:
    // The members are destroyed in reverse order, so the archive closes its file before the
    // context goes and before the folder is removed.
    explicit ArchiveOf(const std::vector<std::pair<std::string, std::string>>& members)
    {
        test::writeFileBytes(folder / "book.epub", test::zipOf(members));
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

// Lookups ignore case and accept stored names that use backslashes. archivePath returns the stored
// spelling with backslash separators. The chapter grows past 100000 bytes, so reading it spans
// several blocks.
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
    // The package's own href 'Text/Chapter%201.xhtml' reaches 'text/chapter 1.xhtml' only through
    // this case-insensitive match.
    EXPECT_EQ(members.archivePath("OEBPS/TEXT/Chapter 1.xhtml"), "OEBPS\\text\\chapter 1.xhtml");
    EXPECT_EQ(members.archivePath("oebps/text/two.xhtml"), "OEBPS\\Text\\two.xhtml");
    EXPECT_EQ(members.read("OEBPS/Text/Chapter 1.xhtml", 1 << 20), chapter);

    // A member over the limit gives nullopt and sets tooLarge; a missing member gives nullopt and
    // clears the flag left set by the line before.
    bool tooLarge = false;
    EXPECT_EQ(members.read("OEBPS/Text/Chapter 1.xhtml", chapter.size() - 1, &tooLarge), std::nullopt);
    EXPECT_TRUE(tooLarge);
    EXPECT_EQ(members.read("OEBPS/missing.xhtml", 1 << 20, &tooLarge), std::nullopt);
    EXPECT_FALSE(tooLarge);

    // The whole package is read through these lookups, so both spine items resolve despite their
    // differing case and separators.
    EpubPackage book;
    std::string detail;
    ASSERT_EQ(readEpubPackage(members, book, &detail), EpubError::None) << detail;
    ASSERT_EQ(book.spine.size(), 2u);
    EXPECT_TRUE(book.missing.empty());
}

// The mimetype counts once surrounding whitespace is trimmed. A container counts in any case, but
// only under META-INF at the top of the archive; other mimetypes and plain book archives do not
// count.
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
