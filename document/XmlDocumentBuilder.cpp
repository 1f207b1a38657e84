// XmlDocument::Builder: the element handlers and the whitespace rules of the
// FictionBook loader.

#include "document/XmlDocumentBuilder.h"

#include "document/StyleTable.h"
#include "encodings/Utf.h"
#include "document/ContentsSink.h"
#include "document/DocumentFormat.h"
#include "sources/LoadStopped.h"
#include "sources/ProgressSink.h"

#include <expat.h>

#include <algorithm>
#include <limits>

namespace zelbo {

namespace {

constexpr char XLinkHref[] = "http://www.w3.org/1999/xlink|href";
constexpr std::int32_t MaxIndent = 500;
constexpr char16_t SoftHyphen = 0x00AD;
// Room is left for the space layout gives an empty paragraph.
constexpr std::int32_t MaxBodyCharacters = std::numeric_limits<std::int32_t>::max() - 1;

// The value of an attribute by its exact name, or null.
const char* attribute(const char** attributes, std::string_view name)
{
    for (const char** a = attributes; a && a[0]; a += 2) {
        if (name == a[0])
            return a[1];
    }
    return nullptr;
}

// The part of a parser name after the last namespace separator.
std::string_view localName(std::string_view name)
{
    auto bar = name.rfind('|');
    return bar == std::string_view::npos ? name : name.substr(bar + 1);
}

// A link's or picture's target. Books in the wild bind the link prefix to a
// misspelt namespace ("http://www.w3.org//xlink") or give a bare href; an
// href of any namespace serves when the proper one is absent.
const char* hrefAttribute(const char** attributes)
{
    if (const char* href = attribute(attributes, XLinkHref))
        return href;
    for (const char** a = attributes; a && a[0]; a += 2) {
        if (localName(a[0]) == "href")
            return a[1];
    }
    return nullptr;
}

int clampIndent(std::int32_t indent)
{
    return std::clamp(indent, 0, MaxIndent);
}

std::uint32_t packIndents(const FormatState& format)
{
    return (static_cast<std::uint32_t>(clampIndent(format.first)) << 20)
        | (static_cast<std::uint32_t>(clampIndent(format.left)) << 10) | static_cast<std::uint32_t>(clampIndent(format.right));
}

// The text as a run keeps it: whitespace (codes below 33) trimmed at both
// ends and one space for every stretch of it between words. Soft hyphens
// count for nothing: the text is normalised as if they were not there, and
// one stays only where it marks a place to hyphenate, between two
// characters of a word (or at an end of the text that a word crosses), for
// the paragraph to turn into a mark on the character after it.
void normalise(std::string_view text, std::u16string& out)
{
    out.clear();
    std::size_t i = 0;
    bool gap = false;
    bool soft = false;
    bool started = false; // a character other than a soft hyphen was written
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 33) {
            gap = started;
            soft = false;
            ++i;
            continue;
        }
        const char32_t c = decodeUtf8(text, i);
        if (c == SoftHyphen) {
            soft = true;
            continue;
        }
        if (gap)
            out.push_back(u' ');
        else if (soft)
            out.push_back(SoftHyphen);
        gap = false;
        soft = false;
        appendUtf16(out, c);
        started = true;
    }
    if (soft && !gap)
        out.push_back(SoftHyphen);
}

// What a text counts as once normalised, in UTF-16 units: whitespace (codes
// below 33) trimmed at both ends and single spaces between words. A UTF-8
// byte starts a character unless it continues one (10xxxxxx); four-byte
// characters take two units. Kept free of branches, as it sees every byte of
// the book's text; soft hyphens (C2 AD) are only counted here, for the
// caller to take them out.
struct TextCount {
    std::int32_t units { 0 };
    std::size_t softHyphens { 0 };
};

TextCount countText(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t units = 0;
    std::size_t words = !text.empty() && bytes[0] >= 33;
    std::size_t softHyphens = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned b = bytes[i];
        units += static_cast<std::size_t>((b >= 33) & ((b & 0xC0) != 0x80)) + static_cast<std::size_t>(b >= 0xF0);
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        words += static_cast<std::size_t>((bytes[i] >= 33) & (bytes[i - 1] < 33));
        softHyphens += static_cast<std::size_t>((bytes[i] == 0xAD) & (bytes[i - 1] == 0xC2));
    }
    return { static_cast<std::int32_t>(units + (words ? words - 1 : 0)), softHyphens };
}

