/*
 * Tests readEpubPackage and its helpers on books held in memory, plus a few real books read from
 * zip archives. MapMembers stands in for an archive behind the EpubMembers interface. The builders
 * container, package and oneChapterBook assemble the container and package documents, so each test
 * writes only the parts it varies. The cases cover EPUB 2 and 3 metadata, declared encodings,
 * language guessing, cover discovery, spine order, contents and page lists from the NCX and the
 * navigation document, href resolution, protection, error details, and limits on oversized or
 * deeply nested input.
 */
#include "sources/EpubPackage.h"

#include "platform/File.h"
#include "sources/EpubArchive.h"
#include "sources/ZipArchive.h"
#include "tests/support/TestContext.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>

namespace zelbo {

// Lets gtest print a navigation entry as level, title and path#fragment when an expectation on
// entries fails. It is declared in the type's namespace so that gtest finds it by
// argument-dependent lookup.
void PrintTo(const EpubNavEntry& entry, std::ostream* out);
void PrintTo(const EpubNavEntry& entry, std::ostream* out)
{
    *out << "{" << entry.level << " \"" << entry.title << "\" " << entry.path << "#" << entry.fragment << "}";
}

namespace {

// A book's members in memory.
class MapMembers final : public EpubMembers {
public:
    MapMembers() = default;
    MapMembers(std::initializer_list<std::pair<const std::string, std::string>> members)
        : members(members)
    {
    }

    // std::less<> on the map lets string_view keys be looked up without building a string.
    bool exists(std::string_view path) override { return members.contains(path); }
    // A missing member gives nullopt and leaves tooLarge alone. A member longer than limit gives
    // nullopt and sets tooLarge when a flag is passed. A member of exactly limit bytes is
    // returned.
    std::optional<std::string> read(std::string_view path, std::size_t limit, bool* tooLarge) override
    {
        auto found = members.find(path);
        if (found == members.end())
            return std::nullopt;
        if (found->second.size() > limit) {
            if (tooLarge)
                *tooLarge = true;
            return std::nullopt;
        }
        return found->second;
    }

