// zelbo bodies: the text bodies of a book as the reader lists them.

#include "tools/zelbo/Command.h"
#include "tools/zelbo/ToolContext.h"

#include "encodings/Utf.h"
#include "reading/Book.h"
#include "platform/ErrorReporter.h"
#include "sources/ArchivePath.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace zelbo::cli {

// Prints each body as its index, a tab and its name converted to UTF-8, one per line; exits 0, or
// 1 when the book cannot be opened or the listing cannot be written.
int runBodies(std::span<const std::string> words)
{
    const Command& command = commandNamed("bodies");
    std::string error;
    // Exactly one positional argument, the book, is accepted, with no options.
    auto arguments = Arguments::parseOne(words, {}, {}, "book", error);
    if (!arguments)
        return usageError(command, error);

    const std::string& path = arguments->single();
    // No settings folder is given, so the book opens over empty settings in memory and nothing is
    // kept.
    ToolContext tool;
    auto book = openBookOrReport(tool.context(), path);
    if (!book)
        return 1;
    const Document& document = book->document();
    std::string out;
    for (std::int32_t body = 0; body < document.bodyCount(); ++body)
        out += std::to_string(body) + '\t' + utf16ToUtf8(document.bodyName(body)) + '\n';
    // The listing is built whole and written at once; the flush and error check catch a write that
    // failed.
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return failure("could not write the bodies");
    return 0;
}

}
