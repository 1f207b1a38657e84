#include "view/BookmarkText.h"

#include "reading/Book.h"

#include <algorithm>

namespace zelbo {

namespace {

// Paragraphs looked at past an empty one: blank lines and pictures between
// the page's start and its first words.
constexpr std::int32_t ParagraphsLookedAt = 16;

bool isSpace(char16_t c)
{
    switch (c) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case u'\u00A0': // no-break space
    case u'\u2028': // line separator
    case u'\u2029': // paragraph separator
    case u'\u3000':
    case u'\uFEFF':
        return true;
    default:
        return c >= u'\u2000' && c <= u'\u200B';
    }
}

// Nothing shows of a soft hyphen inside a line.
constexpr char16_t SoftHyphen = u'\u00AD';

}

bool isBlankBookmarkText(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return isSpace(c) || c == SoftHyphen; });
}

std::u16string firstWords(std::u16string_view text)
{
    std::u16string words;
    std::size_t count = 0;
    std::size_t i = 0;
    while (count < BookmarkWords && i < text.size()) {
        while (i < text.size() && isSpace(text[i]))
            ++i;
        std::u16string word;
        for (; i < text.size() && !isSpace(text[i]); ++i) {
            if (text[i] != SoftHyphen)
                word += text[i];
        }
        if (word.empty())
            continue;
        if (!words.empty()) {
            // A word that would run past the length is left out, and so are
            // those after it.
            if (words.size() + 1 + word.size() > BookmarkCharacters)
                break;
            words += u' ';
        }
        if (word.size() > BookmarkCharacters) {
            word.resize(BookmarkCharacters);
            // A cut never keeps half of a surrogate pair.
            if ((word.back() & 0xFC00) == 0xD800)
                word.pop_back();
        }
        words += word;
        ++count;
    }
    return words;
}

std::u16string firstWordsAt(Book& book, const Position& at)
{
    const std::int32_t count = book.paragraphCount(at.body);
    for (std::int32_t paragraph = std::max(at.paragraph, 0), looked = 0;
         paragraph < count && looked < ParagraphsLookedAt; ++paragraph, ++looked) {
        std::u16string text = book.paragraphText(at.body, paragraph);
        if (paragraph == at.paragraph && at.offset > 0)
            text.erase(0, std::min(static_cast<std::size_t>(at.offset), text.size()));
        std::u16string words = firstWords(text);
        if (!words.empty())
            return words;
    }
    return {};
}

}
