/*
 * Tests how htmlToUtf8 chooses a source encoding and turns HTML bytes into UTF-8, and how
 * looksLikeHtml recognises a page by what it opens with. htmlToUtf8 reports the encoding it used
 * through an out parameter, as a code-page table row. The helpers build the inputs. encoded writes
 * text in a single-byte code page by inverting the table's byte map, utf16 writes a byte order
 * mark and then each UTF-16 unit, and page wraps text in a minimal document. Expected rows are
 * looked up from code page numbers through rowOf, so the tests never depend on where a code page
 * sits in the table.
 */
#include "document/HtmlEncoding.h"

#include "encodings/CodePageTable.h"
#include "encodings/Utf.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zelbo {
namespace {

// The Cyrillic letters fall outside ASCII, so this text gives different bytes in windows-1251,
// KOI8-R and CP866, and every letter must be in the code page passed to encoded.
const std::string Russian = "В начале июля, в чрезвычайно жаркое время, под вечер один молодой человек вышел из "
                            "своей каморки, которую нанимал от жильцов в С-м переулке, на улицу.";

// Rows are how htmlToUtf8 takes a told encoding and reports the one it used, so expectations name
// code pages and convert them here.
std::int32_t rowOf(std::uint32_t codePage)
{
    return codePageTable().indexOfCodePage(codePage);
}

// UTF-8 text in a single-byte code page of the table.
std::string encoded(std::string_view utf8, std::uint32_t codePage)
{
    // byteMap fills this with the UTF-16 unit for each of the 256 byte values.
    char16_t map[256];
    EXPECT_TRUE(codePageTable().byteMap(rowOf(codePage), map));
    std::map<char16_t, char> bytes;
    // Counting down means that, where two bytes map to one unit, the lower byte is written last
    // and wins: if bytes 10 and 200 both gave the same unit, 10 would be kept.
    for (int b = 255; b >= 0; --b)
        bytes[map[b]] = static_cast<char>(b);
    std::string out;
    for (char16_t c : utf8ToUtf16(utf8))
        out.push_back(bytes.at(c));
    return out;
}

std::string utf16(std::string_view utf8, bool bigEndian)
{
    // Unlike the helper in the format test, this one always writes a byte order mark.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : utf8ToUtf16(utf8)) {
        const char high = static_cast<char>(c >> 8);
        const char low = static_cast<char>(c & 0xFF);
        // Each unit is split into its high and low byte. 'В' (U+0412) becomes 04 12 in big-endian
        // order and 12 04 in little-endian order.
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    }
    return out;
}

std::string page(std::string_view head, std::string_view text)
{
    return "<html><head>" + std::string(head) + "</head><body><p>" + std::string(text) + "</p></body></html>";
}

