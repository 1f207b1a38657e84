// XmlDocument::Parser::Quick: a reader of well-formed UTF-8 XML for the
// common book, several times faster than expat. It hands the Builder the
// events expat would, through the same handlers, and gives up on anything it
// does not know for certain to be well formed the way expat reads it: expat
// then reads the book from the start, so every error, encoding and document
// type still gets expat's answer. It never accepts what expat refuses.

#include "document/XmlDocumentParser.h"

#include "document/XmlDocumentBuilder.h"
#include "encodings/CodePageTable.h"
#include "sources/ByteStream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

namespace {

// A token longer than this (a tag of megabytes) is left to expat, which keeps
// its memory in the document's budget.
constexpr std::size_t MaxPending = 4u << 20;
// Text is given in parts only past this length.
constexpr std::size_t MaxWholeText = 1u << 20;
// A reference is at most this long ("&#x0010FFFF;" and the like).
constexpr std::ptrdiff_t MaxReference = 16;

// Byte classes of text. Plain bytes need no look.
enum : unsigned char {
    Plain,
    Special, // '<', '&', ']', CR, LF
    Multi, // a UTF-8 lead or continuation byte
    Forbidden, // a control character XML does not allow
};

constexpr std::array<unsigned char, 256> textClasses()
{
    std::array<unsigned char, 256> classes {};
    for (int b = 0; b < 0x20; ++b)
        classes[b] = Forbidden;
    classes['\t'] = Plain;
    classes['\n'] = Special;
    classes['\r'] = Special;
    classes['<'] = Special;
    classes['&'] = Special;
    classes[']'] = Special;
    for (int b = 0x80; b < 0x100; ++b)
        classes[b] = Multi;
    return classes;
}

constexpr std::array<unsigned char, 256> TextClass = textClasses();

// The bytes that end a stretch of text: markup, references, "]" (of a
// "]]>"), line ends and control characters.
constexpr std::array<bool, 256> textStops()
{
    std::array<bool, 256> stops {};
    for (int b = 0; b < 256; ++b)
        stops[b] = TextClass[b] == Special || TextClass[b] == Forbidden;
    return stops;
}

constexpr std::array<bool, 256> TextStop = textStops();

bool isSpace(unsigned char b)
{
    return b == ' ' || b == '\t' || b == '\n' || b == '\r';
}

const unsigned char* skipSpace(const unsigned char* p, const unsigned char* end)
{
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

bool isNameStart(unsigned char b)
{
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b == ':';
}

bool isNameChar(unsigned char b)
{
    return isNameStart(b) || (b >= '0' && b <= '9') || b == '-' || b == '.';
}

// A character reference's code, when XML allows it as a character.
bool allowedCharacter(std::uint32_t code)
{
    if (code < 0x20)
        return code == '\t' || code == '\n' || code == '\r';
    if (code >= 0xD800 && code <= 0xDFFF)
        return false;
    return code != 0xFFFE && code != 0xFFFF && code <= 0x10FFFF;
}

int encodeUtf8(std::uint32_t code, char* out)
{
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

// UTF-8 validation as an automaton whose states are bit offsets: the row of a
// byte holds, at each state's offset, the offset of the state it leads to, so
// a step is one shift (no load waits on the step before). Error is offset 0,
// where every row holds 0. U+FFFE and U+FFFF are looked for apart.
namespace utf8 {

enum State : unsigned {
    Error = 0,
    Accept = 6,
    Need1 = 12, // one continuation byte
    Need2 = 18,
    Need3 = 24,
    AfterE0 = 30, // A0-BF, then one more
    AfterED = 36, // 80-9F (no surrogates), then one more
    AfterF0 = 42, // 90-BF, then two more
    AfterF4 = 48, // 80-8F (up to U+10FFFF), then two more
};

constexpr std::uint64_t row(unsigned b)
{
    auto to = [](State from, State next) { return std::uint64_t { next } << from; };
    std::uint64_t r = 0;
    if (b < 0x80)
        r |= to(Accept, Accept);
    else if (b >= 0xC2 && b <= 0xDF)
        r |= to(Accept, Need1);
    else if (b == 0xE0)
        r |= to(Accept, AfterE0);
    else if (b == 0xED)
        r |= to(Accept, AfterED);
    else if (b >= 0xE1 && b <= 0xEF)
        r |= to(Accept, Need2);
    else if (b == 0xF0)
        r |= to(Accept, AfterF0);
    else if (b >= 0xF1 && b <= 0xF3)
        r |= to(Accept, Need3);
    else if (b == 0xF4)
        r |= to(Accept, AfterF4);
    if (b >= 0x80 && b <= 0xBF) {
        r |= to(Need1, Accept) | to(Need2, Need1) | to(Need3, Need2);
        if (b >= 0xA0)
            r |= to(AfterE0, Need1);
        if (b <= 0x9F)
            r |= to(AfterED, Need1);
        if (b >= 0x90)
            r |= to(AfterF0, Need2);
        if (b <= 0x8F)
            r |= to(AfterF4, Need2);
    }
    return r;
}

constexpr std::array<std::uint64_t, 256> rows()
{
    std::array<std::uint64_t, 256> table {};
    for (unsigned b = 0; b < 256; ++b)
        table[b] = row(b);
    return table;
}

constexpr std::array<std::uint64_t, 256> Rows = rows();

// Whether the bytes are whole UTF-8 characters that XML allows (control
// characters aside, which the callers look for).
bool valid(const unsigned char* p, const unsigned char* end)
{
    std::uint64_t state = Accept;
    for (const unsigned char* q = p; q < end; ++q)
        state = Rows[*q] >> (state & 63);
    if ((state & 63) != Accept)
        return false;
    // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are not characters.
    for (const void* found = std::memchr(p, 0xEF, static_cast<std::size_t>(end - p)); found;) {
        const auto* f = static_cast<const unsigned char*>(found);
        if (end - f >= 3 && f[1] == 0xBF && f[2] >= 0xBE)
            return false;
        ++f;
        found = f < end ? std::memchr(f, 0xEF, static_cast<std::size_t>(end - f)) : nullptr;
    }
    return true;
}

// The length of the UTF-8 character at `p` (not ASCII): 0 when it is not one
// XML allows (malformed, a surrogate, U+FFFE or U+FFFF), -1 when `end` cuts
// it short. Its bytes go through the same automaton as text.
int characterLength(const unsigned char* p, const unsigned char* end)
{
    std::uint64_t state = Accept;
    for (const unsigned char* q = p; q < end; ++q) {
        state = (Rows[*q] >> state) & 63;
        if (state == Error)
            return 0;
        if (state == Accept) // whole: U+FFFE and U+FFFF are refused by valid
            return valid(p, q + 1) ? static_cast<int>(q + 1 - p) : 0;
    }
    return -1;
}

// Where the last character before `end` starts when the bytes stop inside it,
// else `end`: the text before it can be read while the rest is awaited.
const unsigned char* wholeEnd(const unsigned char* start, const unsigned char* end)
{
    for (int back = 1; back <= 3 && end - back >= start; ++back) {
        const unsigned b = end[-back];
        if (b < 0x80)
            return end;
        if (b >= 0xC0) {
            const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            return length > back ? end - back : end;
        }
    }
    return end;
}

}

// The replacement of a reference by what stands between its '&' and ';': the
// five predefined entities and character codes ("#N", "#xH") XML allows.
// Gives its UTF-8 length, or 0 for a reference this reader does not take.
int resolveReference(std::string_view name, char* out)
{
    constexpr std::pair<std::string_view, char> Predefined[] = {
        { "lt", '<' }, { "gt", '>' }, { "amp", '&' }, { "quot", '"' }, { "apos", '\'' },
    };
    for (const auto& [entity, replacement] : Predefined) {
        if (name == entity) {
            out[0] = replacement;
            return 1;
        }
    }
    if (name.size() < 2 || name[0] != '#')
        return 0;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty())
        return 0;
    std::uint32_t code = 0;
    for (char d : digits) {
        std::uint32_t value;
        if (d >= '0' && d <= '9')
            value = static_cast<std::uint32_t>(d - '0');
        else if (hex && d >= 'a' && d <= 'f')
            value = static_cast<std::uint32_t>(d - 'a' + 10);
        else if (hex && d >= 'A' && d <= 'F')
            value = static_cast<std::uint32_t>(d - 'A' + 10);
        else
            return 0;
        code = code * (hex ? 16 : 10) + value;
        if (code > 0x10FFFF)
            return 0;
    }
    return allowedCharacter(code) ? encodeUtf8(code, out) : 0;
}

// The ';' that ends the reference at `p` (its '&'), when it is within the
// longest reference this reader takes.
const unsigned char* referenceEnd(const unsigned char* p, const unsigned char* end)
{
    return static_cast<const unsigned char*>(
        std::memchr(p, ';', static_cast<std::size_t>(std::min<std::ptrdiff_t>(end - p, MaxReference))));
}

}

class XmlDocument::Parser::Quick {
public:
    explicit Quick(Parser& parser)
        : m_parser(parser)
        , m_document(parser.m_document)
        , m_blockSize(std::max<std::size_t>(parser.m_document.stream().blockSize(), 64))
    {
    }

