#pragma once

#include "document/DocumentContext.h"
#include "document/Position.h"
#include "platform/ErrorReporter.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zelbo {

class Book;
class IndexCache;

// When a book gets a preview, and how much of it the preview reads.
struct PreviewLimits {
    // Smaller books (their bytes as the loader reads them, after
    // decompression) load whole in about the time the preview itself takes.
    std::uint32_t minimumSize { 4u << 20 };
    // The preview reads this much from the start; it must cover the samples
    // that format and code page detection read, so that it decodes as the
    // whole book does.
    std::uint32_t prefixBytes { 512u << 10 };
};

// The first page of a big book, shown while the whole book loads: a
// display-only book over the first bytes of the book, made only when the
// whole book would open at its start and has no saved index to open from.
// It reports nothing (a FictionBook cut short ends mid-element, which is no
// error here), records nothing in the settings, keeps no contents and stores
// nothing in the index cache. Its paragraphs are numbered as the whole
// book's are, up to the one the cut ends in.
class BookPreview {
public:
    // Nothing when the book is small, would open elsewhere than its start,
    // is in the cache, or does not open or load; nothing is reported either
    // way. The context must outlive the preview.
    static std::unique_ptr<BookPreview> open(
        const DocumentContext& context, const std::string& path, IndexCache* cache, const PreviewLimits& limits);

    ~BookPreview();
    BookPreview(const BookPreview&) = delete;
    BookPreview& operator=(const BookPreview&) = delete;

    // The display-only book, for a view to show; it must be gone before the
    // preview, whose context it reads with.
    std::unique_ptr<Book> takeBook() { return std::move(m_book); }

    // Whether a page of a preview's book from `start` to `end` shows what the
    // whole book shows there: it starts at the start, ends before the
    // paragraph the cut ends in and holds no picture (pictures' data comes
    // after the text).
    static bool showsAsWhole(Book& book, const Position& start, const Position& end);

private:
    explicit BookPreview(const DocumentContext& context);

    SilentErrorReporter m_reporter;
    DocumentContext m_context;
    std::unique_ptr<Book> m_book;
};

}
