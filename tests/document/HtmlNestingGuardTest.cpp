/*
 * Tests boundHtmlNesting, which takes HTML, a maximum depth and a storage string, and returns the
 * text the parser should be given. Elements that open past the limit are dropped, and so are end
 * tags that close nothing. Depth is counted the way a tree builder would count it: elements the
 * builder closes by itself, void elements, raw text, comments and self-closing foreign elements do
 * not add up. An input that stays within the limit comes back unchanged.
 */
#include "document/HtmlNestingGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace zelbo {
namespace {

TEST(HtmlNestingGuardTest, OnlyWhatNestsTooDeepIsLeftOut)
{
    struct Case {
        const char* name;
        std::size_t maxDepth;
        const char* html;
        const char* parsed; // what the parser gets; the text itself when null
    };
    // With a limit of 2, the third and fourth div start tags and their two matching end tags are
    // removed, leaving two divs around x. In HTML "<div/>" stays open, so the third one would be
    // at depth 3 and is dropped.
    const Case cases[] = {
        { "starts past the limit, and the end tags that close nothing", 2,
            "<div><div><div><div>x</div></div></div></div>", "<div><div>x</div></div>" },
        { "end tags that close nothing", 3, "<div></span>a</div></div>", "<div>a</div>" },
        { "self-closing HTML elements stay open", 2, "<div/><div/><div/>x", "<div/><div/>x" },
        // What the tree builder closes by itself does not count.
        { "unclosed paragraphs", 1, "<p>a<p>b<p>c<p>d", nullptr },
        { "unclosed list items and definitions", 2, "<ul><li>a<li>b<li>c</ul><dl><dt>a<dd>b<dt>c<dd>d</dl>", nullptr },
        { "blocks end paragraphs", 2, "<p>a<div>b</div><p>c<h1>d</h1><p>e<ul><li>f</ul>", nullptr },
        { "cells, rows and sections of a table", 4, "<table><tr><td>a<td>b<tr><td>c<tbody><tr><th>d</table><p>e",
            nullptr },
        { "table parts outside a table", 1, "<td><td><tr><td>x", nullptr },
        { "options", 3, "<select><option>a<option>b<optgroup><option>c</select>", nullptr },
        { "self-closing foreign elements", 2, "<svg><g/><g/><path/><image/></svg>", nullptr },
        { "leaving foreign content", 3, "<svg><g><p>a<svg><g><p>b", nullptr },
        { "void elements", 1, "<p>a<br>b<img src=x><hr><input>", nullptr },
        // Text that holds no tags.
        { "raw text", 2, "<div><style><div><div><div></style><textarea><p><p></textarea>", nullptr },
        { "comments and bogus comments", 1, "<p><!-- <div><div> --><?pi <div>?><![CDATA[<div>]]></p>", nullptr },
        { "a script's escaped script", 3, "<div><script>a<!--<script>b</script><div><div></script><div>x", nullptr },
        // Formatting elements the builder reopens count until their end.
        { "reopened formatting elements", 2, "<p><b>a<p>b<p><i>c</i>", "<p><b>a<p>b<p>c</i>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The returned view may refer to storage, so storage must still be alive when the view is
        // compared.
        std::string storage;
        const std::string_view parsed = boundHtmlNesting(c.html, c.maxDepth, storage);
        EXPECT_EQ(parsed, std::string_view(c.parsed ? c.parsed : c.html));
    }
}

}
}