    // False when the book is left to expat.
    bool run();

private:
    // What a step made of the bytes before it.
    enum class Step {
        Done, // went on past what it read
        More, // needs bytes past the end of the buffer
        Refuse, // the book is not one this reader takes
    };

    bool fill();
    Step declaration();
    Step prolog();
    Step markup();
    Step text();
    Step cdata();
    Step reference();
    Step startTag();
    Step endTag();
    Step comment();
    // Past an attribute's name: white space, '=', white space and the
    // value's opening quote, which `p` ends past.
    Step valueOpening(const unsigned char*& p, unsigned char& quote) const;
    // Reads an attribute value's text from `p` (past its quote) into
    // m_strings, normalised as XML asks; `p` ends past the closing quote.
    Step attributeValue(const unsigned char*& p, unsigned char quote);
    // Gives text of the buffer (or, for a reference, its replacement) to the
    // handler, with the bytes of the source it stands for.
    void deliver(const char* text, std::size_t length, std::size_t at, std::size_t count);
    // A line end (LF, CR LF or CR) at the position, given as "\n" alone.
    Step lineEnd();
    void rethrowFailure() const
    {
        if (m_parser.m_failure)
            std::rethrow_exception(m_parser.m_failure);
    }

    const unsigned char* at(std::size_t index) const { return m_buffer.get() + index; }
    const unsigned char* end() const { return m_buffer.get() + m_end; }

