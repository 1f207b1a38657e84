#pragma once

#include "sources/DataSource.h"
#include "sources/SourceContext.h"
#include "platform/File.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct z_stream_s;

namespace zelbo {

// A ZIP archive: its member names as a tree of folders that callers move
// through and list, and, once a member is opened, the DataSource of that
// member's bytes (stored, or deflated and inflated on the fly).
//
// Usage, for a book inside an archive ("lib.zip\ru\war.fb2"):
//     ZipArchive archive(std::move(file));      // owns the file from now on
//     if (!archive.readDirectory()) ...          // "Invalid or unsupported ZIP file"
//     if (!archive.changeDirectory("\\ru")) ...  // a missing folder
//     if (!archive.openMember("war.fb2")) ...    // a missing member
// after which the archive itself is the book's source (hand the unique_ptr to
// a ByteStream). Browsing uses changeDirectory, beginListing and nextEntry.
//
// Names are UTF-8. Members whose name is flagged as UTF-8 are decoded as
// UTF-8; the others with the code page of "ZipEncoding" (Parameters), or, when
// that is empty or unknown, as UTF-8 when the archive was made on a Unix or
// macOS host and all its names are valid UTF-8, else with the code page the
// archiver's host suggests ("windows-1251" for host 11, "koi8-r" for host 5,
// "cp866" for the rest). Names are never paths of this computer: "..", "."
// and empty parts of a member path are dropped, and nothing is written
// anywhere.
class ZipArchive final : public DataSource {
public:
    // Takes ownership of the open archive file; the tree is empty until
    // readDirectory(). The context gives the names' code page setting and the
    // block size.
    ZipArchive(std::unique_ptr<File> file, const SourceContext& context);
    ~ZipArchive() override;

    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Builds the tree. False for a damaged, truncated or unsupported archive,
    // and for one beyond what a book archive holds (more than 65,535 members,
    // paths more than 256 folders deep, more than 262,144 files and folders
    // in all); nothing else may be used then.
    bool readDirectory();

    // Moves the current folder: ".." to the parent (fails at the root), a
    // path starting with '\' from the root, any other from the current
    // folder; components are separated by '\' and must all be folders. On
    // failure nothing changes. After a change, nextEntry gives nothing until
    // beginListing.
    bool changeDirectory(std::string_view path);

    // The entries of the current folder, each once, ordered by name.
    void beginListing();
    bool nextEntry(std::string& name, bool& isDirectory);

    // True when the root holds exactly one entry and it is a file.
    bool singleMember(std::string& name) const;

    // Opens the file `name` of the current folder as the source's content.
    bool openMember(std::string_view name);

    // The DataSource of the open member; without one it is empty.
    std::uint32_t blockSize() const override { return m_blockSize; }
    std::uint32_t size() override;
    int readBlock(unsigned char* buffer) override;
    void seekBlock(std::uint32_t position) override;
    // "No open file", "ZIP, stored" or "ZIP, deflated (%s)" with the ratio.
    void describe(Message& text) override;
    using DataSource::describe;

    // A deflated member can only be inflated forward. While it is inflated
    // past the last seek point, a point is kept at the first deflate block
    // boundary past every seekPointInterval() bytes of output: where the
    // block's compressed bits go on and the 32 KiB window before it. A later
    // seek resumes from the nearest point at or before its target, so going
    // anywhere inflates about one interval. The interval grows with the
    // member so that a member never keeps more than MaximumSeekPoints of
    // them; they go when another member is opened. One more point is kept
    // past EndReach before the end when the last interval point lies further
    // back: the end of a book is where readers go (its last page, a
    // FictionBook's notes), and it then costs little more than inflating
    // EndReach. The points are plain bytes, so an index of the book can keep
    // them (resumePoints) and give them to a later open (adoptResumePoints).
    static constexpr std::uint32_t MinimumSeekInterval = 1024 * 1024;
    static constexpr std::uint32_t EndReach = 256 * 1024;
    static constexpr std::size_t MaximumSeekPoints = 32;
    std::uint32_t seekPointInterval() const { return m_seekInterval; }
    std::size_t seekPointCount() const;
    // The memory the points hold, in bytes.
    std::size_t seekPointBytes() const;

