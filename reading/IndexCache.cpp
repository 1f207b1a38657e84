/*
 * Saves and restores parsed book indexes as files in a cache folder. keyFor gathers what a load
 * depends on: the path, size, modification time, CRCs of the head and tail, the choices, a styles
 * fingerprint and a stamp of the running executable. store writes that key, a kind byte, the
 * document's own index, the contents entries and the source's resume points to a temporary file,
 * then renames it into place and trims the folder. load reads the same fields in the same order
 * and hands anything over only once every one has been read and checked. Files are named by an
 * FNV-1a hash of the book path, and a file's modification time serves as its last use, which evict
 * sorts by.
 */
#include "reading/IndexCache.h"

#include "document/IndexFile.h"
#include "document/StyleTable.h"
#include "document/TextDocumentIndex.h"
#include "document/XmlDocumentIndex.h"
#include "platform/File.h"
#include "sources/ArchivePath.h"
#include "sources/ByteStream.h"

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace zelbo {

namespace {

// Every index file begins with these eight bytes and then FormatVersion; readKey rejects a file
// whose start differs.
constexpr char Magic[8] = { 'Z', 'E', 'L', 'B', 'O', 'I', 'D', 'X' };
constexpr const char* Extension = ".zidx";

// Written as one byte right after the key, it tells load which index reader follows; any other
// value makes the file a miss.
enum class Kind : std::uint8_t { Text = 0, Xml = 1 };

// No window of deflate data is longer.
constexpr std::uint32_t MaximumWindow = 32 * 1024;
// A resume point's bytes before its window: output, input, bits, window size.
constexpr std::size_t ResumePointBytes = 4 + 8 + 1 + 4;

// One 64-bit FNV-1a step per byte: xor the byte in, then multiply by the FNV prime; chaining calls
// from FnvBasis hashes a run of fields as one stream.
std::uint64_t fnv(std::uint64_t hash, const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < count; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

constexpr std::uint64_t FnvBasis = 1469598103934665603ull;

// Hashes the value's bytes as they lie in memory, so the field's type and width are part of the
// hash.
template<typename T>
std::uint64_t fnvValue(std::uint64_t hash, T value)
{
    return fnv(hash, &value, sizeof value);
}

// Nanoseconds since the epoch of the last modification: the unit Key::modified is kept in, and the
// order evict sorts by.
std::int64_t modifiedNanoseconds(const struct stat& status)
{
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}


// Another build of the program may load differently: its indexes are not ours.
std::uint64_t programStamp()
{
    struct stat status {};
    if (::stat("/proc/self/exe", &status) != 0)
        return 0;
    // The executable's size and modification time, so a rebuilt or replaced program turns older
    // files into misses.
    return fnvValue(fnvValue(FnvBasis, static_cast<std::uint64_t>(status.st_size)), modifiedNanoseconds(status));
}

// CRC-32 of `count` bytes at `offset`; a short read hashes only the bytes actually read, and a
// zero count gives the CRC of nothing without reading.
std::uint32_t crcOfRange(File& file, std::uint64_t offset, std::size_t count)
{
    std::vector<unsigned char> bytes(count);
    std::size_t got = count == 0 ? 0 : file.readAt(offset, bytes.data(), count);
    return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(got)));
}

// The header of every file; readKey reads these fields in exactly this order and width, so a
// change to the layout here also needs FormatVersion raised, or older files would be misread.
void writeKey(IndexWriter& out, const IndexCache::Key& key)
{
    out.bytes(Magic, sizeof Magic);
    out.u32(IndexCache::FormatVersion);
    out.string8(key.path);
    out.u64(key.size);
    out.u64(static_cast<std::uint64_t>(key.modified));
    out.u32(key.headHash);
    out.u32(key.tailHash);
    out.i32(key.format);
    out.i32(key.encoding);
    out.u64(key.styles);
    out.u64(key.program);
}

// Rejects a foreign magic or another format version before reading the rest; the caller then
// compares the whole key, so a partly read key never matches.
bool readKey(IndexReader& in, IndexCache::Key& key)
{
    char magic[sizeof Magic];
    std::uint32_t version = 0;
    std::uint64_t modified = 0;
    if (!in.bytes(magic, sizeof magic) || std::memcmp(magic, Magic, sizeof Magic) != 0 || !in.u32(version)
        || version != IndexCache::FormatVersion)
        return false;
    bool ok = in.string8(key.path) && in.u64(key.size) && in.u64(modified) && in.u32(key.headHash)
        && in.u32(key.tailHash) && in.i32(key.format) && in.i32(key.encoding) && in.u64(key.styles)
        && in.u64(key.program);
    key.modified = static_cast<std::int64_t>(modified);
    return ok;
}

}