// The text without its soft hyphens, in `out`.
std::string_view withoutSoftHyphens(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xC2
            && static_cast<unsigned char>(text[i + 1]) == 0xAD) {
            ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// Characters a copied text gives its paragraph: all but its soft hyphens.
std::int32_t shownLength(std::u16string_view text)
{
    const auto softHyphens = static_cast<std::size_t>(std::count(text.begin(), text.end(), SoftHyphen));
    return static_cast<std::int32_t>(text.size() - softHyphens);
}

}

XmlDocument::Builder::Builder(XmlDocument& document)
    : m_document(document)
    , m_stylesheet(document.heap())
    , m_linkRow(&m_document.m_context.styles.styleOf(std::u16string_view(u">link")))
    , m_footnoteRow(&m_document.m_context.styles.styleOf(std::u16string_view(u">footnote")))
    , m_keywordRow(&m_document.m_context.styles.styleOf(std::u16string_view(u">keyword")))
{
}

// --- Records ------------------------------------------------------------------

void XmlDocument::Builder::addEmptyParagraph()
{
    m_document.m_paragraphs.append(XmlParagraphRecord { 0, m_offset, 0, 0, 0 });
}

void XmlDocument::Builder::addPictureParagraph(std::u16string_view id)
{
    m_document.m_paragraphs.append(XmlParagraphRecord { m_document.storeString(id), m_offset, 0, packIndents(m_format),
        (static_cast<std::uint32_t>(m_format.align) & 0xFF) | PictureFlag });
}

void XmlDocument::Builder::storeRun(const TextRun& run, std::int32_t characters)
{
    // Positions count a body's characters in 32 bits: a body that would
    // pass that stops the load before any count can wrap.
    if (characters > MaxBodyCharacters - m_offset - m_paraChars)
        throw LoadStopped::tooLarge({ "Book too large to open: a body holds more than 2147483647 characters", {} });
    m_document.m_runs.append(run);
    m_lastParagraphRun = m_document.m_runs.count() - 1;
    ++m_paraRuns;
    m_paraChars += characters;
}

// A run holding its own text: inline up to two characters, pooled beyond.
TextRun XmlDocument::Builder::copiedRun(std::u16string_view text, std::uint32_t attributes)
{
    auto length = static_cast<std::int32_t>(text.size());
    if (text.size() <= 2) {
        std::uint32_t packed = text.empty() ? 0 : text[0];
        if (text.size() == 2)
            packed |= std::uint32_t { text[1] } << 16;
        return TextRun { packed, length, attributes | RunFlag::InlineText };
    }
    return TextRun { m_document.storeString(text), length, attributes | RunFlag::PooledText };
}

void XmlDocument::Builder::storeCopied(std::u16string_view text)
{
    storeRun(copiedRun(text, m_format.attributes & RunFlag::CharAttributes), shownLength(text));
}

const char16_t* XmlDocument::Builder::poolCopy(std::string_view utf8)
{
    return m_document.m_pool.copy(utf8ToUtf16(utf8));
}

// --- Paragraphs ---------------------------------------------------------------

void XmlDocument::Builder::startAccumulating()
{
    m_flags &= ~(RunFlag::SpaceBefore | RunFlag::SpaceAfter);
    m_paraFirstRun = m_document.m_runs.count();
    m_paraFirstLink = m_document.m_links.count();
    m_paraRuns = 0;
    m_paraChars = 0;
    m_trailingSpace = false;
    m_lastAttributes = static_cast<std::uint16_t>(m_format.attributes);
    // A link still open continues at the start of the new accumulation.
    if (m_linkTarget)
        m_linkStart = 0;
}

// Appends the record of the text accumulated since startAccumulating.
void XmlDocument::Builder::closeParagraph()
{
    if (m_trailingSpace) {
        --m_paraChars;
        m_document.m_runs[m_lastParagraphRun].attributes &= ~RunFlag::SpaceAfter;
        m_trailingSpace = false;
    }
    if (m_paraRuns > 0 && m_paraChars > 0) {
        if (!m_document.m_bodies.empty())
            m_bodyText = true;
        m_document.m_paragraphs.append(XmlParagraphRecord {
            m_document.packSpan(m_paraFirstRun, m_document.m_runs.count() - m_paraFirstRun),
            m_offset,
            m_document.packSpan(m_paraFirstLink, m_document.m_links.count() - m_paraFirstLink),
            packIndents(m_format),
            static_cast<std::uint32_t>(m_format.align) & 0xFF,
        });
    } else if (!m_dropEmptyParagraphs) {
        addEmptyParagraph();
    } else {
        // Links that began in it cover nothing and go with it.
        m_document.m_links.truncate(m_paraFirstLink);
    }
    m_offset += std::max(m_paraChars, 0);
}

