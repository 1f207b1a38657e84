#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

// A text the core gives the user, kept as its English source and the values
// that fill it, so that the program showing it puts it in the user's language
// before the values go in (a text filled first could no longer be looked up).
// The English source is the message's id: "%s" stands for each value in
// order, "%%" for a percent sign.
struct Message {
    std::string format;
    std::vector<std::string> arguments {};
    // Texts of the core that fill the "%s" after those of `arguments`, each
    // put in the user's language as well (a format's name in "Format: %s").
    std::vector<Message> parts {};
    // The number that chooses among a translation's plural forms (the size
    // in "%s byte(s)"); none for a text without a count.
    std::optional<std::uint64_t> count {};

    // The message in English.
    std::string text() const;
    bool empty() const { return format.empty(); }
    bool operator==(const Message&) const = default;
};

// The English texts of `lines`, each ended by a newline but the last.
std::string messageLines(const std::vector<Message>& lines);

// `format` with its "%s" filled from `arguments` in order; a "%s" past the
// last argument is left out.
std::string fillMessage(std::string_view format, const std::vector<std::string>& arguments);

// The printf conversions of a format in order ("%s", "%zu", "%d"...), "%%"
// left out: a translation of a format is usable only with the same ones.
std::vector<std::string> printfConversions(std::string_view format);

}
