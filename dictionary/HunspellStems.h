#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Hunspell;

namespace zelbo {

// The folders where the system keeps Hunspell dictionaries
// ("/usr/share/hunspell").
std::vector<std::filesystem::path> systemHunspellFolders();

// The stems Hunspell gives a word of an inflected language (книгами ->
// книга), from the Hunspell dictionary installed for the language.
class HunspellStems {
public:
    // The dictionary for the locale's language from the first folder that has
    // one: first the one named exactly for the locale (ru_RU.aff with .dic),
    // then the first by name of the language's (en_GB, en_US). Nothing when
    // none is installed or it does not load.
    static std::unique_ptr<HunspellStems> find(std::uint32_t locale, const std::vector<std::filesystem::path>& folders);
    ~HunspellStems();

    HunspellStems(const HunspellStems&) = delete;
    HunspellStems& operator=(const HunspellStems&) = delete;

    // Stems in Hunspell's order, without repeats and without the word itself;
    // empty for a word Hunspell does not know.
    std::vector<std::u16string> stems(std::u16string_view word);

    const std::filesystem::path& affixFile() const { return m_affixFile; }

private:
    HunspellStems(std::unique_ptr<Hunspell> hunspell, std::filesystem::path affixFile);

    std::unique_ptr<Hunspell> m_hunspell;
    std::filesystem::path m_affixFile;
    std::string m_charset; // of the words Hunspell takes and gives
};

}
