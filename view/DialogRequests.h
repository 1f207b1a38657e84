#pragma once

#include <cstdint>
#include <string>

namespace zelbo {

// What the Find dialog edits: the text to find and whether case matters.
struct FindRequest {
    std::u16string text;
    bool matchCase { false };
};

// What the File format dialog edits: a format id and a code page table row,
// each -1 for automatic.
struct FormatRequest {
    std::int32_t format { -1 };
    std::int32_t encoding { -1 };
};

}
