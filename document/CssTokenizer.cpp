/*
 * Splits CSS text into tokens on demand. next() skips comments, looks at the byte at m_position
 * and hands off to consumeNumeric, consumeIdentLike, consumeString or consumeUrl; each of these
 * moves m_position past what it read. Token text is a view into the input with its escapes left as
 * written, and cssName later turns such a view into the name it spells. CssNesting follows the
 * tokens' brackets so that callers can tell whether a comma, semicolon or brace is at the top
 * level. The code reads positions at and beyond the end through at() and treats -1 from it as the
 * end of the text.
 */
#include "document/CssTokenizer.h"

#include <cmath>

namespace zelbo {

namespace {

bool isWhitespace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isNewline(int c)
{
    return c == '\n' || c == '\r' || c == '\f';
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

int hexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Letters, "_" and every byte of a UTF-8 sequence beyond ASCII.
bool isNameStart(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool isNameCharacter(int c)
{
    return isNameStart(c) || isDigit(c) || c == '-';
}

// Code 0, UTF-16 surrogates and values past 0x10FFFF become U+FFFD. For example, 0xE9 is below
// 0x800 and becomes the two bytes 0xC3 0xA9.
void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}

bool CssToken::opensBlock() const
{
    return type == CssTokenType::Function || type == CssTokenType::OpenParen || type == CssTokenType::OpenBracket
        || type == CssTokenType::OpenBrace;
}

bool CssToken::closesBlock() const
{
    return type == CssTokenType::CloseParen || type == CssTokenType::CloseBracket || type == CssTokenType::CloseBrace;
}

// Each opener pushes the closer it expects; a Function token expects ")". A closer pops only when
// it matches the top, so a stray ")" inside "[" is ignored. Openers beyond Capacity are only
// counted in m_overflow, and while that count is above zero, any closer decrements it without
// checking its kind.
void CssNesting::update(const CssToken& token)
{
    if (token.opensBlock()) {
        const char closer = token.type == CssTokenType::OpenBracket ? ']' : token.type == CssTokenType::OpenBrace ? '}' : ')';
        if (m_depth < Capacity)
            m_closers[m_depth++] = closer;
        else
            ++m_overflow;
    } else if (token.closesBlock()) {
        const char closer = token.type == CssTokenType::CloseBracket ? ']' : token.type == CssTokenType::CloseBrace ? '}' : ')';
        if (m_overflow > 0)
            --m_overflow;
        else if (m_depth > 0 && m_closers[m_depth - 1] == closer)
            --m_depth;
    }
}

// A backslash followed by a newline or by the end of the text is no escape.
bool CssTokenizer::startsEscape(std::size_t index) const
{
    return at(index) == '\\' && at(index + 1) != -1 && !isNewline(at(index + 1));
}

// "-a", "--" and "-\41" start an ident, while "-1" and "-" followed by a space do not.
bool CssTokenizer::startsIdent(std::size_t index) const
{
    const int c = at(index);
    if (c == '-')
        return isNameStart(at(index + 1)) || at(index + 1) == '-' || startsEscape(index + 1);
    if (isNameStart(c))
        return true;
    return startsEscape(index);
}

// "+.5" and ".5" start a number, but "+." and "." alone do not.
bool CssTokenizer::startsNumber(std::size_t index) const
{
    int c = at(index);
    if (c == '+' || c == '-')
        c = at(++index);
    if (isDigit(c))
        return true;
    return c == '.' && isDigit(at(index + 1));
}

// At a backslash that starts an escape: up to six hex digits and one white
// space after them, or any one byte.
void CssTokenizer::skipEscape()
{
    // A byte after the backslash that is not a hex digit is the escaped character itself, and is
    // taken alone.
    ++m_position;
    if (hexValue(at(m_position)) < 0) {
        ++m_position;
        return;
    }
    for (int digits = 0; digits < 6 && hexValue(at(m_position)) >= 0; ++digits)
        ++m_position;
    // One white space ends a hex escape and belongs to it; a CR LF pair counts as that one space.
    if (at(m_position) == '\r' && at(m_position + 1) == '\n')
        m_position += 2;
    else if (isWhitespace(at(m_position)))
        ++m_position;
}

std::string_view CssTokenizer::consumeName()
{
    const std::size_t start = m_position;
    for (;;) {
        if (isNameCharacter(at(m_position)))
            ++m_position;
        else if (startsEscape(m_position))
            skipEscape();
        else
            break;
    }
    // The text is returned raw, escapes included; cssName resolves them.
    return m_text.substr(start, m_position - start);
}

// A number's value from its digits. Only the first 18 significant digits
// count and the exponent is bounded, so any run of digits gives a finite
// value, 0 or an infinity, never a NaN.
CssToken CssTokenizer::consumeNumeric()
{
    double mantissa = 0;
    int significant = 0;
    long exponent = 0;
    bool negative = false;
    if (at(m_position) == '+' || at(m_position) == '-')
        negative = at(m_position++) == '-';
    // Leading zeros leave mantissa at 0 and so never count as significant. After 18 significant
    // digits, further integer digits only raise the exponent and fraction digits are dropped. For
    // "0.005", the three fraction digits take exponent to -3 and mantissa to 5, giving 0.005.
    auto digit = [&](int c, bool fraction) {
        if (significant < 18) {
            mantissa = mantissa * 10 + (c - '0');
            if (mantissa != 0)
                ++significant;
            if (fraction)
                --exponent;
        } else if (!fraction) {
            ++exponent;
        }
    };
    while (isDigit(at(m_position)))
        digit(at(m_position++), false);
    if (at(m_position) == '.' && isDigit(at(m_position + 1))) {
        ++m_position;
        while (isDigit(at(m_position)))
            digit(at(m_position++), true);
    }
    const int e = at(m_position);
    if ((e == 'e' || e == 'E')
        && (isDigit(at(m_position + 1))
            || ((at(m_position + 1) == '+' || at(m_position + 1) == '-') && isDigit(at(m_position + 2))))) {
        ++m_position;
        bool negativeExponent = false;
        if (at(m_position) == '+' || at(m_position) == '-')
            negativeExponent = at(m_position++) == '-';
        // written stops growing at 100000, so a long run of exponent digits cannot overflow the
        // long.
        long written = 0;
        while (isDigit(at(m_position))) {
            if (written < 100000)
                written = written * 10 + (at(m_position) - '0');
            ++m_position;
        }
        exponent += negativeExponent ? -written : written;
    }
    // Clamping to ±400 keeps pow's result finite, zero or infinite. The test for a zero mantissa
    // then avoids 0 times infinity, which would give a NaN.
    if (exponent > 400)
        exponent = 400;
    if (exponent < -400)
        exponent = -400;
    double value = mantissa == 0 ? 0 : mantissa * std::pow(10.0, static_cast<double>(exponent));
    CssToken token;
    token.number = negative ? -value : value;
    // A unit must follow the digits directly: "50%" gives a Percentage, "12px" a Dimension with
    // text "px", and "12 px" a Number followed by white space.
    if (at(m_position) == '%') {
        ++m_position;
        token.type = CssTokenType::Percentage;
    } else if (startsIdent(m_position)) {
        token.type = CssTokenType::Dimension;
        token.text = consumeName();
    } else {
        token.type = CssTokenType::Number;
    }
    return token;
}

CssToken CssTokenizer::consumeIdentLike()
{
    CssToken token;
    token.text = consumeName();
    if (at(m_position) != '(') {
        token.type = CssTokenType::Ident;
        return token;
    }
    ++m_position;
    const std::string_view name = token.text;
    // OR-ing with 0x20 folds the case of the letters, so "URL(" and "Url(" are also recognised.
    const bool isUrl = name.size() == 3 && (name[0] | 0x20) == 'u' && (name[1] | 0x20) == 'r' && (name[2] | 0x20) == 'l';
    if (isUrl) {
        std::size_t look = m_position;
        while (isWhitespace(at(look)))
            ++look;
        // An unquoted address becomes a single Url token. A quoted one, as in url("a"), is a
        // Function token named url followed by an ordinary String token.
        if (at(look) != '"' && at(look) != '\'') {
            // The white space after "(" is passed over here, so it never becomes part of the
            // address.
            m_position = look;
            return consumeUrl();
        }
    }
    token.type = CssTokenType::Function;
    return token;
}

CssToken CssTokenizer::consumeString(char quote)
{
    CssToken token;
    token.type = CssTokenType::String;
    const std::size_t start = ++m_position;
    for (;;) {
        const int c = at(m_position);
        // A string left open at the end of the text is still a String, running to that end.
        if (c == -1 || c == quote) {
            token.text = m_text.substr(start, m_position - start);
            if (c == quote)
                ++m_position;
            return token;
        }
        if (isNewline(c)) {
            // The newline stays for the next token, as browsers read it.
            token.type = CssTokenType::BadString;
            token.text = m_text.substr(start, m_position - start);
            return token;
        }
        // A backslash before a newline continues the string onto the next line, and a backslash at
        // the very end of the text is taken alone. The text keeps these as written.
        if (c == '\\') {
            if (at(m_position + 1) == -1)
                ++m_position;
            else if (at(m_position + 1) == '\r' && at(m_position + 2) == '\n')
                m_position += 3;
            else if (isNewline(at(m_position + 1)))
                m_position += 2;
            else
                skipEscape();
            continue;
        }
        ++m_position;
    }
}

// After "url(" and any white space: the address runs to ")"; a quote,
// "(" or white space inside it makes it a bad one, read to its ")".
CssToken CssTokenizer::consumeUrl()
{
    CssToken token;
    token.type = CssTokenType::Url;
    const std::size_t start = m_position;
    for (;;) {
        const int c = at(m_position);
        if (c == -1 || c == ')') {
            token.text = m_text.substr(start, m_position - start);
            if (c == ')')
                ++m_position;
            return token;
        }
        // White space is allowed only before the closing ")", and it is left out of the text;
        // white space in any other place makes the address bad.
        if (isWhitespace(c)) {
            const std::size_t end = m_position;
            while (isWhitespace(at(m_position)))
                ++m_position;
            if (at(m_position) == ')' || at(m_position) == -1) {
                token.text = m_text.substr(start, end - start);
                if (at(m_position) == ')')
                    ++m_position;
                return token;
            }
            break;
        }
        // Besides quotes and "(", any control byte except tab, or DEL, makes the address bad.
        if (c == '"' || c == '\'' || c == '(' || (c < 0x20 && c != '\t') || c == 0x7F)
            break;
        if (c == '\\') {
            if (!startsEscape(m_position))
                break;
            skipEscape();
            continue;
        }
        ++m_position;
    }
    token.type = CssTokenType::BadUrl;
    // The rest of a bad address is skipped up to ")", passing over escapes so that an escaped ")"
    // does not end it.
    for (;;) {
        const int c = at(m_position);
        if (c == -1)
            return token;
        if (c == ')') {
            ++m_position;
            return token;
        }
        if (startsEscape(m_position))
            skipEscape();
        else
            ++m_position;
    }
}

CssToken CssTokenizer::next()
{
    // Comments are no tokens at all.
    while (at(m_position) == '/' && at(m_position + 1) == '*') {
        // A comment left open swallows the rest of the text, so the next token is End.
        const std::size_t end = m_text.find("*/", m_position + 2);
        m_position = end == std::string_view::npos ? m_text.size() : end + 2;
    }
    CssToken token;
    const int c = at(m_position);
    if (c == -1)
        return token;
    if (isWhitespace(c)) {
        while (isWhitespace(at(m_position)))
            ++m_position;
        token.type = CssTokenType::Whitespace;
        return token;
    }
    if (isDigit(c))
        return consumeNumeric();
    if (isNameStart(c))
        return consumeIdentLike();
    // A case that breaks with type still End falls through to the Delim step below; for example,
    // "#" followed by a space becomes Delim '#'.
    switch (c) {
    case '"':
    case '\'':
        return consumeString(static_cast<char>(c));
    case '#':
        if (isNameCharacter(at(m_position + 1)) || startsEscape(m_position + 1)) {
            token.type = CssTokenType::Hash;
            // This is tested before '#' is passed over, on what follows it. "#a1" can be used as
            // an id in a selector, while "#1a" is a Hash that readSelector rejects.
            token.hashIsIdent = startsIdent(m_position + 1);
            ++m_position;
            token.text = consumeName();
            return token;
        }
        break;
    case '+':
    case '.':
        if (startsNumber(m_position))
            return consumeNumeric();
        break;
    // The checks run in order: a number such as "-5", then the "-->" marker, then an ident such as
    // "-foo"; anything else is a Delim.
    case '-':
        if (startsNumber(m_position))
            return consumeNumeric();
        if (at(m_position + 1) == '-' && at(m_position + 2) == '>') {
            m_position += 3;
            token.type = CssTokenType::Cdc;
            return token;
        }
        if (startsIdent(m_position))
            return consumeIdentLike();
        break;
    case '<':
        if (m_text.substr(m_position, 4) == "<!--") {
            m_position += 4;
            token.type = CssTokenType::Cdo;
            return token;
        }
        break;
    case '@':
        if (startsIdent(m_position + 1)) {
            ++m_position;
            token.type = CssTokenType::AtKeyword;
            token.text = consumeName();
            return token;
        }
        break;
    case '\\':
        if (startsEscape(m_position))
            return consumeIdentLike();
        break;
    case ':':
        token.type = CssTokenType::Colon;
        break;
    case ';':
        token.type = CssTokenType::Semicolon;
        break;
    case ',':
        token.type = CssTokenType::Comma;
        break;
    case '(':
        token.type = CssTokenType::OpenParen;
        break;
    case ')':
        token.type = CssTokenType::CloseParen;
        break;
    case '[':
        token.type = CssTokenType::OpenBracket;
        break;
    case ']':
        token.type = CssTokenType::CloseBracket;
        break;
    case '{':
        token.type = CssTokenType::OpenBrace;
        break;
    case '}':
        token.type = CssTokenType::CloseBrace;
        break;
    default:
        break;
    }
    if (token.type == CssTokenType::End) {
        token.type = CssTokenType::Delim;
        token.delim = static_cast<char>(c);
    }
    // Every single-byte token, Delim included, moves m_position past that one byte.
    ++m_position;
    return token;
}

// The name that `written` spells, with escapes resolved and, when `lower` is set, ASCII A-Z
// lowered; other letters keep their case. For "\41 b" with `lower`, the hex 41 and the space that
// ends it become "a", so the result is "ab". "\." gives ".", and a backslash at the very end is
// kept as it stands.
std::string cssName(std::string_view written, bool lower)
{
    std::string name;
    name.reserve(written.size());
    for (std::size_t i = 0; i < written.size();) {
        char c = written[i];
        if (c == '\\' && i + 1 < written.size()) {
            ++i;
            int digit = hexValue(static_cast<unsigned char>(written[i]));
            if (digit < 0) {
                c = written[i++];
            } else {
                std::uint32_t code = 0;
                // At most six hex digits are read, and the test on i stops the loop at the end of
                // the text.
                for (int digits = 0; digits < 6 && i < written.size() && digit >= 0; ++digits) {
                    code = code * 16 + static_cast<std::uint32_t>(digit);
                    if (++i < written.size())
                        digit = hexValue(static_cast<unsigned char>(written[i]));
                }
                if (i + 1 < written.size() && written[i] == '\r' && written[i + 1] == '\n')
                    i += 2;
                else if (i < written.size() && isWhitespace(static_cast<unsigned char>(written[i])))
                    ++i;
                // A letter spelled by an escape is lowered too, so that "\44 iv" and "div" give
                // the same type name.
                if (lower && code >= 'A' && code <= 'Z')
                    code += 'a' - 'A';
                appendUtf8(name, code);
                continue;
            }
        } else {
            ++i;
        }
        if (lower && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
        name += c;
    }
    return name;
}

}
