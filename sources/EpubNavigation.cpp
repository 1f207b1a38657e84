/*
 * Builds a book's contents and page list from an EPUB navigation document or an NCX file.
 * parseEpubXml drives one of two handlers, which add an entry per list item or navPoint. Each
 * entry gets its nesting among items as its level, a title from its heading text, and a target
 * resolved against the document's own path. finishEpubNavEntries then lets untargeted headings
 * borrow a target, drops entries without a title or target, and renumbers levels so they step by
 * one. Entry counts are capped at MaximumEpubEntries and titles at MaximumTitleBytes.
 */
#include "sources/EpubNavigation.h"

#include "sources/EpubXml.h"

#include <cstdint>
#include <limits>

namespace zelbo {

using namespace epub;

namespace {

// A title longer than this is cut: no contents line shows more.
constexpr std::size_t MaximumTitleBytes = 4096;

// Marks an item that got no entry because the list was full.
constexpr std::size_t NoEntry = std::numeric_limits<std::size_t>::max();

// Adds an entry at `level` unless the list is full; its index, or NoEntry.
std::size_t addEntry(std::vector<EpubNavEntry>& list, std::size_t level)
{
    // Past the cap, items are still tracked with NoEntry, so their nesting keeps balancing.
    if (list.size() >= MaximumEpubEntries)
        return NoEntry;
    EpubNavEntry entry;
    entry.level = static_cast<int>(level);
    list.push_back(std::move(entry));
    return list.size() - 1;
}

void setTarget(EpubNavEntry& entry, std::string_view documentPath, std::string_view href)
{
    // An external or empty link leaves the entry without a target, to borrow one or be dropped
    // later.
    if (href.empty() || isExternalHref(href))
        return;
    entry.path = resolveEpubHref(documentPath, href, &entry.fragment);
    // A link that does not resolve keeps no fragment either.
    if (entry.path.empty())
        entry.fragment.clear();
}

void finishLists(EpubNavigation& out)
{
    finishEpubNavEntries(out.contents);
    finishEpubNavEntries(out.pageList);
    // A page list is a list of pages, however it was nested.
    for (EpubNavEntry& entry : out.pageList)
        entry.level = 0;
}

// The nav elements of an XHTML navigation document: entries are made at each
// li, titled and targeted by the li's first a or span before any nested list.
class NavReader final : public EpubXmlHandler {
public:
    NavReader(std::string_view path, EpubNavigation& out)
        : m_path(path)
        , m_out(out)
    {
    }

    void startElement(std::string_view name, const EpubXmlAttributes& attributes) override
    {
        ++m_depth;
        // The root element's lang is the navigation's language.
        if (m_depth == 1)
            m_out.language = collapseWhiteSpace(attributes.value("lang"));
        // Inside a heading, no element starts an entry or a list.
        if (m_headingDepth != 0) {
            // A picture in a heading stands for its text by its alt.
            if (name == "img")
                appendLimited(m_alt, attributes.value("alt"), MaximumTitleBytes);
            return;
        }
        if (!m_list) {
            if (name == "nav")
                openNav(attributes);
            return;
        }
        if (name == "li") {
            // The level is the count of enclosing items: an li in an li in an li gets 2.
            m_items.push_back({ addEntry(*m_list, m_items.size()), m_depth, false });
        } else if (name == "ol" || name == "ul") {
            // A sublist before any heading closes the item's heading, so an a after the sublist
            // does not title it.
            if (!m_items.empty())
                m_items.back().headed = true;
        } else if ((name == "a" || name == "span") && !m_items.empty() && !m_items.back().headed) {
            m_items.back().headed = true;
            m_headingDepth = m_depth;
            m_title.clear();
            m_alt.clear();
            // Only an a carries a target; a span heading may borrow one from a deeper next entry
            // in finishEpubNavEntries.
            if (m_items.back().entry != NoEntry && name == "a")
                setTarget((*m_list)[m_items.back().entry], m_path, attributes.value("href"));
        }
    }

    void endElement(std::string_view) override
    {
        if (m_headingDepth == m_depth) {
            m_headingDepth = 0;
            if (!m_items.empty() && m_items.back().entry != NoEntry) {
                // A heading that is only a picture is titled by its alt.
                std::string title = collapseWhiteSpace(m_title);
                (*m_list)[m_items.back().entry].title = title.empty() ? collapseWhiteSpace(m_alt) : std::move(title);
            }
        } else if (!m_items.empty() && m_items.back().depth == m_depth) {
            m_items.pop_back();
        } else if (m_list && m_navDepth == m_depth) {
            // Closing the nav ends the list; a second nav of the same kind finds its flag set and
            // is skipped.
            m_list = nullptr;
            m_items.clear();
        }
        --m_depth;
    }

    void characters(std::string_view text) override
    {
        if (m_headingDepth != 0)
            appendLimited(m_title, text, MaximumTitleBytes);
    }

private:
    void openNav(const EpubXmlAttributes& attributes)
    {
        const std::string_view type = attributes.value("type");
        const std::string_view role = attributes.value("role");
        // Only the first toc nav and the first page-list nav are read; any other nav leaves m_list
        // null, so its content is passed over.
        if (!m_tocSeen && (hasToken(type, "toc") || hasToken(role, "doc-toc"))) {
            m_tocSeen = true;
            m_list = &m_out.contents;
        } else if (!m_pagesSeen && (hasToken(type, "page-list") || hasToken(role, "doc-pagelist"))) {
            m_pagesSeen = true;
            m_list = &m_out.pageList;
        }
        // Set for any nav, but only compared while a list is open.
        m_navDepth = m_depth;
    }

    struct Item {
        std::size_t entry;
        std::size_t depth;
        // Its heading is read, or a nested list began without one.
        bool headed;
    };

