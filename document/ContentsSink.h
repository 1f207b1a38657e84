#pragma once

#include "document/Position.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// One entry as a loader gave it.
struct ContentsRecord {
    std::int32_t titleParagraph;
    std::int32_t titleParagraphCount;
    std::int32_t titleBody;
    std::u16string title;
    Position position;
    std::uint32_t flags;
    std::int32_t level;
};

// Passes contents entries on to a target (or nowhere) and keeps a copy, so
// that they can be given again without the load.
class RecordingContentsSink final : public ContentsSink {
public:
    explicit RecordingContentsSink(ContentsSink* target)
        : m_target(target)
    {
    }
    int addEntry(std::int32_t titleParagraph, std::int32_t titleParagraphCount, std::int32_t titleBody,
        std::u16string_view title, const Position& position, std::uint32_t flags, std::int32_t level) override
    {
        m_entries.push_back(ContentsRecord { titleParagraph, titleParagraphCount, titleBody, std::u16string(title),
            position, flags, level });
        return m_target
            ? m_target->addEntry(titleParagraph, titleParagraphCount, titleBody, title, position, flags, level)
            : static_cast<int>(m_entries.size()) - 1;
    }
    const std::vector<ContentsRecord>& entries() const { return m_entries; }

private:
    ContentsSink* m_target;
    std::vector<ContentsRecord> m_entries;
};

// Gives recorded entries to a target (or nowhere), in their order.
inline void giveContents(const std::vector<ContentsRecord>& entries, ContentsSink* target)
{
    if (!target)
        return;
    for (const ContentsRecord& entry : entries)
        target->addEntry(entry.titleParagraph, entry.titleParagraphCount, entry.titleBody, entry.title, entry.position,
            entry.flags, entry.level);
}

}
