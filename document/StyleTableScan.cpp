/*
 * Reads counted UTF-16 input against a small printf-like format, storing each converted field
 * through the next variadic pointer. Blanks, literals and directives consume input in step. A
 * directive's comma-separated numbers are gathered first and then bound the %d conversion that
 * follows. The walk stops when the format or the input ends, or at the first error, and reports
 * how far it got.
 */
#include "document/StyleTableScan.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <limits>

namespace zelbo {

bool isWideSpace(char16_t c)
{
    // ASCII whitespace is tested first. Every other character below U+0085 is no space, so only
    // higher characters reach the Unicode list.
    if (c == 0x20 || (c >= 0x09 && c <= 0x0D))
        return true;
    if (c < 0x85)
        return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029
        || c == 0x202F || c == 0x205F || c == 0x3000;
}

namespace {

// Numbers past the eighth are still read, but dropped.
constexpr int MaxParameters = 8;

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Adds a decimal digit, staying within the range of int.
void addDigit(std::int64_t& value, char16_t digit)
{
    // The cap is INT_MAX + 1, so "-2147483648" negates to exactly INT_MIN. Larger magnitudes stop
    // there, and the 64-bit value never overflows.
    value = std::min<std::int64_t>(value * 10 + (digit - u'0'), std::numeric_limits<int>::max() + std::int64_t { 1 });
}

int toInt(std::int64_t value)
{
    // The positive cap of INT_MAX + 1 becomes INT_MAX here.
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void storeText(std::u16string* out, const char16_t* begin, const char16_t* end)
{
    // A null string still counts as a conversion; the text just is not kept.
    if (out)
        out->assign(begin, end);
}

void storeText(FieldBuffer* out, const char16_t* begin, const char16_t* end)
{
    if (!out || !out->data || out->capacity == 0)
        return;
    // With capacity 4 and input "hello", "hel" and a NUL are stored.
    std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(end - begin), out->capacity - 1);
    std::copy(begin, begin + count, out->data);
    out->data[count] = u'\0';
}

}

int scanFields(const char16_t* input, std::size_t length, const char16_t* format, std::size_t* consumed,
    int* conversions, ...)
{
    va_list outputs;
    va_start(outputs, conversions);

    const char16_t* in = input;
    const char16_t* end = input + length;
    const char16_t* f = format;
    int converted = 0;
    int result = ScanResult::Done;

    // Input running out with format left still ends as Done, so callers compare the conversion
    // count with what they expect.
    while (*f && in < end) {
        char16_t c = *f;
        if (c == u' ') {
            // A blank matches any run of whitespace, including none.
            while (in < end && isWideSpace(*in))
                ++in;
            ++f;
            continue;
        }
        if (c != u'%') {
            if (*in != c) {
                result = ScanResult::Mismatch;
                break;
            }
            ++in;
            ++f;
            continue;
        }

        // The parameter list: signed numbers separated by commas.
        ++f;
        int parameters[MaxParameters] = {};
        int parameterCount = 0;
        std::int64_t number = 0;
        bool negative = false;
        bool pending = false;
        // A sign or digit makes a number pending. A comma keeps one even without digits, so "%,5d"
        // yields the parameters 0 and 5, and a lone "-" yields 0.
        auto keepNumber = [&] {
            if (parameterCount < MaxParameters)
                parameters[parameterCount++] = toInt(negative ? -number : number);
            number = 0;
            negative = false;
            pending = false;
        };
        for (;; ++f) {
            if (*f == u'-') {
                negative = true;
                pending = true;
            } else if (*f == u'+') {
                pending = true;
            } else if (isDigit(*f)) {
                addDigit(number, *f);
                pending = true;
            } else if (*f == u',') {
                keepNumber();
            } else {
                break;
            }
        }
        if (pending)
            keepNumber();

        char16_t conversion = *f;
        if (conversion == 0) {
            result = ScanResult::BadFormat;
            break;
        }
        ++f;

        if (conversion == u'd') {
            const char16_t* start = in;
            bool minus = false;
            if (in < end && (*in == u'+' || *in == u'-'))
                minus = *in++ == u'-';
            std::int64_t value = 0;
            bool digits = false;
            while (in < end && isDigit(*in)) {
                addDigit(value, *in++);
                digits = true;
            }
            int stored;
            if (digits) {
                stored = toInt(minus ? -value : value);
                // With "%-100,100,127d", input "250" stores 100 and "-7" stores -7. With one
                // parameter, "%5d" raises "3" to 5. When the first parameter is not below the
                // second, no bound applies.
                if (parameterCount == 1)
                    stored = std::max(stored, parameters[0]);
                else if (parameterCount >= 2 && parameters[0] < parameters[1])
                    stored = std::clamp(stored, parameters[0], parameters[1]);
            } else {
                in = start;
                // With "%-100,100,127d", an input of "*" stores 127. Without three parameters this
                // fails, and no output pointer is taken.
                if (parameterCount >= 3 && in < end && *in == u'*') {
                    ++in;
                    stored = parameters[2];
                } else {
                    result = ScanResult::ConversionFailed;
                    break;
                }
            }
            if (int* out = va_arg(outputs, int*))
                *out = stored;
        } else if (conversion == u'c') {
            // The loop condition leaves at least one input unit, so this takes any character, a
            // blank included.
            char16_t value = *in++;
            if (char16_t* out = va_arg(outputs, char16_t*))
                *out = value;
        } else if (conversion == u'S' || conversion == u's') {
            const char16_t* start = in;
            while (in < end && !isWideSpace(*in))
                ++in;
            if (conversion == u'S')
                storeText(va_arg(outputs, std::u16string*), start, in);
            else
                storeText(va_arg(outputs, FieldBuffer*), start, in);
        } else if (conversion == u'T' || conversion == u't') {
            char16_t stop = *f;
            if (stop == 0) {
                result = ScanResult::BadFormat;
                break;
            }
            // The stop character stays in the format and is matched next.
            const char16_t* start = in;
            // If the stop character never comes, the field runs to the end of the input. The walk
            // then ends as Done with the stop left unmatched.
            while (in < end && *in != stop)
                ++in;
            if (conversion == u'T')
                storeText(va_arg(outputs, std::u16string*), start, in);
            else
                storeText(va_arg(outputs, FieldBuffer*), start, in);
        } else {
            result = ScanResult::BadFormat;
            break;
        }
        // Counted only after the output pointer was taken, so the count also tells how many
        // pointers were used.
        ++converted;
    }

    va_end(outputs);
    // After an error this points at the failing literal, or at the start of the number that
    // failed.
    if (consumed)
        *consumed = static_cast<std::size_t>(in - input);
    if (conversions)
        *conversions = converted;
    return result;
}

}
