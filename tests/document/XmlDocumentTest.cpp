/*
 * Runs XmlDocument over FictionBook XML built in memory and checks what it reads back. Each test
 * builds a book's bytes with the book helper and loads them through the fixture's load. That call
 * wraps the bytes in a memory stream and calls XmlDocument::load, optionally with a forced
 * encoding, a contents sink and a progress sink. The tests then query bodies, paragraphs, runs,
 * links, pictures and binaries. Loaded keeps the stream next to the document built from it,
 * because long text stays in the file and is read back later. Reported errors collect in the
 * shared DocumentTestContext, where the tests inspect them. FakeDecoder and RecordingProgress
 * record what the document asks of a picture decoder and a progress sink.
 */
#include "document/BinaryStream.h"
#include "document/ContentsSink.h"
#include "document/XmlDocument.h"
#include "encodings/CodePageTable.h"
#include "encodings/Utf.h"
#include "platform/ErrorReporter.h"
#include "sources/ByteStream.h"
#include "sources/ProgressSink.h"
#include "tests/support/DocumentTestContext.h"
#include "tests/support/MemorySource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelbo {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// Colour row 5 shifted into the colour bits of a character attribute. The tests expect emphasised
// text to carry exactly this value, with no Bold or Italic bit set.
constexpr std::uint16_t EmphasisColor = 5 << CharAttribute::ColorShift;

// A book with the FictionBook and XLink namespaces around the given parts.
std::string book(std::string_view bodies, std::string_view description = "", std::string_view prolog = "",
    std::string_view before = "")
{
    // The prolog goes between the XML declaration and the root, which is where a DOCTYPE with
    // internal entities has to be. `before` goes just inside the root, ahead of the description;
    // the stylesheet test puts its stylesheet elements there.
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    text += prolog;
    text += "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
            "xmlns:l=\"http://www.w3.org/1999/xlink\">";
    text += before;
    // An empty description leaves the element out. The tests still expect a #Description body in
    // that case, with no paragraphs.
    if (!description.empty())
        text += "<description>" + std::string(description) + "</description>";
    text += bodies;
    text += "</FictionBook>\n";
    return text;
}

std::string utf8(std::u16string_view text)
{
    // Paragraph text is UTF-16, so converting it lets the tests compare it with UTF-8 literals.
    return utf16ToUtf8(text);
}

// Keeps every range and position the document reports, in order. ProgressFollowsTheParser uses
// this to check for a single range and for positions that never go backwards.
class RecordingProgress final : public ProgressSink {
public:
    void setRange(std::uint32_t total) override { ranges.push_back(total); }
    void report(std::uint32_t position) override { positions.push_back(position); }
    std::vector<std::uint32_t> ranges;
    std::vector<std::uint32_t> positions;
};

// Members are destroyed in reverse order, so the document goes before the stream it was
// constructed from and whose bytes its runs can still refer to.
struct Loaded {
    std::unique_ptr<ByteStream> stream;
    std::unique_ptr<XmlDocument> document;
    // The result of load. It can be true even after a parse error has been reported, when the text
    // before the error is kept.
    bool ok { false };

    // Forwards to the document, so tests can write loaded->bodyCount().
    XmlDocument* operator->() const { return document.get(); }

    Paragraph paragraph(std::int32_t body, std::int32_t index) const
    {
        Paragraph p;
        // getParagraph fills the Paragraph in place. For a body or index out of range the tests
        // expect length 0, not a failure.
        document->getParagraph(p, body, index);
        return p;
    }
    std::string text(std::int32_t body, std::int32_t index) const
    {
        Paragraph p = paragraph(body, index);
        // Only the first `length` code units are taken from the text buffer.
        return utf8(std::u16string_view(p.text.data(), static_cast<std::size_t>(p.length)));
    }
    std::vector<std::string> texts(std::int32_t body) const
    {
        std::vector<std::string> all;
        // Stops before index paragraphCount, so the sentinel paragraph is left out. Empty
        // paragraphs, such as section openings and empty-line elements, come back as empty
        // strings.
        for (std::int32_t i = 0; i < document->paragraphCount(body); ++i)
            all.push_back(text(body, i));
        return all;
    }
    // The runs of the paragraph record of body `body`, paragraph `index`.
    std::vector<TextRun> runs(std::int32_t body, std::int32_t index) const
    {
        // The paragraph records of all bodies share one array, and bodyEntry(body).firstParagraph
        // is the body's first index into it. The description's records come first even though it
        // is the last body: body 0 starts at 6 in DescriptionBecomesTheLastBody.
        const XmlParagraphRecord& record
            = document->record(static_cast<std::uint32_t>(document->bodyEntry(body).firstParagraph + index));
        std::uint32_t first = 0, count = 0;
        // A record's runs field packs the first run index and the run count into one value, and
        // unpackSpan splits it into its two out-parameters.
        document->unpackSpan(record.runs, first, count);
        std::vector<TextRun> all;
        for (std::uint32_t i = 0; i < count; ++i)
            all.push_back(document->run(first + i));
        return all;
    }
};

class XmlDocumentTest : public ::testing::Test {
protected:
    Loaded load(std::string_view bytes, std::int32_t encoding = -1, ContentsSink* contents = nullptr,
        ProgressSink* progress = nullptr)
    {
        Loaded loaded;
        // The stream is built from a copy of the test's bytes, held by the Loaded that is
        // returned.
        loaded.stream = test::memoryStream(bytes);
        loaded.document = std::make_unique<XmlDocument>(m_context.context, progress, *loaded.stream, contents, nullptr);
        // With -1 the document takes the encoding from a byte-order mark or the declaration. A
        // code-page table row forces that row, even over the declaration, as the "chosen over the
        // declaration" case shows.
        loaded.ok = loaded.document->load(encoding);
        return loaded;
    }

    // Messages from every load in the test, in order. Tests compare the size before and after a
    // load, or look at back().
    const std::vector<std::string>& errors() const { return m_context.messages(); }

    test::DocumentTestContext m_context;
};

