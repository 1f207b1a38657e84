#pragma once

#include "document/Position.h"

#include <cstdint>
#include <string_view>

namespace zelbo {

// Where a loader puts the sections it finds while it reads a book: the book's
// contents list, kept with the rest of its saved state a layer above.
class ContentsSink {
public:
    virtual ~ContentsSink() = default;

    // One section: its title paragraphs (`titleParagraphCount` of them from
    // `titleParagraph` in `titleBody`), an optional stored title, where it
    // starts, entry flags and its nesting level. Returns the entry's index.
    virtual int addEntry(std::int32_t titleParagraph, std::int32_t titleParagraphCount, std::int32_t titleBody,
        std::u16string_view title, const Position& position, std::uint32_t flags, std::int32_t level)
        = 0;
};

}
