/*
 * Keeps the core's English texts as the catalogue that lupdate extracts under the context
 * CoreTexts, and looks them up at run time in whatever translation is installed. QT_TRANSLATE_NOOP
 * only marks each literal for extraction and leaves it unchanged. QT_TRANSLATE_N_NOOP also marks
 * the two counted texts as plural, so translators supply one form per count. At run time only
 * coreTextIds hands out the list itself. coreText and localCoreText translate a single fixed text.
 * localMessage translates a message's format in the plural form its count selects, then fills it
 * with the message's arguments and with its parts, each part translated the same way. It falls
 * back to the English format when the translated format's conversions do not match the English
 * ones.
 */
#include "qt/CoreTexts.h"

#include "qt/QtConversions.h"

#include <QCoreApplication>

#include <iterator>
#include <limits>

namespace zelbo {

namespace {

// The texts the core shows the user, in English. A core text that is not
// listed here stays English in every language.
constexpr const char* CoreTextIds[] = {
    // Errors reported while opening a book or an archive.
    QT_TRANSLATE_NOOP("CoreTexts", "Can't open file '%s'"),
    QT_TRANSLATE_NOOP("CoreTexts", "No file name provided on the command line, and no recent files found."),
    QT_TRANSLATE_NOOP("CoreTexts", "One book opens at a time; not opened: %s"),
    QT_TRANSLATE_NOOP("CoreTexts", "Can't open zip file"),
    QT_TRANSLATE_NOOP("CoreTexts", "Invalid or unsupported ZIP file"),
    // EPUB and HTML books that do not open.
    QT_TRANSLATE_NOOP("CoreTexts", "This book has no text to show"),
    QT_TRANSLATE_NOOP("CoreTexts", "'%s' is too large to read as HTML"),
    QT_TRANSLATE_NOOP("CoreTexts", "Can't open an EPUB book inside an archive: extract it first"),
    QT_TRANSLATE_NOOP("CoreTexts", "This EPUB book has no container (META-INF/container.xml)"),
    QT_TRANSLATE_NOOP("CoreTexts", "This EPUB book's package is missing: %s"),
    QT_TRANSLATE_NOOP("CoreTexts", "This EPUB book's package can't be read: %s"),
    QT_TRANSLATE_NOOP("CoreTexts", "This EPUB book lists no chapters"),
    QT_TRANSLATE_NOOP("CoreTexts", "This book is protected (DRM) and cannot be opened"),
    QT_TRANSLATE_NOOP("CoreTexts", "A chapter of this EPUB book is missing and is skipped: %s"),
    QT_TRANSLATE_NOOP("CoreTexts", "Book too large to open: its chapters hold more than 2 GB"),
    QT_TRANSLATE_NOOP("CoreTexts", "Invalid or unsupported PDB file"),
    QT_TRANSLATE_NOOP("CoreTexts", "Unsupported Palm database (%s)"),
    QT_TRANSLATE_NOOP("CoreTexts", "This file is not a book"),
    QT_TRANSLATE_NOOP("CoreTexts", "The file is empty"),
    QT_TRANSLATE_NOOP("CoreTexts", "Can't open an archive inside an archive: '%s'"),
    QT_TRANSLATE_NOOP("CoreTexts", "'%s' has no body to show"),
    QT_TRANSLATE_NOOP("CoreTexts", "XML parser: Out of memory"),
    QT_TRANSLATE_NOOP("CoreTexts", "XML parse error: %s at line %d, column %d"),
    QT_TRANSLATE_NOOP("CoreTexts", "XML parse error: %s at line %d, column %d; the book is shown up to that point"),
    QT_TRANSLATE_NOOP("CoreTexts", "XML parse error: %s at line %d, column %d; the book was read as a browser would"),
    QT_TRANSLATE_NOOP("CoreTexts", "Book too large to open: the text holds more than 2147483647 characters"),
    QT_TRANSLATE_NOOP("CoreTexts", "Book too large to open: a body holds more than 2147483647 characters"),
    QT_TRANSLATE_NOOP("CoreTexts", "Book too large to open: its index would take more than %s MB"),
    QT_TRANSLATE_NOOP("CoreTexts",
        "The settings file '%s' cannot be used: %s. Settings changed now are kept only until the program ends."),
    QT_TRANSLATE_NOOP("CoreTexts",
        "The settings file '%s' cannot be written: %s. Settings changed now are kept only until the program ends."),
    // Dictionaries.
    QT_TRANSLATE_NOOP("CoreTexts", "No dictionaries found. Please add at least one in Options->Dictionaries"),
    QT_TRANSLATE_NOOP("CoreTexts", "%s: File not found"),
    QT_TRANSLATE_NOOP("CoreTexts", "%s: I/O Error"),
    QT_TRANSLATE_NOOP("CoreTexts", "%s: Invalid dictionary file"),
    QT_TRANSLATE_NOOP("CoreTexts", "Can't open dictionary: %s: File not found"),
    QT_TRANSLATE_NOOP("CoreTexts", "Can't open dictionary: %s: I/O Error"),
    QT_TRANSLATE_NOOP("CoreTexts", "Can't open dictionary: %s: Invalid dictionary file"),
    QT_TRANSLATE_NOOP("CoreTexts", "Can't add dictionary: %s: a path containing \"?\" cannot be stored in the list"),
    // Written on the page: above the nearest entry's article, and in the
    // typed-input box after a search that found nothing.
    QT_TRANSLATE_NOOP("CoreTexts", "Not found: %s — nearest: %s"),
    QT_TRANSLATE_NOOP("CoreTexts", "Not found"),
    // The load progress window.
    QT_TRANSLATE_NOOP("CoreTexts", "Loading %s..."),
    QT_TRANSLATE_NOOP("CoreTexts", "%s KB  %s KB/s"),
    // The About box: the program, and the book's information (the path and
    // "%s, %s" joining the counts need no words of their own).
    QT_TRANSLATE_NOOP("CoreTexts", "Zelbo Reader v%s\nBuild %s"),
    QT_TRANSLATE_N_NOOP("CoreTexts", "%s byte(s)"),
    QT_TRANSLATE_N_NOOP("CoreTexts", "%s paragraph(s)"),
    QT_TRANSLATE_NOOP("CoreTexts", "Format: %s"),
    QT_TRANSLATE_NOOP("CoreTexts", "Encoding: %s"),
    QT_TRANSLATE_NOOP("CoreTexts", "Compression: %s"),
    QT_TRANSLATE_NOOP("CoreTexts", "Position: %s"),
    QT_TRANSLATE_NOOP("CoreTexts", "Auto, detected: %s"),
    QT_TRANSLATE_NOOP("CoreTexts", "No open file"),
    // The name of a book's first body when the book gives it none (Contents).
    QT_TRANSLATE_NOOP("CoreTexts", "Main"),
    QT_TRANSLATE_NOOP("CoreTexts", "ZIP, stored"),
    QT_TRANSLATE_NOOP("CoreTexts", "ZIP, deflated (%s)"),
    QT_TRANSLATE_NOOP("CoreTexts", "PDB, packed (%s)"),
    QT_TRANSLATE_NOOP("CoreTexts", "PDB, not packed"),
    QT_TRANSLATE_NOOP("CoreTexts", "EPUB"),
    // What an EPUB says about itself (About).
    QT_TRANSLATE_NOOP("CoreTexts", "Title: %s"),
    QT_TRANSLATE_NOOP("CoreTexts", "Authors: %s"),
    QT_TRANSLATE_NOOP("CoreTexts", "Language: %s"),
    QT_TRANSLATE_NOOP("CoreTexts", "Series: %s"),
    QT_TRANSLATE_NOOP("CoreTexts", "Cover: %s x %s pixels"),
    // The formats' names (File Format, About).
    QT_TRANSLATE_NOOP("CoreTexts", "Line per paragraph"),
    QT_TRANSLATE_NOOP("CoreTexts", "Indented first line"),
    QT_TRANSLATE_NOOP("CoreTexts", "MAC Line per paragraph"),
    QT_TRANSLATE_NOOP("CoreTexts", "MAC Indented first line"),
    QT_TRANSLATE_NOOP("CoreTexts", "Invalid format ID"),
    // The actions a key runs, and the keys' names (Buttons).
    QT_TRANSLATE_NOOP("CoreTexts", "Line forward"),
    QT_TRANSLATE_NOOP("CoreTexts", "Line backward"),
    QT_TRANSLATE_NOOP("CoreTexts", "Page forward"),
    QT_TRANSLATE_NOOP("CoreTexts", "Page backward"),
    QT_TRANSLATE_NOOP("CoreTexts", "Start of file"),
    QT_TRANSLATE_NOOP("CoreTexts", "End of file"),
    QT_TRANSLATE_NOOP("CoreTexts", "Toggle fullscreen"),
    QT_TRANSLATE_NOOP("CoreTexts", "Find"),
    QT_TRANSLATE_NOOP("CoreTexts", "Find next"),
    QT_TRANSLATE_NOOP("CoreTexts", "Contents"),
    QT_TRANSLATE_NOOP("CoreTexts", "Back"),
    QT_TRANSLATE_NOOP("CoreTexts", "Forward"),
    QT_TRANSLATE_NOOP("CoreTexts", "Exit"),
    QT_TRANSLATE_NOOP("CoreTexts", "Rotate"),
    QT_TRANSLATE_NOOP("CoreTexts", "Next section/bookmark"),
    QT_TRANSLATE_NOOP("CoreTexts", "Previous section/bookmark"),
    QT_TRANSLATE_NOOP("CoreTexts", "None"),
    QT_TRANSLATE_NOOP("CoreTexts", "Left"),
    QT_TRANSLATE_NOOP("CoreTexts", "Up"),
    QT_TRANSLATE_NOOP("CoreTexts", "Right"),
    QT_TRANSLATE_NOOP("CoreTexts", "Down"),
    QT_TRANSLATE_NOOP("CoreTexts", "Enter/Action"),
    QT_TRANSLATE_NOOP("CoreTexts", "Space"),
    QT_TRANSLATE_NOOP("CoreTexts", "Page Up"),
    QT_TRANSLATE_NOOP("CoreTexts", "PageDown"),
    QT_TRANSLATE_NOOP("CoreTexts", "Home"),
    QT_TRANSLATE_NOOP("CoreTexts", "End"),
    QT_TRANSLATE_NOOP("CoreTexts", "Backspace"),
    QT_TRANSLATE_NOOP("CoreTexts", "Tab"),
    QT_TRANSLATE_NOOP("CoreTexts", "Clear"),
    QT_TRANSLATE_NOOP("CoreTexts", "Shift"),
    QT_TRANSLATE_NOOP("CoreTexts", "Ctrl"),
    QT_TRANSLATE_NOOP("CoreTexts", "Alt"),
    QT_TRANSLATE_NOOP("CoreTexts", "Pause"),
    QT_TRANSLATE_NOOP("CoreTexts", "Caps Lock"),
    QT_TRANSLATE_NOOP("CoreTexts", "Esc"),
    QT_TRANSLATE_NOOP("CoreTexts", "Print Screen"),
    QT_TRANSLATE_NOOP("CoreTexts", "Insert"),
    QT_TRANSLATE_NOOP("CoreTexts", "Delete"),
    QT_TRANSLATE_NOOP("CoreTexts", "Help"),
    QT_TRANSLATE_NOOP("CoreTexts", "Meta"),
    QT_TRANSLATE_NOOP("CoreTexts", "Sleep"),
    QT_TRANSLATE_NOOP("CoreTexts", "Num Lock"),
    QT_TRANSLATE_NOOP("CoreTexts", "Scroll Lock"),
    QT_TRANSLATE_NOOP("CoreTexts", "Num %s"),
    QT_TRANSLATE_NOOP("CoreTexts", "Volume Up"),
    QT_TRANSLATE_NOOP("CoreTexts", "Volume Down"),
    QT_TRANSLATE_NOOP("CoreTexts", "Mute"),
    QT_TRANSLATE_NOOP("CoreTexts", "Play/Pause"),
    QT_TRANSLATE_NOOP("CoreTexts", "Stop"),
    QT_TRANSLATE_NOOP("CoreTexts", "Next track"),
    QT_TRANSLATE_NOOP("CoreTexts", "Previous track"),
    QT_TRANSLATE_NOOP("CoreTexts", "Back key"),
    QT_TRANSLATE_NOOP("CoreTexts", "Forward key"),
    QT_TRANSLATE_NOOP("CoreTexts", "Camera"),
    QT_TRANSLATE_NOOP("CoreTexts", "Camera focus"),
    QT_TRANSLATE_NOOP("CoreTexts", "Menu"),
    QT_TRANSLATE_NOOP("CoreTexts", "Search"),
    QT_TRANSLATE_NOOP("CoreTexts", "Zoom in"),
    QT_TRANSLATE_NOOP("CoreTexts", "Zoom out"),
    // The colours (Colors).
    QT_TRANSLATE_NOOP("CoreTexts", "Text"),
    QT_TRANSLATE_NOOP("CoreTexts", "Highlight 1"),
    QT_TRANSLATE_NOOP("CoreTexts", "Highlight 2"),
    QT_TRANSLATE_NOOP("CoreTexts", "Highlight 3"),
    QT_TRANSLATE_NOOP("CoreTexts", "Highlight 4"),
    QT_TRANSLATE_NOOP("CoreTexts", "Highlight 5"),
    QT_TRANSLATE_NOOP("CoreTexts", "Highlight 6"),
    QT_TRANSLATE_NOOP("CoreTexts", "Highlight 7"),
    QT_TRANSLATE_NOOP("CoreTexts", "Background"),
    QT_TRANSLATE_NOOP("CoreTexts", "Highlighted Background"),
    QT_TRANSLATE_NOOP("CoreTexts", "Gauge"),
    QT_TRANSLATE_NOOP("CoreTexts", "Section Tick"),
    QT_TRANSLATE_NOOP("CoreTexts", "Bookmark Tick"),
    QT_TRANSLATE_NOOP("CoreTexts", "User input color"),
    QT_TRANSLATE_NOOP("CoreTexts", "User input background"),
    // The element styles and their values (Styles).
    QT_TRANSLATE_NOOP("CoreTexts", "Off"),
    QT_TRANSLATE_NOOP("CoreTexts", "On"),
    QT_TRANSLATE_NOOP("CoreTexts", "Inherit"),
    QT_TRANSLATE_NOOP("CoreTexts", "Normal"),
    QT_TRANSLATE_NOOP("CoreTexts", "HL 1"),
    QT_TRANSLATE_NOOP("CoreTexts", "HL 2"),
    QT_TRANSLATE_NOOP("CoreTexts", "HL 3"),
    QT_TRANSLATE_NOOP("CoreTexts", "HL 4"),
    QT_TRANSLATE_NOOP("CoreTexts", "HL 5"),
    QT_TRANSLATE_NOOP("CoreTexts", "HL 6"),
    QT_TRANSLATE_NOOP("CoreTexts", "HL 7"),
    QT_TRANSLATE_NOOP("CoreTexts", "Default"),
    QT_TRANSLATE_NOOP("CoreTexts", "Center"),
    QT_TRANSLATE_NOOP("CoreTexts", "Justified"),
    QT_TRANSLATE_NOOP("CoreTexts", "Title"),
    QT_TRANSLATE_NOOP("CoreTexts", "Body"),
    QT_TRANSLATE_NOOP("CoreTexts", "Section"),
    QT_TRANSLATE_NOOP("CoreTexts", "Paragraph"),
    QT_TRANSLATE_NOOP("CoreTexts", "Verse"),
    QT_TRANSLATE_NOOP("CoreTexts", "Epigraph"),
    QT_TRANSLATE_NOOP("CoreTexts", "Cite"),
    QT_TRANSLATE_NOOP("CoreTexts", "Emphasis"),
    QT_TRANSLATE_NOOP("CoreTexts", "Strong"),
    QT_TRANSLATE_NOOP("CoreTexts", "Text author"),
    QT_TRANSLATE_NOOP("CoreTexts", "Empty line"),
    QT_TRANSLATE_NOOP("CoreTexts", "Stanza"),
    QT_TRANSLATE_NOOP("CoreTexts", "Subtitle"),
    QT_TRANSLATE_NOOP("CoreTexts", "Poem"),
    QT_TRANSLATE_NOOP("CoreTexts", "Link"),
    QT_TRANSLATE_NOOP("CoreTexts", "Hyperlink"),
    QT_TRANSLATE_NOOP("CoreTexts", "Footnote"),
    QT_TRANSLATE_NOOP("CoreTexts", "Style"),
    QT_TRANSLATE_NOOP("CoreTexts", "Keyword"),
    QT_TRANSLATE_NOOP("CoreTexts", "Desc Category"),
    QT_TRANSLATE_NOOP("CoreTexts", "Desc Item"),
    QT_TRANSLATE_NOOP("CoreTexts", "Spaces"),
    QT_TRANSLATE_NOOP("CoreTexts", "Annotation"),
    QT_TRANSLATE_NOOP("CoreTexts", "History"),
    QT_TRANSLATE_NOOP("CoreTexts", "Binary"),
    QT_TRANSLATE_NOOP("CoreTexts", "Image"),
    QT_TRANSLATE_NOOP("CoreTexts", "Stylesheet"),
    QT_TRANSLATE_NOOP("CoreTexts", "Heading 1"),
    QT_TRANSLATE_NOOP("CoreTexts", "Heading 2"),
    QT_TRANSLATE_NOOP("CoreTexts", "Heading 3"),
    QT_TRANSLATE_NOOP("CoreTexts", "Heading 4"),
    QT_TRANSLATE_NOOP("CoreTexts", "Heading 5"),
    QT_TRANSLATE_NOOP("CoreTexts", "Heading 6"),
    QT_TRANSLATE_NOOP("CoreTexts", "Block"),
    QT_TRANSLATE_NOOP("CoreTexts", "List"),
    QT_TRANSLATE_NOOP("CoreTexts", "List item"),
    QT_TRANSLATE_NOOP("CoreTexts", "Definition term"),
    QT_TRANSLATE_NOOP("CoreTexts", "Definition"),
    QT_TRANSLATE_NOOP("CoreTexts", "Table cell"),
    QT_TRANSLATE_NOOP("CoreTexts", "Table heading"),
    QT_TRANSLATE_NOOP("CoreTexts", "Preformatted"),
    QT_TRANSLATE_NOOP("CoreTexts", "Superscript"),
    QT_TRANSLATE_NOOP("CoreTexts", "Subscript"),
    QT_TRANSLATE_NOOP("CoreTexts", "Small"),
    QT_TRANSLATE_NOOP("CoreTexts", "Big"),
    QT_TRANSLATE_NOOP("CoreTexts", "Underlined"),
    QT_TRANSLATE_NOOP("CoreTexts", "Span"),
};

// Words the core uses in two senses, told apart by a comment.
struct DisambiguatedText {
    // QT_TRANSLATE_NOOP3 expands to a braced pair of the source and then the comment, so the
    // fields must stay in this order for the entries below to initialize.
    const char* source;
    // Only lupdate reads this text: it becomes the translation's disambiguation, and coreText must
    // be called with the same string (for example "alignment") to reach that entry instead of the
    // plain "Right" listed above.
    const char* comment;
};
// Nothing here reads the array at run time. It exists so lupdate extracts a second "Right" entry
// that carries the comment "alignment". Translators can then word the key and the alignment
// differently, and the attribute keeps the compiler from warning about an unread constant.
[[maybe_unused]] constexpr DisambiguatedText DisambiguatedTexts[] = {
    QT_TRANSLATE_NOOP3("CoreTexts", "Right", "alignment"),
};

}

// Looks up the English text as the source in CoreTextsContext; Qt returns the source itself when
// no translation holds it, so an unlisted text comes back in English.
QString coreText(std::string_view english, const char* disambiguation)
{
    // A string_view need not end in a null character, and translate takes a C string, so the text
    // is copied into a std::string first.
    const std::string id(english);
    // A null disambiguation matches only the entry without a comment; a non-null one matches only
    // the entry extracted with that exact comment.
    return QCoreApplication::translate(CoreTextsContext, id.c_str(), disambiguation);
}

// Recursive: each part is itself a Message, translated and filled before its text becomes one more
// value of the outer message.
QString localMessage(const Message& message)
{
    // Plural rules look at a count's last digits, which a count past int's
    // range keeps in its stand-in.
    constexpr std::uint64_t Largest = std::numeric_limits<int>::max();
    // -1 is Qt's "no count", so a message without a count is translated without picking a plural
    // form.
    int count = -1;
    // Counts up to INT_MAX pass unchanged, for example 3 stays 3. A larger count keeps its last
    // six digits above one million, so it still fits an int and still reads as a large number. For
    // example, 5000000123 gives 1000000 + 5000000123 % 1000000 = 1000000 + 123 = 1000123, which
    // ends in 123 as the real count does.
    if (message.count)
        count = static_cast<int>(*message.count <= Largest ? *message.count : 1000000 + *message.count % 1000000);
    // The English format itself is the lookup id, so the id in CoreTextIds must match
    // message.format character for character. When no translation exists, translate returns the
    // format unchanged and the check below passes.
    const std::string local
        = QCoreApplication::translate(CoreTextsContext, message.format.c_str(), nullptr, count).toStdString();
    // The translated and the English format must yield equal printfConversions results. When they
    // differ, the values would not line up with the translation's conversions, so the English
    // format is filled instead.
    const bool usable = printfConversions(local) == printfConversions(message.format);
    // The arguments come first and the translated parts after them, in the order the parts are
    // listed. The format's conversions must expect the values in that order.
    std::vector<std::string> values = message.arguments;
    // Each part is converted back to UTF-8 so that it joins the arguments as an ordinary narrow
    // string.
    for (const Message& part : message.parts)
        values.push_back(localMessage(part).toStdString());
    // Only the format is chosen here: the values are the same list whichever format is filled, and
    // the result is turned into a QString from UTF-8.
    return toQString(fillMessage(usable ? local : message.format, values));
}

// No disambiguation and no count are passed, so plural texts and two-sense words get their plain
// entry. The result is a std::string for callers outside Qt, such as ErrorReporter.
std::string localCoreText(const char* english)
{
    // QString::toStdString encodes the result as UTF-8, which is what the core's narrow strings
    // hold.
    return QCoreApplication::translate(CoreTextsContext, english).toStdString();
}

// The span covers every entry of the array, including the two plural ones, in the order they are
// listed.
std::span<const char* const> coreTextIds()
{
    // The array has static storage, so the span stays valid for the whole program.
    return CoreTextIds;
}

}
