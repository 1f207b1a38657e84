/*
 * Turns the bytes of an HTML file into UTF-8 by first choosing a code page table row, then
 * decoding with it. The row comes from the first source that gives one: the caller's choice, a
 * byte order mark, an XML declaration, a meta tag, and last detection. The declaration and meta
 * scans read raw bytes and accept only names the table knows. A UTF-16 name there becomes UTF-8.
 * Decoding never fails, because ill-formed input becomes U+FFFD. looksLikeHtml separately checks
 * how a file opens, reading UTF-16 through its ASCII units.
 */
#include "document/HtmlEncoding.h"

#include "document/HtmlTagReader.h"
#include "encodings/CodePageTable.h"
#include "encodings/EncodingDetection.h"
#include "encodings/Utf.h"

#include <algorithm>
#include <optional>

namespace zelbo {

namespace {

// Also caps how many UTF-16 units looksLikeHtml narrows before it checks the opening.
constexpr std::size_t PrescanBytes = 1024;
constexpr std::uint32_t Utf8CodePage = 65001;
constexpr std::uint32_t Utf16LeCodePage = 1200;
constexpr std::uint32_t Utf16BeCodePage = 1201;
constexpr std::uint32_t Windows1252CodePage = 1252;

// Gives 0 for a row the table lacks, including -1, so callers can compare code pages without
// checking the row first.
std::uint32_t codePageOf(const CodePageTable& table, std::int32_t row)
{
    const CodePageTable::Row* entry = table.row(row);
    return entry ? entry->codePage : 0;
}

// The code page a byte order mark at the start names, and its length.
struct Mark {
    std::uint32_t codePage { 0 };
    std::size_t length { 0 };
};

Mark byteOrderMark(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return { Utf8CodePage, 3 };
    if (bytes.starts_with("\xFF\xFE"))
        return { Utf16LeCodePage, 2 };
    if (bytes.starts_with("\xFE\xFF"))
        return { Utf16BeCodePage, 2 };
    return {};
}

// The row of a declared encoding name; nothing for a name the table does
// not know. UTF-16 declared in bytes of ASCII is UTF-8, and x-user-defined
// is windows-1252, as in browsers.
std::optional<std::int32_t> declaredRow(const CodePageTable& table, std::string_view name)
{
    // Surrounding HTML space is trimmed, so " koi8-r " finds the same row as "koi8-r".
    while (!name.empty() && isHtmlSpace(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && isHtmlSpace(name.back()))
        name.remove_suffix(1);
    if (name.empty())
        return std::nullopt;
    if (equalsAsciiLower(name, "x-user-defined"))
        return table.indexOfCodePage(Windows1252CodePage);
    const std::string platform = platformEncodingName(name);
    const std::int32_t row = table.indexOfName(name);
    const std::uint32_t codePage = codePageOf(table, row);
    // Either the row's code page or the platform name can trigger the switch to UTF-8. So a name
    // that indexOfName misses still maps to UTF-8 when its platform name starts with "utf-16".
    if (codePage == Utf16LeCodePage || codePage == Utf16BeCodePage || startsWithAsciiLower(platform, "utf-16"))
        return table.indexOfCodePage(Utf8CodePage);
    // An unknown name gives nothing, which sends htmlToUtf8 or the meta scan on to the next
    // source.
    if (row < 0)
        return std::nullopt;
    return row;
}

// The encoding an XML declaration at the start names: `<?xml ...
// encoding="NAME" ...?>`.
std::string_view xmlDeclarationEncoding(std::string_view bytes)
{
    if (!bytes.starts_with("<?xml"))
        return {};
    const std::size_t end = bytes.find("?>");
    if (end == std::string_view::npos)
        return {};
    // The 5 skips "<?xml". The search for "encoding" runs only up to the first "?>".
    const std::string_view declaration = bytes.substr(5, end - 5);
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return {};
    // 8 is the length of "encoding". Spaces may stand on both sides of '=': `encoding = 'koi8-r'`
    // yields koi8-r.
    at += 8;
    while (at < declaration.size() && isHtmlSpace(declaration[at]))
        ++at;
    if (at >= declaration.size() || declaration[at] != '=')
        return {};
    ++at;
    while (at < declaration.size() && isHtmlSpace(declaration[at]))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    // The closing quote must match the opening one. An unclosed value gives nothing.
    const std::size_t close = declaration.find(declaration[at], at + 1);
    if (close == std::string_view::npos)
        return {};
    return declaration.substr(at + 1, close - at - 1);
}

// The charset a Content-Type value names ("text/html; charset=koi8-r").
std::string_view charsetOfContentType(std::string_view content)
{
    std::size_t at = 0;
    // Every position is tried, ignoring case. A "charset" not followed by '=' is passed over: in
    // "charsets; charset=utf-8" the scan goes on from the 's' and finds the second one.
    while (at + 7 <= content.size()) {
        if (!equalsAsciiLower(content.substr(at, 7), "charset")) {
            ++at;
            continue;
        }
        std::size_t i = at + 7;
        while (i < content.size() && isHtmlSpace(content[i]))
            ++i;
        if (i >= content.size() || content[i] != '=') {
            at = i;
            continue;
        }
        ++i;
        while (i < content.size() && isHtmlSpace(content[i]))
            ++i;
        if (i < content.size() && (content[i] == '"' || content[i] == '\'')) {
            const std::size_t close = content.find(content[i], i + 1);
            // An unclosed quoted value gives an empty name, so no charset.
            return close == std::string_view::npos ? std::string_view {} : content.substr(i + 1, close - i - 1);
        }
        std::size_t end = i;
        // An unquoted value ends at space or ';': "text/html; charset=koi8-r; x" gives "koi8-r".
        while (end < content.size() && !isHtmlSpace(content[end]) && content[end] != ';')
            ++end;
        return content.substr(i, end - i);
    }
    return {};
}

// The HTML prescan, simplified: the first <meta> in the first 1024 bytes
// that names a charset the table knows, skipping comments and the insides
// of other tags.
std::optional<std::int32_t> metaCharsetRow(const CodePageTable& table, std::string_view bytes)
{
    bytes = bytes.substr(0, std::min(bytes.size(), PrescanBytes));
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t open = bytes.find('<', i);
        if (open == std::string_view::npos)
            return std::nullopt;
        // Comments, declarations, processing instructions and end tags are skipped whole. Any
        // other '<' that starts no tag moves the scan on one byte.
        if (!htmlTagStartsAt(bytes, open)) {
            const char next = open + 1 < bytes.size() ? bytes[open + 1] : '\0';
            i = next == '!' || next == '?' || next == '/' ? skipHtmlMarkup(bytes, open) : open + 1;
            continue;
        }
        const HtmlTag tag = readHtmlTag(bytes, open);
        i = tag.next;
        if (tag.end || !equalsAsciiLower(tag.name, "meta"))
            continue;
        std::string_view charset;
        std::string_view content;
        bool contentType = false;
        forEachHtmlAttribute(tag.attributes, [&](std::string_view name, std::string_view value) {
            // The first charset and content attributes win. Any http-equiv of content-type, in any
            // position, marks the tag.
            if (equalsAsciiLower(name, "charset") && charset.empty())
                charset = value;
            else if (equalsAsciiLower(name, "content") && content.empty())
                content = value;
            else if (equalsAsciiLower(name, "http-equiv"))
                contentType = contentType || equalsAsciiLower(value, "content-type");
        });
        // A content value is read only for http-equiv content-type, and a charset attribute takes
        // precedence over it.
        if (charset.empty() && contentType)
            charset = charsetOfContentType(content);
        if (charset.empty())
            continue;
        // A name the table does not know does not stop the scan: later meta tags are still tried.
        if (auto row = declaredRow(table, charset))
            return row;
    }
    return std::nullopt;
}

void appendUtf8Sanitised(std::string& out, std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of well-formed text are copied whole.
        const std::size_t good = wellFormedUtf8Prefix(text.substr(i));
        out.append(text.substr(i, good));
        i += good;
        if (i < text.size()) {
            // Each ill-formed sequence, as readUtf8Sequence measures it, becomes one U+FFFD.
            const Utf8Sequence sequence = readUtf8Sequence(bytes + i, text.size() - i);
            appendUtf8(out, ReplacementCharacter);
            i += sequence.length;
        }
    }
}

std::string decodeToUtf8(const CodePageTable& table, std::int32_t row, std::string_view bytes)
{
    std::string out;
    const std::uint32_t codePage = codePageOf(table, row);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // The row's own byte order mark, when the table finds one, is dropped before decoding.
    const std::size_t mark = table.byteOrderMark(row, data, bytes.size());
    bytes.remove_prefix(mark);
    data += mark;
    // A negative row, meaning no known encoding, is read as UTF-8.
    if (codePage == Utf8CodePage || row < 0) {
        out.reserve(bytes.size());
        appendUtf8Sanitised(out, bytes);
        return out;
    }
    if (codePage == Utf16LeCodePage || codePage == Utf16BeCodePage) {
        const bool big = codePage == Utf16BeCodePage;
        std::u16string units;
        units.reserve(bytes.size() / 2);
        // Bytes are paired into units by the row's byte order: little-endian 41 00 gives 0x0041. A
        // trailing odd byte becomes U+FFFD below.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            units.push_back(static_cast<char16_t>(big ? data[i] << 8 | data[i + 1] : data[i + 1] << 8 | data[i]));
        out.reserve(bytes.size());
        appendUtf8(out, units);
        if (bytes.size() % 2)
            appendUtf8(out, ReplacementCharacter);
        return out;
    }
    // Every other code page goes through the table's own decoder.
    const SharedArray<char16_t> units = table.decode(row, data, bytes.size());
    out.reserve(units.size() * 2);
    appendUtf8(out, std::u16string_view(units.data(), units.size()));
    return out;
}

}

