// dictd databases: NAME.index holds one line per headword, "headword<TAB>
// offset<TAB>length" with offset and length in dictd's base-64 digits, and
// NAME.dict (or the dictzip NAME.dict.dz) the articles those ranges point to.

#include "dictionary/DictionarySource.h"

#include <algorithm>
#include <map>
#include <utility>

namespace zelbo::dictsource {

namespace {

// dictd's base-64 digits, most significant first; -1 for a byte that is none.
int digitValue(char c)
{
    // Maps one dictd digit to its value: 'A'–'Z' give 0–25, 'a'–'z' 26–51, '0'–'9' 52–61, '+' 62
    // and '/' 63, so 'B' is 1 and 'a' is 26.
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Reads the digits most significant first, multiplying by 64 per digit, so "Ba" gives 1 × 64 + 26
// = 90; an empty field or any byte outside the alphabet gives nothing.
std::optional<std::uint64_t> decodeNumber(std::string_view digits)
{
    // 10 digits already exceed any file this reads.
    if (digits.empty() || digits.size() > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = digitValue(c);
        if (digit < 0)
            return std::nullopt;
        // With at most 10 digits the value stays below 64^10 = 2^60, so this never wraps in 64
        // bits.
        value = value * 64 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

// dictd keeps facts about the database as entries named 00database... (or
// 00-database-..., and some databases add 00-NAME-... entries of their own).
bool isMetadata(std::string_view headword)
{
    if (headword.starts_with("00database") || headword.starts_with("00-database-"))
        return true;
    // Beyond the two database prefixes, only "00-" followed by a lowercase ASCII letter counts, so
    // "00-abc" is metadata but "00-Abc" and "00-1" are ordinary headwords.
    return headword.size() > 3 && headword.starts_with("00-") && headword[3] >= 'a' && headword[3] <= 'z';
}

bool isLocaleEntry(std::string_view headword)
{
    return headword == "00databaselocale" || headword == "00-database-locale";
}

// The locale entry's article names the locale after its own name line, as in
// "ru_RU.UTF-8".
std::optional<std::string> localeOf(std::string_view article)
{
    // Every line is trimmed of blanks, and the last non-empty one that is not the entry's own name
    // is kept, cut at its first '.' or '@'; "00-database-locale\nru_RU.UTF-8\n" gives "ru_RU". The
    // `<=` bound also visits the empty line after a trailing newline, which is harmless.
    std::string last;
    std::size_t from = 0;
    while (from <= article.size()) {
        const std::size_t end = std::min(article.find('\n', from), article.size());
        std::string_view line = article.substr(from, end - from);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        if (!line.empty() && !isLocaleEntry(line))
            last = std::string(line.substr(0, line.find_first_of(".@")));
        from = end + 1;
    }
    if (last.empty())
        return std::nullopt;
    return last;
}

}

std::filesystem::path dictdBase(const std::filesystem::path& input)
{
    std::string name = input.string();
    // Only the first matching suffix is stripped, and only when something is left before it, so a
    // file named just ".index" stays as it is; a path with none of the suffixes is used as the
    // base itself.
    for (std::string_view suffix : { ".index", ".dict.dz", ".dict" }) {
        if (name.size() > suffix.size() && name.ends_with(suffix))
            return name.substr(0, name.size() - suffix.size());
    }
    return input;
}

SourceContent readDictd(const std::filesystem::path& input, const SourceText& text)
{
    const std::string base = dictdBase(input).string();
    const std::string indexName = base + ".index";
    // The packed data file is preferred; the plain one is used only when the packed one is absent
    // and the plain one exists.
    std::string dataName = base + ".dict.dz";
    if (!fileExists(dataName) && fileExists(base + ".dict"))
        dataName = base + ".dict";
    const std::string index = readWholeFile(indexName);
    const std::string data = readWholeFile(dataName);

    SourceContent content;
    // Counts the data file's size on disk, not the size of what was read into `data`.
    content.inputBytes = index.size() + std::filesystem::file_size(dataName);
    std::uint64_t lineNumber = 0;
    std::size_t from = 0;
    std::string decoded;
    // Texts already decoded, by their range in the data.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint32_t> decodedRanges;
    while (from < index.size()) {
        // Counted before blank lines are skipped, so error messages give the line as an editor
        // shows it.
        ++lineNumber;
        const std::size_t end = std::min(index.find('\n', from), index.size());
        std::string_view line(index.data() + from, end - from);
        from = end + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        std::string_view fields[4];
        std::size_t count = 0;
        // Splits at tabs into at most four fields; the fourth is cut at the next tab, so any
        // further fields are ignored.
        for (std::size_t at = 0; count < 4;) {
            const std::size_t tab = line.find('\t', at);
            fields[count++] = line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at);
            if (tab == std::string_view::npos)
                break;
            at = tab + 1;
        }
        const std::string where = indexName + ":" + std::to_string(lineNumber);
        if (count < 3)
            throw SourceError(where + ": a headword, an offset and a length are needed (is the index cut short?)");
        const auto offset = decodeNumber(fields[1]);
        const auto length = decodeNumber(fields[2]);
        if (!offset || !length)
            throw SourceError(where + ": the offset or length is not in dictd's base-64 digits");
        // The length is checked against the room left after the offset rather than as offset +
        // length, which could wrap; the offset is checked first so that subtraction cannot.
        if (*offset > data.size() || *length > data.size() - *offset)
            throw SourceError(where + ": the article runs past the end of " + dataName + " (offset "
                + std::to_string(*offset) + ", length " + std::to_string(*length) + ", data "
                + std::to_string(data.size()) + " bytes)");

        // A fourth field, where present, keeps the headword as it was written
        // before the index lowered it.
        std::string_view rawHeadword = count == 4 && !fields[3].empty() ? fields[3] : fields[0];
        std::size_t bad = 0;
        std::string headword;
        // The headword is converted before the metadata test, so bad text in a metadata headword
        // still stops the build.
        if (!text.toUtf8(rawHeadword, headword, bad))
            throwInvalidUtf8(indexName, lineNumber, "the headword");
        // Metadata is recognised by the index's own first field and never becomes an article; a
        // locale article that fails to decode is ignored and leaves `localeTag` as it was.
        if (isMetadata(fields[0])) {
            if (isLocaleEntry(fields[0]) && text.toUtf8(std::string_view(data).substr(*offset, *length), decoded, bad))
                content.localeTag = localeOf(decoded);
            continue;
        }
        // Headwords pointing at the same offset and length share one decoded text: two headwords
        // at offset 90, length 40 decode it once, and both refer to the same index in `texts`.
        auto [known, added] = decodedRanges.try_emplace({ *offset, *length }, static_cast<std::uint32_t>(content.texts.size()));
        if (added) {
            const std::string_view raw(data.data() + *offset, static_cast<std::size_t>(*length));
            if (!text.toUtf8(raw, decoded, bad)) {
                // Gives the 1-based data line of the failure by counting newlines from the start
                // of the data up to the article's offset plus `bad`.
                const auto dataLine = 1
                    + std::count(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(*offset + bad), '\n');
                throwInvalidUtf8(dataName, static_cast<std::uint64_t>(dataLine),
                    "the article of '" + headword + "' (" + indexName + " line " + std::to_string(lineNumber) + ")");
            }
            content.texts.push_back(std::move(decoded));
            // Reset after the move so the next conversion starts from a known empty string.
            decoded = std::string();
        }
        // Articles keep index order; `known` points at the new text or the one an earlier headword
        // with the same range added.
        content.articles.push_back({ std::move(headword), known->second, {} });
    }
    return content;
}

}
