/*
 * Parses typed go-to text into a number, an optional second number and a one-character suffix, and
 * tells which key codes feed that typing.
 */
#include "view/TypedInput.h"

#include <limits>

namespace zelbo {

namespace {

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Reads the digits at `i`, moving past them.
std::int32_t readNumber(std::u16string_view text, std::size_t& i)
{
    std::int64_t value = 0;
    constexpr std::int64_t Largest = std::numeric_limits<std::int32_t>::max();
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - u'0');
        // Clamping after each digit keeps the 64-bit value from overflowing, however many digits
        // follow.
        if (value > Largest)
            value = Largest;
    }
    return static_cast<std::int32_t>(value);
}

}

TypedRequest parseTypedInput(std::u16string_view text)
{
    TypedRequest request;
    std::size_t i = 0;
    if (text.empty() || !isDigit(text[0]))
        return request;
    request.number = readNumber(text, i);
    if (i < text.size() && (text[i] == u':' || text[i] == u';')) {
        ++i;
        request.offset = readNumber(text, i);
    }
    // With no suffix, "12" and "12:" (offset 0) are plain numbers; "12:5g" goes on to give 12, 5
    // and GoTo.
    if (i == text.size()) {
        request.kind = TypedRequest::Kind::Number;
        return request;
    }
    // More than one character after the numbers fails, and {} also drops the number read, so
    // "12gg" is NotANumber with 0.
    if (i + 1 != text.size())
        return { };
    switch (text[i]) {
    case u'%':
    case u'P':
    case u'p':
        request.kind = TypedRequest::Kind::Percent;
        break;
    case u'=':
    case u'G':
    case u'g':
        request.kind = TypedRequest::Kind::GoTo;
        break;
    case u'L':
    case u'l':
        request.kind = TypedRequest::Kind::Line;
        break;
    default:
        return { };
    }
    return request;
}

bool typedGoToKey(int code)
{
    if ((code >= '0' && code <= '9') || (code >= 0x60 && code <= 0x69))
        return true;
    switch (code) {
    case 0x08: // Backspace
    case 0x09: // Tab
    case 'G':
    case 'L':
    case 'P':
    case 0xBA: // ";" and ":"
    case 0xBB: // "="
    case 0xBF: // "/"
        return true;
    default:
        return false;
    }
}

}
