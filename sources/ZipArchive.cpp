#include "sources/ZipArchive.h"

#include "encodings/CodePageTable.h"
#include "encodings/Utf.h"
#include "platform/SettingsStore.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

namespace zelbo {

namespace {

constexpr std::uint32_t LocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t CentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t EndOfCentralDirectorySignature = 0x06054B50;

constexpr std::size_t LocalHeaderSize = 30;
constexpr std::size_t CentralHeaderSize = 46;
constexpr std::size_t EndOfCentralDirectorySize = 22;
constexpr std::size_t MaximumCommentSize = 65535;

// General purpose flags. Bit 2 only records a deflate speed option and is
// ignored.
constexpr std::uint16_t DataDescriptorFlag = 0x0008;
constexpr std::uint16_t Utf8NameFlag = 0x0800;

// What one archive may hold. Book archives have a few thousand members at
// most, a few folders deep; each folder level of a member's path is a node of
// the tree, so without these a small archive of very deep paths would take
// gigabytes and many seconds to list. Past them the archive is refused like
// a damaged one.
constexpr std::size_t MaximumMembers = 65535;
constexpr std::size_t MaximumDepth = 256;
constexpr std::size_t MaximumNodes = 262144;

constexpr std::uint16_t MethodStored = 0;
constexpr std::uint16_t MethodDeflated = 8;

// Hosts of "version made by" whose archivers write names in the system's
// encoding, which is UTF-8 nowadays.
constexpr std::uint8_t HostUnix = 3;
constexpr std::uint8_t HostMacOs = 19;

std::uint16_t little16(const unsigned char* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint32_t little32(const unsigned char* bytes)
{
    return std::uint32_t { bytes[0] } | std::uint32_t { bytes[1] } << 8 | std::uint32_t { bytes[2] } << 16
        | std::uint32_t { bytes[3] } << 24;
}

// UTF-8 as it is, with every byte that is not part of a well-formed sequence
// replaced by U+FFFD. One per byte, not one per broken sequence as the
// conversions elsewhere do: member names are part of the paths that the
// recent files and the per-file state are stored under, so they must read
// as they always have.
std::string sanitizedUtf8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Sequence sequence = readUtf8Sequence(bytes + i, text.size() - i);
        if (sequence.kind == Utf8Sequence::Kind::WellFormed) {
            out.append(text, i, sequence.length);
            i += sequence.length;
        } else {
            appendUtf8(out, ReplacementCharacter);
            ++i;
        }
    }
    return out;
}

// The window a raw inflate keeps: the output a back reference may reach.
constexpr std::uint32_t WindowBytes = 32 * 1024;

}

ZipArchive::ZipArchive(std::unique_ptr<File> file, const SourceContext& context)
    : m_file(std::move(file))
    , m_configuredEncoding(getSetting(context.settings, settings::ZipEncoding))
    , m_blockSize(context.blockSize)
    , m_root(std::make_unique<Node>())
    , m_currentDirectory(m_root.get())
{
    m_root->isDirectory = true;
}

struct ZipArchive::ReadAhead {
    std::mutex lock;
    std::condition_variable changed;
    // Inflated and not yet read, in order from `position`.
    std::deque<std::vector<unsigned char>> chunks;
    std::size_t frontRead { 0 }; // bytes of the first chunk already read
    std::uint32_t position { 0 }; // the reading position
    bool stop { false };
    // The thread inflates no more: the member's end, damaged data, an error.
    bool ended { false };
    std::exception_ptr error;
    std::thread worker;
};

ZipArchive::~ZipArchive()
{
    closeMember();
    if (m_inflate)
        inflateEnd(m_inflate.get());
}

bool ZipArchive::readDirectory()
{
    // The open member goes with the tree it belongs to.
    closeMember();
    m_root = std::make_unique<Node>();
    m_root->isDirectory = true;
    m_nodeCount = 0;
    m_memberCount = 0;
    m_currentDirectory = m_root.get();
    m_listingDirectory = nullptr;
    m_member = nullptr;
    std::uint8_t host = 0;
    if (!walkLocalHeaders(host))
        return false;
    decodeNames(host);
    return true;
}

