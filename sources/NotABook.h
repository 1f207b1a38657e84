#pragma once

#include "sources/RandomAccessBytes.h"

#include <optional>
#include <string_view>

namespace zelbo {

// Files that are no books, told by their first bytes: pictures, archives,
// programs and other binary formats, which read as text would fill the page
// with junk. A format is known by its signature; any other binary by the
// zero bytes text never holds (UTF-16 text has them too, but on one side of
// each pair only, and is left alone).

// The bytes read at most to judge.
inline constexpr std::size_t NotABookSampleBytes = 4096;

// What the bytes are ("PNG picture", "ZIP archive", "binary data"), or
// nothing when they may well be a book's. Reads at absolute offsets only.
std::optional<std::string_view> notABookKind(RandomAccessBytes& bytes);

// Whether the bytes start as a ZIP archive does (a member's local header, or
// the end record of an empty archive).
bool isZipArchive(RandomAccessBytes& bytes);

}
