#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelbo {

// Conversions between UTF-8 and UTF-16, and the pieces they are made of. What
// cannot be carried over becomes U+FFFD: an unpaired surrogate, a code point
// above U+10FFFF, and each maximal subpart of ill-formed UTF-8 (the bytes that
// begin a well-formed sequence before it breaks off, or else one byte). That
// is how the platform's converters read bad bytes, so text the program once
// stored through them reads back the same. Lengths are size_t throughout: a
// paragraph can hold more UTF-8 bytes than a 32-bit count allows.
//
// (The code page table's own UTF-8 decoder, Utf8Decoder, keeps rules of its
// own for book text and does not go through these.)

inline constexpr char32_t ReplacementCharacter = 0xFFFD;

constexpr bool isHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

constexpr bool isLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

constexpr bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// A code point that UTF-8 and UTF-16 can carry: not a surrogate and not above
// U+10FFFF.
constexpr bool isScalarValue(char32_t c)
{
    return c <= 0x10FFFF && !isSurrogate(c);
}

// The code point a high and a low surrogate stand for.
constexpr char32_t combineSurrogates(char32_t high, char32_t low)
{
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// The two halves of a code point from U+10000 to U+10FFFF.
constexpr char16_t highSurrogateOf(char32_t c)
{
    return static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
}

constexpr char16_t lowSurrogateOf(char32_t c)
{
    return static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
}

// A byte of the form 10xxxxxx, which only continues a UTF-8 sequence.
constexpr bool isUtf8Continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// One UTF-8 sequence read from the front of some bytes.
struct Utf8Sequence {
    enum class Kind : std::uint8_t {
        WellFormed,
        Truncated, // the bytes end inside a sequence that is well formed so far
        IllFormed,
    };
    char32_t codePoint; // U+FFFD unless well formed
    std::uint8_t length; // the sequence's bytes, or its maximal subpart's (at least 1)
    Kind kind;
};

// Reads the sequence at the start of the `n` bytes; `n` is at least 1.
Utf8Sequence readUtf8Sequence(const unsigned char* bytes, std::size_t n);

// The code point at `text[i]` (which must exist), moving `i` past it; U+FFFD
// for an ill-formed or cut-off sequence, moving past its maximal subpart.
inline char32_t decodeUtf8(std::string_view text, std::size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const Utf8Sequence sequence = readUtf8Sequence(bytes + i, text.size() - i);
    i += sequence.length;
    return sequence.codePoint;
}

// The code point at `text[i]` (which must exist), moving `i` past it: a
// surrogate pair gives its code point, a surrogate without its partner
// U+FFFD.
inline char32_t decodeUtf16(std::u16string_view text, std::size_t& i)
{
    const char32_t unit = text[i++];
    if (!isSurrogate(unit))
        return unit;
    if (isHighSurrogate(unit) && i < text.size() && isLowSurrogate(text[i]))
        return combineSurrogates(unit, text[i++]);
    return ReplacementCharacter;
}

// Appends one code point; anything but a scalar value appends U+FFFD.
inline void appendUtf8(std::string& out, char32_t c)
{
    if (!isScalarValue(c))
        c = ReplacementCharacter;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        const char bytes[] = { static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)) };
        out.append(bytes, 2);
    } else if (c < 0x10000) {
        const char bytes[] = { static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F)) };
        out.append(bytes, 3);
    } else {
        const char bytes[] = { static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F)) };
        out.append(bytes, 4);
    }
}

inline void appendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000 && !isSurrogate(c)) {
        out.push_back(static_cast<char16_t>(c));
    } else if (c >= 0x10000 && c <= 0x10FFFF) {
        const char16_t pair[] = { highSurrogateOf(c), lowSurrogateOf(c) };
        out.append(pair, 2);
    } else {
        out.push_back(static_cast<char16_t>(ReplacementCharacter));
    }
}

// Appends the whole text, converted.
void appendUtf8(std::string& out, std::u16string_view text);
void appendUtf16(std::u16string& out, std::string_view text);

std::string utf16ToUtf8(std::u16string_view text);
std::u16string utf8ToUtf16(std::string_view text);

// Whether the bytes are well-formed UTF-8 from start to end.
bool isWellFormedUtf8(std::string_view text);
// The length of the longest well-formed prefix of the text: text.size() when
// all of it is well formed.
std::size_t wellFormedUtf8Prefix(std::string_view text);

}
