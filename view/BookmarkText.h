#pragma once

#include "document/Position.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zelbo {

class Book;

// What a new bookmark is called when the text given for it is blank (empty,
// or spaces and line breaks only): a blank label would show as nothing in
// the Contents and on the page.
bool isBlankBookmarkText(std::u16string_view text);

// The first words of a text, at most BookmarkWords words and about
// BookmarkCharacters characters (a longer first word is cut there), joined by
// single spaces.
inline constexpr std::size_t BookmarkWords = 8;
inline constexpr std::size_t BookmarkCharacters = 60;
std::u16string firstWords(std::u16string_view text);

// The first words of the book's text from `at`: of its paragraph from its
// offset on, or of the next paragraphs of its body that hold any (a few at
// most). Empty when there are none, as on a page of pictures.
std::u16string firstWordsAt(Book& book, const Position& at);

}
