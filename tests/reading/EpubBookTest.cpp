// EPUB and HTML books opened as the reader opens them: small books made
// here for what each shows, the corpus books for what real producers make,
// and the malformed ones for what they say.

#include "reading/Book.h"
#include "document/DocumentFormat.h"
#include "document/Paragraph.h"
#include "reading/FileState.h"
#include "encodings/Utf.h"
#include "platform/File.h"
#include "sources/EpubArchive.h"
#include "sources/EpubPackage.h"
#include "sources/ArchivePath.h"
#include "sources/ZipArchive.h"
#include "tests/support/DocumentTestContext.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zelbo {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// Points every book here at OEBPS/content.opf; the malformed cases leave out this member or the
// package it names.
const char* const Container = R"(<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>)";

// Builds a package with a fixed identifier, the title "A Test" and a language, with extra metadata
// appended after them. Manifest and spine text is inserted as given, so callers pass whole item
// and itemref elements.
std::string opf(const std::string& manifest, const std::string& spine, const std::string& metadata = {})
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">
<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:identifier id="id">x</dc:identifier>
<dc:title>A Test</dc:title><dc:language>en</dc:language>)"
        + metadata + "</metadata><manifest>" + manifest + "</manifest><spine>" + spine + "</spine></package>";
}

// Wraps body markup in an XHTML page that declares the epub namespace, so epub:type attributes in
// the body mean something; head extras such as stylesheet links go after the title.
std::string page(const std::string& body, const std::string& head = {})
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops"><head><title>t</title>)"
        + head + "</head><body>" + body + "</body></html>";
}

// A small EPUB 3 of two chapters, a style sheet, a picture and a footnote.
Members smallBook()
{
    // The PNG signature and the start of a header chunk, with no image data; the information check
    // at the end of the first test expects this cover to report 2 x 3 pixels.
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + std::string("\0\0\0\rIHDR\0\0\0\x02\0\0\0\x03", 16);
    // The second chapter's member name has a space, but the manifest and the link in chapter one
    // write it as %20, so both lookups must decode the href first.
    return {
        { "mimetype", "application/epub+zip" },
        { "META-INF/container.xml", Container },
        { "OEBPS/content.opf",
            opf(R"(<item id="c1" href="Text/one.xhtml" media-type="application/xhtml+xml"/>
<item id="c2" href="Text/two%20words.xhtml" media-type="application/xhtml+xml"/>
<item id="css" href="Styles/book.css" media-type="text/css"/>
<item id="pic" href="Images/p.png" media-type="image/png" properties="cover-image"/>)",
                R"(<itemref idref="c1"/><itemref idref="c2"/>)",
                R"(<dc:creator>Ann Author</dc:creator>)") },
        { "OEBPS/Styles/book.css", ".loud { font-weight: bold } p.c { text-align: center }" },
        { "OEBPS/Images/p.png", png },
        { "OEBPS/Text/one.xhtml",
            page(R"(<h1>Chapter One</h1>
<p>Plain <span class="loud">loud</span> text&nbsp;here, and a note<a epub:type="noteref" href="#n1">1</a>.</p>
<p><a href="two%20words.xhtml#far">To chapter two</a></p>
<aside epub:type="footnote" id="n1"><p>The note's text.</p></aside>)",
                R"(<link rel="stylesheet" type="text/css" href="../Styles/book.css"/>)") },
        { "OEBPS/Text/two words.xhtml",
            page(R"(<h1>Chapter Two</h1><div><img src="../Images/p.png" alt="p"/></div>
<p class="c" id="far">Far away.</p><p><a href="https://example.org/">A web page</a></p>)",
                R"(<link rel="stylesheet" type="text/css" href="../Styles/book.css"/>)") },
    };
}

// Each test writes its book into a temporary folder and opens it through the test context, whose
// messages collect whatever the open reports.
class EpubBookTest : public ::testing::Test {
protected:
    // Returns the full path of the written file; cases that reuse a name write to the same path.
    std::string write(std::string_view name, const std::string& bytes)
    {
        const auto path = m_folder / name;
        test::writeFileBytes(path, bytes);
        return path.string();
    }
    std::unique_ptr<Book> open(const std::string& path) { return Book::open(m_context.context, path); }

