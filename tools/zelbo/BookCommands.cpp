// zelbo text, zelbo info and zelbo contents: a book as the reader opens it,
// its paragraphs as layout receives them, its information box and its
// contents entries.

#include "tools/zelbo/Command.h"

#include "document/TextDocument.h"
#include "document/TextFormat.h"
#include "encodings/CodePageTable.h"
#include "sources/ByteStream.h"
#include "sources/PlainFileSource.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace zelbo::cli {

namespace {

const Command& commandNamed(std::string_view name)
{
    const auto all = commands();
    return *std::find_if(all.begin(), all.end(), [&](const Command& command) { return command.name == name; });
}

// UTF-16 to UTF-8, a lone surrogate becoming U+FFFD.
void appendUtf8(std::string& out, const char16_t* text, std::size_t count)
{
    if (count == 0)
        return;
    std::size_t start = out.size();
    out.resize(start + count * 3);
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data() + start, static_cast<int32_t>(count * 3), &written, reinterpret_cast<const UChar*>(text),
        static_cast<int32_t>(count), 0xFFFD, nullptr, &status);
    out.resize(U_SUCCESS(status) ? start + static_cast<std::size_t>(written) : start);
}

struct BookOptions {
    std::string path;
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
    auto arguments = Arguments::parse(words, {}, error);
    if (!arguments) {
        status = usageError(command, error);
        return std::nullopt;
    }
    if (auto unknown = arguments->unknownOptions(allowed); !unknown.empty()) {
        status = usageError(command, "unknown option --" + unknown.front());
        return std::nullopt;
    }
    if (arguments->positional().size() != 1) {
        status = usageError(command, arguments->positional().empty() ? "a book is needed" : "only one book, please");
        return std::nullopt;
    }
    BookOptions options;
    options.path = arguments->positional().front();
    options.format = arguments->integerOption("format", error);
    if (error.empty())
        options.encoding = arguments->integerOption("encoding", error);
    if (error.empty())
        options.body = arguments->integerOption("body", error);
    if (!error.empty()) {
        status = usageError(command, error);
        return std::nullopt;
    }
    if (options.format && (*options.format < -1 || *options.format >= TextFormatCount)) {
        status = usageError(command, "--format takes -1 (automatic) or a format id 0.." + std::to_string(TextFormatCount - 1));
        return std::nullopt;
    }
    if (options.encoding && (*options.encoding < -1 || *options.encoding >= codePageTable().rowCount())) {
        status = usageError(command,
            "--encoding takes -1 (automatic) or a row of zelbo codepages, 0.." + std::to_string(codePageTable().rowCount() - 1));
        return std::nullopt;
    }
    return options;
}

int printParagraphs(Document& document, std::int32_t body)
{
    std::string out;
    Paragraph paragraph;
    std::int32_t count = document.paragraphCount(body);
    for (std::int32_t i = 0; i < count; ++i) {
        document.getParagraph(paragraph, body, i);
        appendUtf8(out, paragraph.text.data(), static_cast<std::size_t>(paragraph.length));
        out += '\n';
        if (out.size() >= 1 << 16) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return failure("could not write the text");
    return 0;
}

}

int runText(std::span<const std::string> words)
{
    const Command& command = commandNamed("text");
    constexpr std::string_view Allowed[] = { "format", "encoding", "body" };
    int status = 0;
    auto options = parseBookArguments(command, words, Allowed, status);
    if (!options)
        return status;

    FileOpenError cause = FileOpenError::None;
    auto file = File::open(options->path, cause);
    if (!file)
        return failure("Can't open file '" + options->path + "'");
    ByteStream stream(std::make_unique<PlainFileSource>(std::move(file)));
    std::int32_t format = options->format.value_or(-1);
    if (format == -1)
        format = detectFormat(stream);
    if (format >= TextFormatCount)
        return failure("Can't open file '" + options->path + "'");
    stream.seek(0);
    TextDocument document(nullptr, stream, nullptr, format, static_cast<std::int32_t>(options->encoding.value_or(-1)), nullptr);
    return printParagraphs(document, static_cast<std::int32_t>(options->body.value_or(0)));
}

}