// A paragraph element inside an open one (not expected in a book) ends the
// open paragraph's text there, and the rest after the inner one becomes a
// paragraph of its own, so no text is lost or repeated.
void XmlDocument::Builder::beginParagraph()
{
    if (m_openParagraphs > 0)
        closeParagraph();
    ++m_openParagraphs;
    startAccumulating();
}

void XmlDocument::Builder::endParagraph()
{
    if (m_openParagraphs <= 0)
        return;
    closeParagraph();
    if (--m_openParagraphs > 0)
        startAccumulating();
}

// --- Elements -----------------------------------------------------------------

void XmlDocument::Builder::applyRow(const ElementStyle& row)
{
    applyStyle(m_format, m_formatStack, row);
}

void XmlDocument::Builder::popFormat()
{
    m_formatStack.pop(m_format);
}

void XmlDocument::Builder::startElement(const char* name, const char** attributes)
{
    startElementWith(m_document.m_context.styles.styleOf(std::string_view(name)), name, attributes);
}

void XmlDocument::Builder::startElementWith(const ElementStyle& row, const char* name, const char** attributes)
{
    m_openRows.push_back(&row);
    std::uint32_t flags = row.flags;
    // Inside a body, an element of the description (a poem's date, a
    // section's annotation) is text like any other: its name and attributes
    // label only the description's lines.
    if (m_bodyDepth > 0)
        flags &= ~(StyleFlag::DescriptionHeading | StyleFlag::DescriptionItem);

    if (flags & StyleFlag::TextBody) {
        ++m_bodyDepth;
        if (m_document.m_bodies.empty())
            addEmptyParagraph(); // the sentinel that ends the description
        const char* bodyName = attribute(attributes, "name");
        m_document.m_bodies.append(BodyEntry { static_cast<std::int32_t>(m_document.m_paragraphs.count()), 0,
            bodyName ? poolCopy(bodyName) : u"" });
        m_offset = 0;
    }
    if (flags & StyleFlag::Content)
        ++m_contentDepth;
    if (flags & StyleFlag::SectionLevel)
        ++m_sectionDepth;
    if (flags & StyleFlag::EmptyLineBefore)
        addEmptyParagraph();
    if (flags & StyleFlag::Formatted)
        applyRow(row);
    if (flags & StyleFlag::NamedStyle) {
        const char* styleName = attribute(attributes, "name");
        const ElementStyle* named = styleName ? m_stylesheet.namedStyle(utf8ToUtf16(styleName)) : nullptr;
        if (named)
            applyRow(*named);
        else
            m_formatStack.push(m_format);
    }
    if (flags & StyleFlag::Stylesheet)
        m_stylesheet.startElement(attribute(attributes, "type"));
    if (flags & StyleFlag::Title)
        m_titleStart = static_cast<std::int32_t>(m_document.m_paragraphs.count());
    if (flags & StyleFlag::Id) {
        const char* id = attribute(attributes, "id");
        if (id && *id) {
            const char16_t* key = poolCopy(id);
            const std::uint32_t record = m_document.m_paragraphs.count();
            m_document.m_ids.findOrAdd(key, true, false)->value = record;
            auto& targets = m_document.m_targets;
            if (targets.empty() || targets[targets.count() - 1] != record)
                targets.append(record);
        }
    }
    if (flags & StyleFlag::Link) {
        const char* type = attribute(attributes, "type");
        applyRow(type && std::string_view(type) == "note" ? *m_footnoteRow : *m_linkRow);
        const char* href = hrefAttribute(attributes);
        m_linkTarget = href ? poolCopy(href) : nullptr;
        m_linkStart = m_paraChars;
    }
    if ((m_contentDepth > 0 && (flags & StyleFlag::Paragraph)) || (flags & StyleFlag::DescriptionHeading))
        beginParagraph();
    if (flags & (StyleFlag::DescriptionHeading | StyleFlag::DescriptionItem))
        descriptionLine(name, attributes, flags);
    if (flags & StyleFlag::Binary) {
        const char* id = attribute(attributes, "id");
        const char* contentType = attribute(attributes, "content-type");
        if (id && contentType) {
            m_inBinary = true;
            const char16_t* key = poolCopy(id);
            m_document.m_binaries.append(
                BinaryRecord { key, poolCopy(contentType), 0, static_cast<std::int32_t>(m_document.m_runs.count()) });
            m_document.m_binaryIds.findOrAdd(key, true, false)->value = m_document.m_binaries.count() - 1;
        }
    }
    if (flags & StyleFlag::Picture) {
        const char* href = hrefAttribute(attributes);
        if (href && href[0] == '#') {
            addPictureParagraph(utf8ToUtf16(href + 1));
            m_offset += PictureParagraphLength;
        }
    }
}

