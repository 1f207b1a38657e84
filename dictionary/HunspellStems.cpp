/*
 * Finds a Hunspell dictionary for a locale in a list of folders and uses it to list a word's
 * stems. find tries the folders in order and builds a HunspellStems from the first .aff/.dic pair
 * it finds. stems encodes the UTF-16 word into the dictionary's charset, asks Hunspell for stems
 * and decodes them back, keeping only new stems that differ from the word.
 */
#include "dictionary/HunspellStems.h"

#include "encodings/Utf.h"
#include "dictionary/Charset.h"
#include "platform/Locale.h"

#include <hunspell.hxx>

#include <algorithm>
#include <optional>

namespace zelbo {

namespace {

// Hunspell refuses longer words.
constexpr std::size_t LongestWord = 100;

bool isFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The .aff of a dictionary whose .dic sits next to it.
std::optional<std::filesystem::path> dictionaryNamed(const std::filesystem::path& folder, const std::string& name)
{
    auto affix = folder / (name + ".aff");
    if (isFile(affix) && isFile(folder / (name + ".dic")))
        return affix;
    return std::nullopt;
}

std::optional<std::filesystem::path> dictionaryFor(const std::filesystem::path& folder, const std::string& localeName)
{
    // Search order for "de_AT": de_AT, then de, then any de_* in name order, so with only de_CH
    // and de_DE present it picks de_CH.
    if (auto exact = dictionaryNamed(folder, localeName))
        return exact;
    const std::string language = localeName.substr(0, localeName.find('_'));
    if (auto bare = dictionaryNamed(folder, language))
        return bare;
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be read simply gives no candidates.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const auto& path = it->path();
        std::string stem = path.stem().string();
        // The name must continue with '_' after the language, so for "en" a file "eng_X" is not
        // taken.
        if (path.extension() == ".aff" && stem.size() > language.size() && stem.starts_with(language)
            && stem[language.size()] == '_')
            names.push_back(stem);
    }
    // Sorting makes the choice among several regional variants the same on every run.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        if (auto found = dictionaryNamed(folder, name))
            return found;
    }
    return std::nullopt;
}

}

std::vector<std::filesystem::path> systemHunspellFolders()
{
    return { "/usr/share/hunspell" };
}

std::unique_ptr<HunspellStems> HunspellStems::find(std::uint32_t locale, const std::vector<std::filesystem::path>& folders)
{
    const std::string localeName = localeNameOf(locale);
    // An empty or root locale name has no language to look up.
    if (localeName.empty() || localeName == "root")
        return nullptr;
    // The first folder holding a match wins, and later folders are not searched.
    for (const auto& folder : folders) {
        auto affix = dictionaryFor(folder, localeName);
        if (!affix)
            continue;
        auto words = *affix;
        words.replace_extension(".dic");
        auto hunspell = std::make_unique<Hunspell>(affix->c_str(), words.c_str());
        return std::unique_ptr<HunspellStems>(new HunspellStems(std::move(hunspell), *affix));
    }
    return nullptr;
}

HunspellStems::HunspellStems(std::unique_ptr<Hunspell> hunspell, std::filesystem::path affixFile)
    : m_hunspell(std::move(hunspell))
    , m_affixFile(std::move(affixFile))
    , m_charset(m_hunspell->get_dict_encoding())
{
    if (m_charset.empty())
        m_charset = "ISO8859-1"; // Hunspell's own default
}

HunspellStems::~HunspellStems() = default;

std::vector<std::u16string> HunspellStems::stems(std::u16string_view word)
{
    std::vector<std::u16string> result;
    // Empty words and words over 100 UTF-16 units give no stems.
    if (word.empty() || word.size() > LongestWord)
        return result;
    bool ok = false;
    const std::string encoded = encodeCharset(word, m_charset.c_str(), ok);
    // A word the dictionary's charset cannot represent gives no stems.
    if (!ok)
        return result;
    for (const std::string& stem : m_hunspell->stem(encoded)) {
        std::u16string decoded = decodeCharset(stem, m_charset.c_str(), ok);
        // Stems that fail to decode, come out empty or equal the word itself are skipped.
        if (!ok || decoded.empty() || decoded == word)
            continue;
        // Duplicates are dropped, keeping Hunspell's order.
        if (std::find(result.begin(), result.end(), decoded) == result.end())
            result.push_back(std::move(decoded));
    }
    return result;
}

}
