#pragma once

#include "platform/Message.h"

#include <cstdint>
#include <string>

namespace zelbo {

class SettingsStore;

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
