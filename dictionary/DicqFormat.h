#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The layout of a DICq file, shared by the reader and the compiler. All
// integers are unsigned 32-bit little-endian.
//
//   0  "DICq"
//   4  locale identifier of the headwords' language (not 0)
//   8  total entries (not 0)
//  12  code page number of the article text (not 0)
//  16  file offset of the block table (not 0)
//  20  the stored bytes of block 0, block 1, ...
//
// The block table: the block count, then five integers per block (unpacked
// size, stored size, key size, entries, article lines; none 0), then each
// block's key. A block is a zlib stream, or stored as is when its stored size
// equals its unpacked size; unpacked, it is its entries one after another,
// each the headword's sort key and the article, both ended by a 0 byte.
namespace zelbo::dicq {

inline constexpr std::string_view Magic = "DICq";
inline constexpr std::uint32_t HeaderSize = 20;
inline constexpr std::uint32_t BlockFieldCount = 5;

inline std::uint32_t readLittleEndian32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
        | static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline void writeLittleEndian32(unsigned char* bytes, std::uint32_t value)
{
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
    bytes[2] = static_cast<unsigned char>(value >> 16);
    bytes[3] = static_cast<unsigned char>(value >> 24);
}

// Keys compare by their bytes over the shorter length, then the shorter one
// is the smaller.
inline int compareKeys(std::string_view a, std::string_view b)
{
    const std::size_t shorter = a.size() < b.size() ? a.size() : b.size();
    if (shorter != 0) {
        if (int order = std::memcmp(a.data(), b.data(), shorter); order != 0)
            return order;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}
