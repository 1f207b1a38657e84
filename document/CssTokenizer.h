#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelbo {

enum class CssTokenType : std::uint8_t {
    End,
    Whitespace,
    Ident,
    Function, // a name and "(": the arguments follow as tokens, up to a CloseParen
    AtKeyword,
    Hash,
    String,
    BadString,
    Url,
    BadUrl,
    Number,
    Percentage,
    Dimension,
    Colon,
    Semicolon,
    Comma,
    OpenParen,
    CloseParen,
    OpenBracket,
    CloseBracket,
    OpenBrace,
    CloseBrace,
    Cdo, // <!--
    Cdc, // -->
    Delim,
};

// One token; its text is a view into the tokenized text.
struct CssToken {
    CssTokenType type { CssTokenType::End };
    // The name of an ident, function, at-keyword or hash, the unit of a
    // dimension, as written (escapes not yet decoded: see cssName).
    std::string_view text;
    double number { 0 }; // of a number, percentage or dimension
    char delim { 0 };
    bool hashIsIdent { false }; // the hash's name is an identifier (an id selector may use it)

    bool isDelim(char c) const { return type == CssTokenType::Delim && delim == c; }
    // Opens a block that a later token closes: a function, "(", "[" or "{".
    bool opensBlock() const;
    bool closesBlock() const;
};

// Splits CSS text into tokens, one at a time, in the way browsers do:
// comments vanish, strings, escapes and url() hold any punctuation, and
// every byte belongs to some token. Linear in the text, never recursive.
class CssTokenizer {
public:
    explicit CssTokenizer(std::string_view text) : m_text(text) { }

    // The next token, or End (again and again) at the end of the text.
    CssToken next();

private:
    bool startsEscape(std::size_t at) const;
    bool startsIdent(std::size_t at) const;
    bool startsNumber(std::size_t at) const;
    void skipEscape();
    std::string_view consumeName();
    CssToken consumeNumeric();
    CssToken consumeIdentLike();
    CssToken consumeString(char quote);
    CssToken consumeUrl();
    int at(std::size_t index) const { return index < m_text.size() ? static_cast<unsigned char>(m_text[index]) : -1; }

    std::string_view m_text;
    std::size_t m_position { 0 };
};

// The blocks a run of tokens has opened and not yet closed, so that a ";"
// or "}" inside parentheses, brackets or braces ends nothing. A closer that
// does not match the innermost opener is an ordinary token, as in browsers.
// Blocks nested deeper than the stack holds are counted only.
class CssNesting {
public:
    bool empty() const { return m_depth == 0 && m_overflow == 0; }
    // Opens or closes a block for the token; other tokens change nothing.
    void update(const CssToken& token);

private:
    static constexpr std::size_t Capacity = 256;
    char m_closers[Capacity] {};
    std::size_t m_depth { 0 };
    std::size_t m_overflow { 0 };
};

// A name as written, its escapes decoded (as UTF-8); lower-cased in ASCII
// when `lower` is set, the form keywords and properties are compared in.
std::string cssName(std::string_view written, bool lower);

}
