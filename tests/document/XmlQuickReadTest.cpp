// The quick reader against expat: what it takes it must load exactly as expat
// does, and what it leaves to expat (documents it cannot vouch for) must load
// as if it had never been tried.

#include "document/BinaryStream.h"
#include "document/ContentsSink.h"
#include "document/DocumentFormat.h"
#include "document/XmlDocument.h"
#include "encodings/CodePageTable.h"
#include "encodings/Utf.h"
#include "sources/ByteStream.h"
#include "tests/support/DocumentTestContext.h"
#include "tests/support/MemorySource.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zelbo {
namespace {

// Everything a load leaves: the records with their runs, the paragraphs as
// shown, links, ids, binaries, contents entries, the encoding and what the
// load reported.
struct Outcome {
    bool loaded { false };
    std::vector<std::string> lines;
};

// Formats a run as its three numbers joined by commas, so that runs from two loads compare as
// plain strings.
std::string runLine(const TextRun& run)
{
    return std::to_string(run.text) + "," + std::to_string(run.length) + "," + std::to_string(run.attributes);
}

// Flattens a loaded document into lines in a fixed order: the encoding, then each record with its
// runs, then each body with its paragraphs, then the binaries, then the contents entries. Two
// loads match only when every line matches in the same position, so the order here must stay the
// same for both readers.
std::vector<std::string> describe(XmlDocument& document, const RecordingContentsSink& contents)
{
    std::vector<std::string> out;
    out.push_back("encoding " + std::to_string(document.encoding()) + " source "
        + std::to_string(static_cast<int>(document.sourceEncoding())));
    for (std::uint32_t i = 0; i < document.recordCount(); ++i) {
        const XmlParagraphRecord& record = document.record(i);
        std::string line = "record " + std::to_string(record.start) + " " + std::to_string(record.indents) + " "
            + std::to_string(record.align);
        // Records whose align carries PictureFlag are written without runs. Every other record
        // stores its runs packed in one field, and unpackSpan turns that into a first index and a
        // count.
        if (!(record.align & PictureFlag)) {
            std::uint32_t first = 0;
            std::uint32_t count = 0;
            document.unpackSpan(record.runs, first, count);
            // For example, first 5 and count 3 print runs 5, 6 and 7 after the record's start,
            // indents and align.
            for (std::uint32_t r = first; r < first + count; ++r)
                line += " " + runLine(document.run(r));
        }
        out.push_back(std::move(line));
    }
    for (std::int32_t body = 0; body < document.bodyCount(); ++body) {
        out.push_back("body " + utf16ToUtf8(document.bodyName(body)));
        // Each paragraph is printed as shown to the reader, followed by its per-character
        // attributes, its links and a mark when it is a link target. A difference in styling or in
        // link positions therefore shows up even when the text is the same.
        for (std::int32_t i = 0; i < document.paragraphCount(body); ++i) {
            Paragraph paragraph;
            document.getParagraph(paragraph, body, i);
            // Only the first length units of paragraph.text are converted, since the buffer may
            // hold more than the paragraph.
            std::string line = utf16ToUtf8(std::u16string_view(paragraph.text.data(),
                static_cast<std::size_t>(paragraph.length)));
            for (std::size_t c = 0; c < paragraph.attributes.size(); ++c)
                line += " " + std::to_string(paragraph.attributes[c]);
            for (const LinkTriple& link : paragraph.links.span())
                line += " [" + std::to_string(link.start) + "+" + std::to_string(link.length) + " "
                    + (link.target ? utf16ToUtf8(link.target) : std::string()) + "]";
            if (document.isLinkTarget(body, i))
                line += " (target)";
            out.push_back(std::move(line));
        }
    }
    for (std::uint32_t i = 0; i < document.binaryCount(); ++i) {
        std::u16string type;
        auto binary = document.openBinary(document.binary(i).id, &type);
        std::string bytes;
        unsigned char buffer[4096];
        // Reads the binary in 4096-byte chunks until read returns zero or less. When openBinary
        // gives nothing, the line still appears, with empty bytes.
        for (int n; binary && (n = binary->read(buffer, sizeof buffer)) > 0;)
            bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
        out.push_back("binary " + utf16ToUtf8(document.binary(i).id) + " " + utf16ToUtf8(type) + " " + bytes);
    }
    // Contents entries come from the sink the load wrote to, so a reader that reports titles in
    // another order or at another level changes these lines.
    for (const ContentsRecord& entry : contents.entries())
        out.push_back("contents " + std::to_string(entry.titleBody) + ":" + std::to_string(entry.titleParagraph) + "+"
            + std::to_string(entry.titleParagraphCount) + " " + std::to_string(entry.position.paragraph) + " "
            + std::to_string(entry.level));
    return out;
}

class XmlQuickReadTest : public ::testing::Test {
protected:
    // Expat and Quick build an XmlDocument directly and call one reader. Dispatch goes through the
    // registered XML format, which picks the reader itself.
    enum class Reader { Expat, Quick, Dispatch };