// Each row's name is hashed together with its length, so names split differently across rows do
// not hash alike.
std::uint64_t stylesFingerprint(const StyleTable& styles)
{
    std::uint64_t hash = FnvBasis;
    for (std::int32_t i = 0; i < styles.rowCount(); ++i) {
        const ElementStyle& row = styles.row(i);
        hash = fnvValue(hash, row.size);
        hash = fnvValue(hash, row.bold);
        hash = fnvValue(hash, row.italic);
        hash = fnvValue(hash, row.color);
        hash = fnvValue(hash, row.align);
        hash = fnvValue(hash, row.underline);
        hash = fnvValue(hash, row.flags);
        hash = fnvValue(hash, row.left);
        hash = fnvValue(hash, row.right);
        hash = fnvValue(hash, row.first);
        hash = fnv(hash, row.name.data(), row.name.size() * sizeof(char16_t));
        hash = fnvValue(hash, row.name.size());
    }
    return hash;
}

IndexCache::IndexCache(std::filesystem::path folder, Limits limits)
    : m_folder(std::move(folder))
    , m_limits(limits)
{
}

// XDG_CACHE_HOME counts only when it is absolute, as the XDG base directory rules require; an
// empty or relative value falls through to HOME.
std::filesystem::path IndexCache::defaultFolder()
{
    if (const char* config = std::getenv("ZELBO_CONFIG_DIR"); config && *config)
        return std::filesystem::path(config) / "cache";
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        return std::filesystem::path(cache) / "zelbo";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".cache" / "zelbo";
    return {};
}

// Sixteen hex digits of the path's FNV-1a hash plus the extension. Two paths with one hash share a
// file, but the key's path tells them apart, so each sees the other's file as a miss and
// overwrites it on store.
std::filesystem::path IndexCache::fileFor(const std::string& path) const
{
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(fnv(FnvBasis, path.data(), path.size())));
    return m_folder / (std::string(name) + Extension);
}

std::optional<IndexCache::Key> IndexCache::keyFor(
    const std::string& path, const DocumentContext& context, std::int32_t format, std::int32_t encoding) const
{
    if (m_folder.empty())
        return std::nullopt;
    // A path that names no openable file gives no key, so nothing is cached for it.
    SplitPath split = splitArchivePath(path);
    if (!split.file)
        return std::nullopt;
    struct stat status {};
    // The time comes from stat of split.filePath, while the size comes from the opened file.
    if (::stat(split.filePath.c_str(), &status) != 0)
        return std::nullopt;
    Key key;
    key.path = path;
    key.size = split.file->length();
    key.modified = modifiedNanoseconds(status);
    // A book shorter than HashedBytes is hashed whole twice: for a size of 10000, head is 10000
    // and the tail starts at offset 0.
    const std::size_t head = static_cast<std::size_t>(std::min<std::uint64_t>(key.size, HashedBytes));
    key.headHash = crcOfRange(*split.file, 0, head);
    key.tailHash = crcOfRange(*split.file, key.size - head, head);
    key.format = format;
    key.encoding = encoding;
    // A book's own styles are in its index or not.
    key.styles = fnvValue(stylesFingerprint(context.styles), context.styles.publisherStyles() ? 1 : 0);
    key.program = programStamp();
    return key;
}

// The steps run in order: key, kind, document, contents, resume points, finish. A failure at any
// step returns null before contents or points are handed over.
std::unique_ptr<Document> IndexCache::load(
    const Key& key, const DocumentContext& context, ByteStream& stream, ContentsSink* contents)
{
    FileOpenError error;
    std::unique_ptr<File> file = File::open(fileFor(key.path).string(), error);
    if (!file)
        return nullptr;
    IndexReader in(*file);
    Key saved;
    std::uint8_t kind = 0;
    // A different key, such as a book edited since, with another size or time, is a miss; the
    // stale file stays until the next store for this path replaces it.
    if (!readKey(in, saved) || saved != key || !in.u8(kind))
        return nullptr;

    std::unique_ptr<Document> document;
    if (kind == static_cast<std::uint8_t>(Kind::Text))
        document = TextDocumentIndex::read(in, stream);
    else if (kind == static_cast<std::uint8_t>(Kind::Xml))
        document = XmlDocumentIndex::read(in, context, stream);
    if (!document)
        return nullptr;

    std::uint32_t count = 0;
    if (!in.count(count, 32))
        return nullptr;
    std::vector<ContentsRecord> entries(count);
    for (ContentsRecord& entry : entries) {
        bool isNull = false;
        if (!in.i32(entry.titleParagraph) || !in.i32(entry.titleParagraphCount) || !in.i32(entry.titleBody)
            || !in.string(entry.title, isNull) || !in.i32(entry.position.paragraph) || !in.i32(entry.position.offset)
            || !in.i32(entry.position.body) || !in.u32(entry.flags) || !in.i32(entry.level))
            return nullptr;
    }
    // Where the book's storage can start inflating again: a zipped book's
    // far pages then cost no inflating from its start.
    std::vector<ResumePoint> points;
    if (!in.count(count, ResumePointBytes))
        return nullptr;
    points.resize(count);
    for (ResumePoint& point : points) {
        std::uint32_t window = 0;
        // A window longer than deflate's 32 KiB fails the whole file before any buffer is sized by
        // it.
        if (!in.u32(point.output) || !in.u64(point.input) || !in.u8(point.bits) || !in.count(window, 1)
            || window > MaximumWindow)
            return nullptr;
        point.window.resize(window);
        if (!in.bytes(point.window.data(), window))
            return nullptr;
    }
    // finish is checked before the points are adopted, so a damaged file never reaches the source;
    // adoptResumePoints may still refuse them, which is also a miss.
    if (!in.finish() || !stream.source().adoptResumePoints(std::move(points)))
        return nullptr;

    giveContents(entries, contents);
    ++m_hits;
    // Used now: the last to go when the folder is over its limit.
    ::utimensat(AT_FDCWD, fileFor(key.path).c_str(), nullptr, 0);
    return document;
}

