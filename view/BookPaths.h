#pragma once

#include <string>
#include <string_view>

namespace zelbo {

// The part of a path after its last '\' or '/': the window title and the
// Recent Files items name a book by it. A book inside an archive is named by
// its member's file name.
std::string fileNamePart(std::string_view path);

// Whether a path came wrapped in double quotes (longer than the two quotes
// alone), as some launchers pass it. Such a path that does not open is tried
// once more without them.
bool isQuoted(std::string_view path);

}
