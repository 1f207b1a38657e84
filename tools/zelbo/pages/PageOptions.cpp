/*
 * Turns option text into page sizes, start positions and rotations through one number-list parser,
 * checking counts and ranges before narrowing the long long values to 32 bits.
 */
#include "tools/zelbo/pages/PageOptions.h"

#include <charconv>
#include <climits>
#include <optional>
#include <string_view>
#include <vector>

namespace zelbo::cli {

namespace {

// Whole numbers separated by `separator`: "240x320", "12:40" or "12:40:1".
std::optional<std::vector<long long>> parseNumbers(std::string_view text, char separator)
{
    // Splits at each separator; every part must be a non-empty decimal that from_chars consumes
    // whole, so "240x", "x320" or "+5" fail, and "12:40:1" gives {12, 40, 1}.
    std::vector<long long> numbers;
    while (true) {
        auto end = text.find(separator);
        std::string_view part = text.substr(0, end);
        long long value = 0;
        auto [stop, code] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || code != std::errc {} || stop != part.data() + part.size())
            return std::nullopt;
        numbers.push_back(value);
        if (end == std::string_view::npos)
            return numbers;
        text.remove_prefix(end + 1);
    }
}

}

bool readPageSize(const Arguments& arguments, std::int32_t limit, std::int32_t& width, std::int32_t& height,
    std::string& error)
{
    auto size = arguments.option("size");
    if (!size)
        return true;
    auto numbers = parseNumbers(*size, 'x');
    // Ranges are checked before the casts so nothing is truncated; with limit 20000, "30000x10" is
    // rejected.
    if (!numbers || numbers->size() != 2 || (*numbers)[0] < 1 || (*numbers)[1] < 1 || (*numbers)[0] > limit
        || (*numbers)[1] > limit) {
        error = "--size takes WIDTHxHEIGHT in pixels, such as 240x320";
        return false;
    }
    width = static_cast<std::int32_t>((*numbers)[0]);
    height = static_cast<std::int32_t>((*numbers)[1]);
    return true;
}

bool readStartPosition(const Arguments& arguments, Position& from, std::string& error)
{
    auto text = arguments.option("from");
    if (!text)
        return true;
    auto numbers = parseNumbers(*text, ':');
    // Paragraph and offset must be 0..INT32_MAX and a given body -1..INT32_MAX; "12:40" becomes
    // paragraph 12, offset 40, body 0.
    if (!numbers || numbers->size() < 2 || numbers->size() > 3 || (*numbers)[0] < 0 || (*numbers)[1] < 0
        || (*numbers)[0] > INT32_MAX || (*numbers)[1] > INT32_MAX
        || (numbers->size() == 3 && ((*numbers)[2] < -1 || (*numbers)[2] > INT32_MAX))) {
        error = "--from takes PARAGRAPH:OFFSET or PARAGRAPH:OFFSET:BODY";
        return false;
    }
    from = { static_cast<std::int32_t>((*numbers)[0]), static_cast<std::int32_t>((*numbers)[1]),
        numbers->size() == 3 ? static_cast<std::int32_t>((*numbers)[2]) : 0 };
    return true;
}

bool readOrientation(const Arguments& arguments, std::int32_t& orientation, std::string& error)
{
    // A malformed value shows up in error, which is checked before the absent case.
    auto rotate = arguments.integerOption("rotate", error);
    if (!error.empty())
        return false;
    if (!rotate)
        return true;
    // Only these four values are accepted; 90, for example, is rejected.
    if (*rotate != 0 && *rotate != 900 && *rotate != 1800 && *rotate != 2700) {
        error = "--rotate takes 0, 900, 1800 or 2700";
        return false;
    }
    orientation = static_cast<std::int32_t>(*rotate);
    return true;
}

std::string formatPosition(const Position& position)
{
    return std::to_string(position.paragraph) + ':' + std::to_string(position.offset) + ':'
        + std::to_string(position.body);
}

}
