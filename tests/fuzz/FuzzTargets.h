#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zelbo::fuzz {

// One fuzz target: a function that takes any bytes and must neither crash
// nor trip a sanitizer, nor take unbounded time or memory, whatever they hold.
// libFuzzer drives each through tests/fuzz/main; the replay test feeds it the
// seeds and the saved crashers.
struct FuzzTarget {
    std::string_view name;
    void (*run)(const std::uint8_t* data, std::size_t size);
    // Folders of the shared corpus whose files seed the target.
    std::string_view corpusFolders;
};

// ZIP: the directory read and listed, every member read through a byte stream.
void fuzzZip(const std::uint8_t* data, std::size_t size);
// A file through the source opener (plain, Palm DOC, other Palm databases),
// its bytes read to the end.
void fuzzPalmDoc(const std::uint8_t* data, std::size_t size);
// An EPUB: the archive's members, the package read from them, every member
// it names looked up and read; an input that is no ZIP gives the book's
// documents one after another, cut at "\n--8<--\n".
void fuzzEpubPackage(const std::uint8_t* data, std::size_t size);
// Plain text: format and encoding detection, the load, the paragraphs read
// back.
void fuzzText(const std::uint8_t* data, std::size_t size);
// FictionBook: the load by the quick reader and by expat, which must agree,
// the paragraphs read back, every link target looked up and every picture
// decoded.
void fuzzFictionBook(const std::uint8_t* data, std::size_t size);
// HTML: the page's encoding and HTML detection, the HTML5 parser's events
// (balanced, bounded in depth), the input read as a broken FictionBook book
// is read again, through the same parser, and the input loaded as a chapter
// of an EPUB and as a lone page (expat, else the HTML parser, into the
// builder), its paragraphs read back.
void fuzzHtml(const std::uint8_t* data, std::size_t size);
// Any book opened by path, laid out in pages with fixed font metrics and
// painted: paging both ways, jumps, the last page, a turn and a tiny window.
void fuzzPages(const std::uint8_t* data, std::size_t size);
// Any book in the reading view: its links tapped (note popups shown and
// closed, links followed and gone back from), words, a selection, the
// status strip.
void fuzzTaps(const std::uint8_t* data, std::size_t size);
// Encoding detection and every decoder of the code page table.
void fuzzEncodings(const std::uint8_t* data, std::size_t size);
// The per-file state as stored: the file value, the position, bookmarks.
void fuzzFileState(const std::uint8_t* data, std::size_t size);
// The element style table text and its stored overrides.
void fuzzStyleTable(const std::uint8_t* data, std::size_t size);
// The key map's "List" and the bindings it names.
void fuzzKeyMap(const std::uint8_t* data, std::size_t size);
// A DICq dictionary: opened, looked up, its articles read.
void fuzzDicq(const std::uint8_t* data, std::size_t size);
// The dictionary compiler's inputs: dictd, StarDict and tab-separated text,
// chosen by the first byte.
void fuzzDictionarySources(const std::uint8_t* data, std::size_t size);
// A CSS style sheet and style attribute, and the styles of a few elements
// under it.
void fuzzCss(const std::uint8_t* data, std::size_t size);
#ifdef ZELBO_FUZZ_WITH_QT
// The hand-over message of a second start.
void fuzzHandOver(const std::uint8_t* data, std::size_t size);
#endif

std::span<const FuzzTarget> fuzzTargets();

}
