#include "sources/NotABook.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace zelbo {

namespace {

// A format's signature: these bytes at this offset. Each is long or odd
// enough that no text starts with it.
struct Signature {
    std::string_view kind;
    std::size_t offset;
    std::string_view bytes;
};

using namespace std::string_view_literals;

constexpr std::array Signatures {
    Signature { "PNG picture", 0, "\x89PNG\r\n\x1A\n"sv },
    Signature { "JPEG picture", 0, "\xFF\xD8\xFF"sv },
    Signature { "GIF picture", 0, "GIF87a"sv },
    Signature { "GIF picture", 0, "GIF89a"sv },
    Signature { "TIFF picture", 0, "II*\0"sv },
    Signature { "TIFF picture", 0, "MM\0*"sv },
    Signature { "DjVu document", 0, "AT&TFORM"sv },
    Signature { "PDF document", 0, "%PDF-"sv },
    Signature { "ZIP archive", 0, "PK\x03\x04"sv },
    Signature { "ZIP archive", 0, "PK\x05\x06"sv },
    Signature { "ZIP archive", 0, "PK\x07\x08"sv },
    Signature { "gzip data", 0, "\x1F\x8B\x08"sv },
    Signature { "bzip2 data", 0, "BZh"sv }, // with the block magic below
    Signature { "xz data", 0, "\xFD" "7zXZ\0"sv },
    Signature { "7-Zip archive", 0, "7z\xBC\xAF\x27\x1C"sv },
    Signature { "RAR archive", 0, "Rar!\x1A\x07"sv },
    Signature { "program", 0, "\x7F" "ELF"sv },
    Signature { "Office document", 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv },
    Signature { "SQLite database", 0, "SQLite format 3\0"sv },
    Signature { "Ogg media", 0, "OggS\0"sv },
    Signature { "FLAC audio", 0, "fLaC\0"sv },
    Signature { "Matroska media", 0, "\x1A\x45\xDF\xA3"sv },
    Signature { "MP4 media", 4, "ftyp"sv },
};

// bzip2's "BZh" is followed by the block size digit and the block magic.
bool isBzip2(std::span<const unsigned char> head)
{
    constexpr std::string_view Magic = "\x31\x41\x59\x26\x53\x59"sv;
    if (head.size() < 4 + Magic.size() || head[3] < '1' || head[3] > '9')
        return false;
    return std::equal(Magic.begin(), Magic.end(), head.begin() + 4,
        [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

bool matches(std::span<const unsigned char> head, const Signature& signature)
{
    if (head.size() < signature.offset + signature.bytes.size())
        return false;
    if (!std::equal(signature.bytes.begin(), signature.bytes.end(), head.begin() + signature.offset,
            [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }))
        return false;
    return signature.bytes != "BZh"sv || isBzip2(head);
}

// Zero bytes on both sides of the byte pairs: no text in a single-byte code
// page or UTF-8 holds any, and UTF-16 text holds them on one side (the high
// byte of Latin and Cyrillic letters, of spaces and line ends) with a stray
// few on the other at most.
bool looksBinary(std::span<const unsigned char> sample)
{
    constexpr std::size_t FewestZeros = 8;
    std::size_t zeros[2] = { 0, 0 };
    for (std::size_t i = 0; i < sample.size(); ++i) {
        if (sample[i] == 0)
            ++zeros[i & 1];
    }
    const std::size_t all = zeros[0] + zeros[1];
    return all >= FewestZeros && std::min(zeros[0], zeros[1]) * 4 >= all;
}

}

std::optional<std::string_view> notABookKind(RandomAccessBytes& bytes)
{
    std::array<unsigned char, NotABookSampleBytes> buffer;
    const std::size_t read = bytes.readAt(0, buffer.data(), buffer.size());
    const std::span<const unsigned char> sample(buffer.data(), read);
    for (const Signature& signature : Signatures) {
        if (matches(sample, signature))
            return signature.kind;
    }
    if (looksBinary(sample))
        return "binary data";
    return std::nullopt;
}

bool isZipArchive(RandomAccessBytes& bytes)
{
    std::array<unsigned char, 4> head {};
    const std::size_t read = bytes.readAt(0, head.data(), head.size());
    const std::span<const unsigned char> sample(head.data(), read);
    return std::any_of(Signatures.begin(), Signatures.end(),
        [&](const Signature& signature) { return signature.kind == "ZIP archive" && matches(sample, signature); });
}

}
