#include "reading/Book.h"

#include "encodings/CodePageTable.h"
#include "document/PictureSize.h"
#include "platform/ErrorReporter.h"
#include "reading/IndexCache.h"
#include "sources/ByteStream.h"
#include "sources/DataSource.h"
#include "sources/EpubSource.h"
#include "sources/LoadStopped.h"
#include "sources/ProgressSink.h"
#include "sources/SourceOpener.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace zelbo {

namespace {

// A load stopped on purpose: a book too large is told why, once; a load the
// user cancelled needs no message, and no general one may follow it.
void tellStopped(ErrorReporter& reporter, const LoadStopped& stop)
{
    if (stop.reason() == LoadStopped::Reason::Cancelled)
        reportCancelled(reporter);
    else
        reportMessage(reporter, stop.message());
}

// Runs a load: a stop is told, and a stop or any failure (a read error, a
// shortage of memory) gives no document.
template<typename Load>
std::unique_ptr<Document> caughtLoad(ErrorReporter& reporter, Load load)
{
    try {
        return load();
    } catch (const LoadStopped& stop) {
        tellStopped(reporter, stop);
    } catch (...) {
    }
    return nullptr;
}

}

Book::Book(const DocumentContext& context, std::string path)
    : m_context(context)
    , m_path(std::move(path))
    , m_fileState(m_path, context.settings)
{
}

Book::~Book()
{
    if (m_displayOnly)
        m_fileState.abandon();
}

std::unique_ptr<Book> Book::open(const DocumentContext& context, const std::string& path, ProgressFactory progress,
    IndexCache* cache, std::unique_ptr<BookPreload> preload)
{
    try {
        std::unique_ptr<DataSource> source;
        if (path == FileState::EmptyBookName)
            source = std::make_unique<EmptySource>(context.blockSize);
        else
            source = openSource(context, path);
        if (!source)
            return nullptr;
        return build(context, std::move(source), path, std::move(progress),
            path == FileState::EmptyBookName ? nullptr : cache, std::move(preload));
    } catch (...) {
        // A read error or a shortage of memory while opening: no book.
        return nullptr;
    }
}

std::int32_t Book::validFormatChoice(std::int32_t format)
{
    return format >= -1 && format < FormatCount ? format : -1;
}

std::int32_t Book::validEncodingChoice(std::int32_t encoding)
{
    return encoding >= -1 && encoding < codePageTable().rowCount() ? encoding : -1;
}

std::unique_ptr<Document> Book::loadWithChoices(const DocumentContext& context, ProgressSink* progress,
    ByteStream& stream, std::int32_t format, std::int32_t encoding, ContentsSink* contentsTarget)
{
    if (format == -1) {
        stream.seek(0);
        format = detectFormat(stream);
    }
    return loadDocument(context, progress, stream, format, encoding, contentsTarget);
}

std::unique_ptr<Book> Book::build(const DocumentContext& context, std::unique_ptr<DataSource> source,
    const std::string& path, ProgressFactory progress, IndexCache* cache, std::unique_ptr<BookPreload> preload)
{
    std::unique_ptr<Book> book(new Book(context, path));
    book->m_progressFactory = std::move(progress);
    FileState& state = book->m_fileState;
    book->m_formatChoice = validFormatChoice(state.savedFormat());
    book->m_encodingChoice = validEncodingChoice(state.savedEncoding());

    // A book that does not open leaves no trace: it must not become the
    // most recent book, nor push real ones out of the recent files.
    ErrorWatch watch(context.reporter);
    try {
        book->m_stream = std::make_unique<ByteStream>(std::move(source));
        state.loadBookmarks();
        if (cache)
            book->loadThroughCache(*cache, std::move(preload));
        else if (!book->takePreloaded(std::move(preload), &state))
            book->reload(book->m_formatChoice, book->m_encodingChoice, &state);
    } catch (...) {
        state.abandon();
        throw;
    }
    if (!book->m_document) {
        state.abandon();
        return nullptr;
    }
    // A FictionBook of a description alone would show a blank page; one
    // whose load already said what went wrong says nothing more.
    if (book->m_document->bodyCount() == 0) {
        if (!watch.reported())
            reportError(context.reporter, "'%s' has no body to show", path.c_str());
        state.abandon();
        return nullptr;
    }
    state.renumber();
    return book;
}

