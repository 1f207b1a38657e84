// zelbo text, zelbo info and zelbo contents: a book as the reader opens it,
// its paragraphs as layout receives them, its information box and its
// contents entries.

#include "tools/zelbo/Command.h"

#include "reading/Book.h"
#include "encodings/CodePageTable.h"
#include "encodings/Utf.h"
#include "platform/ErrorReporter.h"
#include "sources/ArchivePath.h"
#include "tools/zelbo/ToolContext.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace zelbo::cli {

namespace {

// The book path and its options as parsed. Each optional stays empty when its option was not
// given; -1 for format or encoding asks for the automatic choice.
struct BookOptions {
    std::string path;
    std::optional<std::string> configDir;
    std::optional<long long> format;
    std::optional<long long> encoding;
    std::optional<long long> body;
};

// Parses BOOK and the options a subcommand allows; gives nothing after
// reporting a usage error in `status`.
std::optional<BookOptions> parseBookArguments(const Command& command, std::span<const std::string> words,
    std::span<const std::string_view> allowed, int& status)
{
    std::string error;
    auto arguments = Arguments::parseOne(words, {}, allowed, "book", error);
    if (!arguments) {
        status = usageError(command, error);
        return std::nullopt;
    }
    BookOptions options;
    options.path = arguments->single();
    options.configDir = arguments->option("config-dir");
    // Each later option is read only while error is still empty, so the message names the first
    // malformed one, in the order format, encoding, body. An absent option leaves error untouched.
    options.format = arguments->integerOption("format", error);
    if (error.empty())
        options.encoding = arguments->integerOption("encoding", error);
    if (error.empty())
        options.body = arguments->integerOption("body", error);
    if (!error.empty()) {
        status = usageError(command, error);
        return std::nullopt;
    }
    // The format is checked here, before the book is opened, against the fixed format count.
    // --body can only be checked after opening, because its range depends on the book.
    if (options.format && (*options.format < -1 || *options.format >= FormatCount)) {
        status = usageError(command, "--format takes -1 (automatic) or a format id 0.." + std::to_string(FormatCount - 1));
        return std::nullopt;
    }
    // An encoding is a row index of the code page table, not a code page number, so with R rows it
    // must lie in -1..R-1.
    if (options.encoding && (*options.encoding < -1 || *options.encoding >= codePageTable().rowCount())) {
        status = usageError(command,
            "--encoding takes -1 (automatic) or a row of zelbo codepages, 0.." + std::to_string(codePageTable().rowCount() - 1));
        return std::nullopt;
    }
    return options;
}

// Opens the book as the reader does, in a context of the --config-dir
// settings (see ToolContext), which must outlive the book.
std::unique_ptr<Book> openBook(ToolContext& tool, const BookOptions& options)
{
    // The book's state is kept under its absolute path, as the reader keeps it.
    auto book = openBookOrReport(tool.context(), options.path);
    if (!book)
        return nullptr;
    // The book is reloaded only when one of the two options is given. The other keeps the choice
    // the book opened with, so --encoding 3 alone keeps the opened format.
    if (options.format || options.encoding) {
        auto format = static_cast<std::int32_t>(options.format.value_or(book->formatChoice()));
        auto encoding = static_cast<std::int32_t>(options.encoding.value_or(book->encodingChoice()));
        // A failed reload is reported here and gives null, which every subcommand turns into exit
        // status 1.
        if (!book->reload(format, encoding, nullptr)) {
            failure("Can't load '" + options.path + "' as " + std::string(formatName(format)));
            return nullptr;
        }
    }
    return book;
}

// The fwrite results are not checked one by one. Flushing and then testing the stream's error flag
// catches any failed write, such as to a full disk, and turns it into status 1.
int finishOutput(const char* what)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return failure(std::string("could not write the ") + what);
    return 0;
}

}

int runText(std::span<const std::string> words)
{
    const Command& command = commandNamed("text");
    constexpr std::string_view Allowed[] = { "format", "encoding", "body", "config-dir" };
    int status = 0;
    auto options = parseBookArguments(command, words, Allowed, status);
    if (!options)
        return status;
    ToolContext tool(options->configDir);
    auto book = openBook(tool, *options);
    if (!book)
        return 1;
    // The document's own paragraphs: an empty one stays an empty line, where
    // the book would hand layout a single space.
    Document& document = book->document();
    // Checked before --body, so a book without bodies gives a failure rather than a usage error
    // with the empty range 0..-1.
    if (document.bodyCount() == 0)
        return failure("'" + options->path + "' has no body to show");
    auto body = static_cast<std::int32_t>(options->body.value_or(0));
    if (body < 0 || body >= document.bodyCount())
        return usageError(command, "--body takes 0.." + std::to_string(document.bodyCount() - 1) + " for this book");

    std::string out;
    Paragraph paragraph;
    std::int32_t count = document.paragraphCount(body);
    // One Paragraph is reused and refilled by getParagraph for each index.
    for (std::int32_t i = 0; i < count; ++i) {
        document.getParagraph(paragraph, body, i);
        // A lone surrogate becomes U+FFFD.
        appendUtf8(out, std::u16string_view(paragraph.text.data(), static_cast<std::size_t>(paragraph.length)));
        out += '\n';
        // Output is written each time the buffer reaches 65536 bytes (1 << 16), so a large book
        // never sits in memory whole. The write after the loop sends whatever is left.
        if (out.size() >= 1 << 16) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return finishOutput("text");
}

int runInfo(std::span<const std::string> words)
{
    const Command& command = commandNamed("info");
    constexpr std::string_view Allowed[] = { "config-dir" };
    int status = 0;
    auto options = parseBookArguments(command, words, Allowed, status);
    if (!options)
        return status;
    ToolContext tool(options->configDir);
    auto book = openBook(tool, *options);
    if (!book)
        return 1;
    // The information is built for the position kept in the book's saved state.
    std::string text = book->information(book->fileState().position());
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    return finishOutput("information");
}

int runContents(std::span<const std::string> words)
{
    const Command& command = commandNamed("contents");
    constexpr std::string_view Allowed[] = { "config-dir" };
    int status = 0;
    auto options = parseBookArguments(command, words, Allowed, status);
    if (!options)
        return status;
    ToolContext tool(options->configDir);
    auto book = openBook(tool, *options);
    if (!book)
        return 1;
    const FileState& state = book->fileState();
    std::string out;
    // One line per entry: level, body, paragraph and offset as integers, then the title in UTF-8,
    // all separated by tabs.
    for (int i = 0; i < state.entryCount(); ++i) {
        const ContentsEntry& entry = state.entries()[static_cast<std::size_t>(i)];
        out += std::to_string(entry.level) + '\t' + std::to_string(entry.position.body) + '\t'
            + std::to_string(entry.position.paragraph) + '\t' + std::to_string(entry.position.offset) + '\t';
        std::u16string title = state.entryTitle(i, book.get());
        appendUtf8(out, title);
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return finishOutput("contents");
}

}