    std::string_view m_path;
    EpubNavigation& m_out;
    std::size_t m_depth { 0 };
    std::vector<EpubNavEntry>* m_list { nullptr };
    std::size_t m_navDepth { 0 };
    bool m_tocSeen { false };
    bool m_pagesSeen { false };
    std::vector<Item> m_items;
    // The depth of the heading (a or span) being read, 0 outside one.
    std::size_t m_headingDepth { 0 };
    std::string m_title;
    std::string m_alt;
};

// An NCX's navMap and pageList: an entry at each navPoint or pageTarget,
// titled by the text of its first navLabel and targeted by its first
// content.
class NcxReader final : public EpubXmlHandler {
public:
    NcxReader(std::string_view path, EpubNavigation& out)
        : m_path(path)
        , m_out(out)
    {
    }

    void startElement(std::string_view name, const EpubXmlAttributes& attributes) override
    {
        ++m_depth;
        if (m_depth == 1)
            m_out.language = collapseWhiteSpace(attributes.value("lang"));
        // Inside a text element, nothing nested counts.
        if (m_textDepth != 0)
            return;
        if (!m_list) {
            if (name == "navMap" && !m_mapSeen) {
                m_mapSeen = true;
                m_list = &m_out.contents;
                m_listDepth = m_depth;
            } else if (name == "pageList" && !m_pagesSeen) {
                m_pagesSeen = true;
                m_list = &m_out.pageList;
                m_listDepth = m_depth;
            }
            return;
        }
        if (name == "navPoint" || name == "pageTarget") {
            // As with li, the level counts the enclosing points.
            m_points.push_back({ addEntry(*m_list, m_points.size()), m_depth, false, false });
            return;
        }
        if (m_points.empty())
            return;
        Point& point = m_points.back();
        // A navLabel opens only while the point has no title and no other label is open.
        if (name == "navLabel" && !point.labelled && m_labelDepth == 0) {
            m_labelDepth = m_depth;
        } else if (name == "text" && m_labelDepth != 0) {
            m_textDepth = m_depth;
            m_title.clear();
        } else if (name == "content" && !point.targeted) {
            point.targeted = true;
            if (point.entry != NoEntry)
                setTarget((*m_list)[point.entry], m_path, attributes.value("src"));
        }
    }

    void endElement(std::string_view) override
    {
        if (m_textDepth == m_depth) {
            m_textDepth = 0;
            Point& point = m_points.back();
            std::string title = collapseWhiteSpace(m_title);
            // Empty text leaves the point unlabelled, so a later navLabel may still title it.
            if (!title.empty() && !point.labelled) {
                point.labelled = true;
                if (point.entry != NoEntry)
                    (*m_list)[point.entry].title = std::move(title);
            }
        } else if (m_labelDepth == m_depth) {
            m_labelDepth = 0;
        } else if (!m_points.empty() && m_points.back().depth == m_depth) {
            m_points.pop_back();
        } else if (m_list && m_listDepth == m_depth) {
            // The list ends with its element; the seen flags keep a second map or page list out.
            m_list = nullptr;
            m_points.clear();
        }
        --m_depth;
    }

    void characters(std::string_view text) override
    {
        if (m_textDepth != 0)
            appendLimited(m_title, text, MaximumTitleBytes);
    }

private:
    struct Point {
        std::size_t entry;
        std::size_t depth;
        bool labelled;
        bool targeted;
    };

    std::string_view m_path;
    EpubNavigation& m_out;
    std::size_t m_depth { 0 };
    std::vector<EpubNavEntry>* m_list { nullptr };
    std::size_t m_listDepth { 0 };
    bool m_mapSeen { false };
    bool m_pagesSeen { false };
    std::vector<Point> m_points;
    std::size_t m_labelDepth { 0 };
    std::size_t m_textDepth { 0 };
    std::string m_title;
};

}

bool readEpubNavDocument(std::string_view bytes, std::string_view path, EpubNavigation& out)
{
    NavReader reader(path, out);
    // The lists are finished even when the XML broke off, so what was read is kept.
    const bool wellFormed = parseEpubXml(bytes, reader);
    finishLists(out);
    return wellFormed;
}

bool readEpubNcx(std::string_view bytes, std::string_view path, EpubNavigation& out)
{
    NcxReader reader(path, out);
    const bool wellFormed = parseEpubXml(bytes, reader);
    finishLists(out);
    return wellFormed;
}

void finishEpubNavEntries(std::vector<EpubNavEntry>& entries)
{
    // From the last entry back, so that a heading over headings takes the
    // first target below them all.
    for (std::size_t i = entries.size(); i-- > 1;) {
        EpubNavEntry& entry = entries[i - 1];
        const EpubNavEntry& next = entries[i];
        if (entry.path.empty() && next.level > entry.level) {
            entry.path = next.path;
            entry.fragment = next.fragment;
        }
    }
    // The levels of the entries kept that are open above the next one, as
    // they were written.
    std::vector<int> open;
    std::size_t kept = 0;
    for (EpubNavEntry& entry : entries) {
        // Kept entries under a dropped one are renumbered against the kept ones above them.
        if (entry.path.empty() || entry.title.empty())
            continue;
        // Levels written 0, 2, 3, 1 become 0, 1, 2, 1: the 1 closes the 3 and the 2 and sits under
        // the 0.
        while (!open.empty() && open.back() >= entry.level)
            open.pop_back();
        const int written = entry.level;
        entry.level = static_cast<int>(open.size());
        open.push_back(written);
        // No self-move while nothing has been dropped.
        if (&entries[kept] != &entry)
            entries[kept] = std::move(entry);
        ++kept;
    }
    entries.resize(kept);
}

}
