/*
 * Reads an EPUB's package: it refuses books with a rights file or with encryption beyond fonts,
 * finds the package document through the container, and parses it with PackageReader into raw
 * metadata, manifest, spine and guide. MetadataResolver turns the raw values and the EPUB 3
 * refinements into EpubMetadata. buildSpine, findCover and readNavigation then work from the
 * reader's id index and the manifest, which the reader has already written into the output. The
 * XML handlers are driven by parseEpubXml, and some call stop() to end a parse early. The manifest
 * must be complete before the spine, cover and navigation are built, and the navigation's language
 * is used only when the metadata names none.
 */
#include "sources/EpubPackage.h"

#include "encodings/Utf.h"
#include "sources/EpubNavigation.h"
#include "sources/EpubXml.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace zelbo {

using namespace epub;

namespace {

// Fixed member paths of the container layout. The rights file marks a book protected by merely
// existing; its content is never read.
constexpr std::string_view ContainerPath = "META-INF/container.xml";
constexpr std::string_view RightsPath = "META-INF/rights.xml";
constexpr std::string_view EncryptionPath = "META-INF/encryption.xml";
// A rootfile with this media type is preferred. One with no media type is taken only when no
// rootfile has this one.
constexpr std::string_view PackageMediaType = "application/oebps-package+xml";
// The second way of finding the NCX, after the spine's toc id and before the ".ncx" extension.
constexpr std::string_view NcxMediaType = "application/x-dtbncx+xml";

// A metadata value longer than this is cut.
constexpr std::size_t MaximumValueBytes = 64 * 1024;

// Only the four XML white-space characters count; other Unicode spaces are kept.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Returns a view into `text`, so the result lives only as long as the text it came from; "  a b
// \n" gives "a b".
std::string_view trim(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// -1 for anything that is not a hex digit, which lets percentDecoded test both digits before it
// uses them.
int hexValue(char c)
{
    if (isAsciiDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%XX" made the byte it names; a '%' not followed by two hex digits stays.
std::string percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The '%' must have two characters after it: "%41x" gives "Ax", while a trailing "%4" or a
        // "%zz" is copied unchanged. A decoded byte is not decoded again, so "%2541" gives "%41".
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Compares the tail caselessly, so "Images/COVER.JPG" ends with ".jpg".
bool endsWithCaseless(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && equalsAsciiCaseless(text.substr(text.size() - suffix.size()), suffix);
}

// A manifest image type is enough on its own. Otherwise the extension decides, which also covers
// paths with no manifest item (`item` null) or with a wrong media type.
bool looksLikePicture(const EpubItem* item, std::string_view path)
{
    if (item && item->mediaType.starts_with("image/"))
        return true;
    for (std::string_view extension : { ".jpg", ".jpeg", ".png", ".gif", ".svg", ".webp", ".bmp" }) {
        if (endsWithCaseless(path, extension))
            return true;
    }
    return false;
}

// ".xml" also counts as a page, so a cover named by a generic XML member is scanned for a picture.
bool looksLikePage(const EpubItem* item, std::string_view path)
{
    if (item && (item->mediaType == "application/xhtml+xml" || item->mediaType == "text/html"))
        return true;
    for (std::string_view extension : { ".xhtml", ".html", ".htm", ".xml" }) {
        if (endsWithCaseless(path, extension))
            return true;
    }
    return false;
}

// A language tag that names a language: its first subtag two or three
// letters, and not one of the codes for none, several or an undetermined one.
bool namesLanguage(std::string_view tag)
{
    // With no '-' or '_', find gives npos and the whole tag is the primary subtag. "en-US" and
    // "zh_Hant" pass; "x-foo", "", "english" and "und-Latn" fail.
    const std::string_view primary = tag.substr(0, tag.find_first_of("-_"));
    if (primary.size() < 2 || primary.size() > 3 || !std::all_of(primary.begin(), primary.end(), isAsciiLetter))
        return false;
    for (std::string_view none : { "und", "mul", "zxx", "mis" }) {
        if (equalsAsciiCaseless(primary, none))
            return false;
    }
    return true;
}

// The language a text's letters suggest when nothing says it: Cyrillic and
// Greek letters, where they outnumber the Latin ones, write one language far
// more often than any other; Latin letters say nothing.
std::string guessLanguage(std::string_view text)
{
    // decodeUtf8 must advance `i`, because the loop has no other step. Letters outside the three
    // counted ranges change no count, but the marker checks below still see them.
    std::size_t latin = 0, cyrillic = 0, greek = 0;
    bool belarusian = false, ukrainian = false;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = decodeUtf8(text, i);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            ++latin;
        else if (c >= 0x400 && c <= 0x4FF)
            ++cyrillic;
        else if (c >= 0x370 && c <= 0x3FF)
            ++greek;
        // These specific letters only set the flags that pick among the Cyrillic answers. Because
        // the Belarusian check comes first, a single one of its letters makes the answer "be" even
        // when Ukrainian letters appear.
        if (c == 0x40E || c == 0x45E)
            belarusian = true;
        else if (c == 0x404 || c == 0x454 || c == 0x406 || c == 0x456 || c == 0x407 || c == 0x457 || c == 0x490
            || c == 0x491)
            ukrainian = true;
    }
    // Example: 10 Cyrillic letters and 3 Latin ones with no marker letters give "ru". A
    // Cyrillic–Greek tie goes to Cyrillic, and a Cyrillic–Latin tie gives nothing.
    if (cyrillic > latin && cyrillic >= greek)
        return belarusian ? "be" : ukrainian ? "uk" : "ru";
    if (greek > latin)
        return "el";
    return {};
}

// The container's rootfiles.
class ContainerReader final : public EpubXmlHandler {
public:
    struct Rootfile {
        std::string path;
        std::string mediaType;
    };

    void startElement(std::string_view name, const EpubXmlAttributes& attributes) override
    {
        // At most 64 rootfiles are kept, in document order. The paths are trimmed here but
        // percent-decoded only in readEpubPackage.
        if (name == "rootfile" && rootfiles.size() < 64)
            rootfiles.push_back(
                { std::string(trim(attributes.value("full-path"))), std::string(trim(attributes.value("media-type"))) });
    }
    void endElement(std::string_view) override { }

    std::vector<Rootfile> rootfiles;
};

// encryption.xml: every EncryptedData and the algorithm of the
// EncryptionMethod directly inside it (those deeper belong to its keys).
class EncryptionReader final : public EpubXmlHandler {
public:
    // m_dataDepth holds the depth of the open EncryptedData. An EncryptedData nested inside
    // another is ignored, and only the first EncryptionMethod one level below it is recorded.
    void startElement(std::string_view name, const EpubXmlAttributes& attributes) override
    {
        ++m_depth;
        if (name == "EncryptedData" && m_dataDepth == 0) {
            m_dataDepth = m_depth;
            m_algorithm.reset();
        } else if (name == "EncryptionMethod" && m_dataDepth != 0 && m_depth == m_dataDepth + 1 && !m_algorithm) {
            m_algorithm = std::string(trim(attributes.value("Algorithm")));
        }
    }

    // Closing an EncryptedData with no method, or with an algorithm other than the two font ones,
    // marks the book encrypted and stops the parse; one such entry decides. The depth is compared
    // before it is decremented, so it matches the depth counted when the element opened.
    void endElement(std::string_view) override
    {
        if (m_depth == m_dataDepth) {
            m_dataDepth = 0;
            if (!m_algorithm || !isFontObfuscation(*m_algorithm)) {
                encrypted = true;
                stop();
            }
        }
        --m_depth;
    }

    bool encrypted { false };

private:
    // An exact, case-sensitive match on the already-trimmed Algorithm value.
    static bool isFontObfuscation(std::string_view algorithm)
    {
        return algorithm == "http://www.idpf.org/2008/embedding" || algorithm == "http://ns.adobe.com/pdf/enc#RC";
    }

    std::size_t m_depth { 0 };
    std::size_t m_dataDepth { 0 };
    std::optional<std::string> m_algorithm;
};

// An XHTML page's first picture: an img's src or an svg image's href.
class CoverPageReader final : public EpubXmlHandler {
public:
    // The page's member path is the base for its relative hrefs. It is held as a view, so the
    // caller's string must outlive the reader.
    explicit CoverPageReader(std::string_view path)
        : m_path(path)
    {
    }

    // Remote pictures are skipped, so the scan goes on to the next element. The first one that
    // resolves stops parsing, which makes `picture` the page's first local picture.
    void startElement(std::string_view name, const EpubXmlAttributes& attributes) override
    {
        std::string_view href;
        if (name == "img")
            href = trim(attributes.value("src"));
        else if (name == "image")
            href = trim(attributes.value("href"));
        if (href.empty() || isExternalHref(href))
            return;
        picture = resolveEpubHref(m_path, href);
        if (!picture.empty())
            stop();
    }
    void endElement(std::string_view) override { }

    std::string picture;

private:
    std::string_view m_path;
};

// One element of the metadata as written; resolved once all is read, since
// EPUB 3 refinements may come before what they refine.
struct MetadataValue {
    std::string id;
    std::string value;
    // EPUB 2 attributes: opf:role, opf:file-as, opf:event; and xml:lang.
    std::string role;
    std::string fileAs;
    std::string event;
    std::string language;
};

// An EPUB 3 meta carrying refines, kept until MetadataResolver matches it by id to the value it
// refines.
struct Refinement {
    std::string refines; // the id, without '#'
    std::string property;
    std::string value;
};

// The package document: its metadata, manifest, spine and guide as written.
class PackageReader final : public EpubXmlHandler {
public:
    // Manifest items go straight into out.manifest as they are read, so each index in itemById is
    // that item's position there.
    PackageReader(std::string_view path, EpubPackage& out)
        : m_path(path)
        , m_out(out)
    {
    }

    // Depth 1 is the root: its name decides isPackage, and its attributes are read whatever it is.
    // While a metadata value is open, nested elements are skipped and only their text is kept. A
    // section opens at any depth while none is open, and inside a section elements are handled at
    // any depth until it closes.
    void startElement(std::string_view name, const EpubXmlAttributes& attributes) override
    {
        ++m_depth;
        if (m_depth == 1) {
            isPackage = equalsAsciiCaseless(name, "package");
            version = trim(attributes.value("version"));
            uniqueIdentifier = trim(attributes.value("unique-identifier"));
            packageLanguage = trim(attributes.value("lang"));
            return;
        }
        if (m_valueDepth != 0 || !isPackage)
            return;
        if (m_section == Section::None) {
            if (equalsAsciiCaseless(name, "metadata")) {
                openSection(Section::Metadata);
                metadataLanguage = trim(attributes.value("lang"));
            } else if (equalsAsciiCaseless(name, "manifest")) {
                openSection(Section::Manifest);
            } else if (equalsAsciiCaseless(name, "spine")) {
                openSection(Section::Spine);
                sawSpine = true;
                tocId = trim(attributes.value("toc"));
            } else if (equalsAsciiCaseless(name, "guide")) {
                openSection(Section::Guide);
            }
            return;
        }
        switch (m_section) {
        case Section::Metadata:
            startMetadata(name, attributes);
            break;
        case Section::Manifest:
            if (equalsAsciiCaseless(name, "item"))
                addItem(attributes);
            break;
        case Section::Spine:
            // An itemref is linear unless its linear attribute is "no", compared caselessly. Refs
            // past the cap are dropped.
            if (equalsAsciiCaseless(name, "itemref") && itemrefs.size() < MaximumEpubEntries)
                itemrefs.push_back({ std::string(trim(attributes.value("idref"))),
                    !equalsAsciiCaseless(trim(attributes.value("linear")), "no") });
            break;
        case Section::Guide:
            // Only references of type "cover" are kept, at most 16, with unresolved hrefs.
            if (equalsAsciiCaseless(name, "reference") && guideCovers.size() < 16
                && equalsAsciiCaseless(trim(attributes.value("type")), "cover"))
                guideCovers.emplace_back(trim(attributes.value("href")));
            break;
        case Section::None:
            break;
        }
    }

    // A value closes before its section can. spineComplete is set only when the spine element
    // itself closes, and readEpubPackage relies on it to accept a package whose XML breaks after
    // the spine.
    void endElement(std::string_view) override
    {
        if (m_valueDepth == m_depth) {
            m_valueDepth = 0;
            finishValue();
        } else if (m_sectionDepth == m_depth) {
            if (m_section == Section::Spine)
                spineComplete = true;
            m_section = Section::None;
            m_sectionDepth = 0;
        }
        --m_depth;
    }

    // Text of nested elements joins the open value too. The total is cut at MaximumValueBytes.
    void characters(std::string_view text) override
    {
        if (m_valueDepth != 0)
            appendLimited(m_text, text, MaximumValueBytes);
    }

    bool isPackage { false };
    std::string version, uniqueIdentifier, packageLanguage, metadataLanguage;
    std::vector<MetadataValue> titles, creators, languages, identifiers, dates, descriptions, publishers;
    std::vector<Refinement> refinements;
    // EPUB 3 belongs-to-collection: the id and the name.
    std::vector<MetadataValue> collections;
    std::string calibreSeries, calibreSeriesIndex, coverId;
    // Maps an id to its index in the package's manifest. The first item with an id keeps it;
    // addItem drops any later item that repeats the id.
    std::unordered_map<std::string, std::size_t> itemById;
    struct Itemref {
        std::string idref;
        bool linear;
    };
    std::vector<Itemref> itemrefs;
    bool sawSpine { false };
    bool spineComplete { false };
    std::string tocId;
    std::vector<std::string> guideCovers;

private:
    enum class Section { None, Metadata, Manifest, Spine, Guide };
    // Where the value being read goes.
    enum class Target { Title, Creator, Language, Identifier, Date, Description, Publisher, Meta };

    // Recording the depth lets endElement tell which closing tag ends the section.
    void openSection(Section section)
    {
        m_section = section;
        m_sectionDepth = m_depth;
    }

    // A meta without property is EPUB 2: only the first cover, calibre:series and
    // calibre:series_index are kept, and its text is never read. A meta with property starts a
    // value whose text is read until it closes. Names that are neither meta nor in the table are
    // ignored.
    void startMetadata(std::string_view name, const EpubXmlAttributes& attributes)
    {
        static constexpr std::pair<std::string_view, Target> DublinCore[] = { { "title", Target::Title },
            { "creator", Target::Creator }, { "language", Target::Language }, { "identifier", Target::Identifier },
            { "date", Target::Date }, { "description", Target::Description }, { "publisher", Target::Publisher } };
        if (equalsAsciiCaseless(name, "meta")) {
            const std::string_view property = trim(attributes.value("property"));
            if (property.empty()) {
                // EPUB 2: a name and a content.
                const std::string_view metaName = trim(attributes.value("name"));
                const std::string_view content = trim(attributes.value("content"));
                if (metaName == "cover" && coverId.empty())
                    coverId = content;
                else if (metaName == "calibre:series" && calibreSeries.empty())
                    calibreSeries = collapseWhiteSpace(content);
                else if (metaName == "calibre:series_index" && calibreSeriesIndex.empty())
                    calibreSeriesIndex = content;
                return;
            }
            beginValue(Target::Meta, attributes);
            m_property = property;
            m_refines = trim(attributes.value("refines"));
            // The '#' is dropped so the refines value compares equal to ids as written on the
            // elements.
            if (m_refines.starts_with('#'))
                m_refines.erase(0, 1);
            return;
        }
        for (const auto& [element, target] : DublinCore) {
            if (equalsAsciiCaseless(name, element)) {
                beginValue(target, attributes);
                return;
            }
        }
    }

    // m_valueDepth marks the element whose close finishes the value. The EPUB 2 attributes are
    // read for every kind of value, and file-as has its white space collapsed while the others are
    // only trimmed.
    void beginValue(Target target, const EpubXmlAttributes& attributes)
    {
        m_target = target;
        m_valueDepth = m_depth;
        m_text.clear();
        m_value = {};
        m_value.id = trim(attributes.value("id"));
        m_value.role = trim(attributes.value("role"));
        m_value.fileAs = collapseWhiteSpace(attributes.value("file-as"));
        m_value.event = trim(attributes.value("event"));
        m_value.language = trim(attributes.value("lang"));
    }

    // A meta goes to one of three places. With property belongs-to-collection and no refines it
    // becomes a collection. With refines it becomes a refinement whatever its property: `<meta
    // refines="#c1" property="role">aut</meta>` gives {"c1", "role", "aut"}. Any other meta, or a
    // refinement over the cap, leaves `list` null and is dropped.
    void finishValue()
    {
        m_value.value = collapseWhiteSpace(m_text);
        std::vector<MetadataValue>* list = nullptr;
        switch (m_target) {
        case Target::Title:
            list = &titles;
            break;
        case Target::Creator:
            list = &creators;
            break;
        case Target::Language:
            list = &languages;
            break;
        case Target::Identifier:
            list = &identifiers;
            break;
        case Target::Date:
            list = &dates;
            break;
        case Target::Description:
            list = &descriptions;
            break;
        case Target::Publisher:
            list = &publishers;
            break;
        case Target::Meta:
            if (m_property == "belongs-to-collection" && m_refines.empty()) {
                list = &collections;
            } else if (!m_refines.empty() && refinements.size() < MaximumEpubEntries) {
                refinements.push_back({ std::move(m_refines), std::move(m_property), std::move(m_value.value) });
                return;
            }
            break;
        }
        if (list && list->size() < MaximumEpubEntries)
            list->push_back(std::move(m_value));
    }

    // An item whose href is empty or external is kept with an empty path. An item whose id repeats
    // an earlier one is dropped whole. An item without an id is kept but can't be found by id.
    // try_emplace records the size before the push, which is exactly the new item's index.
    void addItem(const EpubXmlAttributes& attributes)
    {
        if (m_out.manifest.size() >= MaximumEpubEntries)
            return;
        EpubItem item;
        item.id = trim(attributes.value("id"));
        const std::string_view href = trim(attributes.value("href"));
        if (!href.empty() && !isExternalHref(href))
            item.path = resolveEpubHref(m_path, href);
        item.mediaType = trim(attributes.value("media-type"));
        item.properties = trim(attributes.value("properties"));
        if (!item.id.empty() && !itemById.try_emplace(item.id, m_out.manifest.size()).second)
            return;
        m_out.manifest.push_back(std::move(item));
    }

    // A view of the path given to the constructor; readEpubPackage passes out.packagePath, which
    // stays unchanged while the reader runs.
    std::string_view m_path;
    EpubPackage& m_out;
    std::size_t m_depth { 0 };
    Section m_section { Section::None };
    std::size_t m_sectionDepth { 0 };
    // The depth of the metadata element whose text is being read, 0 when none.
    std::size_t m_valueDepth { 0 };
    Target m_target { Target::Title };
    MetadataValue m_value;
    std::string m_property;
    std::string m_refines;
    std::string m_text;
};

// The metadata in the form EpubMetadata promises.
class MetadataResolver {
public:
    // Refinement indexes are grouped by the refined id in document order, so refined() returns the
    // first match written.
    explicit MetadataResolver(const PackageReader& package)
        : m_package(package)
    {
        for (std::size_t i = 0; i < package.refinements.size(); ++i)
            m_refinements[package.refinements[i].refines].push_back(i);
    }

    // Creators with empty text are dropped. Role and file-as come from attributes first, and from
    // refinements only when the attribute is empty.
    void resolve(EpubMetadata& out) const
    {
        const PackageReader& package = m_package;
        out.title = title();
        for (const MetadataValue& creator : package.creators) {
            if (creator.value.empty())
                continue;
            std::string role = creator.role.empty() ? refined(creator.id, "role") : creator.role;
            std::string fileAs = creator.fileAs.empty() ? refined(creator.id, "file-as") : creator.fileAs;
            out.creators.push_back({ creator.value, std::string(trim(role)), collapseWhiteSpace(fileAs) });
        }
        // The first dc:language that names a language wins, so a "und" is passed over for a later
        // "fr". Failing that, xml:lang is tried on the package element, then on metadata, then on
        // the first title.
        for (const MetadataValue& language : package.languages) {
            if (namesLanguage(language.value)) {
                out.language = language.value;
                break;
            }
        }
        if (out.language.empty()) {
            for (const std::string_view marked : { std::string_view(package.packageLanguage),
                     std::string_view(package.metadataLanguage),
                     package.titles.empty() ? std::string_view() : std::string_view(package.titles.front().language) }) {
                if (namesLanguage(marked)) {
                    out.language = marked;
                    break;
                }
            }
        }
        out.identifier = identifier();
        out.date = date();
        out.description = first(package.descriptions);
        out.publisher = first(package.publishers);
        series(out);
    }

private:
    // The value of the first refinement of `id` with `property`.
    std::string refined(std::string_view id, std::string_view property) const
    {
        if (id.empty())
            return {};
        auto found = m_refinements.find(std::string(id));
        if (found == m_refinements.end())
            return {};
        for (std::size_t index : found->second) {
            if (m_package.refinements[index].property == property)
                return m_package.refinements[index].value;
        }
        return {};
    }

    // The first non-empty value in document order, or "" when every value is empty or there are
    // none.
    static std::string first(const std::vector<MetadataValue>& values)
    {
        for (const MetadataValue& value : values) {
            if (!value.value.empty())
                return value.value;
        }
        return {};
    }

    // A title refined with title-type "main" beats one that comes before it; otherwise the first
    // non-empty title is used.
    std::string title() const
    {
        for (const MetadataValue& title : m_package.titles) {
            if (!title.value.empty() && trim(refined(title.id, "title-type")) == "main")
                return title.value;
        }
        return first(m_package.titles);
    }

    // The identifier whose id is the package's unique-identifier wins. An empty id never matches,
    // even when unique-identifier is also empty.
    std::string identifier() const
    {
        for (const MetadataValue& identifier : m_package.identifiers) {
            if (!identifier.value.empty() && !identifier.id.empty() && identifier.id == m_package.uniqueIdentifier)
                return identifier.value;
        }
        return first(m_package.identifiers);
    }

    // EPUB 2 marks each date with the event it records.
    std::string date() const
    {
        // The events are compared caselessly. The first date carrying one of the three wins;
        // otherwise the first non-empty date is used.
        for (const MetadataValue& date : m_package.dates) {
            if (!date.value.empty()
                && (equalsAsciiCaseless(date.event, "publication") || equalsAsciiCaseless(date.event, "published")
                    || equalsAsciiCaseless(date.event, "original-publication")))
                return date.value;
        }
        return first(m_package.dates);
    }

    // A collection refined as collection-type "series" wins at once; otherwise the first non-empty
    // collection is chosen. Example: collections A (set) and B (series) give B with B's
    // group-position. The calibre values are used only when there is no collection at all.
    void series(EpubMetadata& out) const
    {
        const MetadataValue* chosen = nullptr;
        for (const MetadataValue& collection : m_package.collections) {
            if (collection.value.empty())
                continue;
            if (trim(refined(collection.id, "collection-type")) == "series") {
                chosen = &collection;
                break;
            }
            if (!chosen)
                chosen = &collection;
        }
        if (chosen) {
            out.series = chosen->value;
            out.seriesIndex = trim(refined(chosen->id, "group-position"));
        } else if (!m_package.calibreSeries.empty()) {
            out.series = m_package.calibreSeries;
            out.seriesIndex = m_package.calibreSeriesIndex;
        }
    }

    const PackageReader& m_package;
    std::unordered_map<std::string, std::vector<std::size_t>> m_refinements;
};

// An exact string comparison over the whole manifest, so `path` must be resolved the same way the
// manifest paths were.
const EpubItem* itemWithPath(const EpubPackage& package, std::string_view path)
{
    for (const EpubItem& item : package.manifest) {
        if (item.path == path)
            return &item;
    }
    return nullptr;
}

// The pointer points into package.manifest and stays valid only while that vector is not changed.
const EpubItem* itemWithId(const PackageReader& reader, const EpubPackage& package, std::string_view id)
{
    auto found = reader.itemById.find(std::string(id));
    return found == reader.itemById.end() ? nullptr : &package.manifest[found->second];
}

// The first picture of a cover page, when the book holds it.
std::string pictureOfPage(EpubMembers& members, std::string_view page)
{
    // A parse fault is not treated as a failure: a picture found before it is still used. The
    // picture must also exist in the book.
    std::optional<std::string> bytes = members.read(page, MaximumEpubDocumentBytes);
    if (!bytes)
        return {};
    CoverPageReader reader(page);
    parseEpubXml(*bytes, reader);
    return !reader.picture.empty() && members.exists(reader.picture) ? reader.picture : std::string();
}

// A member named as the cover: a picture is the cover, a page leads to it.
std::string coverFrom(EpubMembers& members, const EpubItem* item, std::string_view path)
{
    // An empty or absent path gives "". A member that is neither a picture nor a page also gives
    // "".
    if (path.empty() || !members.exists(path))
        return {};
    if (looksLikePicture(item, path))
        return std::string(path);
    if (looksLikePage(item, path))
        return pictureOfPage(members, path);
    return {};
}

std::string findCover(EpubMembers& members, const PackageReader& reader, const EpubPackage& package)
{
    // The candidates are tried in order: a manifest item with the cover-image property, then the
    // EPUB 2 cover meta, then each guide reference of type cover. Each must exist as a member
    // before it is used.
    for (const EpubItem& item : package.manifest) {
        if (hasToken(item.properties, "cover-image") && !item.path.empty() && members.exists(item.path))
            return item.path;
    }
    if (!reader.coverId.empty()) {
        const EpubItem* item = itemWithId(reader, package, reader.coverId);
        std::string path;
        if (item) {
            path = item->path;
        } else if (!isExternalHref(reader.coverId)) {
            // Some books name the cover by its href instead of its id.
            path = resolveEpubHref(package.packagePath, reader.coverId);
            item = itemWithPath(package, path);
        }
        std::string cover = coverFrom(members, item, path);
        if (!cover.empty())
            return cover;
    }
    for (const std::string& href : reader.guideCovers) {
        if (href.empty() || isExternalHref(href))
            continue;
        const std::string path = resolveEpubHref(package.packagePath, href);
        std::string cover = coverFrom(members, itemWithPath(package, path), path);
        if (!cover.empty())
            return cover;
    }
    return {};
}

// Only the first manifest item with the nav property is read, even if reading it fails. A nav that
// can't be read leaves navigationWhole true with empty lists, so the NCX then fills both.
void readNavigation(EpubMembers& members, const PackageReader& reader, EpubPackage& package, std::string& language)
{
    EpubNavigation navigation;
    // A navigation document that breaks off gives its lists up to the break;
    // the NCX's, when there is one, are whole.
    bool navigationWhole = true;
    for (const EpubItem& item : package.manifest) {
        if (!hasToken(item.properties, "nav") || item.path.empty())
            continue;
        if (std::optional<std::string> bytes = members.read(item.path, MaximumEpubDocumentBytes))
            navigationWhole = readEpubNavDocument(*bytes, item.path, navigation);
        break;
    }
    package.contents = std::move(navigation.contents);
    package.pageList = std::move(navigation.pageList);
    language = navigation.language;
    // A whole nav document that gives both lists is enough. Otherwise the NCX is sought: first by
    // the spine's toc id, then by media type, then by the ".ncx" extension.
    if (!package.contents.empty() && !package.pageList.empty() && navigationWhole)
        return;

    const EpubItem* ncx = reader.tocId.empty() ? nullptr : itemWithId(reader, package, reader.tocId);
    for (const EpubItem& item : package.manifest) {
        if (ncx)
            break;
        if (equalsAsciiCaseless(item.mediaType, NcxMediaType))
            ncx = &item;
    }
    for (const EpubItem& item : package.manifest) {
        if (ncx)
            break;
        if (endsWithCaseless(item.path, ".ncx"))
            ncx = &item;
    }
    if (!ncx || ncx->path.empty())
        return;
    std::optional<std::string> bytes = members.read(ncx->path, MaximumEpubDocumentBytes);
    if (!bytes)
        return;
    EpubNavigation fromNcx;
    readEpubNcx(*bytes, ncx->path, fromNcx);
    // An empty list is filled from the NCX. A list cut short by a broken nav is replaced only when
    // the NCX has one. Example: a whole nav with contents but no page list keeps its contents and
    // takes the NCX's page list.
    if (package.contents.empty() || (!navigationWhole && !fromNcx.contents.empty()))
        package.contents = std::move(fromNcx.contents);
    if (package.pageList.empty() || (!navigationWhole && !fromNcx.pageList.empty()))
        package.pageList = std::move(fromNcx.pageList);
    if (language.empty())
        language = fromNcx.language;
}

// A missing encryption.xml reads as nullopt with tooLarge false, so the book counts as not
// encrypted. A file too large to read counts as encrypted. A parse fault is ignored, and entries
// before it still count.
bool encryptedBeyondFonts(EpubMembers& members)
{
    bool tooLarge = false;
    std::optional<std::string> bytes = members.read(EncryptionPath, MaximumEpubDocumentBytes, &tooLarge);
    // No book lists so many fonts.
    if (!bytes)
        return tooLarge;
    EncryptionReader reader;
    parseEpubXml(*bytes, reader);
    return reader.encrypted;
}

// An unknown idref is reported as missing by its idref. A repeated path is skipped silently. An
// item with an empty or absent path is reported missing. Linear items come first and then
// non-linear ones, each group in spine order: refs a(linear=no), b, c give b, c, a. `seen` holds
// views into manifest paths, which this loop never changes.
void buildSpine(EpubMembers& members, const PackageReader& reader, EpubPackage& package)
{
    std::vector<std::size_t> linear, other;
    std::unordered_set<std::string_view> seen;
    seen.reserve(reader.itemrefs.size());
    for (const PackageReader::Itemref& itemref : reader.itemrefs) {
        auto found = reader.itemById.find(itemref.idref);
        if (found == reader.itemById.end()) {
            package.missing.push_back(itemref.idref);
            continue;
        }
        const EpubItem& item = package.manifest[found->second];
        if (seen.contains(item.path))
            continue;
        if (item.path.empty() || !members.exists(item.path)) {
            package.missing.push_back(item.path.empty() ? itemref.idref : item.path);
            continue;
        }
        seen.insert(item.path);
        (itemref.linear ? linear : other).push_back(found->second);
    }
    package.spine = std::move(linear);
    package.spine.insert(package.spine.end(), other.begin(), other.end());
}

}

// `out` is reset first, so a failure leaves only what was set before it returned. `detail`
// receives a member path, with the reason appended after ": " where there is one.
EpubError readEpubPackage(EpubMembers& members, EpubPackage& out, std::string* detail)
{
    out = EpubPackage();
    std::string ignored;
    std::string& why = detail ? *detail : ignored;
    why.clear();

    if (members.exists(RightsPath)) {
        why = RightsPath;
        return EpubError::Protected;
    }
    if (encryptedBeyondFonts(members)) {
        why = EncryptionPath;
        return EpubError::Protected;
    }

    bool tooLarge = false;
    // An absent container and one too large to read both give NoContainer; only the detail text
    // tells them apart.
    std::optional<std::string> container = members.read(ContainerPath, MaximumEpubDocumentBytes, &tooLarge);
    if (!container) {
        why = tooLarge ? std::string(ContainerPath) + ": too large" : std::string(ContainerPath);
        return EpubError::NoContainer;
    }
    ContainerReader containerReader;
    std::string error;
    // A parse fault is tolerated when at least one rootfile came before it.
    if (!parseEpubXml(*container, containerReader, &error) && containerReader.rootfiles.empty()) {
        why = std::string(ContainerPath) + ": " + error;
        return EpubError::NoContainer;
    }
    const ContainerReader::Rootfile* rootfile = nullptr;
    for (const auto& candidate : containerReader.rootfiles) {
        if (!candidate.path.empty() && equalsAsciiCaseless(candidate.mediaType, PackageMediaType)) {
            rootfile = &candidate;
            break;
        }
    }
    for (const auto& candidate : containerReader.rootfiles) {
        if (!rootfile && !candidate.path.empty() && candidate.mediaType.empty())
            rootfile = &candidate;
    }
    // Neither a rootfile with the package media type nor an untyped one was found, or the chosen
    // path points outside the book.
    if (!rootfile || isExternalHref(rootfile->path)) {
        why = std::string(ContainerPath) + ": no package named";
        return EpubError::NoPackage;
    }
    // The path is a URL path, percent-encoded; some books write the name as
    // it stands.
    out.packagePath = resolveEpubHref("", rootfile->path);
    if (!members.exists(out.packagePath)) {
        std::string_view raw = rootfile->path;
        while (raw.starts_with('/'))
            raw.remove_prefix(1);
        if (members.exists(raw))
            out.packagePath = raw;
    }

    std::optional<std::string> packageBytes = members.read(out.packagePath, MaximumEpubDocumentBytes, &tooLarge);
    if (!packageBytes) {
        why = tooLarge ? out.packagePath + ": too large" : out.packagePath;
        // A package too large to read is a bad package, while one that is absent is no package.
        return tooLarge ? EpubError::BadPackage : EpubError::NoPackage;
    }
    PackageReader reader(out.packagePath, out);
    // The reader appends manifest items into `out` as it parses.
    const bool wellFormed = parseEpubXml(*packageBytes, reader, &error);
    // The package text is released before the members read later are loaded.
    packageBytes.reset();
    if (!wellFormed && !reader.spineComplete) {
        why = out.packagePath + ": " + error;
        return EpubError::BadPackage;
    }
    if (!reader.isPackage) {
        why = out.packagePath + ": no package document";
        return EpubError::BadPackage;
    }
    if (!reader.sawSpine) {
        why = out.packagePath + ": no spine";
        return EpubError::NoSpine;
    }

    const std::string_view version = reader.version;
    // Only the first character counts: "3.0" gives 3, while "2.0", "" and "v3" give 2.
    out.version = !version.empty() && isAsciiDigit(version.front()) && version.front() >= '3' ? 3 : 2;
    MetadataResolver(reader).resolve(out.metadata);
    // Built only after the metadata is resolved; findCover and readNavigation then use the
    // finished manifest.
    buildSpine(members, reader, out);
    if (out.spine.empty()) {
        why = out.packagePath + ": the spine names no member of the book";
        return EpubError::NoSpine;
    }
    out.coverPath = findCover(members, reader, out);
    std::string navigationLanguage;
    readNavigation(members, reader, out, navigationLanguage);

    EpubMetadata& metadata = out.metadata;
    // The navigation language is used only when the metadata gave none. Only when that also fails
    // is the language guessed from the title and description, and languageGuessed then records
    // that it is a guess.
    if (metadata.language.empty() && namesLanguage(navigationLanguage))
        metadata.language = navigationLanguage;
    if (metadata.language.empty()) {
        metadata.language = guessLanguage(metadata.title + ' ' + metadata.description);
        metadata.languageGuessed = !metadata.language.empty();
    }
    return EpubError::None;
}

// The same two checks readEpubPackage makes first, without reading the container or the package.
bool epubIsProtected(EpubMembers& members)
{
    return members.exists(RightsPath) || encryptedBeyondFonts(members);
}

// "//host/x" and "http:x" are external. "a/b:c" is not, because the '/' ends the scheme scan
// before the ':'. "C:\x" also counts as external, since one letter before ':' is a scheme.
bool isExternalHref(std::string_view href)
{
    href = trim(href);
    if (href.starts_with("//"))
        return true;
    // A scheme: a letter, then letters, digits, '+', '-' or '.', then ':'.
    if (href.empty() || !isAsciiLetter(href.front()))
        return false;
    for (std::size_t i = 1; i < href.size(); ++i) {
        const char c = href[i];
        if (c == ':')
            return true;
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

// The fragment is percent-decoded, and the query is dropped. An href with nothing before '#' or
// '?' gives the base itself. External hrefs give "". Example: base "OEBPS/text/ch1.xhtml" and href
// "../img/a%20b.png#x" give "OEBPS/img/a b.png" with fragment "x".
std::string resolveEpubHref(std::string_view base, std::string_view href, std::string* fragment)
{
    if (fragment)
        fragment->clear();
    href = trim(href);
    if (isExternalHref(href))
        return {};
    const std::size_t hash = href.find('#');
    if (fragment && hash != std::string_view::npos)
        *fragment = percentDecoded(href.substr(hash + 1));
    std::string_view pathPart = href.substr(0, hash);
    pathPart = pathPart.substr(0, pathPart.find('?'));
    if (pathPart.empty())
        return std::string(base);

    // Both separators count: books made on other systems write '\'.
    std::vector<std::string_view> parts;
    auto add = [&parts](std::string_view path) {
        std::size_t at = 0;
        // Using `<=` lets the last part, after the final separator, be taken; `at` then passes the
        // end. Empty parts from "//" and "." parts are skipped, and a ".." with nothing left to
        // remove is dropped.
        while (at <= path.size()) {
            const std::size_t end = std::min(path.find_first_of("/\\", at), path.size());
            const std::string_view part = path.substr(at, end - at);
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            at = end + 1;
        }
    };
    // Decoding comes before the split, so an encoded "%2F" becomes a separator.
    const std::string decoded = percentDecoded(pathPart);
    // `decoded` can't be empty here, since each character of a non-empty pathPart yields a byte. A
    // leading separator ignores the base, which is searched only for '/'.
    if (decoded.front() != '/' && decoded.front() != '\\') {
        // The base's folder: all of it up to its last '/'.
        const std::size_t slash = base.rfind('/');
        if (slash != std::string_view::npos)
            add(base.substr(0, slash));
    }
    add(decoded);

    std::string path;
    for (std::string_view part : parts) {
        if (!path.empty())
            path += '/';
        path += part;
    }
    return path;
}

}
