/*
 * Records every contents entry a loader reports, so a test can check titles, positions, flags and
 * levels afterwards.
 */
#pragma once

#include "document/ContentsSink.h"

#include <string>
#include <vector>

namespace zelbo::test {

// A contents sink that keeps every entry a loader gives it, in order.
struct RecordedContents final : ContentsSink {
    struct Entry {
        std::int32_t titleParagraph;
        std::int32_t titleParagraphCount;
        std::int32_t titleBody;
        std::u16string title;
        Position position;
        std::uint32_t flags;
        std::int32_t level;
    };

    int addEntry(std::int32_t titleParagraph, std::int32_t titleParagraphCount, std::int32_t titleBody,
        std::u16string_view title, const Position& position, std::uint32_t flags, std::int32_t level) override
    {
        entries.push_back({ titleParagraph, titleParagraphCount, titleBody, std::u16string(title), position, flags, level });
        // The returned number is the new entry's index in entries: 0 for the first, then 1, 2 and
        // so on.
        return static_cast<int>(entries.size()) - 1;
    }

    std::vector<Entry> entries;
};

}
