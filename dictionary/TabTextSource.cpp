// Tab-separated text: one article per line, "headword<TAB>article", the
// article writing a line break as \n and a backslash as \\.

#include "dictionary/DictionarySource.h"

#include <algorithm>

namespace zelbo::dictsource {

namespace {

std::string unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            out += text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool isBlank(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

}

SourceContent readTabText(const std::filesystem::path& input, const SourceText& text)
{
    const std::string name = input.string();
    const std::string bytes = readWholeFile(input);
    SourceContent content;
    content.inputBytes = std::filesystem::file_size(input);
    // A UTF-8 byte order mark is skipped once, at the start.
    std::size_t from = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    std::uint64_t lineNumber = 0;
    std::string decoded;
    while (from < bytes.size()) {
        ++lineNumber;
        const std::size_t end = std::min(bytes.find('\n', from), bytes.size());
        std::string_view line(bytes.data() + from, end - from);
        from = end + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // Blank lines are skipped but still counted, so error messages give the line number in the
        // file.
        if (isBlank(line))
            continue;
        std::size_t bad = 0;
        if (!text.toUtf8(line, decoded, bad))
            throwInvalidUtf8(name, lineNumber);
        // The first TAB splits the line; later ones belong to the article, and the headword is not
        // unescaped.
        const std::size_t tab = decoded.find('\t');
        if (tab == std::string::npos)
            throw SourceError(name + ":" + std::to_string(lineNumber) + ": no TAB between headword and article");
        content.articles.push_back({ decoded.substr(0, tab), static_cast<std::uint32_t>(content.texts.size()), {} });
        // Each article gets the next slot of content.texts, so texts and articles stay in step.
        content.texts.push_back(unescape(std::string_view(decoded).substr(tab + 1)));
    }
    return content;
}

}
