/*
 * Tests readHtml and readPrefixedMarkup, which parse markup and report it through MarkupEvents
 * callbacks. RecordedEvents writes every event back out as compact markup, so a whole expected
 * event sequence compares as one string. It also tracks the open depth, the deepest depth and the
 * element count. The tests cover browser-style repair of tag soup, reading very deep nesting on a
 * 512 KiB thread stack, limits that end a read as TooLarge before any callback, and prefixed
 * element names written without their prefix.
 */
#include "document/HtmlReader.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <functional>
#include <string>

namespace zelbo {
namespace {

// The events as markup: "<name a=v>text</name>", attributes in their order.
class RecordedEvents final : public MarkupEvents {
public:
    void startElement(const char* name, const char** attributes) override
    {
        text += '<';
        text += name;
        // The attributes come as a null-terminated array of name and value pairs, hence the step
        // of two. Values are written without quotes, so a value with spaces, such as the SVG
        // viewBox below, runs into the next text.
        for (const char** a = attributes; a[0]; a += 2) {
            text += ' ';
            text += a[0];
            text += '=';
            text += a[1];
        }
        text += '>';
        // A balanced read brings depth back to 0, which every test checks, and maxDepth shows how
        // deep the events ever nested.
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        ++elements;
    }
    void endElement(const char* name) override
    {
        text += "</";
        text += name;
        text += '>';
        --depth;
    }
    void characterData(std::string_view data) override { text += data; }

