/*
 * Formats user-facing errors and hands them to an ErrorReporter. Each English text is swapped for
 * the reporter's translation only when both have the same printf conversions; it is then filled
 * with its values, cut to 2048 UTF-16 units and shown. Every report, including a cancelled one,
 * raises the count that ErrorWatch compares.
 */
#include "platform/ErrorReporter.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace zelbo {

namespace {

// Cuts UTF-8 text after `units` UTF-16 units, never inside a character.
std::string limitUtf16Units(const std::string& text, std::size_t units)
{
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length. A 4-byte sequence lies outside the BMP and
        // counts as two UTF-16 units (a surrogate pair). A sequence cut short at the end of the
        // text is dropped.
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::size_t width = length == 4 ? 2 : 1;
        if (count + width > units || i + length > text.size())
            break;
        count += width;
        i += length;
    }
    return text.substr(0, i);
}

}

std::string localFormat(const ErrorReporter& reporter, const char* english)
{
    std::string local = reporter.localText(english);
    // Matching conversions keep a translation from reading arguments of types the English call did
    // not pass; an empty translation also falls back to English.
    if (local.empty() || printfConversions(local) != printfConversions(english))
        return english;
    return local;
}

void reportError(ErrorReporter& reporter, const char* english, ...)
{
    const std::string local = localFormat(reporter, english);
    const char* format = local.c_str();
    va_list args;
    va_start(args, english);
    va_list copy;
    // The first pass runs on a copy and only measures, because a va_list can be walked once; the
    // second pass uses the original.
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message;
    // A format error (negative result) or an empty result leaves the message empty, but it is
    // still counted and shown.
    if (needed > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        message.assign(buffer.data(), static_cast<std::size_t>(needed));
    }
    va_end(args);
    ++reporter.m_reported;
    reporter.showError(limitUtf16Units(message, 2048));
}

namespace {

std::string localMessageText(const ErrorReporter& reporter, const Message& message)
{
    std::vector<std::string> values = message.arguments;
    for (const Message& part : message.parts)
        values.push_back(localMessageText(reporter, part));
    return fillMessage(localFormat(reporter, message.format.c_str()), values);
}

}

void reportMessage(ErrorReporter& reporter, const Message& message)
{
    ++reporter.m_reported;
    reporter.showError(limitUtf16Units(localMessageText(reporter, message), 2048));
}

void reportCancelled(ErrorReporter& reporter)
{
    ++reporter.m_reported;
}

}
