// XmlDocument::loadRecovered: a FictionBook book that expat gives up on,
// read to its end through the HTML5 parser, as a browser would recover it.
//
// The HTML tree builder treats many names specially (title and style hold
// raw text, image becomes img, body, head and html merge, a self-closing tag
// of an unknown element stays open and swallows what follows), so the parser
// gets a rewritten copy of the book in which every element name carries a
// prefix that makes it an element HTML knows nothing of, self-closing tags
// are written as a start and an end tag, and every end tag closes exactly
// the elements the recovery decided. The parser's own part is what a browser
// does with the text between the tags: character references, a stray '&'
// or '<', bytes that do not decode.

#include "document/XmlDocument.h"

#include "document/ContentsSink.h"
#include "document/HtmlEncoding.h"
#include "document/HtmlReader.h"
#include "document/StyleTable.h"
#include "document/XmlDocumentBuilder.h"
#include "document/XmlNamespaces.h"
#include "platform/ErrorReporter.h"
#include "platform/PrivateHeap.h"
#include "sources/ByteStream.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelbo {

namespace {

// What every element name of the rewritten copy starts with: no HTML name
// starts so, and the walk of the parser's tree takes it off again.
constexpr std::string_view NamePrefix = "x-";
// Open elements kept at once; the deeper ones give their text to the
// deepest kept element. Books nest sections a few levels deep.
constexpr std::size_t MaxDepth = 512;

constexpr bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A name starts with a letter of any script, '_' or ':'.
constexpr bool startsName(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' || byte == ':' || byte >= 0x80;
}

constexpr bool endsName(char c)
{
    return isXmlSpace(c) || c == '/' || c == '>' || c == '<' || c == '=';
}

std::string_view localName(std::string_view name)
{
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

struct RewrittenBook {
    std::string markup;
    std::size_t textBytes { 0 }; // of text between the tags, for the progress
};

// Rewrites the book's text (UTF-8) for the HTML parser, pairing end tags
// with the elements they close as a recovering reader of XML does: an end
// tag closes the nearest open element of its name and every element opened
// inside it; one that names no open element closes the innermost one when
// exactly one of the two names is an element of the style table (a tag
// misspelt: the known name is the element's), and is dropped otherwise.
class RecoveryRewriter {
public:
    explicit RecoveryRewriter(const StyleTable& styles)
        : m_styles(styles)
    {
    }

    RewrittenBook rewrite(std::string_view text);

private:
    struct Open {
        std::string_view name; // as written, or as renamed
        std::size_t nameAt; // where the name stands in the markup
        std::size_t nameLength;
    };
    struct Rename {
        std::size_t at;
        std::size_t length;
        std::string_view name;
    };

    std::size_t startTag(std::string_view text, std::size_t at);
    std::size_t endTag(std::string_view text, std::size_t at);
    void closeTo(std::size_t count);
    void writeText(std::string_view text);
    void writeEscaped(std::string_view text);
    bool known(std::string_view name) const { return m_styles.find(localName(name)) != 0; }

    const StyleTable& m_styles;
    RewrittenBook m_book;
    std::vector<Open> m_open;
    // The indexes in m_open of the open elements of each name.
    std::unordered_map<std::string_view, std::vector<std::size_t>> m_positions;
    std::size_t m_dropped { 0 }; // elements opened past MaxDepth, left out
    std::vector<Rename> m_renames;
};

RewrittenBook RecoveryRewriter::rewrite(std::string_view text)
{
    m_book.markup.reserve(text.size() + text.size() / 8);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('<', i);
        if (open == std::string_view::npos) {
            writeText(text.substr(i));
            break;
        }
        writeText(text.substr(i, open - i));
        const std::string_view rest = text.substr(open);
        auto skipPast = [&](std::string_view end) {
            const std::size_t found = rest.find(end, 2);
            return found == std::string_view::npos ? text.size() : open + found + end.size();
        };
        if (rest.size() > 1 && startsName(rest[1])) {
            i = startTag(text, open);
        } else if (rest.size() > 2 && rest[1] == '/' && startsName(rest[2])) {
            i = endTag(text, open);
        } else if (rest.starts_with("<!--")) {
            i = skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            const std::size_t end = rest.find("]]>");
            const std::size_t length = end == std::string_view::npos ? rest.size() - 9 : end - 9;
            writeEscaped(rest.substr(9, length));
            i = end == std::string_view::npos ? text.size() : open + end + 3;
        } else if (rest.starts_with("<!")) {
            // A document type, with its internal subset in brackets.
            std::size_t at = 2;
            int brackets = 0;
            char quote = 0;
            for (; at < rest.size(); ++at) {
                const char c = rest[at];
                if (quote) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    ++brackets;
                } else if (c == ']') {
                    brackets = std::max(brackets - 1, 0);
                } else if (c == '>' && brackets == 0) {
                    break;
                }
            }
            i = std::min(open + at + 1, text.size());
        } else if (rest.starts_with("<?")) {
            i = skipPast("?>");
        } else if (rest.starts_with("</")) {
            i = skipPast(">");
        } else {
            m_book.markup += "&lt;";
            ++m_book.textBytes;
            i = open + 1;
        }
    }

