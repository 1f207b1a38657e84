#pragma once

#include <cstdint>
#include <string_view>

namespace zelbo {

// What the text typed on the keyboard asks for. Digits give N, and after ":"
// or ";" more digits (possibly none) give M; then at most one suffix: "%" (or
// "P"/"p") a percentage, "g" (or "G"/"=") a go-to, "L"/"l" a page of 2048
// characters. Anything else is not a number.
struct TypedRequest {
    enum class Kind { NotANumber, Number, GoTo, Percent, Line };
    Kind kind { Kind::NotANumber };
    std::int32_t number { 0 }; // N, the paragraph or the percentage or the page
    std::int32_t offset { 0 }; // M
};

// Numbers too large for 32 bits are held at the largest value, which no book
// reaches.
TypedRequest parseTypedInput(std::u16string_view text);

// Whether typed go-to reads the character of the key with this code: the
// digits (the keypad's too), ";" and ":", "=", "G", "L", "P", "/" (which
// finds), and Backspace and Tab, which edit what is typed. Such a key bound
// to an action in the key map runs the action instead of typing.
bool typedGoToKey(int code);

}