// The description's lines: a category heading alone, or an item: an
// indent, its name in the keyword style, its attributes, ": " and then
// the item's own text.
void XmlDocument::Builder::descriptionLine(const char* name, const char** attributes, std::uint32_t flags)
{
    if (m_openParagraphs <= 0)
        return;
    bool item = flags & StyleFlag::DescriptionItem;
    if (item)
        storeCopied(u"\u00A0\u00A0");
    applyRow(*m_keywordRow);
    std::u16string keyword = utf8ToUtf16(localName(name));
    auto keywordLength = static_cast<std::int32_t>(keyword.size());
    storeRun(
        TextRun { m_document.storeString(keyword), keywordLength,
            (m_format.attributes & RunFlag::CharAttributes) | RunFlag::PooledText },
        keywordLength);
    popFormat();
    if (item && attributes && attributes[0]) {
        storeCopied(u" (");
        for (const char** a = attributes; a[0]; a += 2) {
            if (a != attributes)
                storeCopied(u" ");
            storeCopied(utf8ToUtf16(localName(a[0])));
            storeCopied(u"=");
            storeCopied(utf8ToUtf16(a[1]));
        }
        storeCopied(u")");
    }
    if (flags & StyleFlag::DescriptionHeading) {
        endParagraph();
    } else {
        storeCopied(u": ");
        // The ": " already separates the item's text, as a trailing space
        // would: whitespace before that text adds no second space.
        m_trailingSpace = true;
        m_lastAttributes = static_cast<std::uint16_t>(m_format.attributes);
    }
}

void XmlDocument::Builder::endElement(const char* name)
{
    ProgressSink* progress = m_document.progress();
    if (progress && !m_closing)
        progress->report(static_cast<std::uint32_t>(eventOffset()));

    // The parser pairs every end with its start.
    const ElementStyle* row;
    if (!m_openRows.empty()) {
        row = m_openRows.back();
        m_openRows.pop_back();
    } else {
        row = &m_document.m_context.styles.styleOf(std::string_view(name));
    }
    const std::uint32_t flags = row->flags;

    if (m_contentDepth > 0 && (flags & StyleFlag::Paragraph))
        endParagraph();
    if (flags & StyleFlag::NamedStyle)
        popFormat();
    if (flags & StyleFlag::Stylesheet)
        m_stylesheet.endElement();
    if (flags & StyleFlag::Formatted)
        popFormat();
    if (flags & StyleFlag::Link) {
        if (m_linkTarget) {
            m_document.m_links.append(LinkRecord { m_linkStart, std::max(m_paraChars - m_linkStart, 0), m_linkTarget });
            m_linkTarget = nullptr;
        }
        popFormat();
    }
    if (flags & StyleFlag::SectionLevel)
        --m_sectionDepth;
    if (flags & StyleFlag::SpaceAfter)
        m_flags |= RunFlag::SpaceBefore;
    ContentsSink* contents = m_document.contentsTarget();
    if ((flags & StyleFlag::Title) && !m_document.m_bodies.empty() && m_sectionDepth > 0 && contents) {
        auto body = static_cast<std::int32_t>(m_document.m_bodies.count() - 1);
        std::int32_t p = m_titleStart - m_document.m_bodies[static_cast<std::uint32_t>(body)].firstParagraph;
        contents->addEntry(p, static_cast<std::int32_t>(m_document.m_paragraphs.count()) - m_titleStart, body,
            std::u16string_view {}, Position { p, 0, body }, 0, m_sectionDepth);
    }
    if (flags & StyleFlag::EmptyLineAfter)
        addEmptyParagraph();
    if (flags & StyleFlag::Content)
        --m_contentDepth;
    if (flags & StyleFlag::TextBody) {
        --m_bodyDepth;
        if (!m_document.m_bodies.empty()) {
            BodyEntry& body = m_document.m_bodies[m_document.m_bodies.count() - 1];
            body.count = static_cast<std::int32_t>(m_document.m_paragraphs.count()) - body.firstParagraph;
        }
        addEmptyParagraph();
    }
    if ((flags & StyleFlag::Binary) && m_inBinary) {
        m_inBinary = false;
        BinaryRecord& binary = m_document.m_binaries[m_document.m_binaries.count() - 1];
        binary.runCount = static_cast<std::int32_t>(m_document.m_runs.count()) - binary.firstRun;
    }
}

