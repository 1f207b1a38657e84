#include "reading/BookPreload.h"

#include "reading/Book.h"
#include "reading/IndexCache.h"
#include "sources/ByteStream.h"
#include "sources/LoadStopped.h"
#include "sources/ProgressSink.h"
#include "sources/SourceOpener.h"

#include <sys/stat.h>

namespace zelbo {

namespace {

// Stops the load at its next report once the preload is no longer wanted.
class StopWatch final : public ProgressSink {
public:
    explicit StopWatch(const std::atomic<bool>& stop)
        : m_stop(stop)
    {
    }
    void setRange(std::uint32_t) override { }
    void report(std::uint32_t) override
    {
        if (m_stop.load(std::memory_order_relaxed))
            throw LoadStopped::cancelled();
    }

private:
    const std::atomic<bool>& m_stop;
};

}

BookPreload::BookPreload(std::uint32_t blockSize, std::string path)
    : m_context { { m_noSettings, m_reporter, blockSize }, m_styles, nullptr }
    , m_path(std::move(path))
{
}

BookPreload::~BookPreload()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

std::optional<BookPreload::FileStamp> BookPreload::stampOf(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileStamp { static_cast<std::uint64_t>(status.st_size),
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec };
}

std::unique_ptr<BookPreload> BookPreload::start(
    SettingsStore& settings, std::uint32_t blockSize, const std::string& path, std::uint32_t maximumSize)
{
    if (path.empty() || path == FileState::EmptyBookName)
        return nullptr;
    std::optional<FileStamp> stamp = stampOf(path);
    if (!stamp || stamp->size >= maximumSize)
        return nullptr;
    std::unique_ptr<BookPreload> preload(new BookPreload(blockSize, path));
    preload->m_stamp = *stamp;
    {
        FileState state(path, settings);
        // The code page is checked against the table on the thread: the
        // table may still be in the making.
        preload->m_format = Book::validFormatChoice(state.savedFormat());
        preload->m_encoding = state.savedEncoding();
        // Read for its choices only: whether the book opens is for the
        // opening to find, and a book that does not leaves no trace.
        state.abandon();
    }
    loadStyleTable(preload->m_styles, settings);
    try {
        preload->m_thread = std::thread([raw = preload.get()] { raw->run(); });
    } catch (...) {
        // No thread to be had: the opening loads the book itself.
        return nullptr;
    }
    return preload;
}

void BookPreload::run()
{
    struct Ended {
        std::atomic<bool>& flag;
        ~Ended() { flag.store(true, std::memory_order_release); }
    } ended { m_ended };
    try {
        const auto start = std::chrono::steady_clock::now();
        m_encoding = Book::validEncodingChoice(m_encoding);
        std::unique_ptr<DataSource> source = openPlainFile(m_context, m_path);
        if (!source)
            return;
        auto stream = std::make_unique<ByteStream>(std::move(source));
        StopWatch stopWatch(m_stop);
        RecordingContentsSink contents(nullptr);
        std::unique_ptr<Document> document
            = Book::loadWithChoices(m_context, &stopWatch, *stream, m_format, m_encoding, &contents);
        // A load that said something is the opening's to say again.
        if (!document || m_reporter.reportedCount() != 0)
            return;
        m_loaded = Loaded { std::move(stream), std::move(document), contents.entries(),
            std::chrono::steady_clock::now() - start };
    } catch (...) {
        // Stopped, a read error, a shortage of memory: the opening loads the
        // book itself and meets whatever this met.
    }
}

std::optional<BookPreload::Loaded> BookPreload::take(
    const DocumentContext& opening, const std::string& path, std::int32_t format, std::int32_t encoding)
{
    if (m_thread.joinable())
        m_thread.join();
    std::optional<Loaded> loaded = std::move(m_loaded);
    m_loaded.reset();
    if (!loaded || path != m_path || format != m_format || encoding != m_encoding
        || stylesFingerprint(opening.styles) != stylesFingerprint(m_styles) || stampOf(path) != m_stamp)
        return std::nullopt;
    m_context.pictures = opening.pictures;
    return loaded;
}

}
