#pragma once

#include <cstdint>
#include <span>

namespace zelbo {

// A single-byte code page the program decodes by itself, even where the
// platform has no converter for it.
struct BuiltInCodePage {
    std::uint32_t codePage;
    // 256 units: the standard mapping, with U+00A0 for the bytes the standard
    // leaves undefined.
    const char16_t* table;
    // 256 classes for encoding detection: a Russian letter's place in the
    // alphabet (А = 1 ... Я = 32, capital and small alike, Ё as Е), else 0.
    const std::uint8_t* letterClasses;
};

// The five built-in code pages in the order detection tries them: 1251,
// 20866 (KOI8-R), 866, 28595 (ISO 8859-5), 1252.
std::span<const BuiltInCodePage> builtInCodePages();

// The built-in code page with that number, or null.
const BuiltInCodePage* builtInCodePage(std::uint32_t codePage);

}