    Parser& m_parser;
    XmlDocument& m_document;
    const std::size_t m_blockSize;

    std::unique_ptr<unsigned char[]> m_buffer;
    std::size_t m_capacity { 0 };
    std::size_t m_position { 0 }; // what has been read of the buffer
    std::size_t m_end { 0 };
    std::uint64_t m_base { 0 }; // the source offset of the buffer's first byte
    bool m_final { false };

    int m_depth { 0 };
    bool m_rootDone { false };
    bool m_inCdata { false };
    // The names of the open elements, one after the other, and their ends.
    std::string m_openNames;
    std::vector<std::size_t> m_openEnds;
    // Names and values of a start tag, each ended by a zero byte.
    std::string m_strings;
    std::vector<std::size_t> m_offsets;
    std::vector<const char*> m_attributes;
};

bool XmlDocument::Parser::parseQuickly(bool told)
{
    XmlDocument& doc = m_document;
    m_protocolEncoding = told;
    doc.setEncoding(-1);
    doc.m_sourceEncoding = SourceEncoding::Utf8;
    m_ascii = false;
    doc.stream().seek(0);
    Quick quick(*this);
    const bool taken = quick.run();
    doc.m_quickEvent = {}; // its bytes were the reader's buffer
    if (!taken)
        return false;
    m_builder.finish();
    settleEncodingRow();
    return true;
}

bool XmlDocument::Parser::Quick::fill()
{
    if (m_final)
        return false;
    // The bytes not yet read move to the front.
    if (m_position > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_position, m_end - m_position);
        m_base += m_position;
        m_end -= m_position;
        m_position = 0;
    }
    if (m_end > MaxPending)
        return false;
    if (m_capacity < m_end + m_blockSize) {
        const std::size_t capacity = std::max(m_end + m_blockSize, 2 * std::max(m_capacity, m_blockSize));
        auto grown = std::make_unique_for_overwrite<unsigned char[]>(capacity);
        if (m_end)
            std::memcpy(grown.get(), m_buffer.get(), m_end);
        m_buffer = std::move(grown);
        m_capacity = capacity;
    }
    const int size = static_cast<int>(m_blockSize);
    const int read = std::max(m_document.stream().read(m_buffer.get() + m_end, size), 0);
    m_end += static_cast<std::size_t>(read);
    m_final = read < size;
    return true;
}

