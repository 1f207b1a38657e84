#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelbo {

// A book whose text is XHTML or HTML: one page (an HTML file) or the
// chapters of an EPUB, each a document of its own standing in a byte range
// of the book's stream, named by its path in the book so that links and
// pictures between them resolve.
struct XhtmlPart {
    std::uint32_t offset { 0 };
    std::uint32_t size { 0 };
    std::string path; // empty for a lone HTML file
};

// A contents entry the book gives in a list of its own (an EPUB's navigation
// document), pointing at a part and an element id in it.
struct XhtmlContentsEntry {
    std::u16string title;
    std::string path;
    std::string fragment;
    std::int32_t level { 0 }; // 0 at the top
};

// What a book says about itself, shown in its description.
struct XhtmlMetadata {
    std::string title;
    std::vector<std::string> authors;
    std::vector<std::string> translators;
    std::string language, identifier, date, description, publisher, series, seriesIndex;
    std::string coverPath; // the cover picture's path in the book, or empty
};

struct XhtmlBook {
    std::vector<XhtmlPart> parts; // in reading order
    // When empty, the pages' headings make the contents.
    std::vector<XhtmlContentsEntry> contents;
    XhtmlMetadata metadata;
};

}