    if (m_renames.empty())
        return std::move(m_book);
    // The names of start tags that their end tags showed misspelt.
    std::sort(m_renames.begin(), m_renames.end(), [](const Rename& a, const Rename& b) { return a.at < b.at; });
    std::string renamed;
    renamed.reserve(m_book.markup.size());
    std::size_t copied = 0;
    for (const Rename& rename : m_renames) {
        renamed.append(m_book.markup, copied, rename.at - copied);
        renamed += rename.name;
        copied = rename.at + rename.length;
    }
    renamed.append(m_book.markup, copied);
    m_book.markup.swap(renamed);
    return std::move(m_book);
}

void RecoveryRewriter::writeText(std::string_view text)
{
    m_book.markup += text;
    m_book.textBytes += text.size();
}

void RecoveryRewriter::writeEscaped(std::string_view text)
{
    for (char c : text) {
        if (c == '&')
            m_book.markup += "&amp;";
        else if (c == '<')
            m_book.markup += "&lt;";
        else
            m_book.markup += c;
    }
    m_book.textBytes += text.size();
}

// A start tag read leniently: attributes in quotes or without, '>' allowed
// in quotes, and a '<' that ends a tag left unclosed.
std::size_t RecoveryRewriter::startTag(std::string_view text, std::size_t at)
{
    std::size_t i = at + 1;
    const std::size_t nameStart = i;
    while (i < text.size() && !endsName(text[i]))
        ++i;
    const std::string_view name = text.substr(nameStart, i - nameStart);

    const bool kept = m_open.size() < MaxDepth;
    std::string& out = m_book.markup;
    const std::size_t tagStart = out.size();
    out += '<';
    out += NamePrefix;
    const std::size_t nameAt = out.size();
    out += name;
    bool selfClosing = false;
    while (i < text.size()) {
        const char c = text[i];
        if (isXmlSpace(c)) {
            ++i;
        } else if (c == '>') {
            ++i;
            break;
        } else if (c == '<') {
            break;
        } else if (c == '/') {
            ++i;
            if (i < text.size() && text[i] == '>') {
                selfClosing = true;
                ++i;
                break;
            }
        } else if (c == '=') {
            ++i; // a value without a name
        } else {
            const std::size_t attributeStart = i;
            while (i < text.size() && !endsName(text[i]) && text[i] != '"' && text[i] != '\'')
                ++i;
            const std::string_view attribute = text.substr(attributeStart, i - attributeStart);
            std::size_t j = i;
            while (j < text.size() && isXmlSpace(text[j]))
                ++j;
            std::string_view value;
            if (j < text.size() && text[j] == '=') {
                ++j;
                while (j < text.size() && isXmlSpace(text[j]))
                    ++j;
                if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
                    const char quote = text[j++];
                    std::size_t end = j;
                    while (end < text.size() && text[end] != quote && text[end] != '<')
                        ++end;
                    value = text.substr(j, end - j);
                    j = end < text.size() && text[end] == quote ? end + 1 : end;
                } else {
                    const std::size_t valueStart = j;
                    while (j < text.size() && !isXmlSpace(text[j]) && text[j] != '>' && text[j] != '<'
                        && !(text[j] == '/' && j + 1 < text.size() && text[j + 1] == '>'))
                        ++j;
                    value = text.substr(valueStart, j - valueStart);
                }
                i = j;
            } else if (attribute.empty()) {
                ++i; // a stray quote
                continue;
            }
            if (attribute.empty())
                continue;
            out += ' ';
            out += attribute;
            out += "=\"";
            for (char v : value) {
                if (v == '"')
                    out += "&quot;";
                else
                    out += v;
            }
            out += '"';
        }
    }
    out += '>';

    if (!kept) {
        // Too deep: the tag is left out, and the end tag of the next
        // element to close is taken for its own.
        out.resize(tagStart);
        if (!selfClosing)
            ++m_dropped;
        return i;
    }
    if (selfClosing) {
        out += "</";
        out += NamePrefix;
        out += name;
        out += '>';
        return i;
    }
    m_positions[name].push_back(m_open.size());
    m_open.push_back(Open { name, nameAt, name.size() });
    return i;
}