TEST_F(XmlDocumentTest, DescriptionBecomesTheLastBody)
{
    struct Case {
        const char* author;
    };
    const Case cases[] = {
        { "<author>\n  <first-name>Лев</first-name>\n  <last-name>Толстой</last-name>\n</author>" },
        { "<author><first-name>Лев</first-name><last-name>Толстой</last-name></author>" },
        { "<author><first-name>Лев</first-name> <last-name>Толстой </last-name></author>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.author);
        // The p placed directly in title-info is expected to be dropped: it is not among the
        // description's five lines below.
        std::string description = std::string("<title-info><genre>prose</genre>") + c.author
            + "<book-title>Война</book-title><p>dropped outside content</p>"
              "<sequence name=\"Война и мир\" number=\"1\"/></title-info>";
        Loaded loaded = load(book("<body><section><p>Text</p></section></body>", description));
        ASSERT_TRUE(loaded.ok);
        // The description becomes the last body. bodyName one past the end gives an empty name
        // rather than failing.
        ASSERT_EQ(loaded->bodyCount(), 2);
        EXPECT_EQ(loaded->bodyName(0), u"Main");
        EXPECT_EQ(loaded->bodyName(1), u"#Description");
        EXPECT_EQ(loaded->bodyName(2), u"");
        // The description's five lines plus a sentinel take records 0 to 5 of the shared array, so
        // body 0 starts at record 6.
        EXPECT_EQ(loaded->bodyEntry(0).firstParagraph, 6) << "five description records and the sentinel";
        // Body 0 opens with the section's empty line before "Text".
        EXPECT_THAT(loaded.texts(0), ElementsAre("", "Text"));
        EXPECT_THAT(loaded.texts(1),
            ElementsAre("title-info", "\u00A0\u00A0genre: prose", "\u00A0\u00A0author: Лев Толстой",
                "\u00A0\u00A0book-title: Война", "\u00A0\u00A0sequence (name=Война и мир number=1):"));

        Paragraph heading = loaded.paragraph(1, 0);
        EXPECT_TRUE(heading.attributes[0] & CharAttribute::Bold) << "the keyword style";
        // In the genre line, indices 0 and 1 are the no-break spaces, 2 to 6 spell "genre" and 7
        // is the colon. Only the keyword is bold.
        Paragraph genre = loaded.paragraph(1, 1);
        EXPECT_FALSE(genre.attributes[0] & CharAttribute::Bold) << "the indent";
        EXPECT_TRUE(genre.attributes[2] & CharAttribute::Bold);
        EXPECT_FALSE(genre.attributes[7] & CharAttribute::Bold) << "the colon";
    }
}

// The description's elements label its lines; the same elements in a body (a
// poem's date, a section's annotation) are text, shown as it stands.
TEST_F(XmlDocumentTest, DescriptionElementsInABodyShowTheirTextOnly)
{
    Loaded loaded = load(book("<body><section><annotation><p>Об этой главе.</p></annotation>"
                              "<poem><stanza><v>Строка</v></stanza><date value=\"1831\">(1823–1831)</date></poem>"
                              "<p>Text</p></section></body>",
        "<title-info><annotation><p>Blurb</p></annotation><date value=\"1867\">1867</date></title-info>"));
    ASSERT_TRUE(loaded.ok);
    ASSERT_EQ(loaded->bodyCount(), 2);
    std::vector<std::string> body;
    // Drops the empty opening lines of the section, so only the visible text is compared.
    for (const std::string& text : loaded.texts(0)) {
        if (!text.empty())
            body.push_back(text);
    }
    EXPECT_THAT(body, ElementsAre("Об этой главе.", "Строка", "(1823–1831)", "Text"));
    // In the description, annotation becomes a labelled line followed by its paragraphs without
    // indent. date gets its attribute and value like other fields.
    EXPECT_THAT(loaded.texts(1),
        ElementsAre("title-info", "\u00A0\u00A0annotation", "Blurb", "\u00A0\u00A0date (value=1867): 1867"));
}

TEST_F(XmlDocumentTest, BodiesAndTheirNames)
{
    // A book with a description but no body gives a body count of 0. Asking for the missing body's
    // paragraphs gives 0 instead of failing.
    Loaded none = load(book("", "<title-info><genre>prose</genre></title-info>"));
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none->bodyCount(), 0) << "no body, not even the description";
    EXPECT_EQ(none->paragraphCount(0), 0);

    Loaded loaded = load(book("<body><p>Main text<a l:href=\"#n1\" type=\"note\">1</a></p></body>"
                              "<body name=\"notes\"><section id=\"n1\"><title><p>1</p></title><p>A note</p></section>"
                              "</body>"));
    ASSERT_TRUE(loaded.ok);
    ASSERT_EQ(loaded->bodyCount(), 3);
    EXPECT_EQ(loaded->bodyName(0), u"Main");
    EXPECT_EQ(loaded->bodyName(1), u"notes");
    EXPECT_EQ(loaded->bodyName(2), u"#Description");
    EXPECT_EQ(loaded->paragraphCount(2), 0);
    // An empty line opens the note's section and another follows its title "1", before the note
    // text.
    EXPECT_THAT(loaded.texts(1), ElementsAre("", "1", "", "A note"));

    // Filled with 9s so the test can see that lookupWord writes the position on success and leaves
    // it untouched on failure.
    Position target { 9, 9, 9 };
    EXPECT_TRUE(loaded->lookupWord(u"n1", target));
    // Paragraph 1 of body 1 is the title "1", just after the section's opening empty line.
    EXPECT_EQ(target, (Position { 1, 0, 1 })) << "the section's title, after its empty line";
    Position untouched { 9, 9, 9 };
    EXPECT_FALSE(loaded->lookupWord(u"n2", untouched));
    EXPECT_EQ(untouched, (Position { 9, 9, 9 }));
}

TEST_F(XmlDocumentTest, ParagraphsThatIdsLeadTo)
{
    Loaded loaded = load(book("<body><p id=\"top\">Main</p><p>text</p></body>"
                              "<body name=\"notes\"><section id=\"n1\"><p>One</p><p id=\"inner\">more</p></section>"
                              "<section id=\"n2\"><p>Two</p></section></body>"));
    ASSERT_TRUE(loaded.ok);
    // Sections open with an empty line; an id leads to the paragraph after it.
    ASSERT_THAT(loaded.texts(1), ElementsAre("", "One", "more", "", "Two"));
    EXPECT_TRUE(loaded->isLinkTarget(0, 0));
    EXPECT_FALSE(loaded->isLinkTarget(0, 1));
    // One, led to by n1, and more, carrying its own id inner, are targets. The empty opening lines
    // at 0 and 3 are not.
    const bool notes[] = { false, true, true, false, true };
    for (std::int32_t p = 0; p < 5; ++p)
        EXPECT_EQ(loaded->isLinkTarget(1, p), notes[p]) << p;
    // Past the body's last paragraph, an unknown body and a negative index all answer false
    // instead of failing.
    EXPECT_FALSE(loaded->isLinkTarget(1, 5)) << "past the body";
    EXPECT_FALSE(loaded->isLinkTarget(5, 0)) << "no such body";
    EXPECT_FALSE(loaded->isLinkTarget(1, -1));
}

TEST_F(XmlDocumentTest, RunsOfAParagraphWithInlineFormatting)
{
    Loaded loaded = load(book("<body><p>a <emphasis>b</emphasis> c</p>"
                              "<p><emphasis>x</emphasis> <strong>y</strong></p>"
                              "<p><emphasis>x </emphasis>y</p><p>x<emphasis> y</emphasis></p>"
                              "<p><strong> x </strong> .</p><p>x <strong>\n <emphasis>y</emphasis></strong></p>"
                              "<p><emphasis>\n<strong>x</strong>\n</emphasis> y</p></body>"));
    ASSERT_TRUE(loaded.ok);
    // Whitespace at element edges and line breaks collapses to a single space between words, and
    // none is kept at either end: "<strong> x </strong> ." reads "x .".
    EXPECT_THAT(loaded.texts(0), ElementsAre("a b c", "x y", "x y", "x y", "x .", "x y", "x y"))
        << "one space between texts, however their whitespace is spread";

    // In "a <emphasis>b</emphasis> c" the space between runs is recorded as SpaceAfter on the
    // first run and SpaceBefore on the last. The paragraph is still 5 characters long.
    std::vector<TextRun> runs = loaded.runs(0, 0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].attributes, RunFlag::InlineText | RunFlag::SpaceAfter);
    EXPECT_EQ(runs[1].attributes, RunFlag::InlineText | EmphasisColor);
    EXPECT_EQ(runs[2].attributes, RunFlag::InlineText | RunFlag::SpaceBefore);
    EXPECT_EQ(loaded->paragraphLength(0, 0), 5);
    Paragraph abc = loaded.paragraph(0, 0);
    // Only "b" at index 2 carries the emphasis colour. The spaces at 1 and 3 belong to unformatted
    // runs and carry 0.
    EXPECT_THAT(std::vector<std::uint16_t>(abc.attributes.begin(), abc.attributes.begin() + abc.length),
        ElementsAre(0, 0, EmphasisColor, 0, 0));
    EXPECT_EQ(abc.firstLineIndent, 3);

    // Whitespace alone between differently formatted texts is a run of its own.
    std::vector<TextRun> spaced = loaded.runs(0, 1);
    // Between the emphasis x and the strong y, the lone space is a third, unformatted inline run.
    ASSERT_EQ(spaced.size(), 3u);
    EXPECT_EQ(spaced[1].attributes, RunFlag::InlineText);
    EXPECT_EQ(spaced[1].text, u' ');

    // Spaces take the formatting of the run they belong to.
    Paragraph after = loaded.paragraph(0, 2);
    // In "<emphasis>x </emphasis>y" the space belongs to the emphasis run, so index 1 is
    // emphasis-coloured. The same holds when the space opens the emphasis, as in the next
    // paragraph.
    EXPECT_EQ(after.attributes[1], EmphasisColor);
    Paragraph before = loaded.paragraph(0, 3);
    EXPECT_EQ(before.attributes[1], EmphasisColor);
}

