#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelbo {

// What a lookup found: the word sorts before the first headword (the answer is
// entry 0), the word or one of its stems is a headword, or the answer is the
// nearest headword.
namespace LookupKind {
inline constexpr int BeforeFirst = 0;
inline constexpr int Exact = 1;
inline constexpr int Nearest = 2;
}

// What `zelbo dict info` shows of an open dictionary.
struct DictionaryFacts {
    std::uint32_t headerLocale { 0 }; // as the file gives it
    std::uint32_t locale { 0 }; // the one keys are made with (the user's default when the header's is unknown)
    std::uint32_t codePage { 0 }; // as the file gives it
    std::int32_t codePageRow { -1 }; // the code page table row articles decode with
    std::int32_t entries { 0 };
    std::int32_t blocks { 0 };
    std::int32_t lines { 0 };
    std::uint64_t fileSize { 0 };
    std::uint32_t largestBlock { 0 }; // unpacked bytes: the size of the one block buffer
};

// An open dictionary file: articles sorted by headword, each shown as its
// lines plus one empty line, so that the whole dictionary reads as one list of
// display lines. Operations that cannot read what they need answer empty
// text, 0 or false; nothing is reported.
class Dictionary {
public:
    // Closes the file.
    virtual ~Dictionary() = default;

    virtual std::int32_t entryCount() const = 0;
    // The article as UTF-16, its first line showing the headword; empty when
    // the entry is out of range or its block cannot be read.
    virtual std::u16string articleText(std::int32_t entry) = 0;
    // The entry for a word from a book, its combining marks dropped: the
    // word itself or, for English, one of its stems when either is a
    // headword (kind Exact), else the nearest headword (kind Nearest, or
    // BeforeFirst with entry 0). False only when the search fails outright.
    virtual bool lookup(std::u16string_view word, std::int32_t& entry, int& kind) = 0;
    virtual bool valid() const = 0;
    // The display line where the entry starts; 0 when its block cannot be read.
    virtual std::int32_t lineOfEntry(std::int32_t entry) = 0;
    // The entry whose display lines include the line; 0 when the line is out
    // of range or cannot be read.
    virtual std::int32_t entryAtLine(std::int32_t line) = 0;
    virtual std::int32_t lineCount() const = 0;

    virtual DictionaryFacts facts() const = 0;
};

}