bool ZipArchive::walkLocalHeaders(std::uint8_t& host)
{
    std::uint64_t offset = 0;
    std::string name;
    for (;;) {
        unsigned char header[LocalHeaderSize];
        if (m_file->readAt(offset, header, sizeof header) != sizeof header)
            return false;
        std::uint32_t signature = little32(header);
        if (signature == CentralHeaderSignature) {
            host = header[5];
            return true;
        }
        if (signature != LocalHeaderSignature)
            return false;
        MemberHeader member;
        member.flags = little16(header + 6);
        member.method = little16(header + 8);
        member.compressedSize = little32(header + 18);
        member.uncompressedSize = little32(header + 22);
        std::uint16_t nameLength = little16(header + 26);
        std::uint16_t extraLength = little16(header + 28);
        // A streaming writer puts the sizes after the data, where the walk
        // cannot find them: the central directory has them.
        if (member.flags & DataDescriptorFlag) {
            m_root->children.clear();
            m_nodeCount = 0;
            m_memberCount = 0;
            return readCentralDirectory(host);
        }
        if (nameLength == 0)
            return false;
        offset += LocalHeaderSize;
        member.dataOffset = offset + nameLength + extraLength;
        if (member.method == MethodStored || member.method == MethodDeflated) {
            name.resize(nameLength);
            if (m_file->readAt(offset, name.data(), nameLength) != nameLength)
                return false;
            if (!addMember(name, member))
                return false;
        }
        offset = member.dataOffset + member.compressedSize;
    }
}

bool ZipArchive::readCentralDirectory(std::uint8_t& host)
{
    // The end record sits at the very end, behind a comment of up to 64 KiB.
    const std::uint64_t length = m_file->length();
    if (length < EndOfCentralDirectorySize)
        return false;
    std::uint64_t tailStart = length - std::min<std::uint64_t>(length, EndOfCentralDirectorySize + MaximumCommentSize);
    std::vector<unsigned char> tail(length - tailStart);
    if (m_file->readAt(tailStart, tail.data(), tail.size()) != tail.size())
        return false;
    // The last signature whose record and comment fit in the file.
    std::size_t end = tail.size() - EndOfCentralDirectorySize + 1;
    for (;;) {
        if (end == 0)
            return false;
        --end;
        if (little32(&tail[end]) == EndOfCentralDirectorySignature
            && end + EndOfCentralDirectorySize + little16(&tail[end + 20]) <= tail.size())
            break;
    }
    const unsigned char* record = &tail[end];
    const std::uint64_t endOffset = tailStart + end;
    std::uint16_t entries = little16(record + 10);
    std::uint32_t directorySize = little32(record + 12);
    std::uint32_t directoryOffset = little32(record + 16);
    if (std::uint64_t { directoryOffset } + directorySize > endOffset)
        return false;

    std::vector<unsigned char> directory(directorySize);
    if (m_file->readAt(directoryOffset, directory.data(), directory.size()) != directory.size())
        return false;
    std::size_t at = 0;
    for (std::uint16_t i = 0; i < entries; ++i) {
        if (directory.size() - at < CentralHeaderSize)
            return false;
        const unsigned char* central = &directory[at];
        if (little32(central) != CentralHeaderSignature)
            return false;
        if (i == 0)
            host = central[5];
        MemberHeader member;
        member.flags = little16(central + 8);
        member.method = little16(central + 10);
        member.compressedSize = little32(central + 20);
        member.uncompressedSize = little32(central + 24);
        std::size_t nameLength = little16(central + 28);
        std::size_t variableLength = nameLength + little16(central + 30) + little16(central + 32);
        std::uint32_t localOffset = little32(central + 42);
        if (directory.size() - at - CentralHeaderSize < variableLength || nameLength == 0)
            return false;
        std::string_view name(reinterpret_cast<const char*>(central + CentralHeaderSize), nameLength);
        at += CentralHeaderSize + variableLength;
        if (member.method != MethodStored && member.method != MethodDeflated)
            continue;

        // The data starts behind the local header's own name and extra field,
        // and must end before the central directory.
        unsigned char local[LocalHeaderSize];
        if (m_file->readAt(localOffset, local, sizeof local) != sizeof local || little32(local) != LocalHeaderSignature)
            return false;
        member.dataOffset = std::uint64_t { localOffset } + LocalHeaderSize + little16(local + 26) + little16(local + 28);
        std::uint32_t storedBytes = member.method == MethodStored ? member.uncompressedSize : member.compressedSize;
        if (member.dataOffset + storedBytes > directoryOffset)
            return false;
        if (!addMember(name, member))
            return false;
    }
    return true;
}

