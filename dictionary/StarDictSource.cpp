// StarDict dictionaries: NAME.ifo describes them, NAME.idx lists the headwords
// in order with the offset and size of each article in NAME.dict(.dz), and
// NAME.syn, when present, maps further words to entries of the .idx.

#include "dictionary/DictionarySource.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace zelbo::dictsource {

namespace {

// Reads count bytes, most significant first: {0x00, 0x00, 0x01, 0x02} gives 258. Callers pass 4 or
// 8, which fits the 64-bit result.
std::uint64_t readBigEndian(const unsigned char* bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

struct Ifo {
    std::map<std::string, std::string> values;

    std::optional<std::string> value(const std::string& name) const
    {
        auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

// The file must start with the StarDict magic line, which may be preceded by a UTF-8 byte order
// mark, and must give version 2.4.2 or 3.0.0 exactly; anything else throws SourceError.
Ifo readIfo(const std::string& name)
{
    const std::string bytes = readWholeFile(name);
    Ifo ifo;
    std::size_t from = 0;
    std::uint64_t lineNumber = 0;
    while (from < bytes.size()) {
        ++lineNumber;
        const std::size_t end = std::min(bytes.find('\n', from), bytes.size());
        std::string line = bytes.substr(from, end - from);
        from = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (lineNumber == 1) {
            if (line.starts_with("\xEF\xBB\xBF"))
                line.erase(0, 3);
            if (line != "StarDict's dict ifo file")
                throw SourceError(name + ":1: not a StarDict .ifo file");
            continue;
        }
        // Keys and values are taken verbatim, without trimming blanks around the '='; lines
        // without '=' are ignored, and a repeated key keeps its last value.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            ifo.values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    if (lineNumber == 0)
        throw SourceError(name + ":1: not a StarDict .ifo file");
    const auto version = ifo.value("version");
    // A missing version compares unequal to both and is reported as "(none)".
    if (version != "2.4.2" && version != "3.0.0")
        throw SourceError(name + ": StarDict version " + version.value_or("(none)") + " is not read; 2.4.2 and 3.0.0 are");
    return ifo;
}

std::uint64_t numberValue(const Ifo& ifo, const std::string& key, const std::string& name)
{
    const auto text = ifo.value(key);
    // Only plain digits are taken, with no sign or blanks, and at most 18 of them, so std::stoull
    // cannot overflow: 18 nines stay below 2^64.
    if (!text || text->empty() || !std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; })
        || text->size() > 18)
        throw SourceError(name + ": " + key + " is missing or not a number");
    return std::stoull(*text);
}

// The plain text of one field of an article, or nothing for a field that has
// no text to show (sounds, pictures, resource lists).
std::optional<std::string> fieldText(char type, std::string_view bytes)
{
    // Types m, l, t and y are kept as they are; h, g and x go through markupToText; any other type
    // shows nothing.
    switch (type) {
    case 'm':
    case 'l':
    case 't':
    case 'y':
        return std::string(bytes);
    case 'h':
    case 'g':
    case 'x':
        return markupToText(bytes, type);
    default:
        return std::nullopt;
    }
}

bool isTextType(char type)
{
    // A lower-case type marks a NUL-terminated text field; every other type byte is read as a
    // field with a four-byte big-endian size.
    return std::islower(static_cast<unsigned char>(type)) != 0;
}

// The article's fields, each turned into text, joined by line breaks. With a
// same-type sequence the types are not stored, and the last field runs to
// the end of the data without its terminator or size.
std::string articleOf(std::string_view data, const std::string& sameTypes, const std::string& where)
{
    std::string article;
    // Fields without text, or whose text is empty, are skipped, so they leave no empty lines
    // between the others.
    auto add = [&](char type, std::string_view bytes) {
        auto text = fieldText(type, bytes);
        if (!text || text->empty())
            return;
        if (!article.empty())
            article += '\n';
        article += *text;
    };
    std::size_t at = 0;
    const auto takeField = [&](char type, bool last) {
        if (last) {
            // The last field of a same-type sequence has no terminator or size, so it takes
            // everything left.
            add(type, data.substr(at));
            at = data.size();
        } else if (isTextType(type)) {
            // A text field whose NUL is missing runs to the end of the data, and at is clamped so
            // it never passes the size.
            const std::size_t end = std::min(data.find('\0', at), data.size());
            add(type, data.substr(at, end - at));
            at = std::min(end + 1, data.size());
        } else {
            // A sized field is skipped after its bounds are checked; its binary data is never
            // shown.
            if (data.size() - at < 4)
                throw SourceError(where + ": a field's size is cut short");
            const auto size = readBigEndian(reinterpret_cast<const unsigned char*>(data.data() + at), 4);
            at += 4;
            if (size > data.size() - at)
                throw SourceError(where + ": a field runs past the article");
            at += static_cast<std::size_t>(size);
        }
    };
    if (!sameTypes.empty()) {
        // With sametypesequence "tm" and data "noun\0a book", the t field is "noun" and the m
        // field takes the rest, giving "noun\na book".
        for (std::size_t i = 0; i < sameTypes.size() && at <= data.size(); ++i)
            takeField(sameTypes[i], i + 1 == sameTypes.size());
        return article;
    }
    while (at < data.size()) {
        const char type = data[at++];
        // Without a same-type sequence every field carries its terminator
        // or size, the last one too.
        if (isTextType(type)) {
            const std::size_t end = std::min(data.find('\0', at), data.size());
            add(type, data.substr(at, end - at));
            at = std::min(end + 1, data.size());
        } else {
            takeField(type, false);
        }
    }
    return article;
}

}

// The first known suffix is removed only when something is left before it, so "words.dict.dz"
// gives "words", while ".ifo" alone or a name without a known suffix comes back unchanged.
std::filesystem::path starDictBase(const std::filesystem::path& input)
{
    std::string name = input.string();
    for (std::string_view suffix : { ".ifo", ".idx.gz", ".idx", ".dict.dz", ".dict", ".syn" }) {
        if (name.size() > suffix.size() && name.ends_with(suffix))
            return name.substr(0, name.size() - suffix.size());
    }
    return input;
}

SourceContent readStarDict(const std::filesystem::path& input, const SourceText& text)
{
    const std::string base = starDictBase(input).string();
    const std::string ifoName = base + ".ifo";
    const Ifo ifo = readIfo(ifoName);
    const std::uint64_t wordCount = numberValue(ifo, "wordcount", ifoName);
    // Only the exact value "64" gives eight-byte offsets; a missing or other value means four.
    const int offsetBytes = ifo.value("idxoffsetbits") == "64" ? 8 : 4;
    const std::string sameTypes = ifo.value("sametypesequence").value_or("");

    std::string idxName = base + ".idx";
    // The plain .idx is preferred when both exist, while for the data the .dict.dz is preferred
    // over .dict.
    if (!fileExists(idxName) && fileExists(base + ".idx.gz"))
        idxName = base + ".idx.gz";
    std::string dataName = base + ".dict.dz";
    if (!fileExists(dataName) && fileExists(base + ".dict"))
        dataName = base + ".dict";
    const std::string idx = readWholeFile(idxName);
    const std::string data = readWholeFile(dataName);

    SourceContent content;
    // These are the sizes on disk, so compressed files count with their compressed size.
    content.inputBytes = std::filesystem::file_size(ifoName) + std::filesystem::file_size(idxName)
        + std::filesystem::file_size(dataName);
    // Only the part before the first '-' is kept: "en-GB" gives "en". An empty lang is ignored.
    if (auto lang = ifo.value("lang"); lang && !lang->empty())
        content.localeTag = lang->substr(0, lang->find('-'));

    // The entries in .idx order; synonyms refer to them by that order.
    std::vector<std::size_t> entryArticles;
    std::string decoded;
    std::size_t at = 0;
    std::uint64_t entryNumber = 0;
    while (at < idx.size()) {
        ++entryNumber;
        const std::string where = idxName + ": entry " + std::to_string(entryNumber);
        const std::size_t end = idx.find('\0', at);
        // Each entry is the headword, a NUL, the offset in offsetBytes bytes and a four-byte size;
        // with 32-bit offsets "cat\0" is followed by eight bytes and at moves on by 12.
        if (end == std::string::npos || idx.size() - end - 1 < static_cast<std::size_t>(offsetBytes + 4))
            throw SourceError(where + ": the index is cut short");
        const std::string_view rawWord(idx.data() + at, end - at);
        const auto* numbers = reinterpret_cast<const unsigned char*>(idx.data() + end + 1);
        const std::uint64_t offset = readBigEndian(numbers, offsetBytes);
        const std::uint64_t size = readBigEndian(numbers + offsetBytes, 4);
        at = end + 1 + static_cast<std::size_t>(offsetBytes) + 4;
        // The check is written as two comparisons so that offset + size cannot overflow.
        if (offset > data.size() || size > data.size() - offset)
            throw SourceError(where + ": the article runs past the end of " + dataName + " (offset "
                + std::to_string(offset) + ", size " + std::to_string(size) + ", data " + std::to_string(data.size())
                + " bytes)");
        std::size_t bad = 0;
        std::string word;
        if (!text.toUtf8(rawWord, word, bad))
            throw SourceError(where + ": invalid UTF-8 in the headword");
        const std::string article = articleOf(std::string_view(data).substr(static_cast<std::size_t>(offset),
                                                  static_cast<std::size_t>(size)),
            sameTypes, where);
        if (!text.toUtf8(article, decoded, bad))
            throw SourceError(where + ": invalid UTF-8 in the article of '" + word + "'");
        // This records the entry's position in content.articles, which synonyms look up by .idx
        // order.
        entryArticles.push_back(content.articles.size());
        // The third member is empty for a main entry; a synonym below stores its main entry's
        // headword there.
        content.articles.push_back({ std::move(word), static_cast<std::uint32_t>(content.texts.size()), {} });
        content.texts.push_back(std::move(decoded));
        // A moved-from string is in an unspecified state, so decoded is reset before the next
        // conversion writes into it.
        decoded = std::string();
    }
    // The count must equal the .ifo's wordcount exactly, or the whole dictionary is refused.
    if (entryNumber != wordCount)
        throw SourceError(idxName + ": holds " + std::to_string(entryNumber) + " entries, " + ifoName + " says "
            + std::to_string(wordCount));

    const std::string synName = base + ".syn";
    if (fileExists(synName)) {
        const std::string syn = readWholeFile(synName);
        content.inputBytes += syn.size();
        at = 0;
        entryNumber = 0;
        while (at < syn.size()) {
            ++entryNumber;
            const std::string where = synName + ": entry " + std::to_string(entryNumber);
            // Each synonym is a word, a NUL and a four-byte big-endian number of an entry in .idx
            // order, counted from 0.
            const std::size_t end = syn.find('\0', at);
            if (end == std::string::npos || syn.size() - end - 1 < 4)
                throw SourceError(where + ": the synonym file is cut short");
            const std::string_view rawWord(syn.data() + at, end - at);
            const std::uint64_t target = readBigEndian(reinterpret_cast<const unsigned char*>(syn.data() + end + 1), 4);
            at = end + 5;
            if (target >= entryArticles.size())
                throw SourceError(where + ": refers to entry " + std::to_string(target) + " of " + std::to_string(entryArticles.size()));
            std::size_t bad = 0;
            std::string word;
            if (!text.toUtf8(rawWord, word, bad))
                throw SourceError(where + ": invalid UTF-8 in the synonym");
            // The synonym shows the main entry's article under its own headword.
            const SourceArticle& main = content.articles[entryArticles[static_cast<std::size_t>(target)]];
            // The synonym is built before push_back, because push_back may reallocate and leave
            // main dangling; it shares the main entry's text index rather than copying the text.
            SourceArticle synonym { std::move(word), main.text, main.headword };
            content.articles.push_back(std::move(synonym));
        }
    }
    return content;
}

}