// --- Text ---------------------------------------------------------------------

// Whether the parser's current event stands in the source with exactly the
// text it delivered, so the run may be kept as a byte range: false for the
// replacement text of an internal entity (whose byte range is the
// reference, such as "&e;") and whenever in doubt.
bool XmlDocument::Builder::sourceHolds(std::string_view text)
{
    const char* span = nullptr;
    int count = 0;
    if (XML_Parser parser = m_document.m_parser) {
        int offset = 0;
        int size = 0;
        const char* context = XML_GetInputContext(parser, &offset, &size);
        count = XML_GetCurrentByteCount(parser);
        if (!context || count <= 0 || offset < 0 || offset > size || count > size - offset)
            return false;
        span = context + offset;
    } else {
        span = m_document.m_quickEvent.bytes;
        count = m_document.m_quickEvent.count;
        if (!span || count <= 0)
            return false;
    }
    // UTF-8 text is delivered straight from the parse buffer.
    if (m_document.m_sourceEncoding == SourceEncoding::Utf8 && span == text.data()
        && static_cast<std::size_t>(count) == text.size())
        return true;
    // Otherwise decode the span as it would be read back and compare.
    m_delivered.clear();
    appendUtf16(m_delivered, text);
    return m_document.decodeSource(reinterpret_cast<const unsigned char*>(span), static_cast<std::size_t>(count),
               m_flags & RunFlag::InCdata, m_text)
        && m_text == m_delivered;
}

std::uint64_t XmlDocument::Builder::eventOffset() const
{
    if (XML_Parser parser = m_document.m_parser)
        return m_document.m_parseBase + static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser));
    return m_document.m_quickEvent.offset;
}

TextRun XmlDocument::Builder::sourceRun(std::uint32_t attributes)
{
    const int count = m_document.m_parser ? XML_GetCurrentByteCount(m_document.m_parser) : m_document.m_quickEvent.count;
    return TextRun { static_cast<std::uint32_t>(eventOffset()), count, attributes };
}

