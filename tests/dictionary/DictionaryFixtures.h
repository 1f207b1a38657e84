#pragma once

// Small DICq files written by the tests, and what reads them back.

#include "dictionary/DicqFormat.h"
#include "dictionary/DicqWriter.h"
#include "platform/Locale.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zelbo::test {

inline constexpr std::uint32_t EnglishLocale = 0x409;
inline constexpr std::uint32_t RussianLocale = 0x419;
inline constexpr std::uint32_t Utf8 = 65001;

struct KeyedArticle {
    std::string key;
    std::string article;
};

// A DICq image of entries whose keys are given; they are written in key order.
inline std::string dicqImage(std::vector<KeyedArticle> entries, std::uint32_t locale = EnglishLocale,
    std::uint32_t codePage = Utf8, std::size_t blockTarget = DicqWriter::DefaultBlockTarget)
{
    std::sort(entries.begin(), entries.end(),
        [](const KeyedArticle& a, const KeyedArticle& b) { return dicq::compareKeys(a.key, b.key) < 0; });
    DicqWriter writer(locale, codePage, blockTarget);
    for (const auto& entry : entries)
        writer.add(entry.key, entry.article);
    std::ostringstream out;
    DicqWriter::Result result;
    EXPECT_TRUE(writer.finish(out, result));
    return out.str();
}

// Articles keyed by their headword, as the compiler keys them. Each pair is
// (headword, article in UTF-8).
inline std::string dicqOf(const std::vector<std::pair<std::u16string, std::string>>& articles,
    std::uint32_t locale = EnglishLocale, std::size_t blockTarget = DicqWriter::DefaultBlockTarget)
{
    std::vector<KeyedArticle> entries;
    for (const auto& [headword, article] : articles)
        entries.push_back({ sortKey(locale, headword), article });
    return dicqImage(std::move(entries), locale, Utf8, blockTarget);
}

inline std::filesystem::path writeDicq(const TemporaryFolder& folder, std::string_view name, const std::string& image)
{
    auto path = folder / name;
    writeFileBytes(path, image);
    return path;
}

}
