#pragma once

#include "view/Popup.h"

#include "document/Paragraph.h"
#include "document/Position.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelbo {

class Book;
class FileState;

// Letters, the apostrophe and the hyphen: what a looked-up word is made of,
// so that "rock-'n'-roll" is one word; and combining marks, which belong to
// the letter before them (the stress mark of "Настоя́щая").
bool isWordCharacter(char16_t c);

struct WordSpan {
    std::int32_t start { 0 };
    std::int32_t length { 0 };
    friend bool operator==(const WordSpan&, const WordSpan&) = default;
};

// The word a tap on the character at `offset` looks up: the word characters
// around it, from the tapped one leftwards and from the next one rightwards.
// A tap on a character that is not a word character takes the word right
// after it (a space before a word), if any; after a word (a comma) it is
// empty.
WordSpan wordAround(std::u16string_view text, std::int32_t offset);

// The first of the paragraph's links that covers the offset; null when none
// does.
const LinkTriple* linkAt(const Paragraph& paragraph, std::int32_t offset);

// The bookmark whose text a tap at `tapped` shows: the last bookmark at or
// before it, when it is in the same paragraph at most three characters
// before. Its index in the contents list, or -1.
int bookmarkNear(const FileState& state, const Position& tapped);

// Whether a link's target is an address the desktop opens: a web page
// (http:, https:) or a mail address (mailto:), the scheme in any case.
bool isWebAddress(std::u16string_view target);

// Whether a link target lies in a notes body: any body after the first.
inline bool isNoteTarget(const Position& target)
{
    return target.body > 0;
}

// The note that starts at `target` as a popup shows it: its paragraphs (its
// own title included) up to the next title of the contents list or the next
// paragraph a link leads to, the text ones joined by line feeds, its
// pictures where they stand; at most about `limit` characters of text,
// since no popup shows more.
PopupContent noteContent(Book& book, const FileState* contents, const Position& target, std::size_t limit);

}
