/*
 * Builds the Contents dialog's tree from a FileState's entries in one pass in their stored order,
 * then turns an item's data back into text through the same FileState and Book. A stack of (parent
 * item, level) pairs holds the open ancestors; when a deeper entry follows, the item before it
 * becomes its parent. With several bodies, the pass inserts a header, the body's complement, when
 * it first reaches each later body, and at the end for bodies without entries.
 */
#include "reading/ContentsTree.h"

#include "reading/Book.h"
#include "reading/FileState.h"

#include <utility>

namespace zelbo {

namespace {

// Bookmarks nest below whatever entry comes before them.
constexpr std::int32_t BookmarkLevel = 1000000;

}

ContentsTree ContentsTree::build(const FileState& contents, std::int32_t bodyCount, const Position& mark)
{
    ContentsTree tree;
    const bool headers = bodyCount > 1;
    const int count = contents.entryCount();
    int matched = contents.findEntry(mark, FindMode::ContentsAtOrBefore);
    if (matched >= count || (matched >= 0 && contents.entryPosition(matched).body != mark.body))
        matched = -1;

    std::vector<std::pair<std::int32_t, std::int32_t>> parents; // (parent item, its level)
    std::int32_t parent = -1;
    std::int32_t previous = -1;
    // The first header makes -1 the level, so a level-0 entry nests under the header; without
    // headers a level-0 entry stays at the root.
    std::int32_t previousLevel = headers ? -1 : 0;
    std::int32_t lastHeaderBody = -1;

    auto insert = [&tree](std::int32_t data, std::int32_t under, int image) {
        tree.items.push_back({ data, under, image });
        return static_cast<std::int32_t>(tree.items.size() - 1);
    };
    auto headersUpTo = [&](std::int32_t body) {
        for (std::int32_t b = lastHeaderBody + 1; b <= body; ++b) {
            parents.clear();
            previous = insert(~b, -1, ContentsImage::Parent);
            parent = -1;
            previousLevel = -1;
            if (matched < 0 && b == mark.body)
                tree.selected = static_cast<std::size_t>(previous);
        }
        if (body > lastHeaderBody)
            lastHeaderBody = body;
    };

    const auto& entries = contents.entries();
    for (int i = 0; i < count; ++i) {
        const ContentsEntry& entry = entries[static_cast<std::size_t>(i)];
        if (headers && entry.position.body > lastHeaderBody)
            headersUpTo(entry.position.body);
        // Bookmarks (level -1) go deeper than any section. After section level 1, a bookmark nests
        // under it; the next level-1 section pops back to the section's parent.
        const std::int32_t level = entry.level < 0 ? BookmarkLevel : entry.level;
        if (level > previousLevel) {
            parents.emplace_back(parent, previousLevel);
            if (previous >= 0) {
                tree.items[static_cast<std::size_t>(previous)].image = ContentsImage::Parent;
                parent = previous;
            }
        } else if (level < previousLevel) {
            // Pops every ancestor at or below the new level, ending at the parent of the
            // shallowest one popped.
            while (!parents.empty() && parents.back().second >= level) {
                parent = parents.back().first;
                parents.pop_back();
            }
        }
        previous = insert(i, parent, entry.isBookmark() ? ContentsImage::Bookmark : ContentsImage::Section);
        previousLevel = level;
        if (i == matched)
            tree.selected = static_cast<std::size_t>(previous);
    }
    if (headers)
        headersUpTo(bodyCount - 1);
    return tree;
}

std::int32_t ContentsTree::bodiesShown(const Book& book)
{
    const Document& document = book.document();
    std::int32_t count = document.bodyCount();
    if (count > 1 && document.bodyName(count - 1) == u"#Description")
        --count;
    return count;
}

bool ContentsTree::isUnnamedFirstBody(std::int32_t data, Book& book)
{
    return data == ~0 && !book.document().bodyNamedByBook(0);
}

std::u16string ContentsTree::itemText(std::int32_t data, const FileState& contents, Book& book)
{
    if (data < 0)
        return book.document().bodyName(~data);
    return contents.entryTitle(data, &book);
}

}
