#pragma once

#include "document/ContentsSink.h"
#include "document/DocumentContext.h"
#include "document/StyleTable.h"
#include "platform/ErrorReporter.h"
#include "platform/SettingsStore.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zelbo {

class ByteStream;
class Document;

// The load of the book named at start-up, run on a thread of its own while
// the window system starts, so that the book's opening finds its document
// loaded. Made for small books only, the ones that get no first-page preview:
// their loads end well before the progress window would show, so nobody
// waits on one without that window. And only for plain files (not a member of
// an archive, not a Palm database): their sources keep nothing of the
// context they were opened with.
//
// Nothing is read from the settings on the thread: the book's choices and
// the element styles are read when the preload starts. The thread reports
// nothing; a load that would report something (a book shown up to an error)
// is not taken, and the opening loads the book again and tells it. The
// decoders of the code page table are shared: nothing else decodes text
// before the first book opens.
class BookPreload {
public:
    // What the thread gives when its load went through.
    struct Loaded {
        std::unique_ptr<ByteStream> stream;
        std::unique_ptr<Document> document;
        std::vector<ContentsRecord> contents;
        // The load's own time, for the index cache's decision.
        std::chrono::steady_clock::duration took {};
    };

    // Starts the load of the book at `path` (absolute) with the choices and
    // element styles of `settings`, which are read now and not after, in
    // sources of `blockSize`; or gives nothing when the book is not one to
    // preload: not a plain file, `maximumSize` bytes or more, or not there.
    static std::unique_ptr<BookPreload> start(
        SettingsStore& settings, std::uint32_t blockSize, const std::string& path, std::uint32_t maximumSize);

    // Stops a load still running and waits for its thread.
    ~BookPreload();
    BookPreload(const BookPreload&) = delete;
    BookPreload& operator=(const BookPreload&) = delete;

    // Whether the load has ended (whatever its outcome): take waits no more.
    bool ended() const { return m_ended.load(std::memory_order_acquire); }

    // Waits for the load and gives what it loaded, when it is the load an
    // opening of `path` with these choices in `opening` would make now: the
    // same path and choices, the same element styles, and the file as it was
    // when the preload started (its size and time of change). Given once;
    // nothing after that. What it gives reads with this preload's context,
    // which takes the opening's picture decoder, so the preload must outlive
    // its document.
    std::optional<Loaded> take(
        const DocumentContext& opening, const std::string& path, std::int32_t format, std::int32_t encoding);

private:
    struct FileStamp {
        std::uint64_t size { 0 };
        std::int64_t modified { 0 };
        bool operator==(const FileStamp&) const = default;
    };
    static std::optional<FileStamp> stampOf(const std::string& path);

    BookPreload(std::uint32_t blockSize, std::string path);
    void run();

    MemorySettingsStore m_noSettings;
    SilentErrorReporter m_reporter;
    StyleTable m_styles;
    DocumentContext m_context;
    std::string m_path;
    std::int32_t m_format { -1 };
    std::int32_t m_encoding { -1 };
    FileStamp m_stamp;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_ended { false };
    std::optional<Loaded> m_loaded;
    std::thread m_thread;
};

}
