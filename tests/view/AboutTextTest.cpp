/*
 * Checks the About texts: buildDateText turns a date like "Dec 13 2026" and a time into
 * day.month.year hours:minutes without the seconds. aboutProgramText gives the name, a three-part
 * version and that stamp on two lines.
 */
#include "view/AboutText.h"

#include <gtest/gtest.h>

#include <regex>

namespace zelbo {
namespace {

TEST(AboutTextTest, TheBuildStampReadsAsADate)
{
    struct Case {
        std::string_view date;
        std::string_view time;
        std::string_view shown;
    };
    // The day is zero-padded even where the date pads it with a space, as "Mar  3" shows; a date
    // it cannot read is joined to the time by one space, so two empty strings give " ".
    const Case cases[] = {
        { "Dec 13 2026", "20:41:07", "13.12.2026 20:41" },
        { "Mar  3 2025", "07:05:59", "03.03.2025 07:05" },
        { "Jan 31 2024", "23:59:00", "31.01.2024 23:59" },
        // Not the compiler's form: kept as it is.
        { "??? 13 2026", "20:41:07", "??? 13 2026 20:41:07" },
        { "", "", " " },
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildDateText(c.date, c.time), c.shown) << c.date;
}

TEST(AboutTextTest, TheProgramTextNamesTheProgramItsVersionAndBuild)
{
    const std::string text = aboutProgramText();
    EXPECT_TRUE(std::regex_match(text, std::regex("Zelbo Reader v[0-9]+\\.[0-9]+\\.[0-9]+\nBuild [0-9]{2}\\.[0-9]{2}\\.[0-9]{4} [0-9]{2}:[0-9]{2}")))
        << text;
}

}
}