bool XmlDocument::Parser::Quick::run()
{
    if (!fill())
        return false;
    // Two-byte encodings, and whatever the first bytes do not tell, are
    // expat's to settle.
    if (m_end >= 2 && (m_buffer[0] == 0 || m_buffer[1] == 0 || m_buffer[0] == 0xFE || m_buffer[0] == 0xFF))
        return false;
    if (m_end >= 3 && m_buffer[0] == 0xEF && m_buffer[1] == 0xBB && m_buffer[2] == 0xBF)
        m_position = 3;
    for (Step step = declaration(); step != Step::Done; step = declaration()) {
        if (step == Step::Refuse || !fill())
            return false;
    }
    for (;;) {
        if (m_position == m_end) {
            if (m_final)
                break;
            if (!fill())
                return false;
            continue;
        }
        Step step;
        if (m_inCdata)
            step = cdata();
        else if (m_depth == 0)
            step = prolog();
        else if (m_buffer[m_position] == '<')
            step = markup();
        else
            step = text();
        rethrowFailure();
        if (step == Step::Refuse)
            return false;
        if (step == Step::More && !fill())
            return false;
    }
    return m_rootDone && m_depth == 0 && !m_inCdata;
}

// The XML declaration, when the book starts with one: only UTF-8 is read
// here, by any of its names ("utf8" as expat is told it too).
XmlDocument::Parser::Quick::Step XmlDocument::Parser::Quick::declaration()
{
    const unsigned char* p = at(m_position);
    const unsigned char* e = end();
    constexpr std::string_view Open = "<?xml";
    if (static_cast<std::size_t>(e - p) < Open.size() + 1)
        return m_final ? Step::Done : Step::More;
    if (std::memcmp(p, Open.data(), Open.size()) != 0)
        return Step::Done;
    p += Open.size();
    if (!isSpace(*p))
        return Step::Refuse; // a processing instruction such as "xml-stylesheet"
    // version, then encoding and standalone, each optional, in that order.
    constexpr std::string_view Names[] = { "version", "encoding", "standalone" };
    std::size_t next = 0;
    for (;;) {
        const unsigned char* spaceStart = p;
        p = skipSpace(p, e);
        if (e - p < 2)
            return Step::More;
        if (p[0] == '?' && p[1] == '>') {
            if (next == 0)
                return Step::Refuse;
            m_position = static_cast<std::size_t>(p + 2 - m_buffer.get());
            return Step::Done;
        }
        if (p == spaceStart)
            return Step::Refuse;
        const unsigned char* nameStart = p;
        while (p < e && isNameChar(*p))
            ++p;
        std::string_view name(reinterpret_cast<const char*>(nameStart), static_cast<std::size_t>(p - nameStart));
        if (p == e)
            return Step::More;
        const auto known = static_cast<std::size_t>(std::find(std::begin(Names), std::end(Names), name) - std::begin(Names));
        // The version first, then the others in their order, each once.
        if (known == 3 || known < next || (next == 0 && known != 0))
            return Step::Refuse;
        next = known;
        unsigned char quote = 0;
        if (Step step = valueOpening(p, quote); step != Step::Done)
            return step;
        const unsigned char* valueStart = p;
        while (p < e && *p != quote) {
            const unsigned char c = *p;
            const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                || c == '_' || c == '-' || (next == 0 && c == ':');
            if (!allowed)
                return Step::Refuse;
            ++p;
        }
        if (p == e)
            return Step::More;
        std::string_view value(reinterpret_cast<const char*>(valueStart), static_cast<std::size_t>(p - valueStart));
        ++p;
        if (value.empty())
            return Step::Refuse;
        // A code page the reader was told overrides the declared one.
        if (next == 1 && !((value[0] >= 'a' && value[0] <= 'z') || (value[0] >= 'A' && value[0] <= 'Z')))
            return Step::Refuse;
        if (next == 1 && !m_parser.m_protocolEncoding && !equalsIgnoringAsciiCase(value, "UTF-8")
            && platformEncodingName(value) != "UTF-8")
            return Step::Refuse;
        if (next == 2 && value != "yes" && value != "no")
            return Step::Refuse;
        if (next == 0 && value.substr(0, 2) != "1.")
            return Step::Refuse;
        ++next;
    }
}

