#pragma once

#include "platform/SharedArray.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

// The code pages the program can decode. Books, per-file state and dialogs
// refer to a code page by its row index, and the per-file state keeps that
// index, so a row once offered never moves: the catalogue's rows stand in
// ascending code page order, and the rows added later (UTF-16 in either byte
// order) follow them at the end. Built once
// (the first call of codePageTable()) and read-only afterwards; each row's ICU
// converter is guarded by its own lock, so decoding may run on any thread.
class CodePageTable {
public:
    enum class DecoderKind : std::uint8_t {
        Platform, // an ICU converter for the code page
        Table, // one of the built-in single-byte tables
        Utf8, // the own UTF-8 decoder
        Utf16Le, // the own UTF-16 decoders, code pages 1200 and 1201
        Utf16Be,
    };

    struct Row {
        std::string name;
        std::optional<std::string> alias1;
        std::optional<std::string> alias2;
        std::uint32_t codePage { 0 };
        DecoderKind decoder { DecoderKind::Platform };
        // 256 units for the five built-in code pages, also when the decoder is
        // the platform's; empty otherwise.
        const char16_t* singleByteTable { nullptr };
    };

    // Builds the table from the catalogue, keeping the code pages ICU opens a
    // converter for; `platformHas` can only narrow that (tests use it to stand
    // in for a platform without UTF-8 or KOI8-R). The five built-in code pages
    // and UTF-8 are always there, decoded by the program itself if need be.
    static std::unique_ptr<CodePageTable> build();
    static std::unique_ptr<CodePageTable> build(bool (*platformHas)(std::uint32_t codePage));
    ~CodePageTable();

    int32_t rowCount() const;
    const Row* row(int32_t index) const;
    // The display name, or nothing outside the table (callers show -1 as "Auto").
    std::optional<std::string_view> nameOf(int32_t index) const;
    int32_t indexOfCodePage(std::uint32_t number) const;
    // The first row whose name or alias equals `text`, ASCII case ignored;
    // else the first row of the code page any other name ICU knows for it
    // names ("cp1251", "koi8r", "utf8", see platformEncodingName); -1.
    int32_t indexOfName(std::string_view text) const;
    const char16_t* singleByteTable(int32_t index) const;
    // For a code page of one byte per character, the character of every byte
    // (U+FFFD where the code page has none) in `map`, and true; false for
    // other code pages and outside the table.
    bool byteMap(int32_t index, char16_t (&map)[256]) const;
    int32_t cyrillicFallbackRow() const;

    // UTF-16 units the bytes give; 0 outside the table.
    std::size_t countUnits(int32_t index, const unsigned char* bytes, std::size_t n) const;
    // Units written, at most `capacity`; nothing outside the table.
    std::size_t convert(int32_t index, const unsigned char* bytes, std::size_t n, char16_t* out, std::size_t capacity) const;
    // Exactly countUnits units, filled by convert.
    SharedArray<char16_t> decode(int32_t index, const unsigned char* bytes, std::size_t n) const;
    // The bytes at the end of `bytes` that begin a character they do not
    // complete (the start of a UTF-8 sequence, a lead byte of a double-byte
    // code page, half a UTF-16 unit), so that a text cut into pieces is cut
    // between characters. 0 for single-byte code pages and outside the table.
    std::size_t incompleteTail(int32_t index, const unsigned char* bytes, std::size_t n) const;
    // The bytes of a byte order mark that open `bytes` when the row's code
    // page is the one it marks (UTF-8, UTF-16 in either byte order); 0
    // otherwise. The mark tells the encoding and is no part of the text.
    std::size_t byteOrderMark(int32_t index, const unsigned char* bytes, std::size_t n) const;

    struct Impl;

private:
    explicit CodePageTable(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// ICU's own name of the encoding `text` names, through ICU's alias table
// (which ignores case and the characters "-", "_" and " "), also for the
// spellings "x-NAME" and "win-N" the table lacks: "UTF-8" for "utf8",
// "UTF-16" for "ucs-2", "ibm-5347_P100-1998" for "cp1251". Empty when ICU
// knows no such encoding.
std::string platformEncodingName(std::string_view text);

// The process-wide table, built on first use.
const CodePageTable& codePageTable();

}