std::string htmlToUtf8(std::string_view bytes, std::int32_t told, std::int32_t* used)
{
    const CodePageTable& table = codePageTable();
    std::int32_t row = -1;
    // A told row the table lacks falls through to automatic choice, as -1 does.
    if (told >= 0 && table.row(told)) {
        row = told;
    } else if (const Mark mark = byteOrderMark(bytes); mark.length) {
        row = table.indexOfCodePage(mark.codePage);
    } else if (auto declared = declaredRow(table, xmlDeclarationEncoding(bytes))) {
        row = *declared;
    } else if (auto meta = metaCharsetRow(table, bytes)) {
        row = *meta;
    } else {
        // Detection sees at most EncodingDetectionBytes of the text.
        const std::size_t count = std::min(bytes.size(), EncodingDetectionBytes);
        row = detectEncoding(table, reinterpret_cast<const unsigned char*>(bytes.data()), count);
    }
    // The row actually chosen is reported, whichever source gave it.
    if (used)
        *used = row;
    return decodeToUtf8(table, row, bytes);
}

bool looksLikeHtml(const unsigned char* bytes, std::size_t count)
{
    std::string_view text(reinterpret_cast<const char*>(bytes), count);
    // UTF-16 is looked at as its ASCII units.
    std::string narrow;
    const Mark mark = byteOrderMark(text);
    if (mark.codePage == Utf16LeCodePage || mark.codePage == Utf16BeCodePage) {
        const bool big = mark.codePage == Utf16BeCodePage;
        // The scan starts past the two-byte mark and stops at 1024 narrowed characters. Non-ASCII
        // units become 0x7F, so they can match nothing below.
        for (std::size_t i = 2; i + 1 < count && narrow.size() < PrescanBytes; i += 2) {
            const unsigned unit = big ? bytes[i] << 8 | bytes[i + 1] : bytes[i + 1] << 8 | bytes[i];
            narrow.push_back(unit < 0x80 ? static_cast<char>(unit) : '\x7F');
        }
        text = narrow;
    } else {
        // For other marks, or none (length 0), the mark bytes are dropped.
        text.remove_prefix(mark.length);
    }

    // This loops, because several comments with spaces between them may come first. An unclosed
    // comment consumes everything, and the text then is not HTML.
    auto skipSpaceAndComments = [&] {
        for (;;) {
            while (!text.empty() && isHtmlSpace(text.front()))
                text.remove_prefix(1);
            if (!text.starts_with("<!--"))
                return;
            const std::size_t end = text.find("-->", 4);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 3);
        }
    };
    skipSpaceAndComments();
    if (text.starts_with("<?xml")) {
        const std::size_t end = text.find("?>");
        // An unclosed XML declaration means the text is not taken for HTML.
        if (end == std::string_view::npos)
            return false;
        text.remove_prefix(end + 2);
        skipSpaceAndComments();
    }
    // The name must be followed by the end of the text, a space or a follower. So "<html>" and
    // "<html/" match, but "<htmlx" does not.
    auto opensWith = [&](std::string_view lower, std::string_view followers) {
        return startsWithAsciiLower(text, lower)
            && (text.size() == lower.size() || isHtmlSpace(text[lower.size()])
                || followers.find(text[lower.size()]) != std::string_view::npos);
    };
    // A doctype takes only '>' after its name, so "<!doctype html>" matches but "<!doctype html/"
    // does not.
    return opensWith("<!doctype html", ">") || opensWith("<html", ">/");
}

}
