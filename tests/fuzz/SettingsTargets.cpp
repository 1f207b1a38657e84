/*
 * Three fuzz targets that fill an in-memory settings store from the input and then drive the code
 * that reads those settings: file state with its bookmarks, the style table with the Styles dialog
 * editor over it, and the key map. Each target loads its object from the store, calls its queries
 * with indices one below and one past their valid range, then saves back into the same store, so
 * the write paths meet whatever the reads accepted. No result is checked; a crash or sanitizer
 * report is the failure.
 */
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "document/StyleTable.h"
#include "encodings/Utf.h"
#include "platform/SettingsKeys.h"
#include "reading/FileState.h"
#include "view/KeyMap.h"
#include "view/StylesEdit.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace zelbo::fuzz {

namespace {

// Answers every paragraph request with "title", so entry titles can be built without a document.
class NoParagraphs final : public ParagraphTextSource {
public:
    std::u16string paragraphText(std::int32_t, std::int32_t) override { return u"title"; }
};

}

void fuzzFileState(const std::uint8_t* data, std::size_t size)
{
    // Lines: the file's value, the position, then bookmarks "0", "1", ...
    MemorySettingsStore store;
    const std::string path = "/books/book.fb2";
    const std::string subkey = std::string(settings::section::Bookmarks) + "\\" + FileState::escape("book.fb2");
    std::string_view input = asText(data, size);
    int line = 0;
    // Each input line becomes one stored value. For "a\nb\nc", "a" is the file's value, "b" is
    // stored under the empty name in the bookmarks subkey, and "c" is stored as bookmark "0".
    while (!input.empty() || line < 2) {
        std::size_t cut = input.find('\n');
        std::string_view text = input.substr(0, cut);
        // With no newline left, the whole rest is consumed, so the loop ends after this line.
        input.remove_prefix(cut == std::string_view::npos ? input.size() : cut + 1);
        if (line == 0)
            store.writeString(settings::section::Bookmarks, FileState::escape("book.fb2"), text);
        else
            store.writeString(subkey, line == 1 ? std::string() : std::to_string(line - 2), text);
        ++line;
        if (input.empty())
            break;
    }
    FileState state(path, store);
    state.loadBookmarks();
    // One entry is added before renumbering, so the loops below have an entry to work on even when
    // no bookmark was read.
    state.addEntry(0, 1, 0, u"", Position { 1, 0, 0 }, 0, 2);
    state.renumber();
    NoParagraphs titles;
    // The index runs from -1 to entryCount() inclusive, one past each end, and each position is
    // searched with every FindMode from 0 to 5.
    for (int i = -1; i <= state.entryCount(); ++i) {
        state.entryTitle(i, &titles);
        Position at = state.entryPosition(i);
        for (int mode = 0; mode <= 5; ++mode)
            state.findEntry(at, static_cast<FindMode>(mode));
    }
    Position first;
    state.firstBookmarkBetween(Position {}, Position { 1 << 30, 0, 0 }, first);
    // Index 0 and entryCount() - 1 are valid only when there is an entry; applyEdits is given the
    // middle index.
    if (state.entryCount() > 0) {
        state.renameBookmark(0, u"renamed");
        state.markForDeletion(state.entryCount() - 1);
        state.applyEdits(state.entryCount() / 2);
    }
    state.saveValue();
    state.saveBookmarks();
    // Both calls work on the store as a whole, not on this file's state.
    FileState::recentFiles(10, store);
    FileState::prune(1, store);
}

void fuzzStyleTable(const std::uint8_t* data, std::size_t size)
{
    // The input is both the table text and every row's stored override.
    // The built-in table's text and the names of its rows, read once.
    static const std::optional<std::u16string> builtInText = builtInStyleText();
    // Names are taken from row 1 up, so row 0 never gets an override.
    static const std::vector<std::string> rowNames = [] {
        std::vector<std::string> names;
        const StyleTable& styles = builtInStyles();
        for (std::int32_t row = 1; row < styles.rowCount(); ++row)
            names.push_back(utf16ToUtf8(styles.row(row).name));
        return names;
    }();
    std::string_view input = asText(data, size);
    std::u16string text = utf8ToUtf16(input);
    MemorySettingsStore store;
    for (const std::string& name : rowNames)
        store.writeString(settings::section::Styles, name, input);
    StyleTable table;
    table.load(text, store);
    table.find(std::string_view("p"));
    table.find(text.substr(0, 100));
    StyleTable builtIn;
    // The built-in text is loaded under the same hostile overrides, then saved.
    builtIn.load(builtInText, store);
    builtIn.save(store);

    // The Styles dialog over what was read: every row shown, then stored
    // back with controls made of the input's bytes, and applied.
    StylesEdit edit(table);
    edit.elements();
    // Rows run from -1 to rowCount() inclusive, one past each end.
    for (std::int32_t row = -1; row <= edit.rowCount(); ++row) {
        StyleControls controls = edit.show(row);
        // Bytes are read as signed, so values can be negative; past the input's end they read as
        // 0.
        const auto byte = [&](std::size_t at) { return at < input.size() ? static_cast<std::int8_t>(input[at]) : 0; };
        // Row -1 reads from byte 0, so row r reads bytes r+1 to r+4; row 2, for example, reads
        // bytes 3 to 6.
        const auto k = static_cast<std::size_t>(row + 1);
        // With signed bytes, size moves by -19 to 19, align is -7 to 7, left is -12800 to 12700
        // and first is -127 to 128.
        controls.size += byte(k) % 20;
        controls.align = byte(k + 1) % 8;
        controls.left = byte(k + 2) * 100;
        controls.first = -byte(k + 3);
        edit.store(controls);
    }
    edit.applyTo(table);
    table.save(store);
}

void fuzzKeyMap(const std::uint8_t* data, std::size_t size)
{
    // The input is the list; each number in it gets a binding whose stored
    // text is the number's own digits, so that both reads meet odd values.
    std::string_view list = asText(data, size);
    MemorySettingsStore store;
    store.writeString(settings::section::Keys, settings::KeysList, list);
    std::string_view rest = list;
    // At most 512 comma-separated pieces are stored, whatever the input's length.
    for (int pieces = 0; !rest.empty() && pieces < 512; ++pieces) {
        std::size_t comma = rest.find(',');
        std::string_view piece = rest.substr(0, comma);
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
        int value = 0;
        // A piece without leading digits leaves value at 0.
        std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // Pieces alternate between an integer and a string of the piece's own text; for "5,x" the
        // first piece "5" is stored as the integer 5 and the second as the string "x".
        if (pieces % 2)
            store.writeString(settings::section::Keys, piece, piece);
        else
            store.writeInt(settings::section::Keys, piece, value);
    }
    KeyMap keys;
    keys.load(store);
    // Codes run from -1 to KeyMap::Size inclusive, each looked up under all four rotations.
    for (int code = -1; code <= KeyMap::Size; ++code) {
        for (int rotation : { 0, 900, 1800, 2700 })
            keys.lookup(code, rotation);
    }
    keys.save(store);
}

}
