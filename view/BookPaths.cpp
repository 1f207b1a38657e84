/*
 * Takes the file name out of a path at its last slash or backslash, and tells whether a path came
 * wrapped in double quotes.
 */
#include "view/BookPaths.h"

namespace zelbo {

std::string fileNamePart(std::string_view path)
{
    auto cut = path.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool isQuoted(std::string_view path)
{
    // The size must exceed 2, so a lone pair of quotes does not count as quoted.
    return path.size() > 2 && path.front() == '"' && path.back() == '"';
}

}