TEST_F(XmlDocumentTest, LinksUseTheirPseudoElementRows)
{
    Loaded loaded = load(book("<body><p>See<a l:href=\"#n1\" type=\"note\">1</a> and <a l:href=\"http://x\">site</a>"
                              "<a>plain</a></p></body>"));
    ASSERT_TRUE(loaded.ok);
    Paragraph p = loaded.paragraph(0, 0);
    EXPECT_EQ(utf8(std::u16string_view(p.text.data(), static_cast<std::size_t>(p.length))), "See1 and siteplain");
    // <a>plain</a> has no href and adds no link entry.
    ASSERT_EQ(p.links.size(), 2u) << "a link without a target records nothing";
    // Link offsets count characters of the shown text. "See" is 3 long, so the note starts at 3;
    // "See1 and " is 9, so "site" starts at 9 and is 4 long.
    EXPECT_EQ(p.links[0].start, 3);
    EXPECT_EQ(p.links[0].length, 1);
    EXPECT_EQ(std::u16string_view(p.links[0].target), u"#n1");
    EXPECT_EQ(p.links[1].start, 9);
    EXPECT_EQ(p.links[1].length, 4);
    EXPECT_EQ(std::u16string_view(p.links[1].target), u"http://x");

    // A note link (type="note") uses colour row 2 and a plain hyperlink uses row 1, both
    // underlined.
    const std::uint16_t footnote = CharAttribute::Underline | (2 << CharAttribute::ColorShift);
    const std::uint16_t hyperlink = CharAttribute::Underline | (1 << CharAttribute::ColorShift);
    EXPECT_EQ(p.attributes[3], footnote);
    EXPECT_EQ(p.attributes[9], hyperlink);
    // Index 13 is the first letter of "plain", after "See1 and site".
    EXPECT_EQ(p.attributes[13], hyperlink) << "an a element without href still uses the link row";
}

TEST_F(XmlDocumentTest, PictureParagraphs)
{
    // The coverpage holds two images. The '#cover.jpg' href makes a picture paragraph, while
    // 'cover.jpg' without '#' makes none.
    Loaded loaded = load(book("<body><p>Before<image l:href=\"#inline.png\"/>after</p><image l:href=\"#block\"/></body>",
        "<title-info><coverpage><image l:href=\"#cover.jpg\"/><image l:href=\"cover.jpg\"/></coverpage></title-info>"));
    ASSERT_TRUE(loaded.ok);
    ASSERT_EQ(loaded->paragraphCount(1), 2) << "the heading and one picture: an href without '#' makes none";
    Paragraph cover = loaded.paragraph(1, 1);
    // A picture paragraph is 32 spaces long, and its single link covers all 32 with the target's
    // '#' stripped.
    EXPECT_EQ(cover.length, 32);
    EXPECT_EQ(cover.flags & ParagraphFlag::Picture, ParagraphFlag::Picture);
    EXPECT_EQ(std::u16string(cover.text.data(), 32), std::u16string(32, u' '));
    ASSERT_EQ(cover.links.size(), 1u);
    EXPECT_EQ(cover.links[0].start, 0);
    EXPECT_EQ(cover.links[0].length, 32);
    EXPECT_EQ(std::u16string_view(cover.links[0].target), u"cover.jpg");
    EXPECT_EQ(loaded->paragraphLength(1, 1), 32);

    // A picture inside a paragraph comes before it; the paragraph starts 32 later.
    ASSERT_EQ(loaded->paragraphCount(0), 3);
    // The inline image is lifted out ahead of its paragraph: picture at 0, "Beforeafter" at 1
    // starting at offset 32, and the block image at 2.
    EXPECT_TRUE(loaded.paragraph(0, 0).flags & ParagraphFlag::Picture);
    EXPECT_EQ(loaded.text(0, 1), "Beforeafter");
    EXPECT_EQ(loaded->paragraphStart(0, 1), 32);
    EXPECT_TRUE(loaded.paragraph(0, 2).flags & ParagraphFlag::Picture);

    PictureRef picture;
    // No binary has this id and the context has no decoder, so getPicture fails and nothing is
    // cached.
    EXPECT_FALSE(loaded->getPicture(u"cover.jpg", 0, 100, 100, 0, picture)) << "no such binary, no decoder";
    EXPECT_EQ(loaded->cachedPictureCount(), 0u);
}

TEST_F(XmlDocumentTest, SectionTitlesMakeContentsEntries)
{
    // Collects one ContentsRecord per section or poem title the document reports.
    RecordingContentsSink contents(nullptr);
    Loaded loaded = load(book("<body><title><p>Book</p></title>"
                              "<section id=\"s1\"><title><p>Part</p></title>"
                              "<section><title><p>Chapter</p><p>One</p></title><p>x</p></section>"
                              "<poem><title><p>Poem</p></title><stanza><v>line</v></stanza></poem>"
                              "</section></body>"),
        -1, &contents);
    ASSERT_TRUE(loaded.ok);
    struct Expected {
        std::int32_t paragraph;
        std::int32_t count;
        std::int32_t level;
    };
    // Each triple is paragraph, title paragraph count and level. The nested section's title has
    // two paragraphs, "Chapter" and "One", so its count is 2. The poem's title sits at the same
    // level as that nested section.
    const Expected expected[] = { { 3, 1, 1 }, { 6, 2, 2 }, { 11, 1, 2 } };
    // The body's own title "Book" gives no entry; only the s1 section, its inner section and the
    // poem do.
    ASSERT_EQ(contents.entries().size(), 3u) << "a title directly in a body gives none";
    for (int i = 0; i < 3; ++i) {
        const ContentsRecord& entry = contents.entries()[static_cast<std::size_t>(i)];
        EXPECT_EQ(entry.position, (Position { expected[i].paragraph, 0, 0 }));
        EXPECT_EQ(entry.titleParagraph, expected[i].paragraph);
        EXPECT_EQ(entry.titleParagraphCount, expected[i].count);
        EXPECT_EQ(entry.titleBody, 0);
        EXPECT_EQ(entry.level, expected[i].level);
        EXPECT_EQ(entry.flags, 0u) << "sections, not bookmarks";
        // The entry's title string is left empty; titleParagraph and titleParagraphCount point to
        // its text.
        EXPECT_TRUE(entry.title.empty());
    }
    EXPECT_EQ(loaded.text(0, 3), "Part");
    Position section;
    ASSERT_TRUE(loaded->lookupWord(u"s1", section));
    // The section's id leads to its title's first paragraph, not to the empty line before it.
    EXPECT_EQ(section, (Position { 3, 0, 0 })) << "a section's id is its title's first paragraph";
}

