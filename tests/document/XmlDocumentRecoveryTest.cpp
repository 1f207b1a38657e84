// Broken FictionBook books read to their end: the load that expat gives up
// on reads the book again as a browser would, and shows what the same book
// without the fault shows.

#include "document/BinaryStream.h"
#include "document/ContentsSink.h"
#include "document/DocumentFormat.h"
#include "document/XmlDocument.h"
#include "encodings/Utf.h"
#include "platform/PrivateHeap.h"
#include "sources/ByteStream.h"
#include "tests/support/DocumentTestContext.h"
#include "tests/support/MemorySource.h"
#include "tests/support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelbo {
namespace {

using ::testing::ElementsAre;

// This is the suffix a load adds to its one message when expat stopped and the book was read
// again. Tests match it with EndsWith.
constexpr const char* ReadAsBrowser = "; the book was read as a browser would";

// A book loaded the way the reader loads it, with what it reported.
struct Opened {
    std::unique_ptr<ByteStream> stream;
    std::unique_ptr<Document> document;
    // Collects the contents entries the load reports, which shown() lists after the bodies and
    // binaries.
    RecordingContentsSink contents { nullptr };
    std::vector<std::string> messages;

    // A reference dynamic_cast throws std::bad_cast if the loaded document is not an XmlDocument.
    XmlDocument& xml() const { return dynamic_cast<XmlDocument&>(*document); }

    std::string text(std::int32_t body, std::int32_t index) const
    {
        Paragraph paragraph;
        document->getParagraph(paragraph, body, index);
        // Only length units are taken, then converted to UTF-8 for comparison with string
        // literals.
        return utf16ToUtf8(std::u16string_view(paragraph.text.data(), static_cast<std::size_t>(paragraph.length)));
    }