    std::map<std::string, std::string, std::less<>> members;
};

// Builds a container document that names one package at packagePath, with the package media type.
std::string container(std::string_view packagePath)
{
    return "<?xml version='1.0'?><container version='1.0' xmlns='urn:oasis:names:tc:opendocument:xmlns:container'>"
           "<rootfiles><rootfile full-path='"
        + std::string(packagePath) + "' media-type='application/oebps-package+xml'/></rootfiles></container>";
}

// A package document of the version, around the metadata, manifest items,
// spine and anything after the spine.
std::string package(std::string_view version, std::string_view metadata, std::string_view manifest,
    std::string_view spine, std::string_view after = "")
{
    // The spine's toc attribute names 'ncx', the id the tests give their NCX items. The after text
    // goes between the spine and the closing package tag, where a guide belongs.
    return "<?xml version='1.0' encoding='utf-8'?>\n<package xmlns='http://www.idpf.org/2007/opf' version='"
        + std::string(version) + "' unique-identifier='uid'>\n<metadata xmlns:dc='http://purl.org/dc/elements/1.1/'"
        + " xmlns:opf='http://www.idpf.org/2007/opf'>" + std::string(metadata) + "</metadata>\n<manifest>"
        + std::string(manifest) + "</manifest>\n<spine toc='ncx'>" + std::string(spine) + "</spine>\n"
        + std::string(after) + "</package>";
}

// A book of one chapter around the package's metadata and its extra items.
MapMembers oneChapterBook(std::string_view version, std::string_view metadata, std::string_view items = "",
    std::string_view after = "")
{
    // The package lives at OPS/content.opf, so every href inside it is relative to OPS/, and so is
    // every expected path in the tests.
    MapMembers book { { "META-INF/container.xml", container("OPS/content.opf") },
        { "OPS/ch1.xhtml", "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>x</p></body></html>" } };
    book.members["OPS/content.opf"] = package(version, metadata,
        "<item id='ch1' href='ch1.xhtml' media-type='application/xhtml+xml'/>" + std::string(items),
        "<itemref idref='ch1'/>", after);
    return book;
}

// Fails the current test with the reader's detail if any error is reported, but returns the
// package either way.
EpubPackage readOk(EpubMembers& members)
{
    EpubPackage out;
    std::string detail;
    EXPECT_EQ(readEpubPackage(members, out, &detail), EpubError::None) << detail;
    return out;
}

// Maps each spine index to its manifest item's path, giving the reading order as a list of paths.
std::vector<std::string> spinePaths(const EpubPackage& book)
{
    std::vector<std::string> paths;
    for (std::size_t index : book.spine)
        paths.push_back(book.manifest.at(index).path);
    return paths;
}

// Whitespace in the title collapses to single spaces and is trimmed. Of two identifiers, the one
// whose id matches unique-identifier wins, and of two dates, the publication event wins. An entity
// that plain XML does not define is still decoded in the description. opf:file-as and opf:role
// fill each creator, and the series index is kept as text.
TEST(EpubPackage, ReadsEpub2MetadataWithPrefixesCalibreSeriesAndRoles)
{
    MapMembers book = oneChapterBook("2.0",
        "<dc:title>  The   Adventures\n of Tom Sawyer </dc:title>"
        "<dc:creator opf:file-as='Twain, Mark' opf:role='aut'>Mark Twain</dc:creator>"
        "<dc:creator opf:role='ill'>True Williams</dc:creator>"
        "<dc:language>en</dc:language>"
        "<dc:identifier opf:scheme='ISBN'>978-0</dc:identifier><dc:identifier id='uid'>urn:uuid:1</dc:identifier>"
        "<dc:date opf:event='modification'>2020</dc:date><dc:date opf:event='publication'>1876</dc:date>"
        "<dc:publisher>American Publishing Company</dc:publisher>"
        "<dc:description>A boy &amp; his river&mdash;told.</dc:description>"
        "<meta name='calibre:series' content='Tom Sawyer'/><meta name='calibre:series_index' content='1.0'/>");
    EpubPackage out = readOk(book);
    EXPECT_EQ(out.version, 2);
    EXPECT_EQ(out.packagePath, "OPS/content.opf");
    const EpubMetadata& metadata = out.metadata;
    EXPECT_EQ(metadata.title, "The Adventures of Tom Sawyer");
    EXPECT_EQ(metadata.language, "en");
    EXPECT_FALSE(metadata.languageGuessed);
    EXPECT_EQ(metadata.identifier, "urn:uuid:1");
    EXPECT_EQ(metadata.date, "1876");
    EXPECT_EQ(metadata.publisher, "American Publishing Company");
    EXPECT_EQ(metadata.description, "A boy & his river\u2014told.");
    EXPECT_EQ(metadata.series, "Tom Sawyer");
    EXPECT_EQ(metadata.seriesIndex, "1.0");
    EXPECT_EQ(metadata.creators,
        (std::vector<EpubCreator> { { "Mark Twain", "aut", "Twain, Mark" }, { "True Williams", "ill", "" } }));
}

// Refinements may come before or after what they refine; a subtitle before
// the main title loses to it; a collection beats calibre's series. The
// prefixes are bound to nothing, or oddly.
TEST(EpubPackage, ReadsEpub3RefinementsWhateverThePrefixes)
{
    // The package and its children use an opf prefix bound to an unrelated namespace, and dc and
    // the bare meta elements are bound to nothing. Every field is still read, as the expectations
    // show.
    MapMembers book { { "META-INF/container.xml", container("content.opf") },
        { "ch1.xhtml", "<html/>" } };
    book.members["content.opf"] = "<opf:package xmlns:opf='urn:odd' version='3.0' unique-identifier='uid'>"
                                  "<opf:metadata>"
                                  "<meta refines='#t1' property='title-type'>subtitle</meta>"
                                  "<dc:title id='t1'>A Subtitle</dc:title>"
                                  "<dc:title id='t2'>The Main Title</dc:title>"
                                  "<meta refines='#t2' property='title-type'>main</meta>"
                                  "<dc:creator id='c1'>Лев Толстой</dc:creator>"
                                  "<meta refines='#c1' property='role' scheme='marc:relators'>aut</meta>"
                                  "<meta refines='#c1' property='file-as'>Толстой, Лев</meta>"
                                  "<dc:creator id='c2'>A Translator</dc:creator>"
                                  "<meta property='role' refines='#c2'>trl</meta>"
                                  "<dc:creator>Nobody Refined</dc:creator>"
                                  "<dc:language>ru-RU</dc:language>"
                                  "<meta name='calibre:series' content='Not This'/>"
                                  "<meta property='belongs-to-collection' id='set'>A Set</meta>"
                                  "<meta refines='#set' property='collection-type'>set</meta>"
                                  "<meta property='belongs-to-collection' id='c'>War Stories</meta>"
                                  "<meta refines='#c' property='collection-type'>series</meta>"
                                  "<meta refines='#c' property='group-position'> 2 </meta>"
                                  "<meta property='dcterms:modified'>2020-01-01T00:00:00Z</meta>"
                                  "</opf:metadata><opf:manifest>"
                                  "<opf:item id='ch1' href='ch1.xhtml' media-type='application/xhtml+xml'/>"
                                  "</opf:manifest><opf:spine><opf:itemref idref='ch1'/></opf:spine></opf:package>";
    // The main title beats the subtitle that came before it, and refinements give role and file-as
    // whether they come before or after their creator. The creator with no refinements keeps an
    // empty role and file-as. The collection of type series supplies both the series and a trimmed
    // group-position and beats the older series meta; the set collection is ignored.
    EpubPackage out = readOk(book);
    EXPECT_EQ(out.version, 3);
    EXPECT_EQ(out.metadata.title, "The Main Title");
    EXPECT_EQ(out.metadata.language, "ru-RU");
    EXPECT_EQ(out.metadata.series, "War Stories");
    EXPECT_EQ(out.metadata.seriesIndex, "2");
    EXPECT_EQ(out.metadata.creators,
        (std::vector<EpubCreator> { { "Лев Толстой", "aut", "Толстой, Лев" }, { "A Translator", "trl", "" },
            { "Nobody Refined", "", "" } }));
}

// Packages in the encodings books are written in, Russian single-byte code
// pages too.
TEST(EpubPackage, ReadsPackagesInTheirDeclaredEncoding)
{
    // Wraps a title in a minimal EPUB 2 package that follows the given XML declaration.
    auto packageIn = [](std::string_view declaration, std::string_view title) {
        return std::string(declaration) + "<package version='2.0'><metadata><title>" + std::string(title)
            + "</title></metadata><manifest><item id='a' href='a.xhtml'/></manifest><spine><itemref idref='a'/>"
              "</spine></package>";
    };
    // Builds a UTF-16 little-endian copy of the package: a byte order mark, then each ASCII
    // character followed by a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (char c : packageIn("", "W"))
        utf16 += std::string { c, '\0' };
    // Replaces the placeholder W's two bytes with a single non-ASCII code unit, so the title
    // matches only if the bytes are decoded as UTF-16.
    utf16.replace(utf16.find(std::string("W\0", 2)), 2, std::string("\x12\x04", 2)); // В
    struct Case {
        const char* name;
        std::string bytes;
        std::string title;
    };
    // Each case relies on the reader honouring a byte order mark or the encoding named in the
    // declaration; the two single-byte cases expect the same title from different bytes.
    const Case cases[] = {
        { "UTF-8 after a byte order mark", "\xEF\xBB\xBF" + packageIn("<?xml version='1.0'?>", "Война"), "Война" },
        { "UTF-16 little-endian", utf16, "В" },
        { "windows-1251", packageIn("<?xml version='1.0' encoding='windows-1251'?>", "\xC2\xEE\xE9\xED\xE0"),
            "Война" },
        { "KOI8-R", packageIn("<?xml version='1.0' encoding='KOI8-R'?>", "\xF7\xCF\xCA\xCE\xC1"), "Война" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapMembers book { { "META-INF/container.xml", container("p.opf") }, { "p.opf", c.bytes },
            { "a.xhtml", "<html/>" } };
        EXPECT_EQ(readOk(book).metadata.title, c.title);
    }
}

// A dc:language counts only if it names a language, so 'C', 'und' and 'POSIX' are passed over in
// favour of a later one. Failing that, xml:lang on the package or the title is used. Failing that,
// the letters of the title and description decide, and languageGuessed is set. Latin letters alone
// leave the language empty and not guessed.
TEST(EpubPackage, LanguageIsTheFirstThatNamesOneElseMarkedElseGuessedFromLetters)
{
    struct Case {
        const char* name;
        std::string packageAttributes;
        std::string metadata;
        std::string language;
        bool guessed;
    };
    const Case cases[] = {
        { "declared", "", "<dc:language>C</dc:language><dc:language>de</dc:language><dc:title>Titel</dc:title>", "de",
            false },
        { "marked on the package", "xml:lang='fr'", "<dc:language>und</dc:language><dc:title>Titre</dc:title>", "fr",
            false },
        { "marked on the title", "", "<dc:title xml:lang='es'>Título</dc:title>", "es", false },
        { "Russian letters", "", "<dc:language>C</dc:language><dc:title>Война и мир</dc:title>", "ru", true },
        { "Ukrainian letters", "", "<dc:title>Кобзар</dc:title><dc:description>І мертвим, і живим</dc:description>",
            "uk", true },
        { "Greek letters", "", "<dc:title>Ἰλιάς</dc:title>", "el", true },
        { "Latin letters say nothing", "", "<dc:language>POSIX</dc:language><dc:title>Title</dc:title>", "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapMembers book = oneChapterBook("2.0", c.metadata);
        std::string& opf = book.members["OPS/content.opf"];
        // Inserts the case's attributes right after '<package', whose eight characters the offset
        // skips; an empty attribute string adds only a space.
        opf.insert(opf.find("<package") + 8, " " + c.packageAttributes);
        EpubPackage out = readOk(book);
        EXPECT_EQ(out.metadata.language, c.language);
        EXPECT_EQ(out.metadata.languageGuessed, c.guessed);
    }
}

// Every route ends at OPS/Images/Cover Art.jpg. The routes are a cover-image property, a cover
// meta naming an item id or an href, a cover meta or guide reference naming a page whose image is
// taken, and a guide reference naming the picture itself. The guide type matches in any case, and
// a fragment on its href is ignored. A named picture missing from the book gives no cover.
TEST(EpubPackage, CoverFromEveryPlaceABookNamesIt)
{
    const std::string picture = "\xFF\xD8 jpeg";
    // The page's image href is relative to OPS/Text and percent-encoded, so finding the picture
    // needs both resolution and decoding.
    const std::string svgPage = "<html xmlns='http://www.w3.org/1999/xhtml'><body><svg "
                                "xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
                                "<image width='1' height='1' xlink:href='../Images/Cover%20Art.jpg'/></svg></body></html>";
    // The first img is external and must be passed over for the second. The doctype and the entity
    // that plain XML lacks mean this page has to be read as HTML-like text.
    const std::string imgPage = "<!DOCTYPE html><html><body><p>&nbsp;</p><img src='http://example.org/x.jpg'/>"
                                "<img src='../Images/Cover%20Art.jpg'/></body></html>";
    struct Case {
        const char* name;
        std::string version;
        std::string metadata;
        std::string items;
        std::string after;
        std::string cover;
    };
    const Case cases[] = {
        { "cover-image property", "3.0", "",
            "<item id='a' href='Images/Other.jpg' media-type='image/jpeg'/>"
            "<item id='b' href='Images/Cover%20Art.jpg' media-type='image/jpeg' properties='cover-image'/>",
            "", "OPS/Images/Cover Art.jpg" },
        { "meta cover naming a picture", "2.0", "<meta name='cover' content='pic'/>",
            "<item id='pic' href='Images/Cover%20Art.jpg' media-type='image/jpeg'/>", "", "OPS/Images/Cover Art.jpg" },
        { "meta cover naming a picture by its href", "2.0", "<meta name='cover' content='Images/Cover Art.jpg'/>", "",
            "", "OPS/Images/Cover Art.jpg" },
        { "meta cover naming a page", "2.0", "<meta content='page' name='cover'/>",
            "<item id='page' href='Text/cover.xhtml' media-type='application/xhtml+xml'/>", "",
            "OPS/Images/Cover Art.jpg" },
        { "guide page with an svg image", "2.0", "", "",
            "<guide><reference type='cover' href='Text/cover.xhtml' title='Cover'/></guide>",
            "OPS/Images/Cover Art.jpg" },
        { "guide page with an img", "2.0", "", "",
            "<guide><reference type='Cover' href='Text/img.xhtml#top'/></guide>", "OPS/Images/Cover Art.jpg" },
        { "guide naming the picture", "2.0", "", "",
            "<guide><reference type='cover' href='Images/Cover%20Art.jpg'/></guide>", "OPS/Images/Cover Art.jpg" },
        { "a missing picture is no cover", "3.0", "",
            "<item id='b' href='Images/gone.jpg' media-type='image/jpeg' properties='cover-image'/>", "", "" },
        { "none", "2.0", "", "", "<guide><reference type='toc' href='ch1.xhtml'/></guide>", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapMembers book = oneChapterBook(c.version, c.metadata, c.items, c.after);
        // Every book holds both pictures and both cover pages, so each case can find the cover
        // only through the route it names, and the last case shows that their mere presence gives
        // no cover.
        book.members["OPS/Images/Cover Art.jpg"] = picture;
        book.members["OPS/Images/Other.jpg"] = picture;
        book.members["OPS/Text/cover.xhtml"] = svgPage;
        book.members["OPS/Text/img.xhtml"] = imgPage;
        EXPECT_EQ(readOk(book).coverPath, c.cover);
    }
}

// Linear items come first in spine order, followed by those marked linear no in their own order;
// the value ignores case and surrounding spaces. An idref with no item, an item whose file is
// missing and an external item go to missing: the first and third by idref, the second by path.
// The second reference to Text/a.xhtml is dropped because each file appears in the spine once.
TEST(EpubPackage, SpineKeepsLinearOrderThenTheRestAndSkipsWhatIsMissing)
{
    MapMembers book { { "META-INF/container.xml", container("content.opf") } };
    for (const char* name : { "a", "b", "c", "notes", "cover" })
        book.members[std::string("Text/") + name + ".xhtml"] = "<html/>";
    book.members["content.opf"] = package("2.0", "<dc:title>T</dc:title>",
        "<item id='cover' href='Text/cover.xhtml' media-type='application/xhtml+xml'/>"
        "<item id='a' href='Text/a.xhtml' media-type='application/xhtml+xml'/>"
        "<item id='a2' href='Text/a.xhtml#part2' media-type='application/xhtml+xml'/>"
        "<item id='b' href='Text/b.xhtml' media-type='application/xhtml+xml'/>"
        "<item id='gone' href='Text/gone.xhtml' media-type='application/xhtml+xml'/>"
        "<item id='c' href='Text/c.xhtml' media-type='application/xhtml+xml'/>"
        "<item id='notes' href='Text/notes.xhtml' media-type='application/xhtml+xml'/>"
        "<item id='web' href='https://example.org/x.xhtml' media-type='application/xhtml+xml'/>",
        "<itemref idref='cover' linear='no'/><itemref idref='a'/><itemref idref='a2'/><itemref idref='notes' "
        "linear=' NO '/><itemref idref='nowhere'/><itemref idref='b' linear='yes'/><itemref idref='gone'/>"
        "<itemref idref='web'/><itemref idref='c'/>");
    EpubPackage out = readOk(book);
    EXPECT_EQ(spinePaths(out), (std::vector<std::string> { "Text/a.xhtml", "Text/b.xhtml", "Text/c.xhtml",
                                   "Text/cover.xhtml", "Text/notes.xhtml" }));
    EXPECT_EQ(out.missing, (std::vector<std::string> { "nowhere", "Text/gone.xhtml", "web" }));
    // The manifest keeps every item in order: item 2 (a2) loses its fragment from its path, and
    // item 7, the external one, has an empty path.
    EXPECT_EQ(out.manifest.at(2).path, "Text/a.xhtml");
    EXPECT_EQ(out.manifest.at(7).path, "");
}

// The docTitle and pageList text must not turn into contents entries. The first label spans a line
// break, p4 has an empty label before its real one and a src with dot segments, and p5 has no
// content of its own.
const char* const NcxDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE ncx PUBLIC "-//NISO//DTD ncx 2005-1//EN" "http://www.daisy.org/z3986/2005/ncx-2005-1.dtd">
<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1" xml:lang="en">
  <docTitle><text>Not an entry</text></docTitle>
  <navMap>
    <navPoint id="p1" playOrder="1"><navLabel><text>Part
        One</text></navLabel><content src="Text/part%201.xhtml"/>
      <navPoint id="p2"><navLabel><text>Chapter 1</text></navLabel><content src="Text/part%201.xhtml#c1"/>
        <navPoint id="p3"><navLabel><text>Section 1.1</text></navLabel><content src="Text/part%201.xhtml#s1"/></navPoint>
      </navPoint>
      <navPoint id="p4"><navLabel><text/></navLabel><navLabel><text>Chapter 2</text></navLabel>
        <content src="./Text/../Text/c2.xhtml"/></navPoint>
    </navPoint>
    <navPoint id="p5"><navLabel><text>Untargeted heading</text></navLabel>
      <navPoint id="p6"><navLabel><text>Appendix</text></navLabel><content src="Text/app.xhtml"/></navPoint>
    </navPoint>
  </navMap>
  <pageList><pageTarget type="normal" value="1"><navLabel><text>1</text></navLabel>
    <content src="Text/part%201.xhtml#page1"/></pageTarget>
    <pageTarget type="normal" value="2"><navLabel><text>ii</text></navLabel><content src="Text/c2.xhtml#p2"/></pageTarget>
  </pageList>
</ncx>)";

// Nesting depth becomes the level, and the two-line label collapses to 'Part One'. The empty first
// navLabel is passed over for the next, and the dot segments in p4's src normalise away. The
// heading without content takes its first child's target, Text/app.xhtml. Page targets form a flat
// list at level 0 that keeps their fragments.
TEST(EpubPackage, NcxGivesNestedContentsAndPages)
{
    MapMembers book = oneChapterBook("2.0", "<dc:title>T</dc:title>",
        "<item id='ncx' href='toc.ncx' media-type='application/x-dtbncx+xml'/>");
    book.members["OPS/toc.ncx"] = NcxDocument;
    EpubPackage out = readOk(book);
    EXPECT_EQ(out.contents,
        (std::vector<EpubNavEntry> { { "Part One", "OPS/Text/part 1.xhtml", "", 0 },
            { "Chapter 1", "OPS/Text/part 1.xhtml", "c1", 1 }, { "Section 1.1", "OPS/Text/part 1.xhtml", "s1", 2 },
            { "Chapter 2", "OPS/Text/c2.xhtml", "", 1 }, { "Untargeted heading", "OPS/Text/app.xhtml", "", 0 },
            { "Appendix", "OPS/Text/app.xhtml", "", 1 } }));
    EXPECT_EQ(out.pageList,
        (std::vector<EpubNavEntry> { { "1", "OPS/Text/part 1.xhtml", "page1", 0 }, { "ii", "OPS/Text/c2.xhtml", "p2", 0 } }));
}

// Only the nav of type toc gives contents, not the landmarks before it, and the page list is read
// even though its nav is hidden.
const char* const NavDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" xml:lang="en">
<head><title>Contents</title></head>
<body>
<nav epub:type="landmarks"><ol><li><a epub:type="bodymatter" href="../Text/c1.xhtml">Not contents</a></li></ol></nav>
<nav epub:type="toc" id="toc"><h1>Contents</h1>
  <ol>
    <li><span>Part&nbsp;<em>One</em></span>
      <ol>
        <li><a href="../Text/c1.xhtml#%D0%B3%D0%BB%D0%B0%D0%B2%D0%B0">Chapter
            <b>1</b>:   Start</a></li>
        <li><a href="../Text/c%202.xhtml"><img src="x.png" alt="Chapter 2"/></a>
          <ol><li><a href="../Text/c%202.xhtml#deep">Deep</a></li></ol>
        </li>
      </ol>
    </li>
    <li><a href="http://example.org/">Web page</a></li>
    <li><a href="../Text/end.xhtml">The End</a></li>
  </ol>
</nav>
<nav epub:type="page-list" hidden=""><ol><li><a href="../Text/c1.xhtml#p1">1</a></li>
  <li><a href="../Text/c%202.xhtml#p2">2</a></li></ol></nav>
</body></html>)";

// With both present, the navigation document supplies contents and pages ahead of the NCX. Its
// links, relative to Nav/, resolve under OPS/Text. A span heading takes its first child's target
// and fragment. Inner markup flattens into the label with whitespace collapsed, while the no-break
// space is kept. An image's alt text labels a link with no text, a percent-encoded fragment is
// decoded, and the external link is left out.
TEST(EpubPackage, NavDocumentGivesContentsAndPagesBeforeTheNcx)
{
    MapMembers book = oneChapterBook("3.0", "<dc:title>T</dc:title><dc:language>en</dc:language>",
        "<item id='nav' href='Nav/nav.xhtml' media-type='application/xhtml+xml' properties='nav'/>"
        "<item id='ncx' href='toc.ncx' media-type='application/x-dtbncx+xml'/>");
    book.members["OPS/Nav/nav.xhtml"] = NavDocument;
    book.members["OPS/toc.ncx"] = NcxDocument;
    EpubPackage out = readOk(book);
    EXPECT_EQ(out.contents,
        (std::vector<EpubNavEntry> { { "Part\u00A0One", "OPS/Text/c1.xhtml", "глава", 0 },
            { "Chapter 1: Start", "OPS/Text/c1.xhtml", "глава", 1 }, { "Chapter 2", "OPS/Text/c 2.xhtml", "", 1 },
            { "Deep", "OPS/Text/c 2.xhtml", "deep", 2 }, { "The End", "OPS/Text/end.xhtml", "", 0 } }));
    EXPECT_EQ(out.pageList,
        (std::vector<EpubNavEntry> { { "1", "OPS/Text/c1.xhtml", "p1", 0 }, { "2", "OPS/Text/c 2.xhtml", "p2", 0 } }));
}

// A navigation document that is not XML, or holds no contents or no pages,
// leaves them to the NCX.
TEST(EpubPackage, NcxStandsInForWhatTheNavDocumentLacks)
{
    // 6 is the NCX's number of contents entries and '1' is its first page label, so each count
    // shows which source was used.
    struct Case {
        const char* name;
        std::string nav;
        std::size_t contents;
        std::string firstPage;
    };
    // The first nav lacks closing tags and so is not well-formed. The second has one contents
    // entry but no pages. The third has only a page list, found by its role attribute.
    const Case cases[] = {
        { "not XML", "<html><body><nav epub:type='toc'><ol><li><a href='x.xhtml'>X</a></ol></nav>", 6, "1" },
        { "no page list", "<html><body><nav epub:type='toc'><ol><li><a href='x.xhtml'>X</a></li></ol></nav></body></html>",
            1, "1" },
        { "no contents", "<html><body><nav role='doc-pagelist'><ol><li><a href='x.xhtml#9'>9</a></li></ol></nav></body></html>",
            6, "9" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapMembers book = oneChapterBook("3.0", "<dc:title>T</dc:title>",
            "<item id='nav' href='nav.xhtml' media-type='application/xhtml+xml' properties='nav'/>"
            "<item id='ncx' href='toc.ncx' media-type='application/x-dtbncx+xml'/>");
        book.members["OPS/nav.xhtml"] = c.nav;
        book.members["OPS/toc.ncx"] = NcxDocument;
        EpubPackage out = readOk(book);
        EXPECT_EQ(out.contents.size(), c.contents);
        ASSERT_FALSE(out.pageList.empty());
        EXPECT_EQ(out.pageList.front().title, c.firstPage);
    }
}

// Hrefs resolve against the base member's folder. They are percent-decoded (an encoded '..'
// included) and stripped of query and fragment; backslashes become slashes and empty or '.'
// segments drop out. '..' never climbs above the archive root, and a leading slash starts from the
// root. A scheme or a leading '//' makes an href external, and for those resolution gives an empty
// path. A fragment that is not valid percent-encoding is kept as written.
TEST(EpubPackage, HrefsResolveInsideTheArchive)
{
    struct Case {
        std::string_view base;
        std::string_view href;
        std::string path;
        std::string fragment;
    };
    const Case cases[] = {
        { "OEBPS/content.opf", "Text/ch1.xhtml", "OEBPS/Text/ch1.xhtml", "" },
        { "OEBPS/Text/ch1.xhtml", "../Images/a%20b.jpg", "OEBPS/Images/a b.jpg", "" },
        { "OEBPS/Text/ch1.xhtml", "ch2.xhtml#note%201", "OEBPS/Text/ch2.xhtml", "note 1" },
        { "OEBPS/Text/ch1.xhtml", "#n1", "OEBPS/Text/ch1.xhtml", "n1" },
        { "OEBPS/Text/ch1.xhtml", "./../../../../etc/passwd", "etc/passwd", "" },
        { "OEBPS/Text/ch1.xhtml", "/Styles/a.css", "Styles/a.css", "" },
        { "OEBPS/Text/ch1.xhtml", "%2E%2E/x.xhtml", "OEBPS/x.xhtml", "" },
        { "OEBPS/Text/ch1.xhtml", "sub\\page.xhtml?x=1#f", "OEBPS/Text/sub/page.xhtml", "f" },
        { "content.opf", "a//b/./c.xhtml", "a/b/c.xhtml", "" },
        { "content.opf", "%D0%93%D0%BB%D0%B0%D0%B2%D0%B0.xhtml#%zz", "Глава.xhtml", "%zz" },
        { "", "OPS/content.opf", "OPS/content.opf", "" },
        { "a/b.xhtml", "http://example.org/x#y", "", "" },
        { "a/b.xhtml", "mailto:someone@example.org", "", "" },
        { "a/b.xhtml", "//example.org/x", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + std::string(c.href));
        // The fragment starts stale, so every row proves it is overwritten, including cleared to
        // empty when there is none or the href is external.
        std::string fragment = "stale";
        EXPECT_EQ(resolveEpubHref(c.base, c.href, &fragment), c.path);
        EXPECT_EQ(fragment, c.fragment);
        // isExternalHref must agree with resolution: true exactly where the resolved path is empty
        // in these rows.
        EXPECT_EQ(isExternalHref(c.href), c.path.empty());
    }
}

// A rights.xml member alone marks a book protected. In encryption.xml, data encrypted with either
// of the font algorithms used here does not count, but any other data method does, and so does
// encrypted data with no method. The method inside a KeyInfo belongs to the key and is ignored. An
// encryption file cut off after its font entries still reads as unprotected.
TEST(EpubPackage, ProtectedByRightsOrEncryptionBeyondFontObfuscation)
{
    auto encryption = [](std::string_view data) {
        return "<encryption xmlns='urn:oasis:names:tc:opendocument:xmlns:container' "
               "xmlns:enc='http://www.w3.org/2001/04/xmlenc#' xmlns:ds='http://www.w3.org/2000/09/xmldsig#'>"
            + std::string(data) + "</encryption>";
    };
    auto encrypted = [](std::string_view algorithm, std::string_view keyInfo = "") {
        return "<enc:EncryptedData><enc:EncryptionMethod Algorithm='" + std::string(algorithm) + "'/>"
            + std::string(keyInfo)
            + "<enc:CipherData><enc:CipherReference URI='OPS/fonts/a.otf'/></enc:CipherData></enc:EncryptedData>";
    };
    const std::string idpf = encrypted("http://www.idpf.org/2008/embedding");
    const std::string adobe = encrypted("http://ns.adobe.com/pdf/enc#RC");
    const std::string aes = encrypted("http://www.w3.org/2001/04/xmlenc#aes128-cbc",
        "<ds:KeyInfo><enc:EncryptedKey><enc:EncryptionMethod "
        "Algorithm='http://www.w3.org/2001/04/xmlenc#rsa-1_5'/></enc:EncryptedKey></ds:KeyInfo>");
    // A key's own method lies deeper and says nothing of the data.
    const std::string fontWithKey = encrypted("http://www.idpf.org/2008/embedding",
        "<ds:KeyInfo><enc:EncryptedKey><enc:EncryptionMethod Algorithm='urn:other'/></enc:EncryptedKey></ds:KeyInfo>");
    struct Case {
        const char* name;
        std::map<std::string, std::string, std::less<>> extra;
        bool isProtected;
    };
    const Case cases[] = {
        { "nothing", {}, false },
        { "rights", { { "META-INF/rights.xml", "<rights/>" } }, true },
        { "fonts only", { { "META-INF/encryption.xml", encryption(idpf + adobe + fontWithKey) } }, false },
        { "a chapter encrypted", { { "META-INF/encryption.xml", encryption(idpf + aes) } }, true },
        { "no method", { { "META-INF/encryption.xml", encryption("<EncryptedData/>") } }, true },
        { "broken after the fonts", { { "META-INF/encryption.xml", encryption(idpf).substr(0, 400) } }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapMembers book = oneChapterBook("2.0", "<dc:title>T</dc:title>");
        book.members.insert(c.extra.begin(), c.extra.end());
        EXPECT_EQ(epubIsProtected(book), c.isProtected);
        EpubPackage out;
        // For each case, readEpubPackage fails with Protected exactly when epubIsProtected flags
        // the book.
        EXPECT_EQ(readEpubPackage(book, out) == EpubError::Protected, c.isProtected);
    }
}

// Each failing stage has its own error and a detail naming the member concerned. Where the
// expected detail ends in ': ', something more, the parser's message, must follow it.
TEST(EpubPackage, ErrorsNameWhatIsWrong)
{
    const std::string chapter = "<html/>";
    const std::string item = "<item id='a' href='a.xhtml' media-type='application/xhtml+xml'/>";
    const std::string whole = package("2.0", "", item, "<itemref idref='a'/>", "<guide><reference type='cover'/></guide>");
    // Cuts the package 16 characters past the start of '</spine>', keeping that 8-character tag,
    // the newline and '<guide>'. The document therefore breaks just after its spine.
    const std::string brokenAfterSpine = whole.substr(0, whole.find("</spine>") + 16);
    struct Case {
        const char* name;
        std::map<std::string, std::string, std::less<>> members;
        EpubError error;
        std::string detail;
    };
    // The last row names the package 'my%20book.opf', which must decode to the member 'my
    // book.opf'. It reads with no error and no detail because everything needed comes before the
    // break.
    const Case cases[] = {
        { "no container", { { "content.opf", package("2.0", "", item, "<itemref idref='a'/>") } },
            EpubError::NoContainer, "META-INF/container.xml" },
        { "container not XML", { { "META-INF/container.xml", "PK\x03\x04 garbage" } }, EpubError::NoContainer,
            "META-INF/container.xml: " },
        { "container without a package", { { "META-INF/container.xml", "<container><rootfiles/></container>" } },
            EpubError::NoPackage, "META-INF/container.xml: no package named" },
        { "missing package", { { "META-INF/container.xml", container("OEBPS/content.opf") } }, EpubError::NoPackage,
            "OEBPS/content.opf" },
        { "package not XML",
            { { "META-INF/container.xml", container("content.opf") }, { "content.opf", "<package><metadata>" } },
            EpubError::BadPackage, "content.opf: " },
        { "not a package",
            { { "META-INF/container.xml", container("content.opf") }, { "content.opf", "<html><spine/></html>" } },
            EpubError::BadPackage, "content.opf: no package document" },
        { "no spine",
            { { "META-INF/container.xml", container("content.opf") },
                { "content.opf", "<package version='2.0'><manifest>" + item + "</manifest></package>" },
                { "a.xhtml", chapter } },
            EpubError::NoSpine, "content.opf: no spine" },
        { "a spine of missing members",
            { { "META-INF/container.xml", container("content.opf") },
                { "content.opf", package("2.0", "", item, "<itemref idref='a'/><itemref idref='b'/>") } },
            EpubError::NoSpine, "content.opf: the spine names no member of the book" },
        { "broken after the spine",
            { { "META-INF/container.xml", container("my%20book.opf") },
                { "my book.opf", brokenAfterSpine },
                { "a.xhtml", chapter } },
            EpubError::None, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapMembers book;
        book.members = c.members;
        EpubPackage out;
        // detail starts stale, so the success row proves it gets cleared.
        std::string detail = "stale";
        EXPECT_EQ(readEpubPackage(book, out, &detail), c.error);
        // The parser's own words follow the member's name.
        if (c.detail.ends_with(": "))
            EXPECT_TRUE(detail.starts_with(c.detail) && detail.size() > c.detail.size()) << detail;
        else
            EXPECT_EQ(detail, c.detail);
    }
}

// The manifest stops at MaximumEpubEntries items, the NCX item counted, and the contents stop at
// MaximumEpubEntries entries. The entries kept are the first flat navPoints in document order, so
// the deeply nested ones after them add nothing.
TEST(EpubPackage, HostileDocumentsStayBounded)
{
    // More items, spine entries and contents entries than a book keeps, and
    // nesting far deeper than the parser follows.
    const std::size_t count = MaximumEpubEntries + 10;
    std::string items, itemrefs, navPoints, nested;
    MapMembers book { { "META-INF/container.xml", container("content.opf") } };
    for (std::size_t i = 0; i < count; ++i) {
        const std::string id = "i" + std::to_string(i);
        // Odd items point at a.xhtml and even ones at b.xhtml, each with its own fragment, so all
        // items name just two files.
        items += "<item id='" + id + "' href='" + (i % 2 ? "a" : "b") + ".xhtml#" + id
            + "' media-type='application/xhtml+xml'/>";
        itemrefs += "<itemref idref='" + id + "'/>";
        navPoints += "<navPoint><navLabel><text>" + id + "</text></navLabel><content src='a.xhtml'/></navPoint>";
    }
    for (std::size_t i = 0; i < 100000; ++i)
        nested += "<navPoint><navLabel><text>n</text></navLabel><content src='b.xhtml'/>";
    book.members["content.opf"] = package(
        "2.0", "<dc:title>T</dc:title>", "<item id='ncx' href='toc.ncx' media-type='application/x-dtbncx+xml'/>" + items,
        itemrefs);
    book.members["a.xhtml"] = book.members["b.xhtml"] = "<html/>";
    book.members["toc.ncx"] = "<ncx><navMap>" + navPoints + nested + "</navMap></ncx>";
    EpubPackage out = readOk(book);
    EXPECT_EQ(out.manifest.size(), MaximumEpubEntries);
    EXPECT_EQ(out.spine.size(), 2u); // two files, one entry each
    EXPECT_EQ(out.contents.size(), MaximumEpubEntries);
    EXPECT_EQ(out.contents.back().title, "i99999");

    // Entities that would expand a thousandfold, and one naming a file.
    std::string laughs = "<?xml version='1.0'?><!DOCTYPE package [<!ENTITY a0 'laugh'>";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY a" + std::to_string(i) + " '&a" + std::to_string(i - 1) + ";&a" + std::to_string(i - 1)
            + ";&a" + std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";'>";
    laughs += "<!ENTITY secret SYSTEM 'file:///etc/hostname'>]>";
    MapMembers bomb = oneChapterBook("2.0", "<dc:title>&a9;</dc:title>");
    // Replaces everything before '<package', the original XML declaration, with these
    // declarations.
    bomb.members["OPS/content.opf"].replace(0, bomb.members["OPS/content.opf"].find("<package"), laughs);
    EpubPackage out2;
    EXPECT_EQ(readEpubPackage(bomb, out2), EpubError::BadPackage);
    // This book declares the same entities but uses only the external one. It reads without error,
    // and the entity expands to nothing, so no file content reaches the title.
    MapMembers outside = oneChapterBook("2.0", "<dc:title>[&secret;]</dc:title>");
    outside.members["OPS/content.opf"].replace(0, outside.members["OPS/content.opf"].find("<package"), laughs);
    EXPECT_EQ(readOk(outside).metadata.title, "[]");
}

// The real books, read from their archives.
class CorpusEpub {
public:
    explicit CorpusEpub(const std::filesystem::path& path)
    {
        FileOpenError error;
        auto file = File::open(path.string(), error);
        EXPECT_TRUE(file) << path;
        archive = std::make_unique<ZipArchive>(std::move(file), context.context);
        EXPECT_TRUE(archive->readDirectory());
        EXPECT_TRUE(looksLikeEpub(*archive));
        members = std::make_unique<ZipEpubMembers>(*archive);
        std::string detail;
        EXPECT_EQ(readEpubPackage(*members, book, &detail), EpubError::None) << detail;
    }

    test::SourceTestContext context;
    std::unique_ptr<ZipArchive> archive;
    std::unique_ptr<ZipEpubMembers> members;
    EpubPackage book;
};

TEST(EpubPackageCorpus, LiveManualContentsFollowItsNcx)
{
    ZELBO_CORPUS_FILE(path, "epub/debian_live_manual_en.epub");
    CorpusEpub epub(path);
    const EpubPackage& book = epub.book;
    EXPECT_EQ(book.metadata.title, "Live Systems Manual");
    EXPECT_EQ(book.metadata.language, "en");
    EXPECT_EQ(book.metadata.date, "2015-09-22");
    // Every navPoint of the NCX, nested as it nests them.
    std::optional<std::string> ncx = epub.members->read("OEBPS/toc.ncx", MaximumEpubDocumentBytes);
    ASSERT_TRUE(ncx);
    std::size_t navPoints = 0;
    for (std::size_t at = ncx->find("<navPoint"); at != std::string::npos; at = ncx->find("<navPoint", at + 1))
        ++navPoints;
    EXPECT_EQ(book.contents.size(), navPoints);
    std::map<int, std::size_t> levels;
    for (const EpubNavEntry& entry : book.contents)
        ++levels[entry.level];
    // The level counts show the NCX's nesting kept down to level 4.
    EXPECT_EQ(levels, (std::map<int, std::size_t> { { 0, 2 }, { 1, 25 }, { 2, 20 }, { 3, 70 }, { 4, 73 } }));
    ASSERT_GE(book.contents.size(), 11u);
    EXPECT_EQ(book.contents[0], (EpubNavEntry { "Table of Contents", "OEBPS/index.xhtml", "", 0 }));
    EXPECT_EQ(book.contents[4], (EpubNavEntry { "1. About this manual", "OEBPS/about-manual.xhtml", "", 2 }));
    EXPECT_EQ(book.contents[10], (EpubNavEntry { "1.4.2 Translation", "OEBPS/about-manual.xhtml", "o60", 4 }));
    EXPECT_EQ(book.contents.back(),
        (EpubNavEntry { "SiSU Metadata, document information", "OEBPS/metadata.xhtml", "", 2 }));
    // Its spine lists each file once per section in it; each is read once.
    EXPECT_EQ(book.spine.size(), 47u);
    EXPECT_TRUE(book.missing.empty());
    EXPECT_EQ(book.coverPath, "");
}

// The creator's file-as is kept as the book gives it, placeholder and all. Cover and series come
// from the package metadata.
TEST(EpubPackageCorpus, TomSawyerSpineCoverAndSeries)
{
    ZELBO_CORPUS_FILE(path, "epub/twain_tom_sawyer_en.calibre.epub");
    CorpusEpub epub(path);
    const EpubPackage& book = epub.book;
    EXPECT_EQ(book.version, 2);
    EXPECT_EQ(book.spine.size(), 44u);
    EXPECT_EQ(book.manifest.at(book.spine.front()).path, "titlepage.xhtml");
    EXPECT_EQ(book.manifest.at(book.spine.back()).path, "index_split_042.xhtml");
    EXPECT_EQ(book.coverPath, "fb2_cover_calibre_mi.jpg");
    EXPECT_EQ(book.metadata.title, "The Adventures of Tom Sawyer");
    EXPECT_EQ(book.metadata.series, "The Adventures of Tom Sawyer");
    EXPECT_EQ(book.metadata.seriesIndex, "1");
    EXPECT_EQ(book.metadata.creators, (std::vector<EpubCreator> { { "Mark Twain", "aut", "Unknown" } }));
    ASSERT_FALSE(book.contents.empty());
    EXPECT_EQ(book.contents[1], (EpubNavEntry { "PREFACE", "index_split_002.xhtml", "", 0 }));
}

TEST(EpubPackageCorpus, WarAndPeaceNavAndMetadata)
{
    ZELBO_CORPUS_FILE(path, "epub/tolstoy_voina_i_mir_kniga1.pandoc.epub");
    CorpusEpub epub(path);
    const EpubPackage& book = epub.book;
    EXPECT_EQ(book.version, 3);
    EXPECT_EQ(book.metadata.title, "Война и мир");
    // The package says "C", the locale it was made in: the language comes
    // from the title's letters.
    EXPECT_EQ(book.metadata.language, "ru");
    EXPECT_TRUE(book.metadata.languageGuessed);
    EXPECT_EQ(spinePaths(book), (std::vector<std::string> { "EPUB/text/title_page.xhtml", "EPUB/text/ch001.xhtml" }));
    std::vector<int> levels;
    for (const EpubNavEntry& entry : book.contents)
        levels.push_back(entry.level);
    // Two top-level entries, each with its parts one level below it.
    EXPECT_EQ(levels, (std::vector<int> { 0, 1, 1, 1, 0, 1, 1, 1, 1, 1 }));
    ASSERT_EQ(book.contents.size(), 10u);
    EXPECT_EQ(book.contents[0], (EpubNavEntry { "Том первый", "EPUB/text/ch001.xhtml", "том-первый", 0 }));
    EXPECT_EQ(book.contents[9], (EpubNavEntry { "Часть пятая", "EPUB/text/ch001.xhtml", "часть-пятая", 1 }));
}

}
}