TEST_F(XmlDocumentTest, EmbeddedStylesheetNamesStyles)
{
    // Each element takes the formatting of the stylesheet entry with its name. "none" has no
    // entry, so D is plain, and E lies outside any style element.
    Loaded loaded = load(book("<body><p><style name=\"red\">A</style><style name=\"big\">B</style>"
                              "<style name=\"blue\">C</style><style name=\"none\">D</style>E</p></body>",
        "", "",
        "<stylesheet type=\"text/css\">blue h4;</stylesheet>"
        "<stylesheet type=\"text/x-zb-stylesheet-1\">red h3 b ;\n big S4L-7U; blue i; late h2</stylesheet>"));
    ASSERT_TRUE(loaded.ok);
    Paragraph p = loaded.paragraph(0, 0);
    ASSERT_EQ(p.length, 5);
    EXPECT_EQ(p.attributes[0], (3 << CharAttribute::ColorShift) | CharAttribute::Bold);
    EXPECT_EQ(CharAttribute::sizeDelta(p.attributes[1]), 4);
    // Blue is italic from the x-zb stylesheet. The text/css sheet's entry for blue has no effect.
    EXPECT_EQ(p.attributes[2], CharAttribute::Italic) << "only the recognised stylesheet is read";
    EXPECT_EQ(p.attributes[3], 0);
    EXPECT_EQ(p.attributes[4], 0) << "a style ends with its element";
}

TEST_F(XmlDocumentTest, ShortTextIsCopiedLongTextStaysInTheFile)
{
    // The entities are declared in the prolog's DOCTYPE. &em; expands to markup as well as text.
    Loaded loaded = load(book("<body><p>ab</p><p>abcd</p><p>abcde</p><p>&five;</p><p>&em;</p>"
                              "<p><![CDATA[a < b & c]]></p><p>абвгд</p></body>",
        "", "<!DOCTYPE FictionBook [<!ENTITY five \"fghij\"><!ENTITY em \"<emphasis>hello world</emphasis>\">]>\n"));
    ASSERT_TRUE(loaded.ok);
    EXPECT_THAT(loaded.texts(0), ElementsAre("ab", "abcd", "abcde", "fghij", "hello world", "a < b & c", "абвгд"));

    struct Expected {
        std::uint32_t storage;
        std::int32_t length;
    };
    // Which storage a run gets is not decided by length alone. "ab" (2) is copied inline and
    // "abcd" (4) is pooled. "abcde" (5) and the Cyrillic word stay in the file. Entity text is
    // pooled whatever its length, and CDATA is flagged InCdata.
    const Expected expected[] = { { RunFlag::InlineText, 2 }, { RunFlag::PooledText, 4 }, { 0, 5 },
        { RunFlag::PooledText, 5 }, { RunFlag::PooledText, 11 }, { RunFlag::InCdata, 9 }, { 0, 10 } };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        std::vector<TextRun> runs = loaded.runs(0, i);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].attributes & (RunFlag::InlineText | RunFlag::PooledText | RunFlag::InCdata), expected[i].storage);
        // Length counts characters for copied text and bytes for text left in the file. The
        // Cyrillic word is 5 characters but 10 UTF-8 bytes.
        EXPECT_EQ(runs[0].length, expected[i].length) << "characters when copied, bytes in the file";
    }
    EXPECT_EQ(loaded.paragraph(0, 4).attributes[0], EmphasisColor) << "markup inside an entity applies";
}

TEST_F(XmlDocumentTest, SourceRunsReadBackNormalised)
{
    Loaded loaded = load(book("<body><p>  one   two\t three  </p></body>"));
    ASSERT_TRUE(loaded.ok);
    // The leading and trailing spaces are dropped, and the runs of spaces and the tab collapse, so
    // the text is "one two three" at 13 characters.
    EXPECT_EQ(loaded.text(0, 0), "one two three");
    EXPECT_EQ(loaded->paragraphLength(0, 0), 13);
}

// A soft hyphen is never a character of the text: the length the index gives
// a paragraph is the length of the text read back, and a soft hyphen inside a
// word only marks the character after it as a place to hyphenate, whichever
// way its text is kept (in the file, copied, or a character reference of its
// own) and whatever the file's encoding.
TEST_F(XmlDocumentTest, SoftHyphensAreNeitherCountedNorShown)
{
    struct Case {
        const char* name;
        std::string paragraph; // UTF-8, "~" standing for a soft hyphen
        const char* text;
        std::vector<std::int32_t> hyphenPoints;
    };
    // Hyphen points are indices in the shown text of the character after a soft hyphen. In
    // "Kaffee~maschine" that is 6, the 'm'. In the two-hyphen word they are 3 and 7, counted after
    // the first hyphen is removed. A hyphen next to a space, at a word end or after a no-break
    // space marks nothing.
    const Case cases[] = {
        { "in long text", "Kaffee~maschine und mehr", "Kaffeemaschine und mehr", { 6 } },
        { "two in one word", "пре~крас~ное слово", "прекрасное слово", { 3, 7 } },
        { "in short text", "ab~c", "abc", { 2 } },
        { "next to spaces", "one ~ two~ ~three ", "one two three", {} },
        { "at the ends", "~one two~", "one two", {} },
        { "alone", "~", "", {} },
        { "a reference", "кош&#173;ка и собака", "кошка и собака", { 3 } },
        { "a reference in short text", "ab&#xAD;c", "abc", { 2 } },
        { "across formatting", "<emphasis>Kaf~</emphasis>fee <strong>~kanne</strong>", "Kaffee kanne", { 3 } },
        { "a reference between runs", "<emphasis>Kaf</emphasis>&#173;<strong>feemaschine</strong>", "Kaffeemaschine", { 3 } },
        { "before a line end", "long~\nline and ~\n more", "long line and more", {} },
        { "after a no-break space", "яГ\u00A0~b", "яГ\u00A0b", {} },
        { "after a no-break space in long text", "some words\u00A0~and more", "some words\u00A0and more", {} },
    };
    // windows-1251 for the letters used here: ASCII, Cyrillic, and the soft
    // hyphen and no-break space as the bytes 0xAD and 0xA0.
    auto cp1251 = [](std::string_view text) {
        // Characters below 0x80 and the two listed code points keep their value as the byte. Every
        // other character goes by its distance from U+0410 to a byte from 0xC0, which only covers
        // the letters these cases use.
        std::string out;
        for (char16_t c : utf8ToUtf16(text))
            out += static_cast<char>(c < 0x80 ? c : c == 0xAD || c == 0xA0 ? c : 0xC0 + (c - 0x410));
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string paragraph = c.paragraph;
        // Each '~' becomes the two-byte UTF-8 form of U+00AD. The loop searches again until no '~'
        // is left.
        for (std::size_t at; (at = paragraph.find('~')) != std::string::npos;)
            paragraph.replace(at, 1, "\u00AD");
        const std::string utf8Book = book("<body><p>" + paragraph + "</p><p>after</p></body>");
        std::string cp1251Book = cp1251(utf8Book);
        // The ASCII "utf-8" passes through the conversion unchanged, so it can be found and
        // replaced so that the converted bytes are read as windows-1251.
        cp1251Book.replace(cp1251Book.find("utf-8"), 5, "windows-1251");
        for (const std::string& bytes : { utf8Book, cp1251Book }) {
            Loaded loaded = load(bytes);
            ASSERT_TRUE(loaded.ok) << (errors().empty() ? "" : errors().back());
            Paragraph p = loaded.paragraph(0, 0);
            EXPECT_EQ(utf8(std::u16string_view(p.text.data(), static_cast<std::size_t>(p.length))), c.text);
            // getParagraph's length, the index's paragraphLength and the buffer size must all
            // agree, so no soft hyphen is counted anywhere.
            EXPECT_EQ(p.length, loaded->paragraphLength(0, 0)) << "the length the index gives is the text's";
            EXPECT_EQ(p.length, static_cast<std::int32_t>(p.text.size()));
            std::vector<std::int32_t> marked;
            for (std::int32_t i = 0; i < p.length; ++i) {
                if (p.attributes[static_cast<std::size_t>(i)] & CharAttribute::HyphenPoint)
                    marked.push_back(i);
            }
            EXPECT_EQ(marked, c.hyphenPoints);
            EXPECT_EQ(loaded.text(0, 1), "after");
            // The next paragraph starts right after this one's length, so the body offsets leave
            // out soft hyphens too.
            EXPECT_EQ(loaded->paragraphStart(0, 1), loaded->paragraphLength(0, 0));
        }
    }
}

