/*
 * Turns a Message into its English text and lists the printf conversions of a format. text() fills
 * the message's own arguments, then the English of its parts, through fillMessage; each part
 * resolves its own parts first. messageLines joins several such texts with newlines.
 */
#include "platform/Message.h"

#include <cstring>

namespace zelbo {

std::string Message::text() const
{
    // The parts fill the "%s" left after the plain arguments, so their texts are appended after
    // them in order.
    std::vector<std::string> values = arguments;
    for (const Message& part : parts)
        values.push_back(part.text());
    return fillMessage(format, values);
}

std::string messageLines(const std::vector<Message>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i].text();
    }
    return text;
}

std::string fillMessage(std::string_view format, const std::vector<std::string>& arguments)
{
    std::string out;
    out.reserve(format.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A '%' that ends the format is copied as it is. Any other '%' is consumed here together
        // with the character after it.
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        // A pair such as "%d" is copied whole. A "%s" past the last argument adds nothing but
        // still advances `next`: "%s of %s" with {"3"} gives "3 of ".
        const char kind = format[++i];
        if (kind == 's') {
            if (next < arguments.size())
                out += arguments[next];
            ++next;
        } else if (kind == '%') {
            out += '%';
        } else {
            out += '%';
            out += kind;
        }
    }
    return out;
}

std::vector<std::string> printfConversions(std::string_view format)
{
    std::vector<std::string> conversions;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        // Flags, width, precision and length up to the conversion letter.
        std::size_t end = i + 1;
        // The first byte outside this set is taken as the conversion letter. A format that ends in
        // the middle of a conversion yields the partial text: "%5" gives "%5".
        while (end < format.size() && std::strchr("-+ #0123456789.*'hlLqjzt", format[end]))
            ++end;
        if (end < format.size())
            ++end;
        conversions.emplace_back(format.substr(i, end - i));
        i = end - 1;
    }
    return conversions;
}

}
