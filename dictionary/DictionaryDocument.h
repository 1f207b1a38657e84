#pragma once

#include "dictionary/Dictionary.h"
#include "platform/Message.h"
#include "document/Document.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

// What a dictionary answers for a word: where the entry shown for it starts
// (body 0), whether that entry is the word's own (LookupKind::Exact) or the
// nearest headword, and the entry's headword: its first line up to two
// consecutive spaces, the part shown bold.
struct DictionaryAnswer {
    Position position;
    int kind { LookupKind::Exact };
    std::u16string headword;
};

// A dictionary read as a book: one body whose paragraphs are the display lines
// of all articles in order, each article followed by an empty line. Every line
// counts as one unit of the body's character numbering, so paragraphStart and
// paragraphAt are the identity. The headword part of an article's first line
// (up to the first two consecutive spaces) is bold; leading spaces become
// no-break spaces so that indentation survives layout.
class DictionaryDocument final : public Document {
public:
    explicit DictionaryDocument(std::unique_ptr<Dictionary> dictionary);

    void getParagraph(Paragraph& out, std::int32_t body, std::int32_t index) override;
    std::int32_t paragraphCount(std::int32_t body) const override;
    std::int32_t paragraphLength(std::int32_t body, std::int32_t index) const override;
    std::int32_t paragraphStart(std::int32_t body, std::int32_t index) const override;
    std::int32_t bodyLength(std::int32_t body) const override;
    std::int32_t paragraphAt(std::int32_t body, std::int32_t charOffset) const override;
    // The word's entry (any kind of answer), at the start of its first line.
    bool lookupWord(std::u16string_view word, Position& out) override;
    // The same lookup, telling what kind of answer it is; nothing when the
    // search fails outright.
    std::optional<DictionaryAnswer> answer(std::u16string_view word);

    // Not loaded through the book formats.
    std::int32_t format() const override { return -1; }
    std::int32_t encoding() const override;

    Dictionary& dictionary() const { return *m_dictionary; }

private:
    // The display line's text; `first` tells whether it is its entry's first.
    std::u16string lineText(std::int32_t line, bool& first) const;

    std::unique_ptr<Dictionary> m_dictionary;
    // The article of the lines asked for last: a page asks for each of its
    // lines, mostly of one article, and decoding it again for every line
    // would make a long article's page quadratic.
    mutable std::int32_t m_cachedEntry { -1 };
    mutable std::int32_t m_cachedFirstLine { 0 };
    mutable std::u16string m_cachedArticle;
};

// Opens the dictionary at `path` as a document; nothing, with the message of
// openDictionary, when it does not open.
std::unique_ptr<DictionaryDocument> openDictionaryDocument(const std::string& path, Message& message,
    const std::vector<std::filesystem::path>& hunspellFolders);
std::unique_ptr<DictionaryDocument> openDictionaryDocument(const std::string& path, std::string& message,
    const std::vector<std::filesystem::path>& hunspellFolders);

}