TEST_F(XmlDocumentTest, LongParagraphAcrossParserBuffers)
{
    std::string words;
    std::string expected;
    // Every seventh separator (i % 7 == 0) is a newline and indent, which must read back as a
    // single space. In all, the paragraph is over 180,000 bytes: 120,000 of Cyrillic letters,
    // 46,890 of digits and 15,430 of separators.
    for (int i = 0; i < 12000; ++i) {
        std::string word = "слово" + std::to_string(i);
        words += word + (i % 7 ? " " : "\n  ");
        expected += (i ? " " : "") + word;
    }
    Loaded loaded = load(book("<body><p>" + words + "</p></body>"));
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.text(0, 0), expected);
    // The text read back and the indexed length must match even across a paragraph this long.
    EXPECT_EQ(loaded.paragraph(0, 0).length, loaded->paragraphLength(0, 0));
}

TEST_F(XmlDocumentTest, IndexOperations)
{
    // The two empty-line paragraphs and "Text" all start at offset 0, "More" starts at 4, and the
    // sentinel is at 8, which is also the body length.
    Loaded loaded = load(book("<body><empty-line/><empty-line/><p>Text</p><p>More</p></body>"));
    ASSERT_TRUE(loaded.ok);
    ASSERT_EQ(loaded->paragraphCount(0), 4);
    EXPECT_EQ(loaded->bodyLength(0), 8);
    // Among the paragraphs sharing offset 0, the one with text is chosen. Offsets 0 to 3 give 2
    // and offset 4 gives 3.
    EXPECT_EQ(loaded->paragraphAt(0, 0), 2) << "the text paragraph after empty ones at the same offset";
    EXPECT_EQ(loaded->paragraphAt(0, 3), 2);
    EXPECT_EQ(loaded->paragraphAt(0, 4), 3);
    EXPECT_EQ(loaded->paragraphAt(0, 8), 4) << "the body length gives the count";
    // Offsets outside 0..bodyLength give paragraph 0 rather than failing.
    EXPECT_EQ(loaded->paragraphAt(0, 9), 0);
    EXPECT_EQ(loaded->paragraphAt(0, -1), 0);
    EXPECT_EQ(loaded->paragraphStart(0, 4), 8);
    // A start past the sentinel is clamped to the body length, and a negative index gives 0.
    EXPECT_EQ(loaded->paragraphStart(0, 40), 8);
    EXPECT_EQ(loaded->paragraphStart(0, -1), 0);
    EXPECT_EQ(loaded->paragraphLength(0, 3), 4) << "the last paragraph ends at the sentinel";
    EXPECT_EQ(loaded.text(0, 3), "More");
    EXPECT_EQ(loaded->paragraphLength(0, 4), 0);
    EXPECT_EQ(loaded.paragraph(0, 4).length, 0);
    // The sentinel paragraph has zero length and no text buffer.
    EXPECT_FALSE(loaded.paragraph(0, 4).text);

    // Body 2 is one past the two bodies here (Main and #Description). Every query on these bodies
    // returns 0.
    for (std::int32_t body : { -1, 2, 99 }) {
        EXPECT_EQ(loaded->paragraphCount(body), 0);
        EXPECT_EQ(loaded->paragraphLength(body, 0), 0);
        EXPECT_EQ(loaded->paragraphStart(body, 1), 0);
        EXPECT_EQ(loaded->bodyLength(body), 0);
        EXPECT_EQ(loaded->paragraphAt(body, 1), 0);
        EXPECT_EQ(loaded.paragraph(body, 0).length, 0);
    }
}

TEST_F(XmlDocumentTest, ParagraphElementInsideAParagraphLosesNothing)
{
    // The inner p ends the text gathered so far; "B" and then "C" follow as paragraphs of their
    // own, so none of the text is lost.
    Loaded loaded = load(book("<body><p>A <p>B</p> C</p></body>"));
    ASSERT_TRUE(loaded.ok);
    EXPECT_THAT(loaded.texts(0), ElementsAre("A", "B", "C"));
}

TEST_F(XmlDocumentTest, ParagraphsBeyondThePackedCountsKeepAllRunsAndLinks)
{
    std::string body = "<body><p>";
    std::string expected;
    for (int i = 0; i < 1100; ++i) {
        // Each one-letter link is followed by a space. The paragraph gets over 2000 runs and 1100
        // links, and it must still return all of them.
        body += "<a l:href=\"#t" + std::to_string(i) + "\">w</a> ";
        expected += i ? " w" : "w";
    }
    body += "</p></body>";
    Loaded loaded = load(book(body));
    ASSERT_TRUE(loaded.ok);
    EXPECT_GT(loaded.runs(0, 0).size(), 2000u);
    Paragraph p = loaded.paragraph(0, 0);
    EXPECT_EQ(utf8(std::u16string_view(p.text.data(), static_cast<std::size_t>(p.length))), expected);
    ASSERT_EQ(p.links.size(), 1100u);
    EXPECT_EQ(p.links[0].start, 0);
    // The 1100 letters and 1099 spaces make 2199 characters with no trailing space, and the last
    // link ends exactly there.
    EXPECT_EQ(p.links[1099].start + p.links[1099].length, p.length);
    EXPECT_EQ(std::u16string_view(p.links[1099].target), u"#t1099");

    struct Span {
        std::uint32_t first;
        std::uint32_t count;
    };
    // Each first/count pair must come back unchanged from packSpan then unpackSpan, including
    // counts around 1023 and very large first indices.
    for (Span span : { Span { 7, 1022 }, Span { 7, 1023 }, Span { 4194303, 3 }, Span { 5000000, 1 }, Span { 0, 0 } }) {
        std::uint32_t first = 0, count = 0;
        loaded->unpackSpan(loaded->packSpan(span.first, span.count), first, count);
        EXPECT_EQ(first, span.first);
        EXPECT_EQ(count, span.count);
    }
}