// Before and after the root element: white space and comments.
XmlDocument::Parser::Quick::Step XmlDocument::Parser::Quick::prolog()
{
    const unsigned char* p = at(m_position);
    const unsigned char* e = end();
    p = skipSpace(p, e);
    m_position = static_cast<std::size_t>(p - m_buffer.get());
    if (p == e)
        return Step::Done;
    if (*p != '<')
        return Step::Refuse;
    if (e - p < 4)
        return Step::More;
    if (p[1] == '!')
        return p[2] == '-' && p[3] == '-' ? comment() : Step::Refuse;
    if (m_rootDone || !isNameStart(p[1]))
        return Step::Refuse;
    return startTag();
}

XmlDocument::Parser::Quick::Step XmlDocument::Parser::Quick::markup()
{
    const unsigned char* p = at(m_position);
    const auto available = end() - p;
    if (available < 2)
        return Step::More;
    if (p[1] == '/')
        return endTag();
    if (p[1] == '!') {
        if (available < 9)
            return Step::More;
        if (p[2] == '-' && p[3] == '-')
            return comment();
        if (std::memcmp(p + 2, "[CDATA[", 7) == 0) {
            m_position += 9;
            m_inCdata = true;
            startCdata(&m_parser);
            return Step::Done;
        }
        return Step::Refuse;
    }
    if (!isNameStart(p[1]))
        return Step::Refuse;
    return startTag();
}

void XmlDocument::Parser::Quick::deliver(const char* text, std::size_t length, std::size_t at, std::size_t count)
{
    m_document.m_quickEvent = { m_base + at, static_cast<int>(count), reinterpret_cast<const char*>(m_buffer.get() + at) };
    characterData(&m_parser, text, static_cast<int>(length));
}

XmlDocument::Parser::Quick::Step XmlDocument::Parser::Quick::lineEnd()
{
    const unsigned char* p = at(m_position);
    const auto available = end() - p;
    if (*p == '\r' && available < 2 && !m_final)
        return Step::More;
    const std::size_t count = *p == '\r' && available >= 2 && p[1] == '\n' ? 2 : 1;
    deliver("\n", 1, m_position, count);
    m_position += count;
    return Step::Done;
}