// Reads only the header, so the check is cheap, but a true answer does not promise that load will
// succeed.
bool IndexCache::holds(const Key& key) const
{
    FileOpenError error;
    std::unique_ptr<File> file = File::open(fileFor(key.path).string(), error);
    if (!file)
        return false;
    IndexReader in(*file);
    Key saved;
    return readKey(in, saved) && saved == key;
}

void IndexCache::store(const Key& key, const Document& document, const DataSource& source,
    std::span<const ContentsRecord> contents, std::chrono::nanoseconds loadTime)
{
    // Fast loads and an empty folder store nothing; with the default limits, a 100 ms load is
    // skipped and a 200 ms load is written.
    if (m_folder.empty() || loadTime < m_limits.minimumLoad)
        return;
    // Only text and XML documents have an index writer; any other kind of document is skipped.
    const auto* text = dynamic_cast<const TextDocument*>(&document);
    const auto* xml = dynamic_cast<const XmlDocument*>(&document);
    if (!text && !xml)
        return;
    std::error_code ignored;
    std::filesystem::create_directories(m_folder, ignored);
    const std::filesystem::path target = fileFor(key.path);
    // Written aside and renamed into place, so that a reader never sees half
    // a file, and two readers saving the same book do not mix their bytes.
    std::filesystem::path temporary = target;
    // Suffixed with the process id, so two processes saving the same book write different
    // temporary files, and the rename lets the last one win.
    temporary += "." + std::to_string(::getpid()) + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return;
    bool written = false;
    // An exception from the writer counts as a failed write, so the temporary file is still closed
    // and then removed.
    try {
        IndexWriter out(file);
        writeKey(out, key);
        if (text) {
            out.u8(static_cast<std::uint8_t>(Kind::Text));
            TextDocumentIndex::write(*text, out);
        } else {
            out.u8(static_cast<std::uint8_t>(Kind::Xml));
            XmlDocumentIndex::write(*xml, out);
        }
        out.u32(static_cast<std::uint32_t>(contents.size()));
        for (const ContentsRecord& entry : contents) {
            out.i32(entry.titleParagraph);
            out.i32(entry.titleParagraphCount);
            out.i32(entry.titleBody);
            out.string(std::u16string_view(entry.title));
            out.i32(entry.position.paragraph);
            out.i32(entry.position.offset);
            out.i32(entry.position.body);
            out.u32(entry.flags);
            out.i32(entry.level);
        }
        const std::vector<ResumePoint> points = source.resumePoints();
        out.u32(static_cast<std::uint32_t>(points.size()));
        for (const ResumePoint& point : points) {
            out.u32(point.output);
            out.u64(point.input);
            out.u8(point.bits);
            out.u32(static_cast<std::uint32_t>(point.window.size()));
            out.bytes(point.window.data(), point.window.size());
        }
        written = out.finish();
    } catch (...) {
        written = false;
    }
    // fclose runs even after a failed write, and its own failure, where buffered bytes may be
    // lost, also fails the store.
    written = std::fclose(file) == 0 && written;
    // On a POSIX filesystem, rename replaces the target in one step; if either the write or the
    // rename fails, the temporary file is removed.
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::filesystem::remove(temporary, ignored);
        return;
    }
    evict(target);
}

void IndexCache::evict(const std::filesystem::path& kept)
{
    struct Entry {
        std::filesystem::path path;
        std::uint64_t size;
        std::int64_t used;
    };
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    std::error_code error;
    // Only regular files with the index extension are counted; a temporary file ends in ".tmp" and
    // is left alone.
    for (const auto& item : std::filesystem::directory_iterator(m_folder, error)) {
        if (item.path().extension() != Extension)
            continue;
        struct stat status {};
        if (::stat(item.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        entries.push_back(Entry { item.path(), static_cast<std::uint64_t>(status.st_size), modifiedNanoseconds(status) });
        total += static_cast<std::uint64_t>(status.st_size);
    }
    // Oldest modification first, that is, the least recently loaded or stored files first.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    // The least recently used go first; the file just written stays unless
    // it alone is over the limit.
    for (const Entry& entry : entries) {
        // With a 100-byte limit and files A of 40 bytes (oldest), B of 50 and the kept one of 30,
        // the total is 120: A is removed, the total drops to 80, and the loop stops.
        if (total <= m_limits.maximumBytes)
            break;
        // The kept file is skipped while other files can make room; when it alone is over the
        // limit, it is removed like any other.
        if (entry.path == kept && entry.size <= m_limits.maximumBytes)
            continue;
        std::filesystem::remove(entry.path, error);
        total -= entry.size;
    }
}

}
