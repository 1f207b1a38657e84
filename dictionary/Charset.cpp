/*
 * Converts UTF-16 text to and from a character set named for ICU, failing instead of substituting
 * when any character has no mapping. Each call opens its own converter through strictConverter,
 * whose callbacks are set to stop on the first unconvertible character, and a unique_ptr closes it
 * on every return path. The output buffer is sized before converting and trimmed to what ICU
 * wrote; `ok` is set false first and true only after a complete conversion.
 */
#include "dictionary/Charset.h"

#include <unicode/ucnv.h>

#include <memory>

namespace zelbo {

namespace {

// Deleter for the unique_ptr, so ucnv_close runs on every early return as well as the normal one.
struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPointer = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPointer strictConverter(const char* charset)
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPointer converter(ucnv_open(charset, &status));
    if (U_FAILURE(status))
        return nullptr;
    // A character that does not convert is an error, not a substitute.
    status = U_ZERO_ERROR;
    // Both calls report into the same status, so a failure in either one makes the function return
    // null below.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

}

std::string encodeCharset(std::u16string_view units, const char* charset, bool& ok)
{
    ok = false;
    auto converter = strictConverter(charset);
    if (!converter)
        return {};
    const auto length = static_cast<int32_t>(units.size());
    // Four bytes per UTF-16 unit plus slack: 10 units give a 48-byte buffer. Output that needs
    // more makes ICU report a failure, so the call returns empty with ok false rather than
    // truncating.
    std::string out(units.size() * 4 + 8, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()), units.data(), length, &status);
    // On overflow ICU returns the length it needed, which can exceed the buffer; this check also
    // rejects that case.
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
    // Two units per input byte plus two: 5 bytes give room for 12 units. Output that needs more
    // fails the status check below.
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
