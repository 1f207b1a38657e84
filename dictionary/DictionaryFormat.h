#pragma once

#include "dictionary/Dictionary.h"
#include "platform/Message.h"

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

class File;

// A dictionary file format: the four bytes its files start with and what
// reads the rest. Formats are chosen by magic from one table.
struct DictionaryFormat {
    std::string_view magic;
    std::unique_ptr<Dictionary> (*create)(std::unique_ptr<File> file, std::vector<std::filesystem::path> hunspellFolders);
};

// Every dictionary format the reader knows ("DICq" only).
std::span<const DictionaryFormat> dictionaryFormats();

// Opens a dictionary file. On failure gives nothing and sets `message`:
// "PATH: File not found" or "PATH: I/O Error" when the file does not open,
// "PATH: Invalid dictionary file" when it is not a dictionary of a known
// format or its header or table is damaged. The caller shows the message.
// Lookups of an inflected language use the Hunspell dictionaries of
// `hunspellFolders` (systemHunspellFolders() for the installed ones; none
// for lookups as the file alone gives them).
std::unique_ptr<Dictionary> openDictionary(const std::string& path, Message& message,
    const std::vector<std::filesystem::path>& hunspellFolders);
// The same, with the message in English.
std::unique_ptr<Dictionary> openDictionary(const std::string& path, std::string& message,
    const std::vector<std::filesystem::path>& hunspellFolders);

std::string invalidDictionaryText(std::string_view path);
Message invalidDictionaryMessage(std::string_view path);

}
