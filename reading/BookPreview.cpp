#include "reading/BookPreview.h"

#include "encodings/EncodingDetection.h"
#include "reading/Book.h"
#include "reading/IndexCache.h"
#include "sources/ByteStream.h"
#include "sources/EpubSource.h"
#include "sources/PrefixSource.h"
#include "sources/SourceOpener.h"

#include <algorithm>

namespace zelbo {

BookPreview::BookPreview(const DocumentContext& context)
    : m_context { { context.settings, m_reporter, context.blockSize }, context.styles, context.pictures }
{
}

BookPreview::~BookPreview() = default;

std::unique_ptr<BookPreview> BookPreview::open(
    const DocumentContext& context, const std::string& path, IndexCache* cache, const PreviewLimits& limits)
{
    if (path == FileState::EmptyBookName)
        return nullptr;
    std::unique_ptr<BookPreview> preview(new BookPreview(context));
    try {
        std::unique_ptr<DataSource> whole = openSource(preview->m_context, path);
        if (!whole || whole->size() < limits.minimumSize)
            return nullptr;
        // An EPUB's first chapter is no prefix of its bytes: its chapters
        // load whole, and quickly (a chapter of 2.8 MB in about 0.1 s).
        if (dynamic_cast<const EpubSource*>(whole.get()))
            return nullptr;
        // Detection reads its samples from the start; a prefix that holds
        // them detects what the whole book does.
        const std::uint32_t prefix
            = std::max<std::uint32_t>(limits.prefixBytes, static_cast<std::uint32_t>(EncodingDetectionBytes));
        std::unique_ptr<Book> book(new Book(preview->m_context, path));
        book->m_displayOnly = true;
        FileState& state = book->m_fileState;
        const std::int32_t format = Book::validFormatChoice(state.savedFormat());
        const std::int32_t encoding = Book::validEncodingChoice(state.savedEncoding());
        state.loadBookmarks();
        if (state.position() != Position {})
            return nullptr;
        if (cache) {
            auto key = cache->keyFor(path, context, format, encoding);
            if (key && cache->holds(*key))
                return nullptr;
        }
        book->m_stream = std::make_unique<ByteStream>(std::make_unique<PrefixSource>(std::move(whole), prefix));
        if (!book->reload(format, encoding, nullptr) || !book->m_document)
            return nullptr;
        preview->m_book = std::move(book);
    } catch (...) {
        // A read error or a shortage of memory: no preview, and the whole
        // load meets the same trouble and tells it.
        return nullptr;
    }
    return preview;
}

bool BookPreview::showsAsWhole(Book& book, const Position& start, const Position& end)
{
    if (start != Position {} || end.body != start.body)
        return false;
    const std::int32_t count = book.paragraphCount(start.body);
    if (end.paragraph >= count - 1)
        return false;
    const std::int32_t last = end.offset > 0 ? end.paragraph : end.paragraph - 1;
    Paragraph paragraph;
    for (std::int32_t index = 0; index <= last; ++index) {
        book.getParagraph(paragraph, start.body, index);
        if (paragraph.flags & ParagraphFlag::Picture)
            return false;
    }
    return true;
}

}