    // Keeps empty and space-only paragraphs, so callers that compare texts filter them first.
    static std::vector<std::u16string> paragraphs(Book& book, std::int32_t body)
    {
        std::vector<std::u16string> texts;
        for (std::int32_t i = 0; i < book.paragraphCount(body); ++i)
            texts.push_back(book.paragraphText(body, i));
        return texts;
    }

    // The first paragraph of body 0 that starts with `start`; -1 when none.
    static std::int32_t paragraphWith(Book& book, std::u16string_view start)
    {
        for (std::int32_t i = 0; i < book.paragraphCount(0); ++i) {
            if (book.paragraphText(0, i).starts_with(start))
                return i;
        }
        return -1;
    }

    test::DocumentTestContext m_context;
    test::TemporaryFolder m_folder;
};

TEST_F(EpubBookTest, ChaptersReadAsOneBodyWithTheirNotesLinksAndPictures)
{
    auto book = open(write("small.epub", test::zipOf(smallBook())));
    // On failure the collected messages are printed, so a refused book shows its reason.
    ASSERT_TRUE(book) << ::testing::PrintToString(m_context.messages());
    EXPECT_EQ(book->document().format(), EpubFormat);
    // The stream argument, front(), is evaluated only when the expectation fails, which is when
    // there is a message to show.
    EXPECT_TRUE(m_context.messages().empty()) << m_context.messages().front();

    // The text paragraphs in order (a picture's paragraph holds spaces,
    // and empty lines part the chapters).
    std::vector<std::u16string> shown;
    int pictures = 0;
    // Pictures are counted by their paragraph flag, and zero-length paragraphs are dropped, so
    // only text is compared below.
    for (std::int32_t i = 0; i < book->paragraphCount(0); ++i) {
        Paragraph paragraph;
        book->document().getParagraph(paragraph, 0, i);
        if (paragraph.flags & ParagraphFlag::Picture)
            ++pictures;
        else if (paragraph.length > 0)
            shown.push_back(book->paragraphText(0, i));
    }
    EXPECT_EQ(pictures, 1);
    // The &nbsp; stays a U+00A0 and the note mark's "1" stays inline; the footnote's own text is
    // not here because it moved to the notes body.
    const std::vector<std::u16string> expected { u"Chapter One", u"Plain loud text\u00A0here, and a note1.",
        u"To chapter two", u"Chapter Two", u"Far away.", u"A web page" };
    EXPECT_EQ(shown, expected);

    // The footnote left the flow for a notes body, where its mark leads.
    ASSERT_EQ(book->document().bodyCount(), 3);
    // Of the three bodies, body 1 is the notes body and holds the footnote's paragraph and nothing
    // else.
    EXPECT_EQ(book->document().bodyName(1), u"notes");
    EXPECT_EQ(paragraphs(*book, 1), std::vector<std::u16string> { u"The note's text." });

    // Every link leads where its href says, across chapters too.
    std::vector<std::u16string> targets;
    Position note, far;
    // Links are gathered in reading order: the note mark, the link to chapter two, then the web
    // link.
    for (std::int32_t i = 0; i < book->paragraphCount(0); ++i) {
        Paragraph paragraph;
        book->document().getParagraph(paragraph, 0, i);
        if (paragraph.flags & ParagraphFlag::Picture)
            continue;
        for (std::size_t l = 0; l < paragraph.links.size(); ++l)
            targets.emplace_back(paragraph.links[l].target);
    }
    ASSERT_EQ(targets.size(), 3u);
    // An internal target is "#" followed by the member path inside the archive, with the
    // chapter-relative href resolved against the chapter's folder and decoded, then "#" and the
    // fragment; an external URL is kept as written.
    EXPECT_EQ(targets[0], u"#OEBPS/Text/one.xhtml#n1");
    EXPECT_EQ(targets[1], u"#OEBPS/Text/two words.xhtml#far");
    EXPECT_EQ(targets[2], u"https://example.org/");
    // lookupWord takes the target without its leading "#" and fills a position; the footnote's
    // anchor must resolve into body 1.
    ASSERT_TRUE(book->document().lookupWord(targets[0].substr(1), note));
    EXPECT_EQ(note.body, 1);
    ASSERT_TRUE(book->document().lookupWord(targets[1].substr(1), far));
    ASSERT_EQ(book->paragraphText(far.body, far.paragraph), u"Far away.");

    // The style sheet made the span bold and centred the paragraph.
    Paragraph plain;
    // Index 0 is the "P" of "Plain", outside the span, and index 6 is the "l" of "loud", inside
    // the span with class loud.
    book->document().getParagraph(plain, 0, paragraphWith(*book, u"Plain"));
    ASSERT_GT(plain.length, 6);
    EXPECT_FALSE(plain.attributes[0] & CharAttribute::Bold);
    EXPECT_TRUE(plain.attributes[6] & CharAttribute::Bold);
    Paragraph centred;
    book->document().getParagraph(centred, 0, far.paragraph);
    // The p.c rule gives the centring; only the alignment bits are compared, so any other
    // paragraph flags do not matter.
    EXPECT_EQ(centred.flags & ParagraphFlag::AlignmentMask, ParagraphFlag::Centered);

    // The contents list the chapters' headings, as the book has no list.
    const FileState& state = book->fileState();
    // The package has no contents list, so the chapter headings become entries; entryTitle takes
    // the title from the book's paragraphs.
    ASSERT_GE(state.entryCount(), 2);
    EXPECT_EQ(state.entryTitle(0, book.get()), u"Chapter One");

    // Each line of the information is checked by substring, so other lines and their order may
    // change freely.
    const std::string information = book->information(Position {});
    EXPECT_NE(information.find("Title: A Test"), std::string::npos) << information;
    EXPECT_NE(information.find("Authors: Ann Author"), std::string::npos);
    EXPECT_NE(information.find("Cover: 2 x 3 pixels"), std::string::npos);
}

