#pragma once

#include "document/Document.h"
#include "document/DocumentFormat.h"
#include "document/Paragraph.h"
#include "document/Position.h"
#include "platform/Message.h"
#include "reading/BookPreload.h"
#include "reading/FileState.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

class ByteStream;
class DataSource;
class IndexCache;
class ProgressSink;

// Makes the progress sink of one load of the book at `path` (the load
// progress window in the reader); it is destroyed, which closes the window,
// when the load ends. A factory may give nothing.
using ProgressFactory = std::function<std::unique_ptr<ProgressSink>(const std::string& path)>;

// An opened book: the byte stream over its source, the loaded document, the
// format and code page choices (-1 for automatic), the path it was opened
// with, and its per-file state. The reading view holds it, and all paragraph
// access by the view and layout goes through it: body -1 means the attached
// dictionary when there is one, and the book's own document otherwise.
class Book final : public ParagraphTextSource {
public:
    // Opens a plain file, a Palm DOC database, a member of a ZIP archive
    // ("archive.zip\dir\book.txt", or with '/' after the archive's path) or
    // the empty pseudo-file "NUL", and loads it with the saved or automatic
    // choices. Gives nothing when the path cannot be opened or loaded, and
    // then writes nothing to the per-file state. It reports no failure in
    // general terms (the caller says "Can't open file '%s'"), only causes it
    // found while opening (an unsupported Palm database, an empty file, one
    // that is no book, a loader's error, a FictionBook without a body, a
    // book too large to load); a load the user cancelled counts as told
    // (reportCancelled) and shows nothing. Callers watch for those with an
    // ErrorWatch on the context's reporter, so that one failure shows one
    // message, or none. Callers pass paths made absolute
    // (absoluteBookPath), which the per-file state keeps. The context must
    // outlive the book. With a cache, a book loaded before with the same
    // choices is read from its saved index, and a slow load is saved.
    // With a preload of the same book, choices and styles, its document is
    // taken instead of loading the book again.
    static std::unique_ptr<Book> open(const DocumentContext& context, const std::string& path, ProgressFactory progress = {},
        IndexCache* cache = nullptr, std::unique_ptr<BookPreload> preload = nullptr);

    // A book around a document that is already loaded, without a file: for
    // tests and tools. Its choices are -1, its file state is that of `path`,
    // and it has no stream, so it cannot reload.
    static std::unique_ptr<Book> forDocument(const DocumentContext& context, std::unique_ptr<Document> document,
        std::string path);

    // Saves the file state's value if it changed, then lets go of the
    // document and last of the stream it reads.
    ~Book() override;

    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    // Replaces the document by one loaded with these choices (each may be -1)
    // and records them, also in the file state. A failed load, or one that
    // throws, keeps the current document and choices and answers false; a
    // load stopped as too large is reported, a cancelled one is not.
    // Asked for the format the document already has and the encoding already
    // chosen, nothing is reloaded and only formatChoice is set.
    // `contentsTarget` receives generated contents entries, or none.
    bool reload(std::int32_t format, std::int32_t encoding, ContentsSink* contentsTarget);
    // Loads the document again with the current choices (a -1 format meaning
    // the current document's format, without detecting again), generating no
    // contents: after the element styles change.
    bool reloadKeepingChoices();
    // The factory of the progress sink each later load reports to.
    void setProgressFactory(ProgressFactory factory) { m_progressFactory = std::move(factory); }

    // Stores the reading position in the file state and writes what changed
    // (FileState::save: the position alone when nothing else did).
    void savePosition(const Position& position);

    // Paragraph access, routed by body. An empty paragraph is handed out as a
    // single space, so that every paragraph occupies at least one character.
    void getParagraph(Paragraph& out, std::int32_t body, std::int32_t index);
    std::int32_t paragraphLength(std::int32_t body, std::int32_t index) const;
    std::int32_t paragraphCount(std::int32_t body) const;
    std::int32_t paragraphStart(std::int32_t body, std::int32_t index) const;
    std::int32_t paragraphAt(std::int32_t body, std::int32_t charOffset) const;
    // True when a dictionary is attached and finds the word; the position's
    // body is then -1. Otherwise false, and the position is left alone.
    bool lookupWord(std::u16string_view word, Position& out);
    // Whether a link id of the book leads to the paragraph.
    bool isLinkTarget(std::int32_t body, std::int32_t index) const { return route(body).isLinkTarget(body, index); }

