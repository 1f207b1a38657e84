/*
 * Finds a resource compiled into the program by its name and returns a view of that entry's bytes.
 */
#include "resources/Resources.h"

#include <cstddef>

namespace zelbo::resources_detail {
struct Entry { std::string_view name; const unsigned char* data; std::size_t size; };
extern const Entry entries[];
extern const std::size_t entryCount;
}

namespace zelbo {

std::optional<std::span<const unsigned char>> resourceData(std::string_view name)
{
    // A plain scan in table order, where the first entry whose name matches wins.
    for (std::size_t i = 0; i < resources_detail::entryCount; ++i) {
        const auto& entry = resources_detail::entries[i];
        if (entry.name == name)
            return std::span<const unsigned char>(entry.data, entry.size);
    }
    return std::nullopt;
}

}
