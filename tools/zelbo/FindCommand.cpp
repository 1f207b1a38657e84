// zelbo find: every match "Find..." and then "Find next" visit in a body of a
// book, in order, found by the reader's own search.

#include "tools/zelbo/Command.h"

#include "reading/Book.h"
#include "reading/TextSearch.h"
#include "encodings/Utf.h"
#include "tools/zelbo/ToolContext.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace zelbo::cli {

namespace {

// How much of the paragraph shows on each side of a match.
constexpr std::int32_t Context = 30;

// The match with some of the paragraph around it, on one line.
void appendAround(std::string& out, std::u16string_view text, std::int32_t at, std::int32_t length)
{
    const std::int32_t size = static_cast<std::int32_t>(text.size());
    std::int32_t from = std::max(at - Context, 0);
    std::int32_t to = std::min(at + length + Context, size);
    // Never half a surrogate pair at either end.
    if (from > 0 && isLowSurrogate(text[static_cast<std::size_t>(from)]))
        --from;
    if (to < size && isLowSurrogate(text[static_cast<std::size_t>(to)]))
        ++to;
    std::u16string shown(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
    std::replace_if(shown.begin(), shown.end(), [](char16_t c) { return c < 32; }, u' ');
    appendUtf8(out, shown);
}

}

int runFind(std::span<const std::string> words)
{
    const Command& command = commandNamed("find");
    constexpr std::string_view Flags[] = { "match-case" };
    constexpr std::string_view Known[] = { "match-case", "body", "config-dir" };
    std::string error;
    auto arguments = Arguments::parse(words, Flags, error);
    if (!arguments)
        return usageError(command, error);
    if (auto unknown = arguments->unknownOptions(Known); !unknown.empty())
        return usageError(command, "unknown option --" + unknown.front());
    if (arguments->positional().size() != 2)
        return usageError(command, "expected a book and the text to find");
    const auto body = arguments->integerOption("body", error).value_or(0);
    if (!error.empty())
        return usageError(command, error);
    const std::u16string pattern = utf8ToUtf16(arguments->positional()[1]);
    if (pattern.empty())
        return usageError(command, "the text to find is empty");

    ToolContext tool(arguments->option("config-dir"), ToolContext::Keep::ReadOnly);
    auto book = openBookOrReport(tool.context(), arguments->positional()[0]);
    if (!book)
        return 1;
    const std::int32_t bodies = book->document().bodyCount();
    if (body < 0 || body >= bodies)
        return usageError(command, "--body takes 0.." + std::to_string(bodies - 1) + " for this book");

    TextFinder finder(pattern, arguments->has("match-case"));
    Position at { 0, 0, static_cast<std::int32_t>(body) };
    Paragraph paragraph;
    std::string out;
    bool any = false;
    while (auto found = finder.next(*book, at)) {
        any = true;
        book->getParagraph(paragraph, found->body, found->paragraph);
        out += std::to_string(found->paragraph) + ':' + std::to_string(found->offset) + ':'
            + std::to_string(found->body) + '\t';
        appendAround(out, { paragraph.text.data(), static_cast<std::size_t>(paragraph.length) }, found->offset,
            finder.length());
        out += '\n';
        if (out.size() >= 1 << 16) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
        // "Find next" goes on after the match: overlapping matches are not found.
        at = { found->paragraph, found->offset + finder.length(), found->body };
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return failure("could not write the matches");
    return any ? 0 : 1;
}

}