// Character data up to the next markup, reference or line end, or to the
// end of the buffer; a line end is delivered alone, as "\n".
XmlDocument::Parser::Quick::Step XmlDocument::Parser::Quick::text()
{
    const unsigned char* start = at(m_position);
    const unsigned char* e = end();
    const unsigned char* p = start;
    bool cut = false; // the buffer ends inside a character or a "]]>"
    for (;;) {
        while (p < e && !TextStop[*p])
            ++p;
        if (p == e || *p != ']')
            break;
        if (e - p < 3) {
            cut = true;
            break;
        }
        if (p[1] == ']' && p[2] == '>')
            return Step::Refuse;
        ++p;
    }
    if ((p == e || cut) && !m_final) {
        // Text is given whole up to where it stops, whatever the blocks, so
        // that the runs do not depend on them; only a stretch too long to
        // wait for is given in parts.
        if (static_cast<std::size_t>(p - start) < MaxWholeText)
            return Step::More;
        const unsigned char* whole = utf8::wholeEnd(start, p);
        cut = cut || whole != p;
        p = whole;
    }
    if (p > start) {
        if (!utf8::valid(start, p))
            return Step::Refuse;
        const auto length = static_cast<std::size_t>(p - start);
        deliver(reinterpret_cast<const char*>(start), length, m_position, length);
        m_position += length;
        return Step::Done;
    }
    if (cut || p == e)
        return m_final ? Step::Refuse : Step::More;
    switch (*p) {
    case '&':
        return reference();
    case '\n':
    case '\r':
        return lineEnd();
    case '<':
        return markup();
    default: // a control character
        return Step::Refuse;
    }
}

// Inside a CDATA section: its text up to "]]>" in the pieces expat gives,
// which end before every "]" and line end.
XmlDocument::Parser::Quick::Step XmlDocument::Parser::Quick::cdata()
{
    const unsigned char* start = at(m_position);
    const unsigned char* e = end();
    const unsigned char* p = start;
    if (*p == ']') {
        if (e - p < 3)
            return Step::More;
        if (p[1] == ']' && p[2] == '>') {
            m_position += 3;
            m_inCdata = false;
            endCdata(&m_parser);
            return Step::Done;
        }
        if (p[1] == ']') {
            deliver("]", 1, m_position, 1);
            ++m_position;
            return Step::Done;
        }
        ++p; // "]" opens the piece that follows it
    } else if (*p == '\r' || *p == '\n') {
        return lineEnd();
    }
    bool cut = false;
    while (p < e) {
        const unsigned char b = *p;
        const unsigned char c = TextClass[b];
        if (c == Plain || b == '<' || b == '&') {
            ++p;
            continue;
        }
        if (c == Multi) {
            const int length = utf8::characterLength(p, e);
            if (length == 0)
                return Step::Refuse;
            if (length < 0) {
                cut = true;
                break;
            }
            p += length;
            continue;
        }
        if (c == Forbidden)
            return Step::Refuse;
        break; // "]" or a line end
    }
    if ((p == e || cut) && static_cast<std::size_t>(p - start) < MaxWholeText)
        return Step::More; // the section's end is wanted anyway
    if (p == start)
        return Step::Refuse;
    const auto length = static_cast<std::size_t>(p - start);
    deliver(reinterpret_cast<const char*>(start), length, m_position, length);
    m_position += length;
    return Step::Done;
}

// "&name;" for the five predefined entities, "&#N;" and "&#xH;".
XmlDocument::Parser::Quick::Step XmlDocument::Parser::Quick::reference()
{
    const unsigned char* p = at(m_position);
    const unsigned char* e = end();
    const unsigned char* semicolon = referenceEnd(p, e);
    if (!semicolon)
        return e - p < MaxReference && !m_final ? Step::More : Step::Refuse;
    char replacement[4];
    const int length = resolveReference(
        std::string_view(reinterpret_cast<const char*>(p + 1), static_cast<std::size_t>(semicolon - p - 1)), replacement);
    if (length == 0)
        return Step::Refuse;
    const auto count = static_cast<std::size_t>(semicolon + 1 - p);
    deliver(replacement, static_cast<std::size_t>(length), m_position, count);
    m_position += count;
    return Step::Done;
}