TEST_F(EpubBookTest, PublisherStylesOffLeaveTheStyleTableAlone)
{
    // With publisher styles off the book's style sheet is not applied; the same paragraph and
    // index 6 as in the first test now show no bold.
    m_context.styles.setPublisherStyles(false);
    auto book = open(write("small.epub", test::zipOf(smallBook())));
    ASSERT_TRUE(book);
    Paragraph paragraph;
    book->document().getParagraph(paragraph, 0, paragraphWith(*book, u"Plain"));
    ASSERT_GT(paragraph.length, 6);
    EXPECT_FALSE(paragraph.attributes[6] & CharAttribute::Bold);
}

// What a damaged or hostile book says: one message each, nothing stored,
// and never a crash (the sanitizer build runs this table too).
TEST_F(EpubBookTest, MalformedBooksSayWhatIsWrongAndStoreNothing)
{
    const std::string chapter = page("<p>text</p>");
    const std::string manifest = R"(<item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/>)";
    const std::string spine = R"(<itemref idref="c1"/>)";
    // Puts mimetype first, then the container and package unless a flag leaves them out, then the
    // extra members; extra is taken by value, so moving from it leaves the caller's list alone.
    auto book = [&](Members extra, bool withContainer = true, bool withOpf = true) {
        Members members { { "mimetype", "application/epub+zip" } };
        if (withContainer)
            members.emplace_back("META-INF/container.xml", Container);
        if (withOpf)
            members.emplace_back("OEBPS/content.opf", opf(manifest, spine));
        for (auto& member : extra)
            members.push_back(std::move(member));
        return test::zipOf(members);
    };
    // A million unclosed divs; the case expects the book still to open with text in body 0.
    std::string deep = R"(<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml"><body>)";
    for (int i = 0; i < 1000000; ++i)
        deep += "<div>";
    deep += "deep text</body></html>";
    std::string manyItems, manySpine;
    // 100,000 manifest items all point at the same c1.xhtml, and the spine names each of them
    // once.
    for (int i = 0; i < 100000; ++i) {
        manyItems += "<item id=\"i" + std::to_string(i) + "\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>";
        manySpine += "<itemref idref=\"i" + std::to_string(i) + "\"/>";
    }
    // A chapter whose headers claim it inflates to 4 GB.
    std::string claimsFourGigabytes = book({ { "OEBPS/c1.xhtml", chapter } });
    // ZIP local headers (PK 3 4) keep the file name at offset 30 and the uncompressed size at 22,
    // and central directory headers (PK 1 2) keep them at 46 and 24. Only records naming
    // OEBPS/c1.xhtml get the size replaced, while the compressed data is left as it was written.
    for (std::size_t at = 0; (at = claimsFourGigabytes.find("PK", at)) != std::string::npos; ++at) {
        const bool local = claimsFourGigabytes.compare(at, 4, "PK\x03\x04") == 0;
        const bool central = claimsFourGigabytes.compare(at, 4, "PK\x01\x02") == 0;
        const std::size_t nameAt = at + (local ? 30 : 46);
        if ((local || central) && claimsFourGigabytes.compare(nameAt, 14, "OEBPS/c1.xhtml") == 0)
            claimsFourGigabytes.replace(at + (local ? 22 : 24), 4, "\xF0\xFF\xFF\xFF");
    }
    // Only the size in the header chunk is large; the case expects the book to open anyway.
    const std::string hugePicture = std::string("\x89PNG\r\n\x1A\n", 8)
        + std::string("\0\0\0\rIHDR\0\x01\x86\xA0\0\x01\x86\xA0\x08\x02\0\0\0", 21);

    struct Case {
        const char* name;
        std::string bytes;
        const char* message; // a part of the one message; null when the book opens
    };
    // Each case gives the fragment that the single message must contain, or null when the book
    // should open. The spine whose only member is absent must give the same message as a package
    // with no spine.
    const Case cases[] = {
        { "not a ZIP", "PK\x03\x04 this is no archive at all", "This file is not a book" },
        { "no container", book({ { "OEBPS/c1.xhtml", chapter } }, false), "no container" },
        { "a container naming a missing package", book({ { "OEBPS/c1.xhtml", chapter } }, true, false),
            "package is missing" },
        { "a package without a spine",
            test::zipOf({ { "mimetype", "application/epub+zip" }, { "META-INF/container.xml", Container },
                { "OEBPS/content.opf",
                    R"(<package xmlns="http://www.idpf.org/2007/opf" version="3.0"><metadata/><manifest/></package>)" } }),
            "lists no chapters" },
        { "a spine naming only missing members", book({}), "lists no chapters" },
        { "rights.xml", book({ { "OEBPS/c1.xhtml", chapter }, { "META-INF/rights.xml", "<rights/>" } }),
            "protected (DRM)" },
        { "a 10^6-deep nesting", book({ { "OEBPS/c1.xhtml", deep } }), nullptr },
        { "a chapter that inflates to 4 GB", claimsFourGigabytes, "more than 2 GB" },
        { "a 50 MB style sheet",
            test::zipOf({ { "mimetype", "application/epub+zip" }, { "META-INF/container.xml", Container },
                { "OEBPS/content.opf",
                    opf(manifest + R"(<item id="s" href="s.css" media-type="text/css"/>)", spine) },
                { "OEBPS/s.css", std::string(50u << 20, '{') },
                { "OEBPS/c1.xhtml", page("<p>text</p>", R"(<link rel="stylesheet" href="s.css"/>)") } }),
            nullptr },
        { "100,000 spine items",
            test::zipOf({ { "mimetype", "application/epub+zip" }, { "META-INF/container.xml", Container },
                { "OEBPS/content.opf", opf(manyItems, manySpine) }, { "OEBPS/c1.xhtml", chapter } }),
            nullptr },
        { "a picture claiming 100,000 x 100,000 pixels",
            book({ { "OEBPS/c1.xhtml", page(R"(<p>text</p><img src="p.png"/>)") }, { "OEBPS/p.png", hugePicture } }),
            nullptr },
    };
    // A numbered name gives each case its own path, so the recent-files check below can only find
    // that case's own book.
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages are cleared first, so the count of exactly one covers this case alone.
        m_context.reporter.messages.clear();
        const std::string path = write("bad-" + std::to_string(++row) + ".epub", c.bytes);
        auto opened = open(path);
        // A book that opens must also have at least one paragraph in body 0, not merely avoid a
        // crash.
        if (!c.message) {
            ASSERT_TRUE(opened) << ::testing::PrintToString(m_context.messages());
            EXPECT_GT(opened->paragraphCount(0), 0);
            continue;
        }
        EXPECT_FALSE(opened);
        ASSERT_EQ(m_context.messages().size(), 1u) << ::testing::PrintToString(m_context.messages());
        EXPECT_NE(m_context.messages().front().find(c.message), std::string::npos) << m_context.messages().front();
        // A refused book must leave no entry in the recent list; the check matches stored paths
        // against the file name.
        const std::vector<std::string> recent = FileState::recentFiles(100, m_context.settings).paths;
        EXPECT_EQ(std::count_if(recent.begin(), recent.end(),
                      [&](const std::string& kept) { return kept.find(fileNameOfPath(path)) != std::string::npos; }),
            0);
    }
}

TEST_F(EpubBookTest, AnHtmlPageIsABookWhateverItsMarkup)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::u16string> paragraphs;
    };
    const Case cases[] = {
        { "XHTML", page("<h1>Title</h1><p>One &amp; two</p>"), { u"Title", u"One & two" } },
        { "HTML with unclosed paragraphs and a stray &",
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head><body><p>One & two<p>Three",
            { u"One & two", u"Three" } },
        { "windows-1251 by its meta",
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"></head><body><p>"
                "\xCF\xF0\xE8\xE2\xE5\xF2</p></body></html>",
            { u"Привет" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes page.html again, and each one is expected to open as HtmlFormat, the
        // XHTML case too.
        auto book = open(write("page.html", c.bytes));
        ASSERT_TRUE(book) << ::testing::PrintToString(m_context.messages());
        EXPECT_EQ(book->document().format(), HtmlFormat);
        std::vector<std::u16string> texts = paragraphs(*book, 0);
        // The erase removes every paragraph that is exactly one space, not just the one after the
        // heading.
        std::erase(texts, u" "); // the empty line below a heading
        EXPECT_EQ(texts, c.paragraphs);
    }
}

// Both kinds of list indent their items alike, and <u> underlines.
TEST_F(EpubBookTest, ListsIndentTheirItemsAndUnderliningShows)
{
    auto book = open(write("lists.html",
        page("<ul><li>dot</li></ul><ol><li>one</li></ol><p>plain <u>under</u></p>")));
    ASSERT_TRUE(book);
    Paragraph dot, one, plain;
    // The bullet and the "1. " number are part of the paragraph text, so the paragraphs are found
    // by those prefixes.
    book->document().getParagraph(dot, 0, paragraphWith(*book, u"\u2022 dot"));
    book->document().getParagraph(one, 0, paragraphWith(*book, u"1. one"));
    book->document().getParagraph(plain, 0, paragraphWith(*book, u"plain"));
    EXPECT_GT(dot.leftIndent, 0);
    EXPECT_EQ(dot.leftIndent, one.leftIndent);
    // "plain under" is 11 units, and index 6 is the first letter of "under".
    ASSERT_EQ(plain.length, 11);
    EXPECT_FALSE(plain.attributes[0] & CharAttribute::Underline);
    EXPECT_TRUE(plain.attributes[6] & CharAttribute::Underline);
}

// --- The corpus books ---------------------------------------------------------

// The calibre-made Tom Sawyer holds every paragraph of the FictionBook book
// it was made from, in order, and besides them only its own annotation,
// contents page and notes.
TEST_F(EpubBookTest, CorpusTomSawyerReadsAsTheFictionBookItWasMadeFrom)
{
    const auto epub = test::corpusBookPath("epub/twain_tom_sawyer_en.calibre.epub");
    const auto fb2 = test::corpusBookPath("fb2/twain_tom_sawyer_en.fb2");
    if (!epub || !fb2)
        GTEST_SKIP() << "the corpus is not here";
    auto fromEpub = open(*epub);
    auto fromFb2 = open(*fb2);
    ASSERT_TRUE(fromEpub && fromFb2);
    // Drops paragraphs made only of spaces and no-break spaces, the spacing lines that the two
    // formats add differently.
    auto nonEmpty = [](std::vector<std::u16string> texts) {
        std::erase_if(texts, [](const std::u16string& text) {
            return text.find_first_not_of(u" \u00A0") == std::u16string::npos;
        });
        return texts;
    };
    const std::vector<std::u16string> original = nonEmpty(paragraphs(*fromFb2, 0));
    const std::vector<std::u16string> converted = nonEmpty(paragraphs(*fromEpub, 0));
    ASSERT_GT(original.size(), 1000u);
    // The converted book may begin with paragraphs of its own, so the comparison starts where the
    // original's first paragraph appears.
    auto first = std::find(converted.begin(), converted.end(), original.front());
    ASSERT_NE(first, converted.end());
    // The check ensures std::equal below cannot read past the end of converted.
    ASSERT_GE(static_cast<std::size_t>(converted.end() - first), original.size());
    EXPECT_TRUE(std::equal(original.begin(), original.end(), first));
    // The ASSERT_GE above guarantees converted is at least as long as original, so this unsigned
    // subtraction cannot wrap.
    EXPECT_LT(converted.size() - original.size(), 60u);
}

// The live manual's contents tree is its NCX: every entry, at its level.
TEST_F(EpubBookTest, CorpusLiveManualContentsFollowItsNcx)
{
    const auto path = test::corpusBookPath("epub/debian_live_manual_en.epub");
    if (!path)
        GTEST_SKIP() << "the corpus is not here";
    auto book = open(*path);
    ASSERT_TRUE(book);
    // The NCX as the package reader reads it apart from the book.
    FileOpenError error;
    // The package is read a second time, straight from the archive and apart from Book::open, so
    // the book's entries are compared with the package's own list.
    ZipArchive archive(File::open(*path, error), m_context.context);
    ASSERT_TRUE(archive.readDirectory());
    ZipEpubMembers members(archive);
    EpubPackage package;
    ASSERT_EQ(readEpubPackage(members, package), EpubError::None);
    const std::vector<EpubNavEntry>& ncx = package.contents;
    const std::vector<ContentsEntry>& entries = book->fileState().entries();
    ASSERT_GT(ncx.size(), 100u);
    // Equal counts mean the book added no entries of its own, such as headings, beyond the NCX.
    ASSERT_EQ(entries.size(), ncx.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // NCX titles are UTF-8 while entry titles are UTF-16, hence the conversion before
        // comparing.
        EXPECT_EQ(book->fileState().entryTitle(static_cast<int>(i), book.get()), utf8ToUtf16(ncx[i].title)) << i;
        EXPECT_EQ(entries[i].level, ncx[i].level) << i;
    }
}

// The pandoc-made War and Peace: one chapter of 2.8 MB whose 520 footnotes
// are a notes body each note reference leads into.
TEST_F(EpubBookTest, CorpusWarAndPeaceNotesAreANotesBodyItsReferencesReach)
{
    const auto path = test::corpusBookPath("epub/tolstoy_voina_i_mir_kniga1.pandoc.epub");
    if (!path)
        GTEST_SKIP() << "the corpus is not here";
    auto book = open(*path);
    ASSERT_TRUE(book);
    ASSERT_EQ(book->document().bodyName(1), u"notes");
    int references = 0;
    int reached = 0;
    for (std::int32_t i = 0; i < book->paragraphCount(0); ++i) {
        Paragraph paragraph;
        book->document().getParagraph(paragraph, 0, i);
        // Every link in body 0 is counted, and a link counts as reached only if it starts with
        // "#", resolves through lookupWord and lands in body 1; equal totals mean every link is a
        // note reference.
        for (std::size_t l = 0; l < paragraph.links.size(); ++l) {
            ++references;
            Position target;
            const std::u16string_view href(paragraph.links[l].target);
            if (href.starts_with(u"#") && book->document().lookupWord(href.substr(1), target) && target.body == 1)
                ++reached;
        }
    }
    EXPECT_EQ(references, 520);
    EXPECT_EQ(reached, 520);
}

}
}
