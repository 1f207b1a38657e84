/*
 * Builds the page notices as messages that still need putting in the user's language. UTF-16 words
 * are converted to UTF-8 to serve as the message arguments.
 */
#include "view/PageNotices.h"

#include "encodings/Utf.h"

namespace zelbo {

Message notFoundNotice()
{
    return { "Not found" };
}

Message nearestEntryNotice(std::u16string_view word, std::u16string_view headword)
{
    std::string utf8Word;
    std::string utf8Headword;
    appendUtf8(utf8Word, word);
    appendUtf8(utf8Headword, headword);
    return { "Not found: %s — nearest: %s", { std::move(utf8Word), std::move(utf8Headword) } };
}

}
