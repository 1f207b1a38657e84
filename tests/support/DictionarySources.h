#pragma once

// dictd and StarDict dictionaries written by tests, as the dictionary
// compiler reads them.

#include "tests/support/TestSupport.h"

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo::test {

// A gzip file, as dictzip writes it (dictzip adds only an extra header field).
inline void writeGzipFile(const std::filesystem::path& path, std::string_view bytes)
{
    gzFile file = gzopen(path.c_str(), "wb9");
    ASSERT_TRUE(file);
    if (!bytes.empty()) {
        ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
    }
    ASSERT_EQ(gzclose(file), Z_OK);
}

// dictd's base-64 digits, most significant first.
inline std::string dictdNumber(std::uint64_t value)
{
    static constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string digits;
    do {
        digits.insert(digits.begin(), Digits[value % 64]);
        value /= 64;
    } while (value != 0);
    return digits;
}

struct DictdArticle {
    std::string headword;
    std::string article;
};

// NAME.index and NAME.dict.dz (or NAME.dict) in `folder`; gives NAME.index.
inline std::filesystem::path writeDictd(const std::filesystem::path& folder, const std::string& name,
    const std::vector<DictdArticle>& articles, bool packed = true)
{
    std::string index;
    std::string data;
    for (const auto& article : articles) {
        index += article.headword + "\t" + dictdNumber(data.size()) + "\t" + dictdNumber(article.article.size()) + "\n";
        data += article.article;
    }
    auto indexPath = folder / (name + ".index");
    writeFileBytes(indexPath, index);
    if (packed)
        writeGzipFile(folder / (name + ".dict.dz"), data);
    else
        writeFileBytes(folder / (name + ".dict"), data);
    return indexPath;
}

inline void appendBigEndian(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct StarDictEntry {
    std::string word;
    // The article's data as stored: with a same-type sequence only the
    // fields' contents, without one each field led by its type.
    std::string data;
};

struct StarDictSynonym {
    std::string word;
    std::uint32_t entry;
};

// NAME.ifo, NAME.idx, NAME.dict.dz and, with synonyms, NAME.syn; gives NAME.ifo.
inline std::filesystem::path writeStarDict(const std::filesystem::path& folder, const std::string& name,
    const std::vector<StarDictEntry>& entries, const std::vector<StarDictSynonym>& synonyms,
    std::string_view sameTypeSequence, bool offsets64 = false)
{
    std::string idx;
    std::string data;
    for (const auto& entry : entries) {
        idx += entry.word;
        idx += '\0';
        appendBigEndian(idx, data.size(), offsets64 ? 8 : 4);
        appendBigEndian(idx, entry.data.size(), 4);
        data += entry.data;
    }
    std::string syn;
    for (const auto& synonym : synonyms) {
        syn += synonym.word;
        syn += '\0';
        appendBigEndian(syn, synonym.entry, 4);
    }
    std::string ifo = "StarDict's dict ifo file\nversion=" + std::string(offsets64 ? "3.0.0" : "2.4.2")
        + "\nbookname=Test\nwordcount=" + std::to_string(entries.size()) + "\nidxfilesize=" + std::to_string(idx.size())
        + "\n";
    if (!synonyms.empty())
        ifo += "synwordcount=" + std::to_string(synonyms.size()) + "\n";
    if (!sameTypeSequence.empty())
        ifo += "sametypesequence=" + std::string(sameTypeSequence) + "\n";
    if (offsets64)
        ifo += "idxoffsetbits=64\n";
    writeFileBytes(folder / (name + ".ifo"), ifo);
    writeFileBytes(folder / (name + ".idx"), idx);
    writeGzipFile(folder / (name + ".dict.dz"), data);
    if (!synonyms.empty())
        writeFileBytes(folder / (name + ".syn"), syn);
    return folder / (name + ".ifo");
}

}