TEST_F(XmlDocumentTest, BinariesDecodeAsBase64)
{
    struct Case {
        const char* content;
        std::string bytes;
    };
    // Whitespace and line breaks inside the data are skipped, and so are characters outside the
    // alphabet ("T*W!F u"). Decoding stops at the first padding, so "TQ==TWFu" gives only "M".
    // Entity and CDATA content decode like plain text.
    const Case cases[] = {
        { "TWFu", "Man" },
        { "TWE=", "Ma" },
        { "TQ==", "M" },
        { "TW\nFu\r\n IA==", "Man " },
        { "TQ==TWFu", "M" },
        { "T*W!F u", "Man" },
        { "&data;", "Man" },
        { "<![CDATA[TWFu]]>", "Man" },
        { "AP8A/w==", std::string("\0\xFF\0\xFF", 4) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // The binary comes after the bodies. The data entity is declared in the prolog so the
        // "&data;" case can refer to it.
        Loaded loaded = load(book(std::string("<body><p>x</p></body><binary id=\"b\" content-type=\"image/png\">") + c.content
                + "</binary>",
            "", "<!DOCTYPE FictionBook [<!ENTITY data \"TWFu\">]>\n"));
        ASSERT_TRUE(loaded.ok);
        std::u16string type;
        auto stream = loaded->openBinary(u"b", &type);
        ASSERT_TRUE(stream);
        EXPECT_EQ(type, u"image/png");
        // readAll yields the decoded bytes, here compared as a string, so embedded zero bytes
        // count too.
        std::vector<unsigned char> all = stream->readAll();
        EXPECT_EQ(std::string(all.begin(), all.end()), c.bytes);

        // The same bytes one at a time.
        auto again = loaded->openBinary(u"b");
        std::string single;
        unsigned char byte;
        // Any return other than 1 ends the loop, which is how the end of the data shows.
        while (again->read(&byte, 1) == 1)
            single.push_back(static_cast<char>(byte));
        EXPECT_EQ(single, c.bytes);
    }
}

// Records the bytes and content type of every call so the cache test can count decodes. The bytes
// "bad" make it return null.
class FakeDecoder final : public PictureDecoder {
public:
    std::shared_ptr<const Picture> decode(const std::vector<unsigned char>& bytes, std::string_view contentType,
        std::int32_t maxWidth, std::int32_t maxHeight, std::int32_t orientation) override
    {
        calls.emplace_back(bytes.begin(), bytes.end());
        types.emplace_back(contentType);
        if (std::string(bytes.begin(), bytes.end()) == "bad")
            return nullptr;
        auto picture = std::make_shared<Picture>();
        // The bitmap is at most 50 by 20, reduced to the requested maxima, so a 40-wide limit
        // gives width 40.
        picture->width = std::min(maxWidth, 50);
        picture->height = std::min(maxHeight, 20);
        // Decoders hand the bitmap over turned for the orientation.
        if (orientation == 900 || orientation == 2700)
            std::swap(picture->width, picture->height);
        return picture;
    }
    std::vector<std::string> calls;
    std::vector<std::string> types;
};

TEST_F(XmlDocumentTest, PictureCacheKeepsFourDecodedBitmaps)
{
    std::string binaries;
    for (const char* id : { "a", "b", "c", "d", "e" })
        binaries += std::string("<binary id=\"") + id + "\" content-type=\"image/jpeg\">TWFu</binary>";
    binaries += "<binary id=\"broken\" content-type=\"image/png\">YmFk</binary>";
    Loaded loaded = load(book("<body><p>x</p></body>" + binaries));
    ASSERT_TRUE(loaded.ok);

    auto owned = std::make_unique<FakeDecoder>();
    FakeDecoder* decoder = owned.get();
    // The decoder is set only after loading. The test expects it to be used, so getPicture must
    // see the context as it stands when called.
    m_context.context.pictures = decoder;

    PictureRef picture;
    ASSERT_TRUE(loaded->getPicture(u"a", 0, 100, 100, 0, picture));
    // 50 and 20 are min(100, 50) and min(100, 20) from FakeDecoder.
    EXPECT_EQ(picture.width, 50);
    EXPECT_EQ(picture.height, 20);
    EXPECT_THAT(decoder->calls, ElementsAre("Man"));
    EXPECT_THAT(decoder->types, ElementsAre("image/jpeg"));

    // Smaller than both the old and the new request: the bitmap still fits.
    ASSERT_TRUE(loaded->getPicture(u"a", 0, 80, 90, 0, picture));
    EXPECT_EQ(decoder->calls.size(), 1u);
    // Another orientation, or a request the bitmap no longer fits, decodes again.
    ASSERT_TRUE(loaded->getPicture(u"a", 0, 80, 90, 900, picture));
    ASSERT_TRUE(loaded->getPicture(u"a", 0, 40, 90, 900, picture));
    EXPECT_EQ(picture.width, 40);
    // Three decodes: the first, the 900 orientation, and the 40-wide request the cached bitmap no
    // longer fits.
    EXPECT_EQ(decoder->calls.size(), 3u);

    // Fills the cache to four entries with a, b, c and d.
    for (const char16_t* id : { u"b", u"c", u"d" })
        ASSERT_TRUE(loaded->getPicture(id, 0, 100, 100, 0, picture));
    EXPECT_EQ(loaded->cachedPictureCount(), 4u);
    ASSERT_TRUE(loaded->getPicture(u"e", 0, 100, 100, 0, picture));
    // Adding e recycles the oldest entry, a, so the count stays 4.
    EXPECT_EQ(loaded->cachedPictureCount(), 4u) << "the oldest entry was recycled";
    std::size_t calls = decoder->calls.size();
    ASSERT_TRUE(loaded->getPicture(u"b", 0, 100, 100, 0, picture));
    EXPECT_EQ(decoder->calls.size(), calls) << "b is still cached";
    ASSERT_TRUE(loaded->getPicture(u"a", 0, 40, 90, 900, picture));
    EXPECT_EQ(decoder->calls.size(), calls + 1) << "a was recycled";

    // broken's data makes FakeDecoder return null and missing names no binary; both requests fail.
    EXPECT_FALSE(loaded->getPicture(u"broken", 0, 100, 100, 0, picture));
    EXPECT_FALSE(loaded->getPicture(u"missing", 0, 100, 100, 0, picture));
    // A failed request leaves no entry, yet it takes the place of the oldest entry, so the count
    // drops from 4 to 3.
    EXPECT_EQ(loaded->cachedPictureCount(), 3u) << "a failed request leaves no entry, and took the oldest's place";
    loaded->flushPictures();
    // flushPictures empties the cache.
    EXPECT_EQ(loaded->cachedPictureCount(), 0u);
}

std::string utf16Bytes(std::u16string_view text, bool little)
{
    std::string bytes;
    for (char16_t c : text) {
        // Each code unit is split into its two bytes; little-endian puts the low byte first.
        char high = static_cast<char>(c >> 8);
        char low = static_cast<char>(c & 0xFF);
        bytes += little ? std::string { low, high } : std::string { high, low };
    }
    return bytes;
}

TEST_F(XmlDocumentTest, SourceRunsDecodeInTheParsersEncoding)
{
    const CodePageTable& table = codePageTable();
    // The body has no namespace. It mixes a CRLF plus indent, &amp; and a numeric reference inside
    // one long run, which must read back as expected after decoding in the source encoding.
    const std::string body = "<FictionBook><body><p>Привет,\r\n мир &amp; &#1055;ока</p><p>&e;</p></body></FictionBook>";
    const std::string expected = "Привет, мир & Пока";
    const std::string doctype = "<!DOCTYPE FictionBook [<!ENTITY e \"Entity text\">]>";
    auto xml = [&](std::string_view declaration) { return std::string(declaration) + doctype + body; };
    // "Привет" and "Пока" in the two Cyrillic code pages.
    auto recode = [](std::string text, std::initializer_list<std::pair<std::string, std::string>> words) {
        for (const auto& [from, to] : words)
            text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string cp1251 = recode(xml("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"),
        { { "Привет", "\xCF\xF0\xE8\xE2\xE5\xF2" }, { "мир", "\xEC\xE8\xF0" }, { "ока", "\xEE\xEA\xE0" } });
    const std::string koi8 = recode(xml("<?xml version=\"1.0\" encoding=\"KOI8-R\"?>"),
        { { "Привет", "\xF0\xD2\xC9\xD7\xC5\xD4" }, { "мир", "\xCD\xC9\xD2" }, { "ока", "\xCF\xCB\xC1" } });
    // The whole document, declaration included, converted to UTF-16 and later serialised unit by
    // unit by utf16Bytes.
    const std::u16string wide = utf8ToUtf16(xml("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"));

    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t encoding;
        XmlDocument::SourceEncoding source;
        std::int32_t row;
        std::string text;
    };
    const std::int32_t row1251 = table.indexOfCodePage(1251);
    // With no declaration at all, the book reads as UTF-8 with the table's 65001 row. UTF-16
    // sources report row -1. The last case declares utf-8 but forces row1251 through the encoding
    // argument.
    const Case cases[] = {
        { "UTF-8 undeclared", doctype + body, -1, XmlDocument::SourceEncoding::Utf8, table.indexOfCodePage(65001),
            expected },
        { "UTF-8 with BOM", "\xEF\xBB\xBF" + xml("<?xml version=\"1.0\"?>"), -1, XmlDocument::SourceEncoding::Utf8,
            table.indexOfCodePage(65001), expected },
        { "UTF-16LE", "\xFF\xFE" + utf16Bytes(wide, true), -1, XmlDocument::SourceEncoding::Utf16LE, -1, expected },
        { "UTF-16BE", "\xFE\xFF" + utf16Bytes(wide, false), -1, XmlDocument::SourceEncoding::Utf16BE, -1, expected },
        { "windows-1251", cp1251, -1, XmlDocument::SourceEncoding::ByteMap, row1251, expected },
        { "KOI8-R", koi8, -1, XmlDocument::SourceEncoding::ByteMap, table.indexOfCodePage(20866), expected },
        { "chosen over the declaration", recode(cp1251, { { "windows-1251", "utf-8" } }), row1251,
            XmlDocument::SourceEncoding::ByteMap, row1251, expected },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = load(c.bytes, c.encoding);
        ASSERT_TRUE(loaded.ok) << (errors().empty() ? "" : errors().back());
        EXPECT_EQ(loaded->sourceEncoding(), c.source);
        EXPECT_EQ(loaded->encoding(), c.row);
        EXPECT_EQ(loaded.text(0, 0), c.text);
        EXPECT_EQ(loaded.text(0, 1), "Entity text");
        // Entity text is always pooled, in every source encoding.
        EXPECT_EQ(loaded.runs(0, 1)[0].attributes & RunFlag::PooledText, RunFlag::PooledText);
        bool sourceReferenced = false;
        for (const TextRun& run : loaded.runs(0, 0))
            sourceReferenced |= (run.attributes & (RunFlag::InlineText | RunFlag::PooledText)) == 0;
        EXPECT_TRUE(sourceReferenced) << "long text stays in the file";
    }

    // Latin-1 letters read back through the parser's own ISO-8859-1.
    Loaded latin = load("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><FictionBook><body><p>caf\xE9 cr\xE8me</p></body>"
                        "</FictionBook>");
    ASSERT_TRUE(latin.ok);
    EXPECT_EQ(latin.text(0, 0), "café crème");
}

// A declared encoding is found by any name ICU knows for it, ASCII case
// ignored: the code pages of the table and the encodings the parser reads
// itself alike.
TEST_F(XmlDocumentTest, DeclaredEncodingsAreFoundByAnyOfTheirNames)
{
    const CodePageTable& table = codePageTable();
    using SourceEncoding = XmlDocument::SourceEncoding;
    auto declared = [](std::string_view name, std::string_view text) {
        return "<?xml version=\"1.0\" encoding=\"" + std::string(name) + "\"?><FictionBook><body><p>" + std::string(text)
            + "</p></body></FictionBook>";
    };
    auto utf16 = [](std::string_view name, bool bigEndian, bool mark) {
        const std::u16string text = utf8ToUtf16("<?xml version=\"1.0\" encoding=\"" + std::string(name)
            + "\"?><FictionBook><body><p>Привет</p></body></FictionBook>");
        // The byte-order mark is optional, and utf16Bytes gets the opposite flag because it takes
        // little-endian.
        return std::string(mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "") + utf16Bytes(text, !bigEndian);
    };
    const std::string privet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    struct Case {
        std::string bytes;
        SourceEncoding source;
        std::int32_t row;
        const char* text;
    };
    // Aliases and letter case do not matter. The "ascii" declaration reads through the Latin1
    // source with the table's 20127 row. Without a mark, "utf16" is read big-endian and "unicode"
    // little-endian.
    const Case cases[] = {
        { declared("cp1251", privet1251), SourceEncoding::ByteMap, table.indexOfCodePage(1251), "Привет" },
        { declared("win-1251", privet1251), SourceEncoding::ByteMap, table.indexOfCodePage(1251), "Привет" },
        { declared("WINDOWS-1251", privet1251), SourceEncoding::ByteMap, table.indexOfCodePage(1251), "Привет" },
        { declared("koi8r", "\xF0\xD2\xC9\xD7\xC5\xD4"), SourceEncoding::ByteMap, table.indexOfCodePage(20866), "Привет" },
        { declared("ibm-866", "\x8F\xE0\xA8\xA2\xA5\xE2"), SourceEncoding::ByteMap, table.indexOfCodePage(866), "Привет" },
        { declared("utf8", "Привет"), SourceEncoding::Utf8, table.indexOfCodePage(65001), "Привет" },
        { declared("UTF8", "Привет"), SourceEncoding::Utf8, table.indexOfCodePage(65001), "Привет" },
        { "\xEF\xBB\xBF" + declared("utf8", "Привет"), SourceEncoding::Utf8, table.indexOfCodePage(65001), "Привет" },
        { declared("latin1", "caf\xE9"), SourceEncoding::Latin1, table.indexOfCodePage(28591), "café" },
        { declared("ascii", "plain"), SourceEncoding::Latin1, table.indexOfCodePage(20127), "plain" },
        { utf16("ucs-2", false, true), SourceEncoding::Utf16LE, -1, "Привет" },
        { utf16("UTF16", true, true), SourceEncoding::Utf16BE, -1, "Привет" },
        { utf16("utf16", true, false), SourceEncoding::Utf16BE, -1, "Привет" },
        { utf16("unicode", false, false), SourceEncoding::Utf16LE, -1, "Привет" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 60));
        Loaded loaded = load(c.bytes);
        ASSERT_TRUE(loaded.ok) << (errors().empty() ? "" : errors().back());
        EXPECT_EQ(loaded->sourceEncoding(), c.source);
        EXPECT_EQ(loaded->encoding(), c.row);
        EXPECT_EQ(loaded.text(0, 0), c.text);
    }

    // A name of an encoding of the other width, or of none, is still an
    // unknown encoding.
    for (const std::string& bytes : { declared("ucs-2", "text"), declared("no-such-encoding", "text") }) {
        SCOPED_TRACE(bytes);
        Loaded loaded = load(bytes);
        EXPECT_FALSE(loaded.ok);
        ASSERT_FALSE(errors().empty());
        EXPECT_THAT(errors().back(), MatchesRegex("XML parse error: unknown encoding at line 1, column [0-9]+"));
    }
}

