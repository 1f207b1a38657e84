/*
 * Opens a dictionary file by reading its first four bytes, matching them against the table of
 * formats and passing the file to the matching format's reader. Every failure sets a Message
 * naming the path and returns null. The string overload gives the same result with the message as
 * text.
 */
#include "dictionary/DictionaryFormat.h"

#include "dictionary/DicqDictionary.h"
#include "dictionary/DicqFormat.h"
#include "platform/File.h"

#include <algorithm>
#include <system_error>

namespace zelbo {

namespace {

std::unique_ptr<Dictionary> createDicq(std::unique_ptr<File> file, std::vector<std::filesystem::path> hunspellFolders)
{
    return DicqDictionary::read(std::move(file), std::move(hunspellFolders));
}

// openDictionary picks a row by an exact four-byte match of its magic.
constexpr DictionaryFormat Formats[] = {
    { dicq::Magic, createDicq },
};

}

std::span<const DictionaryFormat> dictionaryFormats()
{
    return Formats;
}

std::string invalidDictionaryText(std::string_view path)
{
    return invalidDictionaryMessage(path).text();
}

Message invalidDictionaryMessage(std::string_view path)
{
    return { "%s: Invalid dictionary file", { std::string(path) } };
}

std::unique_ptr<Dictionary> openDictionary(const std::string& path, std::string& message,
    const std::vector<std::filesystem::path>& hunspellFolders)
{
    Message why;
    auto dictionary = openDictionary(path, why, hunspellFolders);
    message = why.text();
    return dictionary;
}

std::unique_ptr<Dictionary> openDictionary(const std::string& path, Message& message,
    const std::vector<std::filesystem::path>& hunspellFolders)
{
    FileOpenError cause = FileOpenError::None;
    auto file = File::open(path, cause);
    if (!file) {
        message = fileErrorMessage(cause, path);
        return nullptr;
    }
    // The buffer is zeroed, and only the bytes actually read are compared, so a file shorter than
    // four bytes never matches.
    char magic[4] = {};
    std::size_t got = 0;
    try {
        got = file->readAt(0, magic, sizeof magic);
    } catch (const std::system_error&) {
        message = fileErrorMessage(FileOpenError::Other, path);
        return nullptr;
    }
    const std::string_view read(magic, got);
    const auto formats = dictionaryFormats();
    auto format = std::find_if(formats.begin(), formats.end(), [&](const DictionaryFormat& f) { return f.magic == read; });
    // A short file and an unknown magic both give the invalid-dictionary message.
    if (got != sizeof magic || format == formats.end()) {
        message = invalidDictionaryMessage(path);
        return nullptr;
    }
    auto dictionary = format->create(std::move(file), hunspellFolders);
    // A reader returning an object that fails valid() counts the same as one returning null.
    if (!dictionary || !dictionary->valid()) {
        message = invalidDictionaryMessage(path);
        return nullptr;
    }
    return dictionary;
}

}