    // Loads the bytes with expat, with the quick reader alone, or the way a
    // book is loaded (the quick reader, then expat if it declines).
    Outcome load(const std::string& bytes, Reader reader, std::uint32_t blockSize = test::TestBlockSize,
        std::int32_t encoding = -1)
    {
        // Each load gets a fresh context and stream, so messages and state from one load never
        // carry over into the next.
        test::DocumentTestContext context(blockSize);
        auto stream = test::memoryStream(bytes, blockSize);
        RecordingContentsSink contents(nullptr);
        Outcome outcome;
        std::unique_ptr<Document> loaded;
        if (reader == Reader::Dispatch) {
            // The encoding is passed through unchanged: -1 unless a test supplies an index.
            loaded = documentFormat(XmlFormat)->load(
                LoadRequest { context.context, nullptr, *stream, encoding, &contents });
        } else {
            auto document = std::make_unique<XmlDocument>(context.context, nullptr, *stream, &contents, nullptr);
            const bool ok = reader == Reader::Quick ? document->loadQuickly(encoding) : document->load(encoding);
            // A reader that returns false leaves loaded empty, and the half-built document is
            // destroyed here.
            if (ok)
                loaded = std::move(document);
        }
        outcome.loaded = loaded != nullptr;
        // When nothing loaded, or the format returned something other than an XmlDocument, only
        // the reported messages end up in lines.
        if (auto* xml = dynamic_cast<XmlDocument*>(loaded.get()))
            outcome.lines = describe(*xml, contents);
        // Messages go after the description, so the last line is the last message whenever there
        // is one. readAsBrowserWould relies on that.
        for (const std::string& message : context.messages())
            outcome.lines.push_back("reported " + message);
        return outcome;
    }

    // Taken by the quick reader, at every block size, with what expat gives.
    void expectTakenAsExpatReadsIt(const std::string& bytes, std::int32_t encoding = -1)
    {
        // The block size is one more than the byte count, so expat sees the whole book in a single
        // buffer. A 1000-byte book uses blocks of 1001; an empty one uses 1.
        const auto whole = static_cast<std::uint32_t>(bytes.size() + 1);
        const Outcome expected = load(bytes, Reader::Expat, whole, encoding);
        ASSERT_TRUE(expected.loaded);
        for (const std::string& line : expected.lines)
            ASSERT_FALSE(line.starts_with("reported ")) << line;
        // Several block sizes put block ends at different offsets, so tags, references and
        // multi-byte characters fall across reads. The quick reader must give the same lines at
        // each one.
        for (std::uint32_t blockSize : { 64u, 97u, 4096u, test::TestBlockSize }) {
            SCOPED_TRACE("block size " + std::to_string(blockSize));
            const Outcome quick = load(bytes, Reader::Quick, blockSize, encoding);
            ASSERT_TRUE(quick.loaded) << "the quick reader declined";
            // Expat splits text where its buffer ends; the quick reader does
            // not, so it gives the runs expat gives the book in one buffer.
            ASSERT_EQ(quick.lines.size(), expected.lines.size());
            for (std::size_t i = 0; i < quick.lines.size(); ++i)
                ASSERT_EQ(quick.lines[i], expected.lines[i]) << "line " << i;
        }
    }

