/*
 * Reads and writes UTF-8 and UTF-16. readUtf8Sequence checks and decodes one sequence; the
 * header's decodeUtf8 and wellFormedUtf8Prefix step through text with it. The whole-text
 * conversions decode one code point at a time and hand it to the header's single-code-point
 * appenders, which turn anything unrepresentable into U+FFFD.
 */
#include "encodings/Utf.h"

namespace zelbo {

Utf8Sequence readUtf8Sequence(const unsigned char* bytes, std::size_t n)
{
    using Kind = Utf8Sequence::Kind;
    const unsigned lead = bytes[0];
    if (lead < 0x80)
        return { lead, 1, Kind::WellFormed };
    // The second byte's range rules out overlong forms, surrogates and code
    // points above U+10FFFF, so a sequence that passes is a scalar value.
    std::uint8_t length;
    char32_t value;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return { ReplacementCharacter, 1, Kind::IllFormed };
    }
    for (std::uint8_t k = 1; k < length; ++k) {
        if (k >= n)
            return { ReplacementCharacter, k, Kind::Truncated };
        const unsigned next = bytes[k];
        if (next < low || next > high)
            return { ReplacementCharacter, k, Kind::IllFormed };
        low = 0x80;
        high = 0xBF;
        value = (value << 6) | (next & 0x3F);
    }
    return { value, length, Kind::WellFormed };
}

void appendUtf8(std::string& out, std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
            ++i;
        } else {
            appendUtf8(out, decodeUtf16(text, i));
        }
    }
}

void appendUtf16(std::u16string& out, std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size())
        appendUtf16(out, decodeUtf8(text, i));
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    // Each UTF-16 unit becomes at least one byte.
    out.reserve(text.size());
    appendUtf8(out, text);
    return out;
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Each UTF-8 byte gives at most one unit.
    out.reserve(text.size());
    appendUtf16(out, text);
    return out;
}

std::size_t wellFormedUtf8Prefix(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of ASCII, the usual case, skip the decoding.
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        const Utf8Sequence sequence = readUtf8Sequence(bytes + i, text.size() - i);
        // Stops at a truncated sequence too, so a cut-off ending is excluded from the prefix.
        if (sequence.kind != Utf8Sequence::Kind::WellFormed)
            break;
        i += sequence.length;
    }
    return i;
}

bool isWellFormedUtf8(std::string_view text)
{
    return wellFormedUtf8Prefix(text) == text.size();
}

}