TEST(HtmlEncodingTest, EncodingComesFromTheFirstThatTellsIt)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t told;
        std::uint32_t codePage;
        std::string text;
    };
    const std::string text = page("", Russian);
    const std::string metaKoi8 = "<meta charset=\"koi8-r\">";
    const std::string httpEquiv1251 = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"/>";
    // The encoding is settled in this order: a byte order mark, an XML declaration, a meta tag
    // within the first 1024 bytes and outside comments, then a guess from the bytes, with UTF-8
    // for ASCII-compatible text that declares UTF-16 and row 1252 for no bytes. A told row other
    // than -1 overrides all of these. In the U+FFFD case, \xFF gives one replacement, the cut-off
    // \xE2\x82 gives one, and \xED\xA0\x80 gives three.
    const Case cases[] = {
        { "UTF-8 byte order mark", "\xEF\xBB\xBF" + text, -1, 65001, text },
        { "UTF-16LE byte order mark", utf16(text, false), -1, 1200, text },
        { "UTF-16BE byte order mark", utf16(text, true), -1, 1201, text },
        { "XML declaration", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + encoded(text, 1251), -1, 1251,
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + text },
        { "meta charset", encoded(page(metaKoi8, Russian), 20866), -1, 20866, page(metaKoi8, Russian) },
        { "meta charset by an alias, unquoted", encoded(page("<META CHARSET=cp866>", Russian), 866), -1, 866,
            page("<META CHARSET=cp866>", Russian) },
        { "meta http-equiv", encoded(page(httpEquiv1251, Russian), 1251), -1, 1251, page(httpEquiv1251, Russian) },
        { "a meta inside a comment is passed over", encoded(page("<!-- <meta charset=\"koi8-r\"> -->", Russian), 1251),
            -1, 1251, page("<!-- <meta charset=\"koi8-r\"> -->", Russian) },
        { "an unknown charset is passed over", encoded(page("<meta charset=\"x-no-such\">", Russian), 20866), -1, 20866,
            page("<meta charset=\"x-no-such\">", Russian) },
        { "a meta past 1024 bytes is not looked at", encoded(page(std::string(1100, ' ') + metaKoi8, Russian), 1251),
            -1, 1251, page(std::string(1100, ' ') + metaKoi8, Russian) },
        { "declared UTF-16 is UTF-8", page("<meta charset=\"utf-16\">", Russian), -1, 65001,
            page("<meta charset=\"utf-16\">", Russian) },
        { "windows-1251 without a declaration", encoded(text, 1251), -1, 1251, text },
        { "KOI8-R without a declaration", encoded(text, 20866), -1, 20866, text },
        { "CP866 without a declaration", encoded(text, 866), -1, 866, text },
        { "UTF-8 without a declaration", text, -1, 65001, text },
        { "the told encoding wins", encoded(page(metaKoi8, Russian), 1251), rowOf(1251), 1251,
            page(metaKoi8, Russian) },
        { "bytes that do not decode become U+FFFD", "<p>a\xFF\xE2\x82 \xED\xA0\x80z</p>", rowOf(65001), 65001,
            "<p>a\uFFFD\uFFFD \uFFFD\uFFFD\uFFFDz</p>" },
        { "an odd byte of UTF-16 becomes U+FFFD", utf16("<p>", false) + "x", -1, 1200, "<p>\uFFFD" },
        { "no bytes at all", "", -1, 1252, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // -2 matches no expected row, so a call that leaves used unwritten fails the second check.
        std::int32_t used = -2;
        EXPECT_EQ(htmlToUtf8(c.bytes, c.told, &used), c.text);
        EXPECT_EQ(used, rowOf(c.codePage));
    }
}

TEST(HtmlEncodingTest, HtmlIsWhatOpensWithItsDoctypeOrRoot)
{
    struct Case {
        std::string bytes;
        bool html;
    };
    // The doctype or html root may follow a UTF-8 mark, white space, closed comments or an XML
    // declaration, in either UTF-16 byte order and in any letter case. The name must end where the
    // tag's name ends, so htmlx and htmlfoo fail. Text before the tag, an unclosed comment or an
    // unfinished declaration gives false.
    const Case cases[] = {
        { "<!DOCTYPE html>\n<html>", true },
        { "<!doctype HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", true },
        { "  \r\n<!-- saved page --> <HTML lang=ru>", true },
        { "\xEF\xBB\xBF<html>", true },
        { "<html/>", true },
        { "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\">", true },
        { "<?xml version=\"1.0\"?><!-- x --><html xmlns=\"http://www.w3.org/1999/xhtml\">", true },
        { utf16("<!DOCTYPE html><html>", false), true },
        { utf16("<html>", true), true },
        { "Some text that mentions <html> later", false },
        { "<?xml version=\"1.0\"?><FictionBook>", false },
        { "<htmlx>", false },
        { "<!DOCTYPE htmlfoo>", false },
        { "<!-- <html> in a comment that never ends", false },
        { "<?xml version=\"1.0\"", false },
        { "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(looksLikeHtml(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.html);
    }
}

}
}
