#pragma once

#include "platform/Message.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

class SettingsStore;

// A place where reading a compressed content may start again without
// inflating what comes before it, in a form a file can keep: `output` bytes of
// the content come before it, its compressed data goes on at byte `input` of
// the storage with the last `bits` bits of the byte before that, and `window`
// is the content's last bytes before the point (32 KiB, fewer near its start)
// that the data after it may refer back to.
struct ResumePoint {
    std::uint32_t output { 0 };
    std::uint64_t input { 0 };
    std::uint8_t bits { 0 };
    std::vector<unsigned char> window;
};

// The block sizes a source may read in.
inline constexpr std::uint32_t MinimumBlockSize = 8192;
inline constexpr std::uint32_t MaximumBlockSize = 1048576;

// The block size a stored "FileBufSize" value gives: clamped to
// 8192..1048576, then rounded down to a power of two.
std::uint32_t blockSizeForSetting(int value);
// The block size of "FileBufSize" of "Parameters" (default 16384).
std::uint32_t blockSizeSetting(const SettingsStore& store);

// The bytes of a book, delivered in aligned blocks of blockSize() bytes
// whatever the storage: a plain file, the decompressed text of a Palm DOC
// database, a ZIP member, or nothing.
class DataSource {
public:
    virtual ~DataSource() = default;

    // Total bytes the source delivers (decompressed, for compressed sources).
    virtual std::uint32_t size() = 0;
    // The size of the blocks it delivers, fixed for its whole life.
    virtual std::uint32_t blockSize() const = 0;
    // Fills `buffer` with up to blockSize() bytes from the position of the
    // last seekBlock and returns how many it delivered: fewer at the end, 0
    // past it. Platform read errors throw.
    virtual int readBlock(unsigned char* buffer) = 0;
    // Positions the source; callers pass block starts only.
    virtual void seekBlock(std::uint32_t position) = 0;
    // A short description of the storage and compression ("None" for a plain
    // file), as a message the reader shows in the user's language.
    virtual void describe(Message& text) = 0;
    // The places a compressed source has kept so far; none for sources that
    // can seek directly.
    virtual std::vector<ResumePoint> resumePoints() const { return {}; }
    // Takes places kept by an earlier reading of the very same storage in
    // place of its own; false, changing nothing, when they do not fit it.
    virtual bool adoptResumePoints(std::vector<ResumePoint> points) { return points.empty(); }
    // A book made of several files (an EPUB) reads its other files through
    // its source: `out` gets the file at `path` (a path in the book); false
    // when there is none, or when it holds more than `limit` bytes.
    virtual bool readMember(std::string_view /*path*/, std::size_t /*limit*/, std::string& /*out*/) { return false; }
    // The description in English.
    void describe(std::string& text)
    {
        Message message;
        describe(message);
        text = message.text();
    }
};

// The source of the pseudo-file "NUL": no bytes at all.
class EmptySource final : public DataSource {
public:
    explicit EmptySource(std::uint32_t blockSize = MinimumBlockSize)
        : m_blockSize(blockSize)
    {
    }
    std::uint32_t blockSize() const override { return m_blockSize; }
    std::uint32_t size() override { return 0; }
    int readBlock(unsigned char*) override { return 0; }
    void seekBlock(std::uint32_t) override { }
    void describe(Message& text) override { text = { "None" }; }

private:
    std::uint32_t m_blockSize;
};

}
