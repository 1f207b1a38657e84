#pragma once

#include <compare>
#include <cstdint>

namespace zelbo {

// A place in a book: a paragraph of a body and a character offset within the
// paragraph's normalised text. Body 0 is the main body, 1 and up further bodies
// of a FictionBook book, -1 the attached dictionary. Positions order by body,
// then paragraph, then offset. Shown as "%d:%d", stored as "%d,%d,%d".
struct Position {
    std::int32_t paragraph { 0 };
    std::int32_t offset { 0 };
    std::int32_t body { 0 };

    friend bool operator==(const Position&, const Position&) = default;
    friend std::strong_ordering operator<=>(const Position& a, const Position& b)
    {
        if (auto order = a.body <=> b.body; order != 0)
            return order;
        if (auto order = a.paragraph <=> b.paragraph; order != 0)
            return order;
        return a.offset <=> b.offset;
    }
};

}