std::size_t RecoveryRewriter::endTag(std::string_view text, std::size_t at)
{
    std::size_t i = at + 2;
    const std::size_t nameStart = i;
    while (i < text.size() && !endsName(text[i]))
        ++i;
    const std::string_view name = text.substr(nameStart, i - nameStart);
    while (i < text.size() && text[i] != '>' && text[i] != '<')
        ++i;
    if (i < text.size() && text[i] == '>')
        ++i;

    if (m_dropped > 0) {
        --m_dropped;
        return i;
    }
    const auto found = m_positions.find(name);
    if (found != m_positions.end() && !found->second.empty()) {
        closeTo(found->second.back());
        return i;
    }
    if (m_open.empty())
        return i;
    Open& innermost = m_open.back();
    const bool innermostKnown = known(innermost.name);
    if (innermostKnown == known(name))
        return i;
    if (!innermostKnown) {
        m_renames.push_back(Rename { innermost.nameAt, innermost.nameLength, name });
        auto& positions = m_positions[innermost.name];
        positions.pop_back();
        if (positions.empty())
            m_positions.erase(innermost.name);
        innermost.name = name;
        m_positions[name].push_back(m_open.size() - 1);
    }
    closeTo(m_open.size() - 1);
    return i;
}

// Closes the open elements from index `count` up, innermost first.
void RecoveryRewriter::closeTo(std::size_t count)
{
    while (m_open.size() > count) {
        const Open& open = m_open.back();
        m_book.markup += "</";
        m_book.markup += NamePrefix;
        m_book.markup += open.name;
        m_book.markup += '>';
        auto positions = m_positions.find(open.name);
        positions->second.pop_back();
        if (positions->second.empty())
            m_positions.erase(positions);
        m_open.pop_back();
    }
}

// Restores a heap's limit when the recovery ends, however it ends.
class LimitScope {
public:
    LimitScope(PrivateHeap& heap, std::size_t limit)
        : m_heap(heap)
        , m_saved(heap.limit())
    {
        heap.setLimit(limit);
    }
    ~LimitScope() { m_heap.setLimit(m_saved); }
    LimitScope(const LimitScope&) = delete;
    LimitScope& operator=(const LimitScope&) = delete;

private:
    PrivateHeap& m_heap;
    std::size_t m_saved;
};

}

