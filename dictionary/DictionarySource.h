#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// What the dictionary compiler reads: dictd databases, StarDict dictionaries
// and tab-separated text, each turned into headwords with their articles.
namespace zelbo::dictsource {

// Bad input: a missing file, a truncated index, an offset past the data,
// text that does not decode. The message names the file and the line or
// entry ("words.txt:12: no TAB between headword and article").
class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One headword and its article: an index into SourceContent::texts, since in
// dictd many headwords share one article.
struct SourceArticle {
    std::string headword;
    std::uint32_t text { 0 };
    // For a synonym: the headword of the entry whose article it shows.
    std::string mainHeadword;
};

struct SourceContent {
    std::vector<SourceArticle> articles;
    // The articles' texts, UTF-8 with '\n' between lines.
    std::vector<std::string> texts;
    // The language the source says its headwords are in ("en", "ru_RU").
    std::optional<std::string> localeTag;
    // Bytes read from disk.
    std::uint64_t inputBytes { 0 };
};

// Turns source bytes into UTF-8: UTF-8 input is checked, any other code page
// of the code page table is decoded.
class SourceText {
public:
    // 65001 for UTF-8; the caller has checked that the table has the row.
    explicit SourceText(std::uint32_t codePage);

    // The text as UTF-8. False when UTF-8 input is not valid UTF-8;
    // `badOffset` is then where it goes wrong.
    bool toUtf8(std::string_view bytes, std::string& out, std::size_t& badOffset) const;

private:
    std::int32_t m_row { -1 };
};

// The error for text that is not UTF-8, at a line of a file.
[[noreturn]] void throwInvalidUtf8(const std::string& file, std::uint64_t line, std::string_view what = {});

// How much room to set aside for unpacking a gzip file: the size its trailer
// states, never more than deflate can make of its bytes.
constexpr std::size_t MaxDeflateRatio = 1032;
std::size_t gzipSizeHint(std::string_view packed);

// A whole file, gunzipped when its name ends in ".dz" or ".gz" (a dictzip
// file is a gzip file). Throws SourceError when it cannot be read.
std::string readWholeFile(const std::filesystem::path& path);
bool fileExists(const std::filesystem::path& path);

// dictd: NAME.index with NAME.dict.dz or NAME.dict; `input` names any of
// them or NAME. The metadata entries (00database..., 00-database-...) are
// not articles.
SourceContent readDictd(const std::filesystem::path& input, const SourceText& text);
// NAME for any of those files.
std::filesystem::path dictdBase(const std::filesystem::path& input);

// StarDict 2.4.2 or 3.0.0: NAME.ifo with NAME.idx (or .idx.gz), NAME.dict.dz
// (or .dict) and NAME.syn when present; `input` names any of them or NAME.
// Plain text fields (types m, l, t, y) are kept, markup fields (h, g, x) turned
// into plain lines, other fields left out; each synonym becomes an article
// that shows its main entry's.
SourceContent readStarDict(const std::filesystem::path& input, const SourceText& text);
// NAME for any of those files.
std::filesystem::path starDictBase(const std::filesystem::path& input);

// Lines "headword<TAB>article" where the article writes a line break as \n
// and a backslash as \\.
SourceContent readTabText(const std::filesystem::path& input, const SourceText& text);

// The plain text of a StarDict markup field: tags removed, entities decoded,
// block elements on lines of their own. `type` is 'h' (HTML), 'g' (Pango) or
// 'x' (XDXF).
std::string markupToText(std::string_view markup, char type);

}