bool ZipArchive::addMember(std::string_view name, const MemberHeader& header)
{
    // Folder entries: folders come from the members' paths.
    if (name.ends_with('/'))
        return true;
    if (++m_memberCount > MaximumMembers)
        return false;
    Node* directory = m_root.get();
    std::size_t depth = 0;
    const bool utf8 = header.flags & Utf8NameFlag;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = name.find('/', start);
        std::string_view part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (slash == std::string_view::npos) {
            if (part.empty() || part == "." || part == "..")
                return true;
            if (++m_nodeCount > MaximumNodes)
                return false;
            auto node = std::make_unique<Node>();
            node->parent = directory;
            node->utf8Name = utf8;
            node->dataOffset = header.dataOffset;
            node->stored = header.method == MethodStored;
            node->compressedSize = header.compressedSize;
            node->uncompressedSize = header.uncompressedSize;
            // A name already there, file or folder, is a duplicate.
            return directory->children.try_emplace(std::string(part), std::move(node)).second;
        }
        // Empty, "." and ".." parts name no folder inside the archive.
        if (!part.empty() && part != "." && part != "..") {
            if (++depth > MaximumDepth)
                return false;
            auto it = directory->children.find(part);
            if (it == directory->children.end()) {
                if (++m_nodeCount > MaximumNodes)
                    return false;
                auto child = std::make_unique<Node>();
                child->parent = directory;
                child->isDirectory = true;
                child->utf8Name = utf8;
                it = directory->children.emplace(std::string(part), std::move(child)).first;
            } else if (!it->second->isDirectory) {
                return false;
            }
            directory = it->second.get();
        }
        start = slash + 1;
    }
}