    // Everything the book shows: its bodies and their paragraphs with
    // attributes, flags, links and link targets, every paragraph as long as
    // the index says; its binaries and its contents entries.
    std::vector<std::string> shown() const
    {
        // Two loads of different bytes are compared through these lines, so anything that differs
        // between them must show up in some line.
        std::vector<std::string> out;
        XmlDocument& book = xml();
        for (std::int32_t body = 0; body < book.bodyCount(); ++body) {
            out.push_back("body " + utf16ToUtf8(book.bodyName(body)));
            for (std::int32_t i = 0; i < book.paragraphCount(body); ++i) {
                Paragraph paragraph;
                book.getParagraph(paragraph, body, i);
                // The index's stored length must match the produced paragraph, in the recovered
                // load as in the normal one.
                EXPECT_EQ(paragraph.length, book.paragraphLength(body, i)) << "body " << body << " paragraph " << i;
                std::string line = text(body, i) + " flags " + std::to_string(paragraph.flags);
                for (std::int32_t c = 0; c < paragraph.length; ++c)
                    line += " " + std::to_string(paragraph.attributes[static_cast<std::size_t>(c)]);
                // Each link prints as start+length and its target, and a null target prints as
                // nothing.
                for (const LinkTriple& link : paragraph.links.span())
                    line += " [" + std::to_string(link.start) + "+" + std::to_string(link.length) + " "
                        + (link.target ? utf16ToUtf8(link.target) : std::string()) + "]";
                if (book.isLinkTarget(body, i))
                    line += " (target)";
                out.push_back(std::move(line));
            }
        }
        for (std::uint32_t i = 0; i < book.binaryCount(); ++i) {
            std::u16string type;
            std::unique_ptr<BinaryStream> binary = book.openBinary(book.binary(i).id, &type);
            // If openBinary fails, the binary still gets a line with 0 bytes, so a missing payload
            // reads differently from a present one.
            const std::vector<unsigned char> bytes = binary ? binary->readAll() : std::vector<unsigned char> {};
            out.push_back("binary " + utf16ToUtf8(book.binary(i).id) + " " + utf16ToUtf8(type) + " "
                + std::to_string(bytes.size()) + " " + std::string(bytes.begin(), bytes.end()));
        }
        for (const ContentsRecord& entry : contents.entries())
            out.push_back("contents " + std::to_string(entry.titleBody) + ":" + std::to_string(entry.titleParagraph)
                + "+" + std::to_string(entry.titleParagraphCount) + " level " + std::to_string(entry.level));
        return out;
    }
};

std::unique_ptr<Opened> open(std::string_view bytes, std::int32_t encoding = -1)
{
    // A fresh context is made for each load, so messages holds only what this load posted.
    test::DocumentTestContext context;
    auto opened = std::make_unique<Opened>();
    opened->stream = test::memoryStream(bytes);
    // loadDocument gives null when nothing could be read, which the tests check with EXPECT_FALSE.
    opened->document = loadDocument(context.context, nullptr, *opened->stream, XmlFormat, encoding, &opened->contents);
    opened->messages = context.messages();
    return opened;
}

std::string book(std::string_view bodies)
{
    // Every book has the same description, with a cover image linking to the "cover" binary given
    // at the end, so each load has a binary and a picture link.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
           "<description><title-info><book-title>Книга</book-title><coverpage><image l:href=\"#cover\"/></coverpage>"
           "</title-info></description>"
        + std::string(bodies) + "<binary id=\"cover\" content-type=\"image/png\">iVBORw0KGgo=</binary></FictionBook>\n";
}

TEST(XmlDocumentRecoveryTest, ABrokenBookShowsWhatTheBookWithoutTheFaultShows)
{
    // One book meets the names HTML treats specially (title, image, body,
    // a self-closing empty line), notes and their links, pictures and a
    // binary; each case breaks it in one place.
    const std::string whole
        = book("<body><title><p>Заглавие</p></title>"
               "<section id=\"s1\"><title><p>Часть первая</p></title>"
               "<section><title><p>I</p></title><p>Текст <emphasis>с выделением</emphasis> и <strong>жирным</strong>"
               "<a l:href=\"#n1\" type=\"note\">1</a>.</p><empty-line/><p>Tom &amp; Jerry, a &lt; b, &#160;x</p>"
               "<image l:href=\"#cover\"/><p>После картинки</p>\n"
               "<p> Test <strong> bold <emphasis> emphasis <a l:href=\"#n1\"> link <sup>sup</sup>\n    </a>\n"
               "    non sup </emphasis>\n  </strong>\r\n</p></section>"
               "<section><title><p>II</p></title><poem><stanza><v>Строка</v></stanza></poem><p>Конец</p></section>"
               "</section></body>"
               "<body name=\"notes\"><section id=\"n1\"><title><p>1</p></title><p>Примечание</p></section></body>");
    struct Case {
        const char* name;
        std::string from;
        std::string to; // the fault
        std::string fixed; // the same, written right; `from` when empty
    };
    // This is the whole text of the "element left open" case, so the replacement reaches the
    // closing </p>, where the corrected text closes the strong.
    const std::string strong = "<strong>жирным</strong><a l:href=\"#n1\" type=\"note\">1</a>.</p>";
    // Each corrected text puts the fault right the way a browser reads it. A strong left open
    // closes at its paragraph's end, and misnested tags nest in opening order. An unknown entity
    // stays as text, and an unquoted attribute value counts as quoted.
    const Case cases[] = {
        { "junk in a start tag's name", "<section><title><p>I</p>", "<section><tiJUNKtle><p>I</p>", "" },
        { "junk in an end tag's name", "<p>I</p></title>", "<p>I</p></tiJUNKtle>", "" },
        { "junk in the root's name", "<FictionBook xmlns=", "<FictionJUNKBook xmlns=", "" },
        { "an element left open", strong, "<strong>жирным<a l:href=\"#n1\" type=\"note\">1</a>.</p>",
            "<strong>жирным<a l:href=\"#n1\" type=\"note\">1</a>.</strong></p>" },
        { "a section left open", "<p>Конец</p></section>", "<p>Конец</p>", "" },
        { "misnested elements", "<emphasis>с выделением</emphasis>",
            "<emphasis><strong>с выделением</emphasis></strong>",
            "<emphasis><strong>с выделением</strong></emphasis>" },
        { "a stray '&'", "Tom &amp; Jerry", "Tom & Jerry", "" },
        { "a stray '<'", "a &lt; b", "a < b", "" },
        { "an entity of HTML", "&#160;x", "&nbsp;x", "" },
        { "an undeclared entity", "&#160;x", "&#160;x&nosuch;", "&#160;x&amp;nosuch;" },
        { "an attribute without quotes", "<section id=\"s1\">", "<section id=s1>", "" },
    };
    const std::unique_ptr<Opened> unbroken = open(whole);
    ASSERT_TRUE(unbroken->document);
    // The unbroken book must load without messages, so any message in a case comes from its fault
    // alone.
    ASSERT_TRUE(unbroken->messages.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first occurrence of from is replaced: by the fault in the broken copy, and by
        // the corrected text, or from itself when that is empty, in the other.
        const std::size_t at = whole.find(c.from);
        ASSERT_NE(at, std::string::npos);
        std::string broken = whole;
        broken.replace(at, c.from.size(), c.to);
        std::string fixed = whole;
        fixed.replace(at, c.from.size(), c.fixed.empty() ? c.from : c.fixed);
        const std::unique_ptr<Opened> recovered = open(broken);
        ASSERT_TRUE(recovered->document);
        // There must be exactly one message: the parse error, ending with the read-again suffix.
        ASSERT_EQ(recovered->messages.size(), 1u);
        EXPECT_THAT(recovered->messages[0], ::testing::EndsWith(ReadAsBrowser));
        const std::unique_ptr<Opened> expected = open(fixed);
        ASSERT_TRUE(expected->messages.empty());
        EXPECT_EQ(recovered->shown(), expected->shown());
    }
}

TEST(XmlDocumentRecoveryTest, WhatReadsNoBetterIsShownAsBefore)
{
    // Broken before any body text: nothing to read either way.
    const std::string description = book("").substr(0, book("").find("</description>"));
    const std::unique_ptr<Opened> cut = open(description);
    EXPECT_FALSE(cut->document);
    ASSERT_EQ(cut->messages.size(), 1u);
    EXPECT_THAT(cut->messages[0], ::testing::MatchesRegex("XML parse error: .* at line [0-9]+, column [0-9]+"));

    // An attack is shown no part of.
    const std::unique_ptr<Opened> laughs
        = open("<!DOCTYPE FictionBook [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
               "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
               "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
               "<FictionBook><body><p>&h;</p></body></FictionBook>");
    EXPECT_FALSE(laughs->document);

    // A book the memory left by the budget cannot read again is shown up to
    // the break, as expat read it.
    test::DocumentTestContext context;
    // The body holds 200000 letters and a mismatched </b>. With the private heap limited by
    // setLimit(500'000), loadRecovered returns false and posts no message, while an ordinary load
    // of the same bytes still succeeds with the read-again message.
    const std::string broken = book("<body><p>" + std::string(200'000, 'a') + "</p><p>b</b></p></body>");
    auto stream = test::memoryStream(broken);
    auto heap = std::make_unique<PrivateHeap>();
    heap->setLimit(500'000);
    XmlDocument document(context.context, nullptr, *stream, nullptr, std::move(heap));
    EXPECT_FALSE(document.loadRecovered(-1, XmlParseBreak { "mismatched tag", 1, 2 }));
    EXPECT_TRUE(context.messages().empty());
    const std::unique_ptr<Opened> shown = open(broken);
    ASSERT_TRUE(shown->document);
    EXPECT_THAT(shown->messages, ElementsAre(::testing::EndsWith(ReadAsBrowser)));
}

TEST(XmlDocumentRecoveryTest, CrimeAndPunishmentOpensWhole)
{
    ZELBO_CORPUS_FILE(path, "fb2/MALFORMED_dostoevsky_prestuplenie_junk_in_tags.fb2");
    const std::vector<unsigned char> file = test::readFileBytes(path);
    const std::string bytes(file.begin(), file.end());
    const std::unique_ptr<Opened> opened = open(bytes);
    ASSERT_TRUE(opened->document);
    EXPECT_THAT(opened->messages,
        ElementsAre("XML parse error: mismatched tag at line 6, column 3; the book was read as a browser would"));

    // All its parts and chapters, and its notes.
    EXPECT_EQ(opened->contents.entries().size(), 143u);
    XmlDocument& xml = opened->xml();
    ASSERT_EQ(xml.bodyCount(), 3);
    EXPECT_EQ(xml.bodyName(1), u"notes");
    // Counts links in the main body whose target starts with '#' and is found by lookupWord in
    // body 1, the notes. All 95 must resolve.
    int resolved = 0;
    for (std::int32_t i = 0; i < xml.paragraphCount(0); ++i) {
        Paragraph paragraph;
        xml.getParagraph(paragraph, 0, i);
        for (const LinkTriple& link : paragraph.links.span()) {
            Position target;
            if (link.target && link.target[0] == u'#' && xml.lookupWord(link.target + 1, target) && target.body == 1)
                ++resolved;
        }
    }
    EXPECT_EQ(resolved, 95);
    // The last paragraph of the main body shows the text was read to its end.
    EXPECT_EQ(opened->text(0, xml.paragraphCount(0) - 1),
        "Но тут уж начинается новая история, история постепенного обновления человека, история постепенного "
        "перерождения его, постепенного перехода из одного мира в другой, знакомства с новою, доселе совершенно "
        "неведомою действительностью. Это могло бы составить тему нового рассказа,\u00A0– но теперешний рассказ наш "
        "окончен.");
    EXPECT_EQ(xml.binaryCount(), 1u);

    // The same as the book with its three names put right.
    std::string fixed = bytes;
    // Puts the three junk-filled names right. The corrected file must load with no message and
    // show exactly what the recovered load shows.
    for (const auto& [junk, name] : { std::pair { "FictionвавафавфаBook", "FictionBook" },
             std::pair { "tiвфыафвыаtle", "title" }, std::pair { "FictionвввфаыфвыаBook", "FictionBook" } })
        fixed.replace(fixed.find(junk), std::string_view(junk).size(), name);
    const std::unique_ptr<Opened> right = open(fixed);
    ASSERT_TRUE(right->messages.empty());
    EXPECT_EQ(opened->shown(), right->shown());
}

}
}
