/*
 * Validates and converts text between UTF-8 and UTF-16 by hand, and between UTF-16 and any
 * character set ICU knows through ICU converters. sequenceAt decodes one UTF-8 sequence and is
 * shared by validUtf8Length and utf16FromUtf8, so both accept exactly the same bytes; appendUtf8
 * does the reverse for utf8FromUtf16. encodeCharset and decodeCharset each open a fresh converter
 * per call through strictConverter, which makes a character that does not convert fail the call
 * instead of being substituted.
 */
#include "dictionary/TextConversion.h"

#include <unicode/ucnv.h>

#include <memory>

namespace zelbo::text {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// The length of the valid UTF-8 sequence at `bytes[at]`, 0 when there is none.
std::size_t sequenceAt(std::string_view bytes, std::size_t at, char32_t& code)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes counts as invalid.
    if (at + length > bytes.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // This also refuses F4 followed by 90 or more, which lies past U+10FFFF, and encoded
    // surrogates such as ED A0 80.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPointer = std::unique_ptr<UConverter, ConverterCloser>;

// Returns nothing when ICU cannot open the named converter or refuses the callbacks;
// ConverterCloser closes the converter on every path.
ConverterPointer strictConverter(const char* charset)
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPointer converter(ucnv_open(charset, &status));
    if (U_FAILURE(status))
        return nullptr;
    // A character that does not convert is an error, not a substitute.
    status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

}

// The result is the offset of the first byte that starts no valid sequence: "ab\xFF" gives 2.
std::size_t validUtf8Length(std::string_view bytes)
{
    std::size_t at = 0;
    char32_t code;
    while (at < bytes.size()) {
        // Runs of ASCII, the usual case, skip the decoding.
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        std::size_t length = sequenceAt(bytes, at, code);
        if (length == 0)
            return at;
        at += length;
    }
    return at;
}

std::u16string utf16FromUtf8(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        char32_t code;
        std::size_t length = sequenceAt(bytes, at, code);
        // Each byte that starts no valid sequence becomes one U+FFFD, and decoding resumes at the
        // next byte: a cut-off "E2 82" gives two.
        if (length == 0) {
            code = Replacement;
            length = 1;
        }
        at += length;
        // Code points past U+FFFF become surrogate pairs: U+1F600 gives D83D DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

void appendUtf8(std::string& out, std::u16string_view units)
{
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        // Only a high surrogate directly followed by a low one is combined; any other surrogate
        // unit becomes U+FFFD.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00
            && units[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = Replacement;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
}

std::string utf8FromUtf16(std::u16string_view units)
{
    std::string out;
    out.reserve(units.size());
    appendUtf8(out, units);
    return out;
}

std::string encodeCharset(std::u16string_view units, const char* charset, bool& ok)
{
    ok = false;
    auto converter = strictConverter(charset);
    if (!converter)
        return {};
    const auto length = static_cast<int32_t>(units.size());
    // There is room for four bytes per unit plus 8; output that does not fit makes ICU report an
    // overflow error, and the call then returns empty with ok false.
    std::string out(units.size() * 4 + 8, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()), units.data(), length, &status);
    if (U_FAILURE(status) || written < 0 || static_cast<std::size_t>(written) > out.size())
        return {};
    out.resize(static_cast<std::size_t>(written));
    ok = true;
    return out;
}

std::u16string decodeCharset(std::string_view bytes, const char* charset, bool& ok)
{
    ok = false;
    auto converter = strictConverter(charset);
    if (!converter)
        return {};
    // There are two units per byte plus 2; as above, output that does not fit fails the call.
    std::u16string out(bytes.size() * 2 + 2, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = ucnv_toUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()), bytes.data(),
        static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status) || written < 0 || static_cast<std::size_t>(written) > out.size())
        return {};
    out.resize(static_cast<std::size_t>(written));
    ok = true;
    return out;
}

}
