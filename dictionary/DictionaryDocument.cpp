/*
 * Shows a Dictionary as a Document with one body whose paragraphs are display lines. lineText
 * finds a line's entry, cuts that line out of the entry's article and keeps the article cached, so
 * a page of lines from one article decodes it only once. getParagraph turns that text into a
 * Paragraph. On the entry's first line it bolds the headword, and on every line it replaces
 * leading spaces with no-break spaces. The lookups map a word to the first line of its entry, and
 * the open functions wrap openDictionary.
 */
#include "dictionary/DictionaryDocument.h"

#include "dictionary/DicqCheck.h"
#include "dictionary/DictionaryFormat.h"

#include <algorithm>

namespace zelbo {

DictionaryDocument::DictionaryDocument(std::unique_ptr<Dictionary> dictionary)
    : m_dictionary(std::move(dictionary))
{
}

std::u16string DictionaryDocument::lineText(std::int32_t line, bool& first) const
{
    // Reset before the range check, so an out-of-range line reports false as well as empty text.
    first = false;
    if (line < 0 || line >= m_dictionary->lineCount())
        return {};
    const std::int32_t entry = m_dictionary->entryAtLine(line);
    // The cache is keyed by entry and is mutable, so const callers such as paragraphLength refill
    // it too.
    if (entry != m_cachedEntry) {
        m_cachedArticle = m_dictionary->articleText(entry);
        m_cachedFirstLine = m_dictionary->lineOfEntry(entry);
        m_cachedEntry = entry;
    }
    const std::u16string& article = m_cachedArticle;
    const std::int32_t firstLine = m_cachedFirstLine;
    first = line == firstLine;
    std::size_t start = 0;
    for (std::int32_t skip = line - firstLine; skip > 0; --skip) {
        const std::size_t feed = article.find(u'\n', start);
        // The empty line after the article, or a line the article lacks.
        if (feed == std::u16string::npos)
            return {};
        start = feed + 1;
    }
    // With no '\n' after start, find gives npos, which min turns into the article's size, so the
    // last line runs to the end.
    const std::size_t end = std::min(article.find(u'\n', start), article.size());
    return article.substr(start, end - start);
}

void DictionaryDocument::getParagraph(Paragraph& out, std::int32_t, std::int32_t index)
{
    // Cleared first, so an empty or out-of-range line yields an empty paragraph.
    out = Paragraph {};
    bool first = false;
    std::u16string text = lineText(index, first);
    if (text.empty())
        return;
    // Only the run of leading spaces changes; the first other unit ends the loop.
    for (char16_t& unit : text) {
        if (unit != u' ')
            break;
        unit = u'\u00A0';
    }
    out.text = SharedArray<char16_t>::copyOf(text);
    out.attributes = SharedArray<std::uint16_t>(text.size());
    out.length = static_cast<std::int32_t>(text.size());
    if (first) {
        // Leading spaces are already U+00A0 here, so indentation never ends the bold run. For "cat
        // n. animal" the first pair is at 3, so 3 units are bold; with no pair the whole line is
        // bold.
        const std::size_t pair = text.find(u"  ");
        const std::size_t bold = pair == std::u16string::npos ? text.size() : pair;
        std::fill_n(out.attributes.data(), bold, CharAttribute::Bold);
    }
}

std::int32_t DictionaryDocument::paragraphCount(std::int32_t) const
{
    return m_dictionary->lineCount();
}

std::int32_t DictionaryDocument::paragraphLength(std::int32_t, std::int32_t index) const
{
    bool first = false;
    return static_cast<std::int32_t>(lineText(index, first).size());
}

std::int32_t DictionaryDocument::paragraphStart(std::int32_t, std::int32_t index) const
{
    // Each line counts as one character, so a paragraph starts at its own index, kept within
    // 0..lineCount.
    return std::clamp(index, 0, m_dictionary->lineCount());
}

std::int32_t DictionaryDocument::bodyLength(std::int32_t) const
{
    return m_dictionary->lineCount();
}

std::int32_t DictionaryDocument::paragraphAt(std::int32_t, std::int32_t charOffset) const
{
    // Offsets outside 0..lineCount map to paragraph 0 rather than being clamped.
    return charOffset >= 0 && charOffset <= m_dictionary->lineCount() ? charOffset : 0;
}

bool DictionaryDocument::lookupWord(std::u16string_view word, Position& out)
{
    std::int32_t entry = 0;
    int kind = 0;
    // The lookup's kind is discarded, so a nearest-headword answer counts as found.
    if (!m_dictionary->lookup(word, entry, kind))
        return false;
    out = Position { m_dictionary->lineOfEntry(entry), 0, 0 };
    return true;
}

std::optional<DictionaryAnswer> DictionaryDocument::answer(std::u16string_view word)
{
    std::int32_t entry = 0;
    DictionaryAnswer found;
    if (!m_dictionary->lookup(word, entry, found.kind))
        return std::nullopt;
    found.position = { m_dictionary->lineOfEntry(entry), 0, 0 };
    bool first = false;
    // Reading the entry's first line here also loads that article into the cache.
    const std::u16string line = lineText(found.position.paragraph, first);
    found.headword = headwordOfLine(line);
    return found;
}

std::int32_t DictionaryDocument::encoding() const
{
    return m_dictionary->facts().codePageRow;
}

std::unique_ptr<DictionaryDocument> openDictionaryDocument(const std::string& path, std::string& message,
    const std::vector<std::filesystem::path>& hunspellFolders)
{
    Message why;
    auto document = openDictionaryDocument(path, why, hunspellFolders);
    message = why.text();
    return document;
}

std::unique_ptr<DictionaryDocument> openDictionaryDocument(const std::string& path, Message& message,
    const std::vector<std::filesystem::path>& hunspellFolders)
{
    auto dictionary = openDictionary(path, message, hunspellFolders);
    if (!dictionary)
        return nullptr;
    return std::make_unique<DictionaryDocument>(std::move(dictionary));
}

}
