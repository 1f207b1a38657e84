#pragma once

#include "tests/support/DocumentTestContext.h"

#include "document/Document.h"
#include "layout/DrawContext.h"
#include "layout/FixedMetricsBackend.h"
#include "layout/FontCache.h"
#include "layout/LayoutLine.h"
#include "layout/RecordingDevice.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace zelbo {

// Positions print as paragraph:offset:body in failure messages.
inline void PrintTo(const Position& position, std::ostream* out)
{
    *out << position.paragraph << ':' << position.offset << ':' << position.body;
}

}

namespace zelbo::test {

// A paragraph made in a test, with zero attributes unless given.
inline Paragraph makeParagraph(std::u16string_view text, std::uint8_t flags = 0)
{
    Paragraph paragraph;
    paragraph.text = SharedArray<char16_t>::copyOf(text);
    paragraph.attributes = SharedArray<std::uint16_t>(text.size());
    paragraph.length = static_cast<std::int32_t>(text.size());
    paragraph.flags = flags;
    return paragraph;
}

inline std::u16string lineText(const LayoutLine& line)
{
    return std::u16string(line.text.begin(), line.text.end());
}

inline std::vector<std::u16string> lineTexts(const std::vector<LayoutLine>& lines)
{
    std::vector<std::u16string> texts;
    for (const auto& line : lines)
        texts.push_back(lineText(line));
    return texts;
}

inline std::vector<std::int32_t> advancesOf(const LayoutLine& line)
{
    return { line.advances.begin(), line.advances.end() };
}

// A document of one body held in memory: paragraphs as text with optional
// flags, and pictures by id.
class FakeDocument final : public Document {
public:
    struct Entry {
        std::u16string text;
        std::uint8_t flags { 0 };
        std::vector<std::uint16_t> attributes;
        // The length the document claims, when it is not the text's (a book
        // whose index counts characters the text read back lacks).
        std::int32_t claimedLength { -1 };
    };

    explicit FakeDocument(std::vector<Entry> entries = {})
        : m_entries(std::move(entries))
    {
    }

    void add(std::u16string text, std::uint8_t flags = 0) { m_entries.push_back({ std::move(text), flags, {} }); }

    // A picture paragraph of `characters` spaces naming `id`.
    void addPicture(std::u16string id, std::int32_t width, std::int32_t height, std::int32_t characters = 32)
    {
        m_pictureIds.push_back(std::move(id));
        m_pictures[m_pictureIds.size() - 1] = { width, height };
        m_entries.push_back({ std::u16string(static_cast<std::size_t>(characters), u' '), ParagraphFlag::Picture, {} });
        m_pictureOf[static_cast<std::int32_t>(m_entries.size()) - 1] = m_pictureIds.size() - 1;
    }

    void getParagraph(Paragraph& out, std::int32_t body, std::int32_t index) override
    {
        ++fetched;
        out = Paragraph {};
        if (body != 0 || index < 0 || index >= paragraphCount(0))
            return;
        const Entry& entry = m_entries[static_cast<std::size_t>(index)];
        out = makeParagraph(entry.text, entry.flags);
        if (!entry.attributes.empty())
            std::copy(entry.attributes.begin(), entry.attributes.end(), out.attributes.begin());
        out.firstLineIndent = firstLineIndent;
        if (auto it = m_pictureOf.find(index); it != m_pictureOf.end()) {
            out.links = SharedArray<LinkTriple>(1);
            out.links[0] = { 0, out.length, m_pictureIds[it->second].c_str() };
        }
    }
    std::int32_t paragraphCount(std::int32_t body) const override
    {
        return body == 0 ? static_cast<std::int32_t>(m_entries.size()) : 0;
    }
    std::int32_t paragraphLength(std::int32_t body, std::int32_t index) const override
    {
        if (body != 0 || index < 0 || index >= paragraphCount(0))
            return 0;
        const Entry& entry = m_entries[static_cast<std::size_t>(index)];
        return entry.claimedLength >= 0 ? entry.claimedLength : static_cast<std::int32_t>(entry.text.size());
    }
    std::int32_t paragraphStart(std::int32_t body, std::int32_t index) const override
    {
        std::int32_t start = 0;
        for (std::int32_t i = 0; i < std::min(index, paragraphCount(body)); ++i)
            start += paragraphLength(body, i);
        return start;
    }
    std::int32_t bodyLength(std::int32_t body) const override { return paragraphStart(body, paragraphCount(body)); }
    std::int32_t paragraphAt(std::int32_t body, std::int32_t charOffset) const override
    {
        if (charOffset < 0 || charOffset > bodyLength(body))
            return 0;
        std::int32_t start = 0;
        for (std::int32_t i = 0; i < paragraphCount(body); ++i) {
            start += paragraphLength(body, i);
            if (charOffset < start)
                return i;
        }
        return paragraphCount(body);
    }
    bool getPicture(const char16_t* id, std::int32_t, std::int32_t maxWidth, std::int32_t maxHeight,
        std::int32_t orientation, PictureRef& out) override
    {
        for (std::size_t i = 0; i < m_pictureIds.size(); ++i) {
            if (m_pictureIds[i] == id) {
                out.width = m_pictures[i].first;
                out.height = m_pictures[i].second;
                lastRequest = { maxWidth, maxHeight, orientation };
                return true;
            }
        }
        return false;
    }
    std::int32_t format() const override { return 0; }
    std::int32_t encoding() const override { return 0; }

    std::int32_t firstLineIndent { 0 };
    std::int32_t fetched { 0 };
    struct Request {
        std::int32_t maxWidth { 0 };
        std::int32_t maxHeight { 0 };
        std::int32_t orientation { 0 };
    } lastRequest;

private:
    std::vector<Entry> m_entries;
    std::vector<std::u16string> m_pictureIds;
    std::map<std::size_t, std::pair<std::int32_t, std::int32_t>> m_pictures;
    std::map<std::int32_t, std::size_t> m_pictureOf;
};

// The calls of one kind that a recording device received, in order.
inline std::vector<RecordedDraw> drawsOf(const RecordingDevice& device, RecordedDraw::Kind kind)
{
    std::vector<RecordedDraw> found;
    for (const auto& draw : device.draws) {
        if (draw.kind == kind)
            found.push_back(draw);
    }
    return found;
}

// The fixed-metrics backend, a cache over it and a recording device, with
// base size 10: characters advance 5 pixels (6 when bold), lines are 10
// pixels high with ascent 8, and the device has 100 pixels per inch (an
// indent unit is 4 pixels).
struct FixedMetricsWorld {
    FixedMetricsWorld() { cache.configureFonts("Test Face", 10, false, false, 0); }

    // What books are opened with: settings in memory, built-in styles.
    DocumentTestContext books;
    FixedMetricsBackend backend;
    FontCache cache { &backend };
    RecordingDevice device;
};

}