    // A deflated member of at least ReadAheadMinimum bytes that is read
    // straight through (a book's load, a search) is inflated ahead on a
    // second thread once ReadAheadAfter bytes have been read in a row, at
    // most ReadAheadChunks chunks of ReadAheadChunk bytes, so that inflating
    // and what the reader does with the bytes overlap. A seek outside what
    // is inflated ahead stops it; the bytes are the same either way.
    static constexpr std::uint32_t ReadAheadMinimum = 4 * 1024 * 1024;
    static constexpr std::uint32_t ReadAheadAfter = 1024 * 1024;
    static constexpr std::uint32_t ReadAheadChunk = 256 * 1024;
    static constexpr std::size_t ReadAheadChunks = 4;
    bool readingAhead() const { return m_ahead != nullptr; }
    std::vector<ResumePoint> resumePoints() const override;
    // Points fit the open deflated member when they lie inside it, in order,
    // at most MaximumSeekPoints + 1, each with the window its place has.
    bool adoptResumePoints(std::vector<ResumePoint> points) override;

private:
    struct Node;
    // Entries by name, ordered by their UTF-8 bytes.
    using Children = std::map<std::string, std::unique_ptr<Node>, std::less<>>;

    struct Node {
        Node() = default;
        ~Node();
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        Node* parent { nullptr };
        bool isDirectory { false };
        // Set while the tree is built from a member whose name is flagged as
        // UTF-8; such names skip the archive's code page.
        bool utf8Name { false };
        Children children;
        std::uint64_t dataOffset { 0 };
        bool stored { false };
        std::uint32_t compressedSize { 0 };
        std::uint32_t uncompressedSize { 0 };
    };

    struct MemberHeader {
        std::uint16_t flags;
        std::uint16_t method;
        std::uint32_t compressedSize;
        std::uint32_t uncompressedSize;
        std::uint64_t dataOffset;
    };

    bool walkLocalHeaders(std::uint8_t& host);
    bool readCentralDirectory(std::uint8_t& host);
    bool addMember(std::string_view name, const MemberHeader& header);
    void decodeNames(std::uint8_t host);
    void rewind();
    // Inflates up to `wanted` bytes (never past the member's size) and
    // returns how many.
    int inflateBlock(unsigned char* buffer, std::uint32_t wanted);
    // The output offset past which the next point is kept, after `from`.
    std::uint64_t nextSeekMark(std::uint32_t from) const;
    void keepSeekPoint(std::uint32_t output);
    // Resumes inflating at the point, or rewinds when it cannot.
    void resumeAt(const ResumePoint& point);

    // Stops reading the open member ahead and drops its seek points.
    void closeMember();

    struct ReadAhead;
    std::uint32_t readAheadChunkSize() const;
    void startReadAhead();
    // Waits for the second thread to end; the inflate state is then where
    // it stopped, past what was read.
    void stopReadAhead();
    // What the second thread does: inflates chunks while there is room.
    void inflateAhead();
    int readAhead(unsigned char* buffer);
    // Moves the reading position to `position` inside what is inflated
    // ahead; false when it lies elsewhere.
    bool skipAhead(std::uint32_t position);

    std::unique_ptr<File> m_file;
    // "ZipEncoding" as it was when the archive was opened.
    std::string m_configuredEncoding;
    std::uint32_t m_blockSize;
    std::unique_ptr<Node> m_root;
    // Tree nodes and members so far while the directory is read; both bounded.
    std::size_t m_nodeCount { 0 };
    std::size_t m_memberCount { 0 };
    Node* m_currentDirectory;
    const Node* m_listingDirectory { nullptr };
    Children::const_iterator m_listing;
    const Node* m_member { nullptr };
    std::unique_ptr<z_stream_s> m_inflate;
    std::vector<unsigned char> m_input; // m_blockSize bytes, with the inflate stream
    std::vector<unsigned char> m_scratch; // a block decompressed only to move forward
    std::uint32_t m_position { 0 };
    std::uint64_t m_filePosition { 0 };
    std::vector<ResumePoint> m_seekPoints; // by output offset
    // Guards m_seekPoints, which the second thread adds to.
    mutable std::mutex m_seekPointsLock;
    // Bytes read in a row since the reading position last moved.
    std::uint32_t m_readInARow { 0 };
    // While reading ahead, the second thread owns the inflate state, the
    // positions and the input buffer.
    std::unique_ptr<ReadAhead> m_ahead;
    std::uint32_t m_seekInterval { MinimumSeekInterval };
    std::uint32_t m_endPoint { 0 }; // 0: none
};

}