    std::string text;
    std::size_t depth { 0 };
    std::size_t maxDepth { 0 };
    std::size_t elements { 0 };
};

std::string body(std::string_view inside)
{
    // The tree builder always produces html, head and body, so expected events for body content
    // are wrapped in the same way.
    return "<html><head></head><body>" + std::string(inside) + "</body></html>";
}

std::string repeated(std::string_view piece, std::size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Runs `work` on a thread with a small stack, as a reader's loading thread
// may have: nothing of the reading may recurse as deep as the markup nests.
void onSmallStack(const std::function<void()>& work)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    // This stack is far too small for a read whose recursion would follow a million-deep tree.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 512 * 1024), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create needs.
    auto run = [](void* data) -> void* {
        (*static_cast<const std::function<void()>*>(data))();
        return nullptr;
    };
    // pthread_create takes a non-const pointer, but run only reads the function through a const
    // pointer.
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    // Joining before returning keeps work, a reference to the caller's function, alive for as long
    // as the thread uses it.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(HtmlReaderTest, TagSoupReadsAsABrowserReadsIt)
{
    struct Case {
        const char* name;
        std::string html;
        std::string events;
    };
    // In the ampersand case, "&not" matches even without a semicolon, so "&notit" becomes "¬it",
    // while "&nosuch;" matches nothing and stays as written. "&#x41;" and "&#66;" become A and B.
    const Case cases[] = {
        { "stray ampersands", "<p>AT&T & co &amp; &copy; &nosuch; &notit &#x41;&#66;</p>",
            body("<p>AT&T & co & \u00A9 &nosuch; \u00ACit AB</p>") },
        { "unclosed paragraphs and list items", "<p>one<p>two<ul><li>a<li>b</ul>after",
            body("<p>one</p><p>two</p><ul><li>a</li><li>b</li></ul>after") },
        { "misnested formatting", "<p><b>1<i>2</b>3</i></p>", body("<p><b>1<i>2</i></b><i>3</i></p>") },
        { "unclosed formatting reopens in the next paragraph", "<p><em>a<p>b",
            body("<p><em>a</em></p><p><em>b</em></p>") },
        { "stray end tags and a stray '<'", "</div><p>a < b</span></p>", body("<p>a < b</p>") },
        { "upper-case names and unquoted attributes", "<P CLASS=Big Id='x'>t</P>", body("<p class=Big id=x>t</p>") },
        { "comments, doctype and processing instructions give nothing",
            "<!DOCTYPE html><!-- a --><?php echo ?><p>t<!-- <p>not a tag --></p>", body("<p>t</p>") },
        { "script and style give their text",
            "<style>p > b { content: \"<b>\" }</style><script>if (a<b) x(\"<p>\")</script>",
            "<html><head><style>p > b { content: \"<b>\" }</style><script>if (a<b) x(\"<p>\")</script></head>"
            "<body></body></html>" },
        { "XHTML with namespaces and self-closing tags",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>\n"
            "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
            "<head><title>T</title></head><body><p epub:type=\"note\">a<br/>b</p><div/>swallowed</body></html>",
            "<html xmlns=http://www.w3.org/1999/xhtml xmlns:epub=http://www.idpf.org/2007/ops><head><title>T</title>"
            "</head><body><p epub:type=note>a<br></br>b</p><div>swallowed</div></body></html>" },
        { "an SVG cover keeps its names and xlink:href",
            "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 10 10\"><foreignObject><p>x</p>"
            "</foreignObject><image width=\"10\" xlink:href=\"cover.jpg\"/></svg>",
            body("<svg xmlns:xlink=http://www.w3.org/1999/xlink viewBox=0 0 10 "
                 "10><foreignObject><p>x</p></foreignObject>"
                 "<image width=10 xlink:href=cover.jpg></image></svg>") },
        { "image outside SVG is img", "<image src=a.png>", body("<img src=a.png></img>") },
        { "tables get their implied parts", "<table><td>c</table>",
            body("<table><tbody><tr><td>c</td></tr></tbody></table>") },
        { "bad UTF-8 becomes U+FFFD", "<p>a\xFF\xC3</p>", body("<p>a\uFFFD\uFFFD</p>") },
        { "empty text", "", "<html><head></head><body></body></html>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedEvents events;
        EXPECT_EQ(readHtml(c.html, events), HtmlReadResult::Read);
        EXPECT_EQ(events.text, c.events);
        EXPECT_EQ(events.depth, 0u) << "every start has its end";
    }
}

TEST(HtmlReaderTest, DeepNestingReadsFlat)
{
    // A million elements deep, and a hundred thousand in the other ways
    // the tree builder nests: inline elements, unknown ones, lists, tables
    // (whose rows still pass once their tables are too deep), foreign
    // content, and a select.
    struct Case {
        const char* open;
        const char* close;
        std::size_t count;
    };
    const Case cases[] = {
        { "<div>", "</div>", 1'000'000 },
        { "<span>", "</span>", 100'000 },
        { "<x-y>", "", 100'000 },
        { "<li><ul>", "", 100'000 },
        { "<svg><g>", "", 100'000 },
        { "<select><div>", "", 100'000 },
        { "<table><tr><td>", "", 100'000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        // Each case writes its opening piece count times, then "deep", then its closing piece
        // count times. An empty close leaves the ends to the builder.
        std::string html = repeated(c.open, c.count) + "deep" + repeated(c.close, c.count);
        // The byte limit is set to the exact size, so only nesting is tested. A million "<div>"
        // pieces alone come to 5 MB.
        HtmlReadLimits limits { .maxBytes = html.size() };
        RecordedEvents events;
        HtmlReadResult result = HtmlReadResult::Failed;
        onSmallStack([&] { result = readHtml(html, events, limits); });
        ASSERT_EQ(result, HtmlReadResult::Read);
        EXPECT_NE(events.text.find("deep"), std::string::npos);
        // The events never nest past the depth limit, yet the innermost text still arrives.
        EXPECT_LE(events.maxDepth, limits.maxDepth);
        EXPECT_EQ(events.depth, 0u);
    }
}

TEST(HtmlReaderTest, LimitsStopTheReadBeforeAnyEvent)
{
    struct Case {
        const char* name;
        std::string html;
        HtmlReadLimits limits;
    };
    // Each case breaks exactly one limit; with the defaults, the same page reads.
    const std::string page = "<p>" + repeated("<b>word</b> ", 1000) + "</p>";
    const Case cases[] = {
        { "more bytes than allowed", page, HtmlReadLimits { .maxBytes = page.size() - 1 } },
        { "more memory than allowed", page, HtmlReadLimits { .maxMemory = 64 * 1024 } },
        { "more nodes than allowed", page, HtmlReadLimits { .maxNodes = 1000 } },
        // Each paragraph reopens the bold elements the last one left open.
        { "a tree far larger than its text", repeated("<b><p>", 100'000), HtmlReadLimits {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedEvents events;
        EXPECT_EQ(readHtml(c.html, events, c.limits), HtmlReadResult::TooLarge);
        EXPECT_EQ(events.text, "");
    }
    RecordedEvents events;
    EXPECT_EQ(readHtml(page, events), HtmlReadResult::Read);
    // 1000 b elements, plus p, html, head and body, make 1004.
    EXPECT_EQ(events.elements, 1004u);
}

TEST(HtmlReaderTest, PrefixedMarkupKeepsNamesAsWritten)
{
    RecordedEvents events;
    const std::string markup = "<?xml version=\"1.0\"?>\n<z-FictionBook xmlns:l=\"x\"><z-body><z-p>a &amp; b<z-a "
                               "l:href=\"#n1\" TYPE=\"note\">1</z-a></z-p><z-empty-line></z-empty-line></z-body>"
                               "</z-FictionBook>\n";
    // The prefix is removed only from element names. Attribute names keep their case (TYPE), the
    // XML declaration gives no event, entities are decoded, and the newline after the root comes
    // through as text.
    EXPECT_EQ(readPrefixedMarkup(markup, "z-", events), HtmlReadResult::Read);
    EXPECT_EQ(events.text,
        "<FictionBook xmlns:l=x><body><p>a & b<a l:href=#n1 TYPE=note>1</a></p><empty-line></empty-line></body>"
        "</FictionBook>\n");
}

}
}
