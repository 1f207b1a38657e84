/*
 * Tests parseTypedInput, which turns the text typed into the go-to box into a request with a kind,
 * a number and an offset. The first test walks a table of accepted inputs and checks all three
 * fields for each one. The second test checks that malformed inputs come back as NotANumber.
 */
#include "view/TypedInput.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

using Kind = TypedRequest::Kind;

TEST(TypedInputTest, GrammarOfTheGoToInput)
{
    struct Case {
        std::u16string_view text;
        Kind kind;
        std::int32_t number;
        std::int32_t offset;
    };
    // A bare number, or one ending in ';', is Number. A 'g', 'G' or '=' suffix makes GoTo, 'p',
    // 'P' or '%' makes Percent, and 'l' or 'L' makes Line. The last case expects an input too
    // large for int32 to clamp to 2147483647.
    const Case cases[] = {
        { u"25", Kind::Number, 25, 0 },
        { u"25:300", Kind::Number, 25, 300 },
        { u"25;", Kind::Number, 25, 0 },
        { u"25g", Kind::GoTo, 25, 0 },
        { u"25G", Kind::GoTo, 25, 0 },
        { u"25=", Kind::GoTo, 25, 0 },
        { u"25:300g", Kind::GoTo, 25, 300 },
        { u"7:g", Kind::GoTo, 7, 0 },
        { u"50%", Kind::Percent, 50, 0 },
        { u"50p", Kind::Percent, 50, 0 },
        { u"150P", Kind::Percent, 150, 0 },
        { u"3L", Kind::Line, 3, 0 },
        { u"3l", Kind::Line, 3, 0 },
        { u"99999999999999g", Kind::GoTo, 2147483647, 0 },
    };
    for (const auto& c : cases) {
        auto request = parseTypedInput(c.text);
        // Narrows each UTF-16 unit to a char only to label a failing case in the output.
        std::string shown(c.text.begin(), c.text.end());
        EXPECT_EQ(request.kind, c.kind) << shown;
        EXPECT_EQ(request.number, c.number) << shown;
        EXPECT_EQ(request.offset, c.offset) << shown;
    }
}

TEST(TypedInputTest, AnythingElseIsNotANumber)
{
    // Each of these is rejected: a leading or inner space, a doubled or unknown suffix, a second
    // colon, a sign, a non-digit offset and a digit outside ASCII.
    for (std::u16string_view text : { u"", u"g", u"word", u" 25g", u"25gg", u"25x", u"25:3:4g", u"25 g", u"-5g",
             u"25:x", u"\u0665g" }) {
        EXPECT_EQ(parseTypedInput(text).kind, Kind::NotANumber) << std::string(text.begin(), text.end());
    }
}

}
}
