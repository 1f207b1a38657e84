// zelbo codepages, zelbo detect and zelbo decode: the code page table, the
// detection a plain-text book gets, and decoding a whole file with one row.

#include "tools/zelbo/Command.h"

#include "encodings/CodePageTable.h"
#include "encodings/EncodingDetection.h"
#include "encodings/Utf.h"
#include "sources/ByteStream.h"
#include "sources/PlainFileSource.h"
#include "platform/SettingsKeys.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace zelbo::cli {

namespace {

const char* decoderKindName(CodePageTable::DecoderKind kind)
{
    switch (kind) {
    case CodePageTable::DecoderKind::Platform:
        return "platform";
    case CodePageTable::DecoderKind::Table:
        return "table";
    case CodePageTable::DecoderKind::Utf8:
        return "utf8";
    case CodePageTable::DecoderKind::Utf16Le:
        return "utf16le";
    case CodePageTable::DecoderKind::Utf16Be:
        return "utf16be";
    }
    return "";
}

// Parses the words, allowing the given options and exactly one positional
// argument (the file). Gives nothing after reporting a usage error in `status`.
std::optional<Arguments> parseFileArguments(const Command& command, std::span<const std::string> words,
    std::span<const std::string_view> options, int& status)
{
    std::string error;
    auto arguments = Arguments::parseOne(words, {}, options, "file", error);
    if (!arguments)
        status = usageError(command, error);
    return arguments;
}

// The book's stream, as the reader opens a plain file; null after printing why not.
std::unique_ptr<ByteStream> openStream(const std::string& path)
{
    FileOpenError cause = FileOpenError::None;
    auto file = File::open(path, cause);
    if (!file) {
        failure(fileErrorText(cause, path));
        return nullptr;
    }
    // The default block size: these subcommands read no settings.
    return std::make_unique<ByteStream>(
        std::make_unique<PlainFileSource>(std::move(file), blockSizeForSetting(settings::FileBufSize.defaultValue)));
}


}

int runCodePages(std::span<const std::string> words)
{
    if (!words.empty())
        return usageError(commandNamed("codepages"), "no arguments expected");
    const auto& table = codePageTable();
    for (int32_t index = 0; index < table.rowCount(); ++index) {
        const auto* row = table.row(index);
        std::cout << index << '\t' << row->codePage << '\t' << row->name << '\t' << row->alias1.value_or("") << '\t'
                  << row->alias2.value_or("") << '\t' << decoderKindName(row->decoder) << '\n';
    }
    return 0;
}

int runDetect(std::span<const std::string> words)
{
    const Command& command = commandNamed("detect");
    int status = 0;
    auto arguments = parseFileArguments(command, words, {}, status);
    if (!arguments)
        return status;
    auto stream = openStream(arguments->positional().front());
    if (!stream)
        return 1;
    // What the plain-text loader hands to detection.
    std::vector<unsigned char> bytes(EncodingDetectionBytes);
    const int length = stream->read(bytes.data(), static_cast<int>(bytes.size()));
    const auto& table = codePageTable();
    const int32_t row = detectEncoding(table, bytes.data(), static_cast<std::size_t>(std::max(length, 0)));
    std::cout << table.row(row)->codePage << '\t' << table.row(row)->name << '\n';
    return 0;
}

int runDecode(std::span<const std::string> words)
{
    const Command& command = commandNamed("decode");
    constexpr std::string_view Options[] = { "codepage" };
    int status = 0;
    auto arguments = parseFileArguments(command, words, Options, status);
    if (!arguments)
        return status;
    std::string error;
    auto codePage = arguments->integerOption("codepage", error);
    if (!error.empty())
        return usageError(command, error);
    if (!codePage)
        return usageError(command, "--codepage is needed");
    const auto& table = codePageTable();
    const int32_t row = *codePage < 0 || *codePage > 0xFFFFFFFFll
        ? -1
        : table.indexOfCodePage(static_cast<std::uint32_t>(*codePage));
    if (row < 0)
        return usageError(command, "unknown code page " + std::to_string(*codePage) + " (zelbo codepages lists them)");

    auto stream = openStream(arguments->positional().front());
    if (!stream)
        return 1;
    // The whole file is decoded in one piece: a multi-byte sequence or a
    // converter's shift state may run across any block boundary.
    std::vector<unsigned char> bytes(stream->sourceSize());
    bytes.resize(static_cast<std::size_t>(std::max(0, stream->read(bytes.data(), static_cast<int>(bytes.size())))));
    auto text = table.decode(row, bytes.data(), bytes.size());

    // Written in slices that never split a surrogate pair.
    constexpr std::size_t Slice = 1 << 16;
    std::string out;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.size(), start + Slice);
        if (end < text.size() && isHighSurrogate(text[end - 1]))
            ++end;
        out.clear();
        // A surrogate without its partner (the decoders pass them through)
        // becomes U+FFFD.
        appendUtf8(out, std::u16string_view(text.data() + start, end - start));
        std::fwrite(out.data(), 1, out.size(), stdout);
        start = end;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return failure("could not write the decoded text");
    return 0;
}

}
