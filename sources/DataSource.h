#pragma once

#include <cstdint>
#include <string>

namespace zelbo {

// Block size shared by every source and stream: a power of two within
// 8192..1048576, set once at start-up by readBlockSizeSetting() before any
// stream exists. 16384 until then.
std::uint32_t fileBufSize();
// The complement of fileBufSize() - 1: a position ANDed with it gives the start
// of its block.
std::uint32_t blockMask();

class SettingsStore;

// Computes fileBufSize() from "FileBufSize" of "Parameters" (default 16384):
// clamped to 8192..1048576, then rounded down to a power of two.
void readBlockSizeSetting(const SettingsStore& store);
// The same, through the process-wide settings store.
void readBlockSizeSetting();
// The block size that a stored "FileBufSize" value gives.
std::uint32_t blockSizeForSetting(int value);

// The bytes of a book, delivered in aligned blocks of fileBufSize() bytes
// whatever the storage: a plain file, the decompressed text of a Palm DOC
// database, a ZIP member, or nothing.
class DataSource {
public:
    virtual ~DataSource() = default;

    // Total bytes the source delivers (decompressed, for compressed sources).
    virtual std::uint32_t size() = 0;
    // Fills `buffer` with up to fileBufSize() bytes from the position of the
    // last seekBlock and returns how many it delivered: fewer at the end, 0
    // past it. Platform read errors throw.
    virtual int readBlock(unsigned char* buffer) = 0;
    // Positions the source; callers pass block starts only.
    virtual void seekBlock(std::uint32_t position) = 0;
    // A short description of the storage and compression ("None" for a plain
    // file).
    virtual void describe(std::string& text) = 0;
};

// The source of the pseudo-file "NUL": no bytes at all.
class EmptySource final : public DataSource {
public:
    std::uint32_t size() override { return 0; }
    int readBlock(unsigned char*) override { return 0; }
    void seekBlock(std::uint32_t) override { }
    void describe(std::string& text) override { text = "None"; }
};

}