    Document& document() const { return *m_document; }
    // The dictionary document the view attaches while lookup is in use; the
    // view owns it. Null detaches.
    void attachDictionary(Document* dictionary)
    {
        m_dictionary = dictionary;
        ++m_contentVersion;
    }
    Document* dictionary() const { return m_dictionary; }
    // Changes whenever the paragraphs may have changed (a reload, another
    // dictionary), so that a paragraph kept from an earlier fetch is known
    // to be stale.
    std::uint32_t contentVersion() const { return m_contentVersion; }

    // A saved choice as a load takes it: one outside the tables (a newer
    // version's, a damaged value) counts as automatic (-1).
    static std::int32_t validFormatChoice(std::int32_t format);
    static std::int32_t validEncodingChoice(std::int32_t encoding);
    // The load of a book's stream with these choices (-1: detected), as
    // every load of a book makes it.
    static std::unique_ptr<Document> loadWithChoices(const DocumentContext& context, ProgressSink* progress,
        ByteStream& stream, std::int32_t format, std::int32_t encoding, ContentsSink* contentsTarget);

    std::int32_t formatChoice() const { return m_formatChoice; }
    std::int32_t encodingChoice() const { return m_encodingChoice; }
    const std::string& path() const { return m_path; }
    FileState& fileState() { return m_fileState; }
    const FileState& fileState() const { return m_fileState; }

    // The source's size in bytes (after decompression) and its compression
    // description ("None" for a plain file or a book without a file).
    std::uint32_t sourceSize() const;
    void describeSource(Message& text) const;
    void describeSource(std::string& text) const;

    // The book information of the About box for a book position, a message
    // a line: path, size, the paragraph count of the position's body, format,
    // encoding, compression and the position.
    std::vector<Message> informationLines(const Position& position) const;
    // The same in English.
    std::string information(const Position& position) const;

    // A paragraph's text as the contents list shows it.
    std::u16string paragraphText(std::int32_t body, std::int32_t index) override;

private:
    friend class BookPreview;

    Book(const DocumentContext& context, std::string path);

    static std::unique_ptr<Book> build(const DocumentContext& context, std::unique_ptr<DataSource> source,
        const std::string& path, ProgressFactory progress, IndexCache* cache, std::unique_ptr<BookPreload> preload);
    // The first load with the saved choices: from the cache when it has the
    // book, else the preload's document or a load, which the cache may keep.
    void loadThroughCache(IndexCache& cache, std::unique_ptr<BookPreload> preload);
    // Takes the stream and document of a preload of this book with the
    // current choices, handing its contents entries to `contentsTarget`; the
    // preload's load time, or nothing when there was none to take.
    std::optional<std::chrono::steady_clock::duration> takePreloaded(
        std::unique_ptr<BookPreload> preload, ContentsSink* contentsTarget);
    std::unique_ptr<ProgressSink> startProgress();

    // The document a body index means.
    Document& route(std::int32_t body) const
    {
        return body == -1 && m_dictionary ? *m_dictionary : *m_document;
    }

    // Members in the order of their lifetimes: the file state is finalised
    // first, then the path, the document and last the stream it reads.
    const DocumentContext& m_context;
    // The preload whose document was taken: that document reads with its
    // context.
    std::unique_ptr<BookPreload> m_preload;
    std::unique_ptr<ByteStream> m_stream;
    std::unique_ptr<Document> m_document;
    Document* m_dictionary { nullptr };
    std::uint32_t m_contentVersion { 0 };
    std::int32_t m_encodingChoice { -1 };
    std::int32_t m_formatChoice { -1 };
    std::string m_path;
    FileState m_fileState;
    ProgressFactory m_progressFactory;
    // A preview's book: shown, never recorded (no position, no state).
    bool m_displayOnly { false };
};

}
