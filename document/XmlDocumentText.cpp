/*
 * Converts text between UTF-8 and UTF-16. decodeUtf8 reads one code point at a time and replaces
 * any malformed sequence with U+FFFD. It consumes only the first byte of such a sequence, so
 * decoding resumes at the next byte. appendUtf8AsUtf16 and utf8ToUtf16 build on it and split code
 * points above U+FFFF into surrogate pairs. utf16ToUtf8 goes the other way, joining valid
 * surrogate pairs and turning a lone surrogate into U+FFFD.
 */
#include "document/XmlDocumentText.h"

namespace zelbo {

char32_t decodeUtf8(std::string_view text, std::size_t& i)
{
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra;
    char32_t value;
    char32_t minimum;
    // Lead bytes 0xC0 and 0xC1 fall to the else branch because they could only start overlong
    // two-byte forms. Leads from 0xF5 up also fall there, since they would encode values past
    // U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A sequence that needs more bytes than remain is malformed. For example, lead 0xE2 with only
    // one byte after it (i + 2 == size) yields U+FFFD and advances i by one.
    if (i + extra >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Rejects overlong forms by the minimum for their length: 0xE0 0x80 0x80 decodes to 0, which
    // is below 0x800. Also rejects values past U+10FFFF that an 0xF4 lead can reach, and encoded
    // surrogates.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return value;
}

void appendUtf8AsUtf16(std::u16string& out, std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = decodeUtf8(text, i);
        // Example: U+1F600 minus 0x10000 is 0xF600. The high half is 0xD800 + 0x3D = 0xD83D and
        // the low half is 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // One unit per byte is an upper bound: each UTF-8 sequence of n bytes yields at most n UTF-16
    // units, and a four-byte sequence yields two.
    out.reserve(text.size());
    appendUtf8AsUtf16(out, text);
    return out;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one combines. For example, 0xD83D 0xDE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i steps over the low half.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}