    // True when the last line, the last reported message, ends with the phrase the fallback
    // reports after reading a book as a browser would.
    static bool readAsBrowserWould(const Outcome& outcome)
    {
        return outcome.loaded && !outcome.lines.empty()
            && outcome.lines.back().ends_with("; the book was read as a browser would");
    }

    // Drops the record lines and keeps everything else. This is used where expat reads in small
    // blocks, since expat splits runs at its buffer ends.
    static std::vector<std::string> texts(const Outcome& outcome)
    {
        std::vector<std::string> out;
        for (const std::string& line : outcome.lines) {
            if (!line.starts_with("record "))
                out.push_back(line);
        }
        return out;
    }
};

// Wraps body in a FictionBook root with its two namespace declarations and a description. The book
// title there uses an entity and a character reference, so every book starts with both. The prolog
// defaults to a UTF-8 declaration followed by a newline.
std::string fictionBook(std::string_view body, std::string_view prolog = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n")
{
    return std::string(prolog)
        + "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
          "<description><title-info><book-title>Книга &amp; &#1050;</book-title></title-info></description>\n"
        + std::string(body) + "</FictionBook>\n";
}

TEST_F(XmlQuickReadTest, WhatTheQuickReaderTakesLoadsAsExpatLoadsIt)
{
    // One book that gathers what the quick reader is expected to take: comments, CR, LF and CRLF
    // line ends, tabs, nested inline tags, links in two namespaces, every predefined entity,
    // decimal and hex references, stray ] characters, two-, three- and four-byte UTF-8, soft
    // hyphens as raw bytes and as references, CDATA, empty elements, attribute values with escapes
    // and line breaks, poems, two bodies, a note target and a binary split over lines.
    const std::string everything = fictionBook(
        "<!-- a comment - with a dash -->\r\n"
        "<body name='main'>\r\n<title><p>Глава первая</p></title>\r\n"
        "<section id=\"s1\"><title><p>Один</p></title>\n"
        "<p>Текст с <emphasis>выделением</emphasis> и <strong>жирным</strong>, \t табами\rи строками\r\n"
        "в одном абзаце; ссылки: <a l:href=\"#n1\" type=\"note\">1</a> и <a xlink:href = 'http://x/?a=1&amp;b=2'"
        " xmlns:xlink=\"http://www.w3.org/1999/xlink\">там</a>.</p>\n"
        "<p>Сущности: &lt;&gt;&amp;&quot;&apos; &#65;&#x42;&#x43;? &#x1F600; &#8212; ] ]] ]&gt;</p>\n"
        "<p>Три байта: € ₽ 中文; четыре: 😀 𝄞</p>\n"
        "<p>Мяг\u00ADкий пере&#173;нос: <emphasis>ко\u00AD</emphasis>\u00ADшка, \u00AD и &#xAD;</p>\n"
        "<p><![CDATA[cdata <b>не тег</b> & ]] ]>\r\nстрока]]> после</p>\n"
        "<empty-line/><p/><image l:href=\"#pic\"/>\n"
        "<p attr=\"a&#10;b&#9;c\tline\nnext\r\nlast\" other=\"&lt;&#x20AC;\">атрибуты</p>\n"
        "<poem><stanza><v>Строка стиха</v><v>Ещё одна</v></stanza></poem>\n"
        "</section>\n<section><title><p>Два</p></title><p>Конец</p></section>\n"
        "</body>\n<body name=\"notes\"><section id=\"n1\"><p>Примечание</p></section></body>\n"
        "<binary id=\"pic\" content-type=\"image/png\">iVBORw0K\r\nGgoAAAAN\nSUhEUgAA</binary>\n"
        "<!-- the end -->");
    // The prologs cover a byte order mark with and without a declaration, single quotes,
    // standalone, no encoding, the utf8 alias, version 1.1, a comment before the root, and nothing
    // at all.
    const char* const prologs[] = {
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n",
        "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8' standalone='yes'?>",
        "<?xml version=\"1.0\"?>",
        "<?xml version=\"1.0\" encoding=\"utf8\"?>",
        "<?xml version=\"1.1\" standalone=\"no\" ?>\r\n<!-- before the root -->\n",
        "",
        "\xEF\xBB\xBF",
    };
    for (const char* prolog : prologs) {
        SCOPED_TRACE(prolog);
        // Cuts off everything's own declaration line at the first newline and wraps the rest as
        // the body of another book under each prolog.
        expectTakenAsExpatReadsIt(fictionBook(everything.substr(everything.find("\n") + 1), prolog));
    }
    // Told UTF-8 (the file says nothing, or something else).
    const std::int32_t utf8 = codePageTable().indexOfCodePage(65001);
    ASSERT_GE(utf8, 0);
    expectTakenAsExpatReadsIt(everything, utf8);
    // The file declares windows-1251 but holds UTF-8 bytes. The supplied encoding wins, and the
    // quick reader must still load it as expat does.
    expectTakenAsExpatReadsIt(
        fictionBook("<body><p>Текст</p></body>", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>"), utf8);
}

TEST_F(XmlQuickReadTest, WhatItCannotVouchForIsLeftToExpat)
{
    const std::string good = fictionBook("<body><p>Текст абзаца</p><p>Второй абзац</p></body>");
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Puts a fragment inside a paragraph of an otherwise good book, so the fragment alone is what
    // the reader must reject.
    auto in = [](std::string_view text) { return fictionBook("<body><p>Текст " + std::string(text) + "</p></body>"); };
    // Each case breaks one thing: markup the quick reader does not handle (a DOCTYPE or a
    // processing instruction), a non-UTF-8 encoding, invalid UTF-8 or code points, bad references
    // or entities, malformed tags or attributes, or a document that is cut off, empty or has
    // content outside the root.
    const Case cases[] = {
        { "a document type", "<!DOCTYPE FictionBook [<!ENTITY e \"текст\">]>" + good.substr(good.find("<Fiction")) },
        { "a processing instruction", fictionBook("<body><?pi data?><p>a</p></body>") },
        { "a style sheet instruction", "<?xml-stylesheet href=\"a.css\"?>" + good.substr(good.find("<Fiction")) },
        { "another encoding", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><FictionBook><body><p>\xD2\xE5\xEA\xF1\xF2"
                              "</p></body></FictionBook>" },
        { "UTF-16", std::string("\xFF\xFE<\0F\0B\0/\0>\0", 12) },
        { "malformed UTF-8", in("\xD0") },
        { "an overlong form", in("\xC0\xAF") },
        { "a surrogate", in("\xED\xA0\x80") },
        { "U+FFFE", in("\xEF\xBF\xBE") },
        { "past U+10FFFF", in("\xF4\x90\x80\x80") },
        { "a control character", in("\x01") },
        { "a zero byte", in(std::string(1, '\0')) },
        { "character zero", in("&#0;") },
        { "a surrogate reference", in("&#xD800;") },
        { "a reference past U+10FFFF", in("&#x110000;") },
        { "a reference with a capital X", in("&#X43;") },
        { "an undefined entity", in("&nbsp;") },
        { "a bare ampersand", in("a & b") },
        { "]]> in text", in("a ]]> b") },
        { "a mismatched tag", fictionBook("<body><p>Текст</b></body>") },
        { "the same attribute twice", fictionBook("<body><p a=\"1\" a=\"2\">Текст</p></body>") },
        { "attributes without space", fictionBook("<body><p a=\"1\"b=\"2\">Текст</p></body>") },
        { "an unquoted attribute", fictionBook("<body><p a=1>Текст</p></body>") },
        { "< in an attribute", fictionBook("<body><p a=\"<\">Текст</p></body>") },
        { "a name beyond ASCII", fictionBook("<body><абзац>Текст</абзац></body>") },
        { "-- in a comment", fictionBook("<body><!-- a -- b --><p>Текст</p></body>") },
        { "cut off", good.substr(0, good.size() - 20) },
        { "text after the root", good + "junk" },
        { "a second root", good + "<FictionBook/>" },
        { "text before the root", "text" + good },
        { "space before the declaration", " " + good },
        { "a declaration without a version", "<?xml encoding=\"utf-8\"?>" + good.substr(good.find("<Fiction")) },
        { "empty", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In every case the quick reader alone must decline.
        EXPECT_FALSE(load(c.bytes, Reader::Quick).loaded);
        // A book's load gives what expat alone gives, messages included;
        // one that expat gives up on is read again as a browser would, or,
        // when it does not read so, also as expat alone reads it.
        const Outcome expat = load(c.bytes, Reader::Expat);
        const Outcome dispatched = load(c.bytes, Reader::Dispatch);
        // When the format fell back to browser-style reading, expat alone must have ended by
        // reporting a parse error. The two outcomes are not compared line by line.
        if (readAsBrowserWould(dispatched)) {
            EXPECT_TRUE(expat.lines.back().starts_with("reported XML parse error: "));
            continue;
        }
        // Otherwise the format's result, and every line including messages, must equal expat's
        // alone, so that trying the quick reader first changed nothing.
        EXPECT_EQ(dispatched.loaded, expat.loaded);
        EXPECT_EQ(dispatched.lines, expat.lines);
    }
}

TEST_F(XmlQuickReadTest, CorpusBooksLoadAsExpatLoadsThem)
{
    const char* books[] = {
        "fb2/tolstoy_voina_i_mir_kniga1.fb2",
        "fb2/bulgakov_zapiski_yunogo_vracha.fb2",
        "fb2/coolreader_cr3_manual_ru_bom.fb2",
        "fb2/coolreader_gribov_example.fb2",
        "fb2/fb2cng_Test_ru.fb2",
        "fb2/fb2document_Test_1_en.fb2",
        "fb2/twain_tom_sawyer_en.fb2",
        "fb2/MALFORMED_dostoevsky_prestuplenie_junk_in_tags.fb2",
        "fb2/MALFORMED_fb2document_Test_Invalid_en.fb2",
        "fb2/MALFORMED_fbreader_MiniHelp_ru_undefined_entity.fb2",
        "fb2/fbreaderj_anna_karenina_cover.cp1251.fb2",
        "fb2/edge/sopds_no_xml_decl_no_body_mojibake.fb2",
        "fb2/edge/NOT_XML_sopds_badfile.fb2",
    };
    // Only books found on this machine are checked. With none present the test is skipped rather
    // than passed.
    const std::vector<test::CorpusBook> present = test::corpusBooksHere(books);
    if (present.empty())
        GTEST_SKIP() << "the corpus is not here; skipping";
    for (const auto& [relative, name] : present) {
        SCOPED_TRACE(relative);
        std::ifstream file(name, std::ios::binary);
        // Reads the whole file as raw bytes, so no line-end conversion happens before the readers
        // see it.
        const std::string bytes { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
        const Outcome expat = load(bytes, Reader::Expat);
        const Outcome dispatched = load(bytes, Reader::Dispatch);
        // The broken ones are read again, as a browser would read them.
        if (relative.find("MALFORMED") != std::string::npos) {
            EXPECT_TRUE(readAsBrowserWould(dispatched));
            EXPECT_FALSE(load(bytes, Reader::Quick).loaded);
            continue;
        }
        EXPECT_EQ(dispatched.loaded, expat.loaded);
        // Record lines are left out: at the default block size, expat splits runs at its buffer
        // ends, so records can differ while the shown text is the same.
        const std::vector<std::string> shown = texts(dispatched);
        const std::vector<std::string> expected = texts(expat);
        ASSERT_EQ(shown.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(shown[i], expected[i]) << "line " << i;
        // The well-formed UTF-8 books are the quick reader's; the broken
        // ones and those of other encodings are expat's.
        const bool expatOnly = relative.find("MALFORMED") != std::string::npos
            || relative.find("cp1251") != std::string::npos || relative.find("NOT_XML") != std::string::npos;
        // The quick reader must load exactly those books that are not marked as expat's, neither
        // declining a well-formed UTF-8 book nor taking a cp1251 or non-XML one.
        EXPECT_EQ(load(bytes, Reader::Quick).loaded, !expatOnly);
    }
}

}
}