XmlDocument::Parser::Quick::Step XmlDocument::Parser::Quick::comment()
{
    // Past "<!--": text without "--", then "-->".
    const unsigned char* p = at(m_position) + 4;
    const unsigned char* e = end();
    while (p < e) {
        const unsigned char b = *p;
        if (b == '-') {
            if (e - p < 3)
                return Step::More;
            if (p[1] == '-') {
                if (p[2] != '>')
                    return Step::Refuse;
                m_position = static_cast<std::size_t>(p + 3 - m_buffer.get());
                return Step::Done;
            }
            ++p;
            continue;
        }
        if (b >= 0x80) {
            const int length = utf8::characterLength(p, e);
            if (length == 0)
                return Step::Refuse;
            if (length < 0)
                return Step::More;
            p += length;
            continue;
        }
        if (TextClass[b] == Forbidden)
            return Step::Refuse;
        ++p;
    }
    return Step::More;
}

XmlDocument::Parser::Quick::Step XmlDocument::Parser::Quick::valueOpening(
    const unsigned char*& p, unsigned char& quote) const
{
    const unsigned char* e = end();
    p = skipSpace(p, e);
    if (p == e)
        return Step::More;
    if (*p != '=')
        return Step::Refuse;
    ++p;
    p = skipSpace(p, e);
    if (p == e)
        return Step::More;
    quote = *p;
    if (quote != '"' && quote != '\'')
        return Step::Refuse;
    ++p;
    return Step::Done;
}

XmlDocument::Parser::Quick::Step XmlDocument::Parser::Quick::attributeValue(const unsigned char*& p, unsigned char quote)
{
    const unsigned char* e = end();
    for (;;) {
        // The plain stretch at once.
        const unsigned char* run = p;
        while (p < e && *p != quote && TextClass[*p] == Plain && *p != '\t')
            ++p;
        m_strings.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        if (p == e)
            return Step::More;
        const unsigned char b = *p;
        if (b == quote) {
            ++p;
            m_strings.push_back('\0');
            return Step::Done;
        }
        if (b == '<' || TextClass[b] == Forbidden)
            return Step::Refuse;
        if (b == '\t' || b == '\n') {
            m_strings.push_back(' ');
            ++p;
        } else if (b == '\r') {
            if (e - p < 2)
                return Step::More;
            m_strings.push_back(' ');
            p += p[1] == '\n' ? 2 : 1;
        } else if (b >= 0x80) {
            const int length = utf8::characterLength(p, e);
            if (length == 0)
                return Step::Refuse;
            if (length < 0)
                return Step::More;
            m_strings.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(length));
            p += length;
        } else if (b == ']') {
            m_strings.push_back(']');
            ++p;
        } else {
            // A reference: the same five entities and character codes.
            const unsigned char* semicolon = referenceEnd(p, e);
            if (!semicolon)
                return e - p < MaxReference ? Step::More : Step::Refuse;
            char replacement[4];
            const int length = resolveReference(
                std::string_view(reinterpret_cast<const char*>(p + 1), static_cast<std::size_t>(semicolon - p - 1)),
                replacement);
            if (length == 0)
                return Step::Refuse;
            m_strings.append(replacement, static_cast<std::size_t>(length));
            p = semicolon + 1;
        }
    }
}