void Book::loadThroughCache(IndexCache& cache, std::unique_ptr<BookPreload> preload)
{
    std::optional<IndexCache::Key> key = cache.keyFor(m_path, m_context, m_formatChoice, m_encodingChoice);
    if (key) {
        try {
            if (auto document = cache.load(*key, m_context, *m_stream, &m_fileState)) {
                m_document = std::move(document);
                ++m_contentVersion;
                return;
            }
        } catch (...) {
            // No memory for the saved index: the load below may still fit.
        }
    }
    RecordingContentsSink contents(&m_fileState);
    ErrorWatch watch(m_context.reporter);
    std::optional<std::chrono::steady_clock::duration> took = takePreloaded(std::move(preload), &contents);
    if (!took) {
        const auto start = std::chrono::steady_clock::now();
        reload(m_formatChoice, m_encodingChoice, &contents);
        took = std::chrono::steady_clock::now() - start;
    }
    // A load that reported something (a book shown up to a break) is not
    // kept: opening the book again must say it again.
    if (key && m_document && !watch.reported())
        cache.store(*key, *m_document, m_stream->source(), contents.entries(), *took);
}

std::optional<std::chrono::steady_clock::duration> Book::takePreloaded(
    std::unique_ptr<BookPreload> preload, ContentsSink* contentsTarget)
{
    if (!preload)
        return std::nullopt;
    std::optional<BookPreload::Loaded> loaded
        = preload->take(m_context, m_path, m_formatChoice, m_encodingChoice);
    if (!loaded)
        return std::nullopt;
    giveContents(loaded->contents, contentsTarget);
    m_stream = std::move(loaded->stream);
    m_document = std::move(loaded->document);
    m_preload = std::move(preload);
    ++m_contentVersion;
    return loaded->took;
}

std::unique_ptr<Book> Book::forDocument(
    const DocumentContext& context, std::unique_ptr<Document> document, std::string path)
{
    if (!document)
        return nullptr;
    std::unique_ptr<Book> book(new Book(context, std::move(path)));
    book->m_document = std::move(document);
    return book;
}

std::unique_ptr<ProgressSink> Book::startProgress()
{
    std::unique_ptr<ProgressSink> progress = m_progressFactory ? m_progressFactory(m_path) : nullptr;
    if (progress)
        progress->setRange(sourceSize());
    return progress;
}

bool Book::reload(std::int32_t format, std::int32_t encoding, ContentsSink* contentsTarget)
{
    if (!m_stream)
        return false;
    // The same format again, read the same way: nothing to load.
    if (format != -1 && m_document && m_document->format() == format && encoding == m_encodingChoice) {
        m_formatChoice = format;
        return true;
    }
    // Destroyed, which closes the progress window, whichever way this ends.
    std::unique_ptr<ProgressSink> progress = startProgress();
    std::unique_ptr<Document> document = caughtLoad(m_context.reporter,
        [&] { return loadWithChoices(m_context, progress.get(), *m_stream, format, encoding, contentsTarget); });
    if (!document)
        return false;

    m_document = std::move(document);
    ++m_contentVersion;
    m_formatChoice = format;
    m_encodingChoice = encoding;
    if (format != m_fileState.savedFormat())
        m_fileState.setSavedFormat(format);
    if (encoding != m_fileState.savedEncoding())
        m_fileState.setSavedEncoding(encoding);
    return true;
}

bool Book::reloadKeepingChoices()
{
    if (!m_stream || !m_document)
        return false;
    std::int32_t format = m_formatChoice != -1 ? m_formatChoice : m_document->format();
    std::unique_ptr<ProgressSink> progress = startProgress();
    std::unique_ptr<Document> document = caughtLoad(m_context.reporter,
        [&] { return loadDocument(m_context, progress.get(), *m_stream, format, m_encodingChoice, nullptr); });
    if (!document)
        return false;
    m_document = std::move(document);
    ++m_contentVersion;
    return true;
}

void Book::savePosition(const Position& position)
{
    if (m_displayOnly)
        return;
    m_fileState.setPosition(position);
    m_fileState.save();
}

void Book::getParagraph(Paragraph& out, std::int32_t body, std::int32_t index)
{
    route(body).getParagraph(out, body, index);
    if (out.length == 0) {
        // Layout needs every paragraph to take at least one character, so an
        // empty one becomes a single space.
        out = Paragraph {};
        out.text = SharedArray<char16_t>(1);
        out.text[0] = u' ';
        out.attributes = SharedArray<std::uint16_t>(1);
        out.length = 1;
        return;
    }
    if (out.text.size() > static_cast<std::size_t>(out.length)) {
        // A document may write fewer characters than it allocated (soft hyphens
        // dropped, a short read). Line breaking takes the array's size as the
        // paragraph's end, so hand out arrays of exactly `length` characters.
        auto length = static_cast<std::size_t>(out.length);
        out.text = SharedArray<char16_t>::copyOf(out.text.span().first(length));
        out.attributes = SharedArray<std::uint16_t>::copyOf(
            out.attributes.span().first(std::min(length, out.attributes.size())));
    }
}

std::int32_t Book::paragraphLength(std::int32_t body, std::int32_t index) const
{
    std::int32_t length = route(body).paragraphLength(body, index);
    return length == 0 ? 1 : length;
}

