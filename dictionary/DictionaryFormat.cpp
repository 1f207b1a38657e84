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
    return std::string(path) + ": Invalid dictionary file";
}

std::unique_ptr<Dictionary> openDictionary(const std::string& path, std::string& message,
    const std::vector<std::filesystem::path>& hunspellFolders)
{
    FileOpenError cause = FileOpenError::None;
    auto file = File::open(path, cause);
    if (!file) {
        message = fileErrorText(cause, path);
        return nullptr;
    }
    char magic[4] = {};
    std::size_t got = 0;
    try {
        got = file->readAt(0, magic, sizeof magic);
    } catch (const std::system_error&) {
        message = fileErrorText(FileOpenError::Other, path);
        return nullptr;
    }
    const std::string_view read(magic, got);
    const auto formats = dictionaryFormats();
    auto format = std::find_if(formats.begin(), formats.end(), [&](const DictionaryFormat& f) { return f.magic == read; });
    if (got != sizeof magic || format == formats.end()) {
        message = invalidDictionaryText(path);
        return nullptr;
    }
    auto dictionary = format->create(std::move(file), hunspellFolders);
    if (!dictionary || !dictionary->valid()) {
        message = invalidDictionaryText(path);
        return nullptr;
    }
    return dictionary;
}

}
