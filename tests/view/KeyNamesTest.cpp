// The names the Buttons dialog shows keys by, and the keys typed go-to reads.

#include "view/KeyNames.h"
#include "view/TypedInput.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

TEST(KeyNamesTest, KeysAreNamedAsTheirKeyCapsOrButtonsSay)
{
    struct Case {
        int code;
        const char* name;
    };
    const Case cases[] = {
        { 0x4E, "N" },
        { 0x35, "5" },
        { 0x30, "0" },
        { 0x5A, "Z" },
        { 0x74, "F5" },
        { 0x87, "F24" },
        { 0x65, "Num 5" },
        { 0x6A, "Num *" },
        { 0x08, "Backspace" },
        { 0xBA, ";" },
        { 0xC1, "Volume Up" },
        { 0xC8, "Back key" },
        { 0xCF, "Zoom out" },
        { 34, "PageDown" },
        { 13, "Enter/Action" },
        // A code no key gives keeps its number.
        { 0x0A, "K_0A" },
        { 0xC0, "K_C0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyName(c.code), c.name) << std::hex << c.code;
    // The shell translates the name's format before its value goes in.
    EXPECT_EQ(keyLabel(0x65), (Message { "Num %s", { "5" } }));
    EXPECT_EQ(keyLabel(0xC1), (Message { "Volume Up" }));
}

TEST(KeyNamesTest, TypedGoToReadsDigitsItsLettersAndItsEditingKeys)
{
    for (int code : { 0x30, 0x35, 0x39, 0x60, 0x69, 0x47, 0x4C, 0x50, 0xBA, 0xBB, 0xBF, 0x08, 0x09 })
        EXPECT_TRUE(typedGoToKey(code)) << std::hex << code;
    for (int code : { 0x41, 0x4E, 0x74, 0x6A, 0xC1, 13, 32, 37, 0x2E })
        EXPECT_FALSE(typedGoToKey(code)) << std::hex << code;
}

}
}