XmlDocument::Parser::Quick::Step XmlDocument::Parser::Quick::startTag()
{
    const unsigned char* p = at(m_position) + 1;
    const unsigned char* e = end();
    m_strings.clear();
    m_offsets.clear();
    const unsigned char* nameStart = p;
    while (p < e && isNameChar(*p))
        ++p;
    if (p == e)
        return Step::More;
    m_strings.append(reinterpret_cast<const char*>(nameStart), static_cast<std::size_t>(p - nameStart));
    m_strings.push_back('\0');
    const std::size_t nameLength = static_cast<std::size_t>(p - nameStart);
    bool empty = false;
    for (;;) {
        const unsigned char* spaceStart = p;
        p = skipSpace(p, e);
        if (p == e)
            return Step::More;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (e - p < 2)
                return Step::More;
            if (p[1] != '>')
                return Step::Refuse;
            p += 2;
            empty = true;
            break;
        }
        // An attribute, after white space.
        if (p == spaceStart || !isNameStart(*p))
            return Step::Refuse;
        const unsigned char* attributeStart = p;
        while (p < e && isNameChar(*p))
            ++p;
        if (p == e)
            return Step::More;
        std::string_view attributeName(
            reinterpret_cast<const char*>(attributeStart), static_cast<std::size_t>(p - attributeStart));
        for (std::size_t i = 0; i < m_offsets.size(); i += 2) {
            if (attributeName == std::string_view(m_strings.data() + m_offsets[i]))
                return Step::Refuse; // the same attribute twice
        }
        m_offsets.push_back(m_strings.size());
        m_strings.append(attributeName);
        m_strings.push_back('\0');
        unsigned char quote = 0;
        if (Step step = valueOpening(p, quote); step != Step::Done)
            return step;
        m_offsets.push_back(m_strings.size());
        if (Step step = attributeValue(p, quote); step != Step::Done)
            return step;
        // The next attribute needs white space before it.
        if (p < e && !isSpace(*p) && *p != '>' && *p != '/')
            return Step::Refuse;
    }
    m_attributes.clear();
    for (std::size_t offset : m_offsets)
        m_attributes.push_back(m_strings.data() + offset);
    m_attributes.push_back(nullptr);
    const char* name = m_strings.data();
    const std::size_t tagStart = m_position;
    m_position = static_cast<std::size_t>(p - m_buffer.get());
    m_document.m_quickEvent = { m_base + tagStart, static_cast<int>(m_position - tagStart), nullptr };
    m_openNames.append(name, nameLength);
    m_openEnds.push_back(m_openNames.size());
    ++m_depth;
    startElement(&m_parser, name, m_attributes.data());
    if (empty && !m_parser.m_failure) {
        m_openNames.resize(m_openNames.size() - nameLength);
        m_openEnds.pop_back();
        --m_depth;
        m_rootDone = m_depth == 0;
        endElement(&m_parser, name);
    }
    return Step::Done;
}

XmlDocument::Parser::Quick::Step XmlDocument::Parser::Quick::endTag()
{
    const unsigned char* p = at(m_position) + 2;
    const unsigned char* e = end();
    const unsigned char* nameStart = p;
    while (p < e && isNameChar(*p))
        ++p;
    const auto nameLength = static_cast<std::size_t>(p - nameStart);
    p = skipSpace(p, e);
    if (p == e)
        return Step::More;
    if (*p != '>')
        return Step::Refuse;
    const std::size_t openStart = m_openEnds.size() > 1 ? m_openEnds[m_openEnds.size() - 2] : 0;
    std::string_view open(m_openNames.data() + openStart, m_openNames.size() - openStart);
    if (open != std::string_view(reinterpret_cast<const char*>(nameStart), nameLength))
        return Step::Refuse; // not the element that is open
    m_strings.assign(open);
    m_openNames.resize(openStart);
    m_openEnds.pop_back();
    --m_depth;
    m_rootDone = m_depth == 0;
    const std::size_t tagStart = m_position;
    m_position = static_cast<std::size_t>(p + 1 - m_buffer.get());
    m_document.m_quickEvent = { m_base + tagStart, static_cast<int>(m_position - tagStart), nullptr };
    endElement(&m_parser, m_strings.c_str());
    return Step::Done;
}

}
