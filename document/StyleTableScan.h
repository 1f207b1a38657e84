#pragma once

#include <cstddef>
#include <string>

namespace zelbo {

// Whitespace as the field scanner and the embedded stylesheet reader see it:
// the ASCII controls 9..13, the space, and the Unicode space separators.
bool isWideSpace(char16_t c);

// The caller's room for a %s or %t field: at most capacity - 1 characters are
// stored, always followed by a NUL (nothing is stored for a capacity of 0).
struct FieldBuffer {
    char16_t* data;
    std::size_t capacity;
};

namespace ScanResult {
inline constexpr int Done = 0; // the format or the input ran out without error
inline constexpr int Mismatch = 1; // a literal format character did not match
inline constexpr int ConversionFailed = 2;
inline constexpr int BadFormat = -1; // an unknown conversion, or a format cut inside a directive
}

// The small field scanner the style table text and its overrides are read
// with. Walks `format` and the counted `input` together until either runs out.
// A blank in the format skips any whitespace; other literal characters must
// match. A directive is '%', up to 8 comma-separated signed numbers, then:
//   d  an integer, int*: with one number it is raised to at least that number,
//      and with a first number below the second it is also lowered to at most
//      the second; with three or more numbers a '*' in place of the digits
//      gives the third.
//   c  one character, char16_t*.
//   S  the characters up to the next whitespace, std::u16string*; s the same
//      into a FieldBuffer*.
//   Tx the characters up to the next x (which stays to be matched by the
//      format), std::u16string*; tx the same into a FieldBuffer*.
// Each successful conversion takes the next output pointer. `consumed`
// receives the characters of input used and `conversions` the conversions
// done, when given.
int scanFields(const char16_t* input, std::size_t length, const char16_t* format, std::size_t* consumed,
    int* conversions, ...);

}