TEST_F(XmlDocumentTest, ParseErrorsAreReportedWithLineAndColumn)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
        // The paragraphs of body 0 when the text before the break is shown;
        // none when the load fails.
        std::vector<std::string> shown;
    };
    const std::string whole = book("<body><p>Some text</p><p>More text</p></body>");
    const char* const ShownUpToThere = "; the book is shown up to that point";
    // A failure before any text fails the load. A failure after some text keeps the paragraphs
    // read so far and adds the "shown up to that point" suffix.
    const Case cases[] = {
        { "mismatched tag before any text", "<FictionBook>\n<body><p></b></p></body></FictionBook>",
            "XML parse error: mismatched tag at line 2, column 12", {} },
        { "mismatched tag after text", "<FictionBook>\n<body><p>a</p><p>b<emphasis>c</p></emphasis></body></FictionBook>",
            "XML parse error: mismatched tag at line 2, column 32; the book is shown up to that point", { "a", "bc" } },
        { "cut off in the second paragraph", whole.substr(0, whole.find("More") + 2),
            "XML parse error: .* at line [0-9]+, column [0-9]+; the book is shown up to that point",
            { "Some text", "Mo" } },
        { "cut off in the description", whole.substr(0, whole.find("<body>") - 3),
            "XML parse error: .* at line [0-9]+, column [0-9]+", {} },
        { "unknown encoding", "<?xml version=\"1.0\" encoding=\"x-no-such\"?><FictionBook/>",
            "XML parse error: unknown encoding at line 1, column [0-9]+", {} },
        { "undefined entity", "<FictionBook><body><p>&nope;</p></body></FictionBook>",
            "XML parse error: undefined entity at line 1, column 23", {} },
        { "not XML", "This not fb2 file for tests", "XML parse error: syntax error at line 1, column 1", {} },
        { "billion laughs",
            "<!DOCTYPE FictionBook [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
            "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
            "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
            "<FictionBook><body><p>&h;</p></body></FictionBook>",
            "XML parse error: limit on input amplification factor .* at line 1, column [0-9]+", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t before = errors().size();
        Loaded loaded = load(c.bytes);
        // Each load reports exactly one message, whether it fails or keeps partial text.
        ASSERT_EQ(errors().size(), before + 1) << "reported once";
        EXPECT_THAT(errors().back(), MatchesRegex(c.message));
        // ok is true exactly when some text was kept, and the suffix appears exactly then.
        EXPECT_EQ(loaded.ok, !c.shown.empty());
        EXPECT_EQ(errors().back().find(ShownUpToThere) != std::string::npos, !c.shown.empty());
        if (!loaded.ok)
            continue;
        std::vector<std::string> paragraphs;
        // Empty paragraphs are skipped so that only the kept text is compared.
        for (std::int32_t i = 0; i < loaded->paragraphCount(0); ++i) {
            if (!loaded.text(0, i).empty())
                paragraphs.push_back(loaded.text(0, i));
        }
        EXPECT_EQ(paragraphs, c.shown);
    }
}