std::int32_t Book::paragraphCount(std::int32_t body) const
{
    return route(body).paragraphCount(body);
}

std::int32_t Book::paragraphStart(std::int32_t body, std::int32_t index) const
{
    return route(body).paragraphStart(body, index);
}

std::int32_t Book::paragraphAt(std::int32_t body, std::int32_t charOffset) const
{
    return route(body).paragraphAt(body, charOffset);
}

bool Book::lookupWord(std::u16string_view word, Position& out)
{
    if (!m_dictionary)
        return false;
    Position found = out;
    if (!m_dictionary->lookupWord(word, found))
        return false;
    found.body = -1;
    out = found;
    return true;
}

std::u16string Book::paragraphText(std::int32_t body, std::int32_t index)
{
    Paragraph paragraph;
    getParagraph(paragraph, body, index);
    return std::u16string(paragraph.text.data(), static_cast<std::size_t>(paragraph.length));
}

std::uint32_t Book::sourceSize() const
{
    return m_stream ? m_stream->sourceSize() : 0;
}

void Book::describeSource(Message& text) const
{
    if (m_stream)
        m_stream->describeSource(text);
    else
        text = { "None" };
}

void Book::describeSource(std::string& text) const
{
    Message message;
    describeSource(message);
    text = message.text();
}

namespace {

// What an EPUB says about itself: its title, authors, language, series and
// the size of its cover.
void addPackageLines(EpubSource& epub, std::vector<Message>& lines)
{
    const EpubMetadata& meta = epub.package().metadata;
    if (!meta.title.empty())
        lines.push_back({ "Title: %s", { meta.title } });
    std::string authors;
    for (const EpubCreator& creator : meta.creators) {
        if (!creator.role.empty() && creator.role != "aut")
            continue;
        if (!authors.empty())
            authors += ", ";
        authors += creator.name;
    }
    if (!authors.empty())
        lines.push_back({ "Authors: %s", { authors } });
    if (!meta.language.empty())
        lines.push_back({ "Language: %s", { meta.language } });
    if (!meta.series.empty())
        lines.push_back({ "Series: %s", { meta.seriesIndex.empty() ? meta.series : meta.series + " #" + meta.seriesIndex } });
    constexpr std::size_t MaxCoverBytes = 64u << 20;
    std::string cover;
    if (!epub.package().coverPath.empty() && epub.readMember(epub.package().coverPath, MaxCoverBytes, cover)) {
        if (auto size = pictureSize(reinterpret_cast<const unsigned char*>(cover.data()), cover.size()))
            lines.push_back({ "Cover: %s x %s pixels", { std::to_string(size->first), std::to_string(size->second) } });
    }
}

}

std::vector<Message> Book::informationLines(const Position& position) const
{
    // The format's name is a text of its own; an encoding's name is not.
    Message format { std::string(formatName(m_formatChoice == -1 ? m_document->format() : m_formatChoice)) };
    if (m_formatChoice == -1)
        format = { "Auto, detected: %s", {}, { std::move(format) } };

    const std::int32_t shownEncoding = m_encodingChoice == -1 ? m_document->encoding() : m_encodingChoice;
    std::string encodingName(codePageTable().nameOf(shownEncoding).value_or(""));
    Message encoding = m_encodingChoice == -1
        ? Message { "Encoding: %s", {}, { { "Auto, detected: %s", { std::move(encodingName) } } } }
        : Message { "Encoding: %s", { std::move(encodingName) } };

    Message compression;
    describeSource(compression);

    // The size is unsigned: a source may exceed 2 GiB. Each count chooses the
    // plural form of its own words.
    const std::uint32_t size = sourceSize();
    const std::int32_t paragraphs = m_document->paragraphCount(position.body);
    Message numbers { "%s, %s", {},
        { { "%s byte(s)", { std::to_string(size) }, {}, size },
            { "%s paragraph(s)", { std::to_string(paragraphs) }, {},
                static_cast<std::uint64_t>(std::max<std::int32_t>(paragraphs, 0)) } } };
    const std::string where = std::to_string(position.paragraph) + ":" + std::to_string(position.offset);
    std::vector<Message> lines { { "%s", { m_path } } };
    if (auto* epub = dynamic_cast<EpubSource*>(&m_stream->source()))
        addPackageLines(*epub, lines);
    std::vector<Message> rest {
        {},
        std::move(numbers),
        { "Format: %s", {}, { std::move(format) } },
        std::move(encoding),
        { "Compression: %s", {}, { std::move(compression) } },
        { "Position: %s", { where } },
    };
    lines.insert(lines.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return lines;
}

std::string Book::information(const Position& position) const
{
    return messageLines(informationLines(position));
}

}