void ZipArchive::decodeNames(std::uint8_t host)
{
    const CodePageTable& table = codePageTable();
    int32_t row = -1;
    if (!m_configuredEncoding.empty())
        row = table.indexOfName(m_configuredEncoding);

    // Member paths may nest tens of thousands of folders deep, so the tree is
    // walked with explicit lists, never by recursion. Folders in pre-order:
    // backwards, every folder comes before its parent.
    std::vector<Node*> directories { m_root.get() };
    for (std::size_t i = 0; i < directories.size(); ++i) {
        for (const auto& [name, child] : directories[i]->children) {
            if (child->isDirectory)
                directories.push_back(child.get());
        }
    }

    bool asUtf8 = false;
    if (row < 0) {
        bool allUtf8 = true;
        for (const Node* directory : directories) {
            for (const auto& [name, child] : directory->children) {
                if (!child->utf8Name && !isWellFormedUtf8(name))
                    allUtf8 = false;
            }
        }
        asUtf8 = (host == HostUnix || host == HostMacOs) && allUtf8;
        if (!asUtf8) {
            row = table.indexOfName(host == 11 ? "windows-1251" : host == 5 ? "koi8-r" : "cp866");
            if (row < 0)
                row = table.cyrillicFallbackRow();
        }
    }

    auto decoded = [&](const std::string& raw, bool utf8Name) {
        if (utf8Name || asUtf8 || row < 0)
            return sanitizedUtf8(raw);
        auto units = table.decode(row, reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
        return utf16ToUtf8(std::u16string_view(units.data(), units.size()));
    };
    for (auto directory = directories.rbegin(); directory != directories.rend(); ++directory) {
        Children children;
        for (auto& [raw, child] : (*directory)->children) {
            auto [it, inserted] = children.try_emplace(decoded(raw, child->utf8Name), std::move(child));
            if (inserted || !it->second->isDirectory || !child->isDirectory)
                continue;
            // Two byte names may decode alike (one flagged as UTF-8, one in
            // the code page): folders of the same name become one; of two
            // files the first stays visible. Names below are decoded already.
            std::vector<std::pair<Node*, Node*>> merges { { it->second.get(), child.get() } };
            while (!merges.empty()) {
                auto [into, from] = merges.back();
                merges.pop_back();
                for (auto& [name, moving] : from->children) {
                    moving->parent = into;
                    auto [at, added] = into->children.try_emplace(name, std::move(moving));
                    if (!added && at->second->isDirectory && moving->isDirectory)
                        merges.emplace_back(at->second.get(), moving.get());
                }
            }
        }
        (*directory)->children = std::move(children);
    }
}

ZipArchive::Node::~Node()
{
    // Taken apart level by level: a recursive destruction of a deep tree
    // would run out of stack.
    // Entries moved away while the names were decoded are empty.
    std::vector<std::unique_ptr<Node>> pending;
    auto takeChildren = [&pending](Node& node) {
        for (auto& [name, child] : node.children) {
            if (child)
                pending.push_back(std::move(child));
        }
        node.children.clear();
    };
    takeChildren(*this);
    while (!pending.empty()) {
        std::unique_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        takeChildren(*node);
    }
}

bool ZipArchive::changeDirectory(std::string_view path)
{
    if (path.empty())
        return false;
    if (path == "..") {
        if (!m_currentDirectory->parent)
            return false;
        m_currentDirectory = m_currentDirectory->parent;
        m_listingDirectory = nullptr;
        return true;
    }
    Node* directory = m_currentDirectory;
    if (path.front() == '\\') {
        directory = m_root.get();
        path.remove_prefix(1);
    }
    while (!path.empty()) {
        std::size_t cut = path.find('\\');
        std::string_view part = path.substr(0, cut);
        auto it = directory->children.find(part);
        if (it == directory->children.end() || !it->second->isDirectory)
            return false;
        directory = it->second.get();
        path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
    }
    m_currentDirectory = directory;
    m_listingDirectory = nullptr;
    return true;
}

void ZipArchive::beginListing()
{
    m_listingDirectory = m_currentDirectory;
    m_listing = m_currentDirectory->children.begin();
}

bool ZipArchive::nextEntry(std::string& name, bool& isDirectory)
{
    if (m_listingDirectory != m_currentDirectory || m_listing == m_currentDirectory->children.end())
        return false;
    name = m_listing->first;
    isDirectory = m_listing->second->isDirectory;
    ++m_listing;
    return true;
}

bool ZipArchive::singleMember(std::string& name) const
{
    if (m_root->children.size() != 1 || m_root->children.begin()->second->isDirectory)
        return false;
    name = m_root->children.begin()->first;
    return true;
}

bool ZipArchive::openMember(std::string_view name)
{
    auto it = m_currentDirectory->children.find(name);
    if (it == m_currentDirectory->children.end() || it->second->isDirectory)
        return false;
    const Node* member = it->second.get();
    closeMember();
    m_endPoint = 0;
    if (!member->stored) {
        // A multiple of the block size, since points are kept at block ends.
        std::uint32_t interval = std::max<std::uint32_t>(
            MinimumSeekInterval, member->uncompressedSize / (MaximumSeekPoints + 1) + 1);
        m_seekInterval = (interval + m_blockSize - 1) / m_blockSize * m_blockSize;
        const std::uint32_t size = member->uncompressedSize;
        const std::uint32_t lastInterval = size > 0 ? (size - 1) / m_seekInterval * m_seekInterval : 0;
        const std::uint32_t nearEnd = size > EndReach ? (size - EndReach) / m_blockSize * m_blockSize : 0;
        m_endPoint = nearEnd > lastInterval + EndReach ? nearEnd : 0;
        if (!m_inflate) {
            auto stream = std::make_unique<z_stream_s>();
            // Raw deflate data: no zlib header, a 32 KiB window.
            if (inflateInit2(stream.get(), -MAX_WBITS) != Z_OK)
                throw std::bad_alloc();
            m_inflate = std::move(stream);
            m_input.resize(m_blockSize);
            m_scratch.resize(m_blockSize);
        } else {
            inflateReset(m_inflate.get());
        }
        m_inflate->next_in = m_input.data();
        m_inflate->avail_in = 0;
    }
    m_member = member;
    m_position = 0;
    m_filePosition = member->dataOffset;
    return true;
}

std::uint32_t ZipArchive::size()
{
    return m_member ? m_member->uncompressedSize : 0;
}

void ZipArchive::rewind()
{
    m_filePosition = m_member->dataOffset;
    if (!m_member->stored) {
        inflateReset(m_inflate.get());
        m_inflate->next_in = m_input.data();
        m_inflate->avail_in = 0;
    }
    m_position = 0;
}

void ZipArchive::seekBlock(std::uint32_t position)
{
    if (!m_member)
        return;
    position &= ~(m_blockSize - 1);
    if (m_ahead) {
        if (skipAhead(position))
            return;
        stopReadAhead();
    }
    if (position != m_position)
        m_readInARow = 0;
    if (position >= m_member->uncompressedSize) {
        m_position = m_member->uncompressedSize;
        return;
    }
    if (position == 0) {
        if (m_position != 0)
            rewind();
        return;
    }
    if (m_member->stored) {
        m_position = position;
        m_filePosition = m_member->dataOffset + position;
        return;
    }
    if (position == m_position)
        return;
    // Deflate data can only be read forward: going back, or forward past a
    // seek point, starts again from the nearest point before the target (or
    // from the member's first byte).
    auto after = std::upper_bound(m_seekPoints.begin(), m_seekPoints.end(), position,
        [](std::uint32_t target, const ResumePoint& point) { return target < point.output; });
    const ResumePoint* nearest = after == m_seekPoints.begin() ? nullptr : &*std::prev(after);
    if (position < m_position) {
        if (nearest)
            resumeAt(*nearest);
        else
            rewind();
    } else if (nearest && nearest->output > m_position) {
        resumeAt(*nearest);
    }
    // Points lie anywhere in a block: inflate exactly up to the target.
    while (m_position < position) {
        const std::uint32_t step = std::min(m_blockSize, position - m_position);
        if (inflateBlock(m_scratch.data(), step) < static_cast<int>(step))
            break;
    }
}

int ZipArchive::readBlock(unsigned char* buffer)
{
    if (m_ahead)
        return readAhead(buffer);
    if (!m_member || m_position >= m_member->uncompressedSize)
        return 0;
    if (m_member->stored) {
        std::size_t wanted = std::min(m_blockSize, m_member->uncompressedSize - m_position);
        std::size_t got = m_file->readAt(m_filePosition, buffer, wanted);
        m_filePosition += got;
        m_position += static_cast<std::uint32_t>(got);
        return static_cast<int>(got);
    }
    const int got = inflateBlock(buffer, m_blockSize);
    m_readInARow += static_cast<std::uint32_t>(got);
    if (m_readInARow >= ReadAheadAfter && m_member->uncompressedSize >= ReadAheadMinimum
        && m_member->uncompressedSize - m_position > readAheadChunkSize() && got == static_cast<int>(m_blockSize))
        startReadAhead();
    return got;
}

void ZipArchive::closeMember()
{
    if (m_ahead)
        stopReadAhead();
    m_readInARow = 0;
    std::lock_guard guard(m_seekPointsLock);
    m_seekPoints.clear();
}

std::uint32_t ZipArchive::readAheadChunkSize() const
{
    // Whole blocks, however large the blocks are.
    return std::max(ReadAheadChunk, m_blockSize);
}

void ZipArchive::startReadAhead()
{
    auto ahead = std::make_unique<ReadAhead>();
    ahead->position = m_position;
    m_ahead = std::move(ahead);
    try {
        m_ahead->worker = std::thread([this] { inflateAhead(); });
    } catch (const std::system_error&) {
        // No thread to be had: reading goes on here.
        m_ahead.reset();
    }
}

void ZipArchive::stopReadAhead()
{
    {
        std::lock_guard guard(m_ahead->lock);
        m_ahead->stop = true;
    }
    m_ahead->changed.notify_all();
    m_ahead->worker.join();
    m_ahead.reset();
    m_readInARow = 0;
}

void ZipArchive::inflateAhead()
{
    ReadAhead& ahead = *m_ahead;
    try {
        for (;;) {
            {
                std::unique_lock guard(ahead.lock);
                ahead.changed.wait(guard, [&] { return ahead.stop || ahead.chunks.size() < ReadAheadChunks; });
                if (ahead.stop)
                    break;
            }
            const std::uint32_t chunkSize = readAheadChunkSize();
            const std::uint32_t wanted = std::min(chunkSize, m_member->uncompressedSize - m_position);
            std::vector<unsigned char> chunk(wanted);
            const auto got = static_cast<std::uint32_t>(std::max(inflateBlock(chunk.data(), wanted), 0));
            chunk.resize(got);
            const bool last = got < chunkSize || m_position >= m_member->uncompressedSize;
            {
                std::lock_guard guard(ahead.lock);
                if (got > 0)
                    ahead.chunks.push_back(std::move(chunk));
                ahead.ended = last;
            }
            ahead.changed.notify_all();
            if (last)
                return;
        }
    } catch (...) {
        std::lock_guard guard(ahead.lock);
        ahead.error = std::current_exception();
    }
    {
        std::lock_guard guard(ahead.lock);
        ahead.ended = true;
    }
    ahead.changed.notify_all();
}

int ZipArchive::readAhead(unsigned char* buffer)
{
    ReadAhead& ahead = *m_ahead;
    std::unique_lock guard(ahead.lock);
    ahead.changed.wait(guard, [&] { return !ahead.chunks.empty() || ahead.ended; });
    if (ahead.chunks.empty()) {
        // A read error reaches the reader where reading here would have
        // met it; after it, the member ends there until the next seek.
        if (ahead.error)
            std::rethrow_exception(std::exchange(ahead.error, nullptr));
        return 0;
    }
    std::vector<unsigned char>& front = ahead.chunks.front();
    const std::size_t count = std::min<std::size_t>(m_blockSize, front.size() - ahead.frontRead);
    std::memcpy(buffer, front.data() + ahead.frontRead, count);
    ahead.frontRead += count;
    ahead.position += static_cast<std::uint32_t>(count);
    if (ahead.frontRead == front.size()) {
        ahead.chunks.pop_front();
        ahead.frontRead = 0;
        guard.unlock();
        ahead.changed.notify_all();
    }
    return static_cast<int>(count);
}

bool ZipArchive::skipAhead(std::uint32_t position)
{
    ReadAhead& ahead = *m_ahead;
    std::unique_lock guard(ahead.lock);
    // Forward by no more than the thread holds at most, it goes on to the
    // target: cheaper than starting again from a point before it.
    const std::uint64_t reach = std::uint64_t { readAheadChunkSize() } * ReadAheadChunks;
    if (position < ahead.position || position - ahead.position > reach)
        return false;
    std::uint32_t skip = position - ahead.position;
    while (skip > 0) {
        if (ahead.chunks.empty()) {
            if (ahead.ended) {
                // Past the end of what the member holds: nothing to read.
                ahead.position = position;
                break;
            }
            ahead.changed.wait(guard);
            continue;
        }
        std::vector<unsigned char>& front = ahead.chunks.front();
        const auto here = static_cast<std::uint32_t>(std::min<std::size_t>(skip, front.size() - ahead.frontRead));
        ahead.frontRead += here;
        ahead.position += here;
        skip -= here;
        if (ahead.frontRead == front.size()) {
            ahead.chunks.pop_front();
            ahead.frontRead = 0;
            ahead.changed.notify_all();
        }
    }
    return true;
}

int ZipArchive::inflateBlock(unsigned char* buffer, std::uint32_t wanted)
{
    // Never past the member's recorded size, even when the data holds more.
    wanted = std::min(wanted, m_member->uncompressedSize - m_position);
    z_stream_s& stream = *m_inflate;
    stream.next_out = buffer;
    stream.avail_out = wanted;
    std::uint64_t mark = nextSeekMark(m_seekPoints.empty() ? 0 : m_seekPoints.back().output);
    while (stream.avail_out > 0) {
        if (stream.avail_in == 0) {
            std::size_t got = m_file->readAt(m_filePosition, m_input.data(), m_input.size());
            m_filePosition += got;
            stream.next_in = m_input.data();
            stream.avail_in = static_cast<uInt>(got);
        }
        // Anything but progress (the end of the data, damaged data, or input
        // that ran out) ends the member here. Inflating stops at every
        // block boundary, where a point can be kept: bit 7 of data_type says
        // the block just ended, bit 6 that it was the last.
        if (inflate(&stream, Z_BLOCK) != Z_OK)
            break;
        if ((stream.data_type & 128) != 0 && (stream.data_type & 64) == 0) {
            const std::uint32_t here = m_position + (wanted - stream.avail_out);
            if (here >= mark && here < m_member->uncompressedSize
                && (m_seekPoints.empty() || m_seekPoints.back().output < here)) {
                keepSeekPoint(here);
                mark = nextSeekMark(here);
            }
        }
    }
    std::uint32_t written = wanted - stream.avail_out;
    m_position += written;
    return static_cast<int>(written);
}

std::uint64_t ZipArchive::nextSeekMark(std::uint32_t from) const
{
    std::uint64_t next = (std::uint64_t { from } / m_seekInterval + 1) * m_seekInterval;
    if (m_endPoint > from && m_endPoint < next)
        next = m_endPoint;
    return next;
}

void ZipArchive::keepSeekPoint(std::uint32_t output)
{
    if (m_seekPoints.size() >= MaximumSeekPoints + (m_endPoint != 0 ? 1 : 0))
        return;
    ResumePoint point;
    point.output = output;
    point.input = m_filePosition - m_inflate->avail_in;
    point.bits = static_cast<std::uint8_t>(m_inflate->data_type & 7);
    uInt length = 0;
    // A point that finds no memory is no point: seeking falls back on the
    // points there are.
    try {
        inflateGetDictionary(m_inflate.get(), Z_NULL, &length);
        point.window.resize(length);
        inflateGetDictionary(m_inflate.get(), point.window.data(), &length);
        std::lock_guard guard(m_seekPointsLock);
        m_seekPoints.push_back(std::move(point));
    } catch (const std::bad_alloc&) {
    }
}

void ZipArchive::resumeAt(const ResumePoint& point)
{
    z_stream_s* stream = m_inflate.get();
    inflateReset(stream);
    bool resumed = true;
    if (point.bits > 0) {
        // The point's block starts inside that byte: its last bits go first.
        unsigned char byte = 0;
        resumed = m_file->readAt(point.input - 1, &byte, 1) == 1
            && inflatePrime(stream, point.bits, byte >> (8 - point.bits)) == Z_OK;
    }
    resumed = resumed
        && inflateSetDictionary(stream, point.window.data(), static_cast<uInt>(point.window.size())) == Z_OK;
    if (!resumed) {
        rewind();
        return;
    }
    stream->next_in = m_input.data();
    stream->avail_in = 0;
    m_filePosition = point.input;
    m_position = point.output;
}

std::vector<ResumePoint> ZipArchive::resumePoints() const
{
    std::lock_guard guard(m_seekPointsLock);
    return m_seekPoints;
}

bool ZipArchive::adoptResumePoints(std::vector<ResumePoint> points)
{
    if (points.empty())
        return true;
    if (!m_member || m_member->stored || points.size() > MaximumSeekPoints + 1)
        return false;
    if (m_ahead)
        stopReadAhead();
    const std::uint64_t dataEnd = m_member->dataOffset + m_member->compressedSize;
    std::uint32_t lastOutput = 0;
    std::uint64_t lastInput = m_member->dataOffset;
    for (const ResumePoint& point : points) {
        if (point.output <= lastOutput || point.output >= m_member->uncompressedSize || point.input <= lastInput
            || point.input > dataEnd || point.bits > 7
            || point.window.size() != std::min(point.output, WindowBytes))
            return false;
        lastOutput = point.output;
        lastInput = point.input;
    }
    std::lock_guard guard(m_seekPointsLock);
    m_seekPoints = std::move(points);
    return true;
}

std::size_t ZipArchive::seekPointCount() const
{
    std::lock_guard guard(m_seekPointsLock);
    return m_seekPoints.size();
}

std::size_t ZipArchive::seekPointBytes() const
{
    std::lock_guard guard(m_seekPointsLock);
    std::size_t bytes = 0;
    for (const ResumePoint& point : m_seekPoints)
        bytes += sizeof point + point.window.capacity();
    return bytes;
}

void ZipArchive::describe(Message& text)
{
    if (!m_member) {
        text = { "No open file" };
    } else if (m_member->stored || m_member->uncompressedSize < 1) {
        text = { "ZIP, stored" };
    } else {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f",
            static_cast<double>(m_member->compressedSize) / static_cast<double>(m_member->uncompressedSize));
        text = { "ZIP, deflated (%s)", { ratio } };
    }
}

}