TEST_F(XmlDocumentTest, UndeclaredLinkPrefixesReadAsXLink)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The same link target must be found through l: or xlink: when undeclared, through any prefix
    // bound to the XLink namespace, through l: bound to the misspelt namespace, and through a bare
    // href.
    const Case cases[] = {
        { "l: undeclared", "<FictionBook><body><p><a l:href=\"#n1\">1</a></p></body></FictionBook>" },
        { "xlink: undeclared", "<FictionBook><body><p><a xlink:href=\"#n1\">1</a></p></body></FictionBook>" },
        { "declared under another prefix",
            "<FictionBook xmlns:q=\"http://www.w3.org/1999/xlink\"><body><p><a q:href=\"#n1\">1</a></p></body>"
            "</FictionBook>" },
        { "default namespace and l: declared", book("<body><p><a l:href=\"#n1\">1</a></p></body>") },
        // As some real books have it: the link prefix bound to a misspelt namespace, or no prefix at all.
        { "l: bound to a misspelt namespace",
            "<FictionBook xmlns:l=\"http://www.w3.org//xlink\"><body><p><a l:href=\"#n1\">1</a></p></body>"
            "</FictionBook>" },
        { "bare href", "<FictionBook><body><p><a href=\"#n1\">1</a></p></body></FictionBook>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = load(c.bytes);
        ASSERT_TRUE(loaded.ok) << (errors().empty() ? "" : errors().back());
        Paragraph paragraph;
        loaded->getParagraph(paragraph, 0, 0);
        ASSERT_EQ(paragraph.links.size(), 1u);
        EXPECT_EQ(std::u16string(paragraph.links[0].target), u"#n1");
    }
    // A picture's target is found the same way.
    Loaded picture = load("<FictionBook xmlns:l=\"http://www.w3.org//xlink\"><body><p>a</p><image l:href=\"#p\"/>"
                          "</body></FictionBook>");
    ASSERT_TRUE(picture.ok);
    ASSERT_EQ(picture->paragraphCount(0), 2);
    EXPECT_TRUE(picture.paragraph(0, 1).flags & ParagraphFlag::Picture);
    // A prefix nobody binds names no link.
    Loaded other = load("<FictionBook><body><p><a zz:href=\"#n1\">1</a></p></body></FictionBook>");
    ASSERT_TRUE(other.ok);
    Paragraph paragraph;
    other->getParagraph(paragraph, 0, 0);
    EXPECT_EQ(paragraph.links.size(), 0u);
}

TEST_F(XmlDocumentTest, EverySingleByteCodePageOfTheTableLoads)
{
    const struct {
        const char* declared;
        std::string body;
        std::u16string text;
    } cases[] = {
        { "windows-1250", "\x8A\x9A\xE8", u"Ššč" },
        { "koi8-u", "\xA4\xB4\xC1", u"єЄа" },
        { "iso-8859-7", "\xC1\xE1", u"Αα" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared);
        // The case is skipped when the code-page table has no row for the declared name.
        if (codePageTable().indexOfName(c.declared) < 0)
            continue; // not offered by this machine's converters
        Loaded loaded = load(std::string("<?xml version=\"1.0\" encoding=\"") + c.declared + "\"?><FictionBook><body><p>"
            + c.body + "</p></body></FictionBook>");
        ASSERT_TRUE(loaded.ok) << (errors().empty() ? "" : errors().back());
        EXPECT_EQ(loaded.text(0, 0), utf16ToUtf8(c.text));
        // The reported encoding is the table row found for the declared name.
        EXPECT_EQ(loaded->encoding(), codePageTable().indexOfName(c.declared));
    }
}

TEST_F(XmlDocumentTest, Utf16BooksLoadInEitherByteOrder)
{
    const std::u16string text = utf8ToUtf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><FictionBook><body><p>Привет, "
                                            "мир, this is a longer paragraph</p></body></FictionBook>");
    for (bool bigEndian : { false, true }) {
        SCOPED_TRACE(bigEndian ? "UTF-16BE" : "UTF-16LE");
        // The byte-order mark comes first. Each unit is then written high byte first for
        // big-endian and low byte first otherwise.
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t unit : text) {
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        }
        Loaded loaded = load(bytes);
        ASSERT_TRUE(loaded.ok) << (errors().empty() ? "" : errors().back());
        EXPECT_EQ(loaded.text(0, 0), "Привет, мир, this is a longer paragraph");
    }
}

TEST_F(XmlDocumentTest, ExternalEntitiesAreNeverRead)
{
    // The SYSTEM entity is declared but its text is never fetched, so "a&ext;b" reads as "ab".
    Loaded loaded = load("<!DOCTYPE FictionBook [<!ENTITY ext SYSTEM \"/etc/passwd\">]>"
                         "<FictionBook><body><p>a&ext;b</p></body></FictionBook>");
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.text(0, 0), "ab");
}

TEST_F(XmlDocumentTest, ProgressFollowsTheParser)
{
    RecordingProgress progress;
    std::string bytes = book("<body><p>One</p><p>Two</p></body>");
    Loaded loaded = load(bytes, -1, nullptr, &progress);
    ASSERT_TRUE(loaded.ok);
    // One setRange call with the whole byte count.
    EXPECT_THAT(progress.ranges, ElementsAre(bytes.size()));
    ASSERT_FALSE(progress.positions.empty());
    // Positions never go backwards, never pass the end, and the last one lies within 20 bytes of
    // it.
    EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
    EXPECT_LE(progress.positions.back(), bytes.size());
    EXPECT_GT(progress.positions.back(), bytes.size() - 20);
}

}
}