void XmlDocument::Builder::characterData(std::string_view text)
{
    m_stylesheet.read(text);
    if (m_inBinary && text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
        std::uint32_t attributes = m_flags & RunFlag::InCdata;
        if (sourceHolds(text)) {
            m_document.m_runs.append(sourceRun(attributes));
        } else {
            std::u16string copy = utf8ToUtf16(text);
            m_document.m_runs.append(TextRun {
                m_document.storeString(copy), static_cast<std::int32_t>(copy.size()), attributes | RunFlag::PooledText });
        }
    }
    if (m_openParagraphs <= 0 || text.empty())
        return;

    // The length after normalisation. Soft hyphens count for nothing, and
    // neither separate words nor make whitespace: the rules below see the
    // text without them.
    TextCount count = countText(text);
    std::string_view shown = text;
    if (count.softHyphens) {
        shown = withoutSoftHyphens(text, m_withoutSoftHyphens);
        count = countText(shown);
        if (shown.empty()) {
            // Soft hyphens alone: a run of no characters that only marks the
            // place of a hyphen between the texts around it.
            m_document.m_runs.append(copiedRun(u"\u00AD", m_format.attributes & RunFlag::CharAttributes));
            return;
        }
    }
    const std::int32_t n = count.units;

    const std::uint16_t current = static_cast<std::uint16_t>(m_format.attributes);
    if (n == 0) {
        if (m_paraRuns > 0) {
            m_flags |= RunFlag::SpaceBefore;
            m_lastAttributes = current;
        }
        return;
    }
    // A pending space between differently formatted texts is a run of its
    // own, in the formatting of the text before it; unless the last run
    // already ends with a space, which separates the texts enough.
    if ((m_flags & RunFlag::SpaceBefore) && m_lastAttributes != current && !m_trailingSpace) {
        storeRun(TextRun { u' ', 1, m_lastAttributes | RunFlag::InlineText }, 1);
        m_flags &= ~RunFlag::SpaceBefore;
        // It ends with a space: whitespace that opens this text adds none.
        m_trailingSpace = true;
    }
    if (static_cast<unsigned char>(shown.front()) < 33 && m_paraRuns > 0)
        m_flags |= RunFlag::SpaceBefore;
    std::int32_t characters = n;
    if (static_cast<unsigned char>(shown.back()) < 33) {
        m_flags |= RunFlag::SpaceAfter;
        ++characters;
    }
    if (m_flags & RunFlag::SpaceBefore)
        ++characters;
    // The previous run's trailing space already separates the two, in
    // whatever formatting: never two spaces in a row.
    if (m_paraRuns > 0 && m_trailingSpace && (m_flags & RunFlag::SpaceBefore)) {
        m_flags &= ~RunFlag::SpaceBefore;
        --characters;
    }
    std::uint32_t attributes = (m_flags & (RunFlag::InCdata | RunFlag::SpaceBefore | RunFlag::SpaceAfter)) | current;

    TextRun run;
    if (n >= 5 && sourceHolds(text)) {
        run = sourceRun(attributes);
    } else {
        normalise(text, m_text);
        run = copiedRun(m_text, attributes);
    }
    storeRun(run, characters);
    m_trailingSpace = m_flags & RunFlag::SpaceAfter;
    m_flags &= ~(RunFlag::SpaceBefore | RunFlag::SpaceAfter);
    m_lastAttributes = current;
}

bool XmlDocument::Builder::hasBodyText() const
{
    return m_bodyText || (!m_document.m_bodies.empty() && m_openParagraphs > 0 && m_paraChars > 0);
}

XmlDocument::Builder::Checkpoint XmlDocument::Builder::checkpoint() const
{
    const XmlDocument& d = m_document;
    return Checkpoint { d.m_runs.count(), d.m_paragraphs.count(), d.m_links.count(), d.m_binaries.count(),
        d.m_texts.count(), d.m_targets.count(), d.m_wideSpans.count(), m_offset, m_flags, m_openRows.size(), m_format,
        m_formatStack, m_contentDepth, m_sectionDepth, m_bodyDepth, m_openParagraphs, m_bodyText };
}

void XmlDocument::Builder::rollback(const Checkpoint& point)
{
    XmlDocument& d = m_document;
    d.m_runs.truncate(point.runs);
    d.m_paragraphs.truncate(point.paragraphs);
    d.m_links.truncate(point.links);
    d.m_binaries.truncate(point.binaries);
    d.m_texts.truncate(point.texts);
    d.m_targets.truncate(point.targets);
    d.m_wideSpans.truncate(point.wideSpans);
    m_offset = point.offset;
    m_flags = point.flags;
    m_openRows.resize(std::min(m_openRows.size(), point.openRows));
    m_format = point.format;
    m_formatStack = point.formatStack;
    m_contentDepth = point.contentDepth;
    m_sectionDepth = point.sectionDepth;
    m_bodyDepth = point.bodyDepth;
    m_openParagraphs = point.openParagraphs;
    m_bodyText = point.bodyText;
    m_linkTarget = nullptr;
    m_inBinary = false;
    m_paraChars = 0;
    m_paraRuns = 0;
    m_trailingSpace = false;
}

void XmlDocument::Builder::closeOpenElements()
{
    m_closing = true;
    m_flags &= ~RunFlag::InCdata;
    m_inBinary = false;
    while (!m_openRows.empty())
        endElement("");
    m_closing = false;
}

void XmlDocument::Builder::finish()
{
    if (!m_document.m_bodies.empty())
        m_document.m_bodies.append(BodyEntry { 0, m_document.m_bodies[0].firstParagraph - 1, u"#Description" });
}

}