bool XmlDocument::loadRecovered(std::int32_t encoding, const XmlParseBreak& broke)
{
    if (m_parser || m_loaded)
        return false;

    // The book's bytes, its text and the rewritten copy live outside the
    // heap for a while: the budget leaves room for them first.
    PrivateHeap& memory = heap();
    const std::size_t budget = memory.limit();
    const std::size_t size = stream().sourceSize();
    if (size > (budget - std::min(budget, memory.bytesInUse())) / 3)
        return false;
    std::string bytes(size, '\0');
    stream().seek(0);
    std::size_t read = 0;
    while (read < size) {
        const int count
            = stream().read(bytes.data() + read, static_cast<int>(std::min<std::size_t>(size - read, 1u << 20)));
        if (count <= 0)
            break;
        read += static_cast<std::size_t>(count);
    }
    bytes.resize(read);
    std::int32_t used = -1;
    std::string text = htmlToUtf8(bytes, encoding, &used);
    std::string().swap(bytes);
    const RewrittenBook book = RecoveryRewriter(m_context.styles).rewrite(text);
    std::string().swap(text);

    // What the budget leaves is shared: half for the parser's tree, half
    // for the tables built from it while it lives.
    const std::size_t inUse = memory.bytesInUse() + book.markup.size();
    const std::size_t room = budget - std::min(budget, inUse);
    HtmlReadLimits limits { .maxBytes = book.markup.size(), .maxDepth = MaxDepth };
    limits.maxMemory = room / 2;

    // The parser's events reach the builder as expat's do, through the
    // namespace bindings. Text is copied into the document: no parser that
    // the builder knows runs, so it takes no text for a range of the source.
    class Events final : public MarkupEvents {
    public:
        Events(XmlDocument& document, Builder& builder, std::size_t textBytes)
            : m_document(document)
            , m_builder(builder)
            , m_textBytes(std::max<std::size_t>(textBytes, 1))
            , m_size(document.stream().sourceSize())
        {
        }
        void startElement(const char* name, const char** attributes) override
        {
            const char* resolved = nullptr;
            const char** resolvedAttributes = nullptr;
            m_namespaces.startElement(name, attributes, resolved, resolvedAttributes);
            m_builder.startElement(resolved, resolvedAttributes);
        }
        void endElement(const char* name) override { m_builder.endElement(m_namespaces.endElement(name)); }
        void characterData(std::string_view text) override
        {
            // The progress counts the text given so far, as a share of the
            // book's bytes.
            m_delivered += text.size();
            const auto share
                = static_cast<double>(std::min(m_delivered, m_textBytes)) / static_cast<double>(m_textBytes);
            m_document.m_quickEvent = QuickEvent { static_cast<std::uint64_t>(share * m_size), 0, nullptr };
            // Line ends come alone, as expat gives them: the builder's
            // spaces between differently formatted texts depend on where
            // texts are cut.
            while (!text.empty()) {
                const std::size_t line = text.find('\n');
                if (line == std::string_view::npos) {
                    m_builder.characterData(text);
                    break;
                }
                if (line > 0)
                    m_builder.characterData(text.substr(0, line));
                m_builder.characterData("\n");
                text.remove_prefix(line + 1);
            }
        }

    private:
        XmlDocument& m_document;
        Builder& m_builder;
        XmlNamespaces m_namespaces;
        std::size_t m_textBytes;
        std::size_t m_delivered { 0 };
        std::uint32_t m_size;
    };

    return holdingContents([&] {
        m_quickEvent = {};
        HtmlReadResult result = HtmlReadResult::Failed;
        Builder builder(*this);
        try {
            LimitScope limit(memory, budget - std::min(budget, book.markup.size() + limits.maxMemory));
            Events events(*this, builder, book.textBytes);
            result = readPrefixedMarkup(book.markup, NamePrefix, events, limits);
        } catch (const HeapLimitExceeded&) {
            return false; // the tables did not fit the half left them
        }
        m_quickEvent = {};
        if (result != HtmlReadResult::Read)
            return false;
        builder.finish();
        if (!builder.hasBodyText())
            return false;
        setEncoding(used);
        m_sourceEncoding = SourceEncoding::Utf8;
        m_loaded = true;
        reportError(m_context.reporter,
            "XML parse error: %s at line %d, column %d; the book was read as a browser would", broke.error.c_str(),
            broke.line, broke.column);
        return true;
    });
}

}
