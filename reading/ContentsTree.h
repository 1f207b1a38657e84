#pragma once

#include "document/Position.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelbo {

class Book;
class FileState;

// The images of the reader's list views, by their index in the strip they
// share (the contents tree and the Open file dialog).
namespace ContentsImage {
inline constexpr int Bookmark = 1;
inline constexpr int Parent = 6; // an item with children, or a body header
inline constexpr int Section = 7;
}

// The contents list of a book as the Contents dialog shows it: body headers
// (only when the book has more than one body) with their sections, sections
// nested by level, and each bookmark below the entry before it.
struct ContentsTree {
    // What the dialog gives back when nothing was chosen.
    static constexpr std::int32_t NoSelection = INT32_MIN;

    struct Item {
        // An entry index of the contents list, or for a body header the
        // complement of the body (body k is -(k + 1)).
        std::int32_t data { 0 };
        // The item's parent, an index into `items`; -1 at the root.
        std::int32_t parent { -1 };
        int image { ContentsImage::Section };

        bool isHeader() const { return data < 0; }
        std::int32_t body() const { return ~data; }
    };

    // In the order they were inserted: every parent before its children,
    // and siblings in the order shown.
    std::vector<Item> items;
    // The item to select and keep visible: the entry at or before the marked
    // position in its body, or without one that body's header.
    std::optional<std::size_t> selected;

    // Builds the tree of `contents` for a book of `bodyCount` bodies, marking
    // the entry of `mark` (the reading position).
    static ContentsTree build(const FileState& contents, std::int32_t bodyCount, const Position& mark);

    // The bodies that get a header: every body of the book but the one a
    // FictionBook loader makes of the book's description ("#Description",
    // always the last), which holds no sections and is no text to read.
    static std::int32_t bodiesShown(const Book& book);

    // The text of an item, as the tree asks for it when it shows the item:
    // a header's body name, an entry's title.
    static std::u16string itemText(std::int32_t data, const FileState& contents, Book& book);
    // Whether the item is the header of a first body the book leaves
    // unnamed, whose name "Main" is the reader's own text.
    static bool isUnnamedFirstBody(std::int32_t data, Book& book);
};

// What a contents dialog ended with: nothing (Cancel), or the value of the
// chosen item (ContentsTree::NoSelection when none was selected).
using ContentsChoice = std::optional<std::int32_t>;

}
