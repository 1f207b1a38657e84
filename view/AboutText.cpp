/*
 * Turns the compiler's build date and time into the About box's form and pairs it with the version
 * in the program's About message. ZELBO_VERSION comes from the build, or is "0" when it is not
 * defined.
 */
#include "view/AboutText.h"

#include <array>
#include <cstdio>

#ifndef ZELBO_VERSION
#define ZELBO_VERSION "0"
#endif

namespace zelbo {

std::string buildDateText(std::string_view date, std::string_view time)
{
    static constexpr std::array<std::string_view, 12> Months { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
        "Aug", "Sep", "Oct", "Nov", "Dec" };
    const std::string given = std::string(date) + " " + std::string(time);
    // Anything not shaped like __DATE__'s eleven characters plus a time of at least "hh:mm" is
    // returned as given.
    if (date.size() != 11 || time.size() < 5)
        return given;
    int month = 0;
    for (std::size_t i = 0; i < Months.size(); ++i) {
        if (date.substr(0, 3) == Months[i])
            month = static_cast<int>(i) + 1;
    }
    if (month == 0)
        return given;
    // The day is padded with a space: "Dec  3 2026".
    std::string day(date.substr(4, 2));
    // Example: "Dec  3 2026" and "20:41:07" give day "03" and month 12, and the result is
    // "03.12.2026 20:41".
    if (day[0] == ' ')
        day[0] = '0';
    char text[32];
    std::snprintf(text, sizeof text, "%s.%02d.%s %s", day.c_str(), month, std::string(date.substr(7, 4)).c_str(),
        std::string(time.substr(0, 5)).c_str());
    return text;
}

Message aboutProgramMessage()
{
    return { "Zelbo Reader v%s\nBuild %s", { ZELBO_VERSION, buildDateText(__DATE__, __TIME__) } };
}

std::string aboutProgramText()
{
    return aboutProgramMessage().text();
}

}
