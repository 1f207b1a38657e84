/*
 * Gives the source readers of the dictionary compiler common helpers. SourceText turns source
 * bytes into UTF-8, either by checking them or by decoding a code page. readWholeFile reads a file
 * and runs it through zlib when its name ends in ".dz" or ".gz". Every failure is thrown as
 * SourceError with a message naming the file.
 */
#include "dictionary/DictionarySource.h"

#include "encodings/Utf.h"
#include "encodings/CodePageTable.h"
#include "platform/File.h"

#include <zlib.h>

#include <algorithm>
#include <system_error>

namespace zelbo::dictsource {

namespace {

// SourceText treats this code page as UTF-8 and stores row -1 for it.
constexpr std::uint32_t Utf8CodePage = 65001;

bool hasCompressedName(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    return name.ends_with(".dz") || name.ends_with(".gz");
}

std::string gunzip(const std::string& packed, const std::string& name)
{
    std::string out;
    // The trailer-based hint reserves most of the output in one step, and each pass below grows it
    // only when the hint falls short.
    out.reserve(gzipSizeHint(packed));
    z_stream stream {};
    // 16 + MAX_WBITS: a gzip wrapper, no other.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw SourceError(name + ": cannot start unpacking");
    // zlib's input pointer is non-const, but inflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    std::size_t left = packed.size();
    constexpr std::size_t Chunk = 1 << 20;
    int result = Z_OK;
    while (true) {
        // avail_in is a uInt, so input is fed in slices of at most 1 GiB; a 3 GiB input takes
        // three slices.
        if (stream.avail_in == 0 && left > 0) {
            const auto take = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
            stream.avail_in = take;
            left -= take;
        }
        const std::size_t had = out.size();
        out.resize(had + Chunk);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + had);
        stream.avail_out = static_cast<uInt>(Chunk);
        result = inflate(&stream, Z_NO_FLUSH);
        // Each pass adds 1 MiB and then trims whatever inflate left unused.
        out.resize(had + Chunk - stream.avail_out);
        if (result == Z_STREAM_END) {
            // Another member may follow, as in a concatenated gzip file.
            if (stream.avail_in == 0 && left == 0)
                break;
            // inflateReset keeps next_in and avail_in, so the next member starts at the bytes that
            // follow.
            if (inflateReset(&stream) != Z_OK)
                break;
            continue;
        }
        // No progress with all input used means the stream stopped short, and the throw below
        // names it as ending too early.
        if (result == Z_BUF_ERROR && stream.avail_in == 0 && left == 0)
            break;
        // Any other zlib error, such as damaged data, ends the loop and is reported as not gzip or
        // damaged.
        if (result != Z_OK && result != Z_BUF_ERROR)
            break;
    }
    inflateEnd(&stream);
    if (result == Z_STREAM_END)
        return out;
    if (result == Z_BUF_ERROR || result == Z_OK)
        throw SourceError(name + ": the compressed data ends too early");
    throw SourceError(name + ": not a gzip file, or its data is damaged");
}

}

std::size_t gzipSizeHint(std::string_view packed)
{
    // A gzip file ends with its unpacked size (modulo 4 GiB): a good first
    // guess, unless it claims more than deflate can make of these bytes (at
    // most 1032 to 1), as a damaged file may.
    if (packed.size() < 4)
        return 0;
    // The trailer's last four bytes are read as a little-endian 32-bit number. A 10-byte input
    // claiming 1,000,000 gets min(1000000, 10320) = 10320.
    const auto* tail = reinterpret_cast<const unsigned char*>(packed.data() + packed.size() - 4);
    const std::size_t claimed = static_cast<std::size_t>(tail[0]) | static_cast<std::size_t>(tail[1]) << 8
        | static_cast<std::size_t>(tail[2]) << 16 | static_cast<std::size_t>(tail[3]) << 24;
    return std::min(claimed, packed.size() * MaxDeflateRatio);
}

SourceText::SourceText(std::uint32_t codePage)
    : m_row(codePage == Utf8CodePage ? -1 : codePageTable().indexOfCodePage(codePage))
{
}

bool SourceText::toUtf8(std::string_view bytes, std::string& out, std::size_t& badOffset) const
{
    if (m_row < 0) {
        // badOffset becomes the length of the valid prefix, which is the offset of the first bad
        // byte.
        const std::size_t valid = wellFormedUtf8Prefix(bytes);
        if (valid != bytes.size()) {
            badOffset = valid;
            return false;
        }
        out.assign(bytes);
        return true;
    }
    // Decoding a code page never fails, so this path always returns true.
    const auto decoded = codePageTable().decode(m_row, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    out = utf16ToUtf8(std::u16string_view(decoded.data(), decoded.size()));
    return true;
}

void throwInvalidUtf8(const std::string& file, std::uint64_t line, std::string_view what)
{
    std::string message = file + ":" + std::to_string(line) + ": invalid UTF-8";
    if (!what.empty())
        message += " in " + std::string(what);
    throw SourceError(message + " (give the text's code page with --input-codepage)");
}

bool fileExists(const std::filesystem::path& path)
{
    std::error_code error;
    // The error_code overload makes an unreadable path answer false instead of throwing.
    return std::filesystem::is_regular_file(path, error);
}

std::string readWholeFile(const std::filesystem::path& path)
{
    const std::string name = path.string();
    FileOpenError cause = FileOpenError::None;
    auto file = File::open(name, cause);
    if (!file)
        throw SourceError(fileErrorText(cause, name));
    // The buffer is sized from the file's length and then shrunk to the bytes actually read.
    std::string bytes(static_cast<std::size_t>(file->length()), '\0');
    try {
        bytes.resize(file->readAt(0, bytes.data(), bytes.size()));
    } catch (const std::system_error& error) {
        // A read failure becomes a SourceError carrying the system's message for its code.
        throw SourceError(name + ": " + error.code().message());
    }
    if (hasCompressedName(path))
        return gunzip(bytes, name);
    return bytes;
}

}
