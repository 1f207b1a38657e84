#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelbo {

// The case-insensitive sort key of `text` for a Windows locale identifier, as
// bytes without the terminating zero. A locale ICU cannot map falls back to
// the user's default locale.
std::string sortKey(std::uint32_t locale, std::u16string_view text);
// `text` lowered with the user's default locale.
std::u16string lowercase(std::u16string_view text);
// `text` lowered as lowercase does, into `out` (whose storage is reused), but
// always to the same length: where the locale's mapping would lengthen or
// shorten the text ("\u0130" becomes two units), each code unit is mapped on
// its own instead, so that an offset into `out` is the same offset into
// `text`.
void lowercaseKeepingOffsets(std::u16string_view text, std::u16string& out);
// Whether the UTF-16 code unit is a letter of any script (a surrogate is not).
bool isLetter(char16_t c);
// Whether the UTF-16 code unit is a combining mark (general category M: a
// stress mark, a diacritic written after its letter); a surrogate is not.
bool isCombiningMark(char16_t c);
// `text` with its combining marks taken out: marks that compose with their
// letter become the composed letter (a decomposed "й" stays "й"), the others
// (the stress mark of "Настоя́щая") go.
std::u16string withoutCombiningMarks(std::u16string_view text);

// Whether ICU maps the Windows locale identifier to a locale of its own.
bool localeIdKnown(std::uint32_t locale);
// The ICU name of a Windows locale identifier ("en_US", "ru"); empty when ICU
// has none.
std::string localeNameOf(std::uint32_t locale);
// The Windows locale identifier of the user's default locale; 0x7F (the
// invariant locale) when ICU maps it to none.
std::uint32_t defaultLocaleId();
// The Windows locale identifier of a language tag ("en", "ru-RU", "de_AT"). A
// tag without a region takes the language's usual one ("en" gives en-US,
// 0x409). 0 for a tag ICU cannot map.
std::uint32_t localeIdOfTag(std::string_view tag);

}
