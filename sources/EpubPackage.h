#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

// The members of a book's archive, by their full path inside it ('/'-separated,
// no leading '/', as an OPF's href resolves to). ZipEpubMembers
// (sources/EpubArchive.h) reads them from a ZIP archive.
class EpubMembers {
public:
    virtual ~EpubMembers() = default;
    virtual bool exists(std::string_view path) = 0;
    // The member's bytes, or nothing when it is missing or larger than `limit`
    // bytes (then *tooLarge is set when given).
    virtual std::optional<std::string> read(std::string_view path, std::size_t limit, bool* tooLarge = nullptr) = 0;
};

// All text below is UTF-8, white space collapsed where it is a name or a
// title.

// role: a MARC relator ("aut", "trl", ...), "" when none.
struct EpubCreator {
    std::string name;
    std::string role;
    std::string fileAs;
    friend bool operator==(const EpubCreator&, const EpubCreator&) = default;
};

struct EpubMetadata {
    // title: the EPUB 3 title refined as title-type "main" when there is one,
    // else the first. language: the first dc:language that names a language
    // ("C", "und", "mul" do not); else the language the package, the
    // metadata, the title or the navigation documents are marked with; else,
    // for a title and description written in Cyrillic or Greek letters, the
    // language those letters usually write ("ru", "uk", "be", "el"), with
    // languageGuessed set. identifier: the package's unique identifier, else
    // the first. date: a publication date when one is marked so, else the
    // first. series and seriesIndex: an EPUB 3 collection (a "series" one
    // first) and its group-position, else calibre's series metadata.
    std::string title, language, identifier, date, description, publisher, series, seriesIndex;
    // dc:creator in order (EPUB 3 roles and file-as via <meta refines="#id">;
    // EPUB 2 opf:role and opf:file-as).
    std::vector<EpubCreator> creators;
    bool languageGuessed { false };
};

// path: the member, "" for a resource outside the book (a remote URL);
// properties as written (EPUB 3: "nav", "cover-image", ...).
struct EpubItem {
    std::string id;
    std::string path;
    std::string mediaType;
    std::string properties;
};

// An entry of the contents or the page list. level 0 is the top; each entry's
// level is at most one more than the one before it. path is never empty: an
// entry whose own link leads nowhere takes its first child's target, and one
// that still has none is left out, its children moving up.
struct EpubNavEntry {
    std::string title;
    std::string path;
    std::string fragment;
    int level { 0 };
    friend bool operator==(const EpubNavEntry&, const EpubNavEntry&) = default;
};

struct EpubPackage {
    std::string packagePath; // the OPF member
    int version { 2 }; // 2 or 3, from the package element
    EpubMetadata metadata;
    // The first MaximumEpubEntries items, each id once.
    std::vector<EpubItem> manifest;
    // Indices into manifest: linear items in order, then linear="no" ones.
    // Each member once: a book that lists one file as several items (one per
    // fragment of it) reads the file once, where it first comes.
    std::vector<std::size_t> spine;
    // Spine entries skipped: an idref not in the manifest (the idref) or a
    // member not in the archive (its path).
    std::vector<std::string> missing;
    // The cover picture member, "" when none: EPUB 3 properties="cover-image",
    // EPUB 2 <meta name="cover" content="ID">, the guide's reference
    // type="cover" (a picture, or an XHTML page whose first img or svg image
    // is the picture). Only a member the archive holds.
    std::string coverPath;
    // The EPUB 3 navigation document's nav epub:type="toc" (nested ol/li, a
    // or span titles), else the NCX navMap.
    std::vector<EpubNavEntry> contents;
    // nav epub:type="page-list", else the NCX pageList; all at level 0.
    std::vector<EpubNavEntry> pageList;
};

enum class EpubError { None, NoContainer, NoPackage, BadPackage, NoSpine, Protected };

// What one book may make the reader hold: each of the container, package,
// NCX, navigation document and cover page is read only up to this size, and
// the manifest, the spine, the contents and the page list keep their first
// MaximumEpubEntries entries each.
inline constexpr std::size_t MaximumEpubDocumentBytes = 16 * 1024 * 1024;
inline constexpr std::size_t MaximumEpubEntries = 100000;

// Reads META-INF/container.xml -> the first rootfile with media-type
// application/oebps-package+xml (else the first without a media-type) -> the
// OPF, its metadata, manifest, spine, cover, then the navigation document or
// NCX. `detail` gets a short English detail for the message (the missing
// member's name, the parser's error). The errors: Protected (see
// epubIsProtected); NoContainer when the container is missing, too large or
// not XML; NoPackage when it names no package or a missing one; BadPackage
// when the package is too large, is not XML before its spine, or its top
// element is no package; NoSpine when it has no spine or its spine names no
// member of the book. A package cut off or broken after its spine is read up
// to the break. Navigation documents and cover pages that cannot be read give
// no contents or no cover, never an error. `out` is cleared first.
EpubError readEpubPackage(EpubMembers& members, EpubPackage& out, std::string* detail = nullptr);

// A book is protected when META-INF/rights.xml exists, or META-INF/encryption.xml
// has an EncryptedData whose EncryptionMethod Algorithm is not font
// obfuscation (IDPF "http://www.idpf.org/2008/embedding", Adobe
// "http://ns.adobe.com/pdf/enc#RC"), or none at all. An encryption.xml that
// breaks off is judged by what comes before the break.
bool epubIsProtected(EpubMembers& members);

// `href` (percent-encoded, relative to the member `base`; may hold a fragment)
// as a member path: relative parts resolved ("..", "."), percent-decoded,
// never escaping the archive root (a ".." past the root is dropped); '\' taken
// for '/', a query dropped. The fragment (decoded, without '#') goes to
// *fragment. An href that is only a fragment names `base` itself. An absolute
// URL (a scheme such as http:, https:, mailto:, or "//host") gives "" and
// leaves *fragment empty; callers test isExternalHref first.
std::string resolveEpubHref(std::string_view base, std::string_view href, std::string* fragment = nullptr);
bool isExternalHref(std::string_view href);

}
