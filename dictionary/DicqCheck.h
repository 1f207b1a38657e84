#pragma once

#include <cstdint>
#include <string>

namespace zelbo {

class DicqDictionary;

// Whether a DICq file's keys still fit this machine: collation changes between
// ICU versions, and a file keyed by another version finds wrong neighbours.
struct DicqKeyCheck {
    std::int32_t entries { 0 };
    std::int32_t unreadable { 0 }; // entries whose block does not unpack
    std::int32_t outOfOrder { 0 }; // keys not greater than the one before
    std::int32_t blockKeysDiffering { 0 }; // table keys unlike their block's first entry's
    // Keys unlike this machine's key for the entry's headword (the bold part
    // of its first line).
    std::int32_t differing { 0 };
    std::int32_t firstDiffering { -1 };
    std::u16string firstDifferingHeadword;

    bool good() const { return unreadable == 0 && outOfOrder == 0 && blockKeysDiffering == 0 && differing == 0; }
};

DicqKeyCheck checkDicqKeys(DicqDictionary& dictionary);

// The part of an article's first line that shows bold: up to the first two
// consecutive spaces, or all of it.
std::u16string_view headwordOfLine(std::u16string_view line);

}
