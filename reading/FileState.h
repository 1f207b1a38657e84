#pragma once

#include "document/ContentsSink.h"
#include "platform/SettingsStore.h"
#include "document/Position.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

// Bits of ContentsEntry::flags.
namespace ContentsFlag {
inline constexpr std::uint32_t Bookmark = 1;
inline constexpr std::uint32_t Edited = 2;
inline constexpr std::uint32_t MarkedForDeletion = 4;
inline constexpr std::uint32_t PendingTitle = 8;
}

// One line of a book's contents list: a section found by the loader or a
// bookmark of the user.
struct ContentsEntry {
    // A bookmark's text; usually empty for a section, whose title is read
    // from its title paragraphs.
    std::u16string title;
    Position position;
    std::int32_t titleParagraph { 0 };
    std::int32_t titleParagraphCount { 0 };
    std::int32_t titleBody { 0 };
    std::uint32_t flags { 0 };
    // The section depth (0 the top once renumbered); -1 for bookmarks.
    std::int32_t level { 0 };
    // The new text of a renamed bookmark until the rename is applied; only
    // with ContentsFlag::PendingTitle.
    std::u16string pendingTitle;

    bool isBookmark() const { return (flags & ContentsFlag::Bookmark) != 0; }
};

// The searches of FileState::findEntry.
enum class FindMode : int {
    ContentsAtOrBefore = 0,
    ContentsAtOrAfter = 1,
    AtOrBefore = 2,
    LowerBound = 3,
    InsertionPoint = 4,
    BookmarkAtOrBefore = 5,
};

// Where section titles come from: the open book gives the text of a paragraph
// (the book lives in a higher layer and implements this).
class ParagraphTextSource {
public:
    virtual ~ParagraphTextSource() = default;
    // The paragraph's text as the reader shows it.
    virtual std::u16string paragraphText(std::int32_t body, std::int32_t index) = 0;
};

// The recent files: paths newest first, and the stamp of the newest (0 when
// there is none), by which the caller tells whether the list changed.
struct RecentFiles {
    std::vector<std::string> paths;
    std::uint64_t newestStamp { 0 };
};

// One book's saved state: the format and code page last chosen for the file,
// the reading position, and the list of its sections and bookmarks sorted by
// position. It lives in the "Bookmarks" section of the settings, keyed by the
// book's path (bookStatePath: the file's resolved absolute path, and for a
// member of an archive the archive's and the member's), so books of one name
// in two folders keep states of their own: a value
// "format,encoding,stampLow,stampHigh,path" per book, and a subkey per book
// holding the position as its default value and the bookmarks as "0", "1",
// ... ("paragraph,offset,body,title"). The stamps make the section the list
// of recent files.
//
// Earlier versions kept the state under the file name alone. Such a state is
// taken when it names this book's path, and moved under the path at the
// first save.
//
// The store must outlive the state. The pseudo-book "NUL" (and a path without
// a file name) is never written.
class FileState final : public ContentsSink {
public:
    // Reads the book's saved choices; both are -1 when none are stored or the
    // value is malformed. Nothing else is read until loadBookmarks. `path`
    // is the book's absolute path, in any spelling that names it.
    FileState(std::string_view path, SettingsStore& store);
    // Saves the value when something changed (saveValue).
    ~FileState() override;

    FileState(const FileState&) = delete;
    FileState& operator=(const FileState&) = delete;

    // The name "NUL" of the empty pseudo-book.
    static constexpr std::string_view EmptyBookName = "NUL";

    // Reads the saved position and bookmarks. Malformed bookmarks are skipped;
    // the first missing number ends the list.
    void loadBookmarks();
    // Marks the state changed when the position differs in any field.
    void setPosition(const Position& position);
    // When something changed: writes the file's value with a new time stamp
    // and answers true.
    bool saveValue();
    // Rewrites the file's subkey (position and bookmarks) in one step.
    void saveBookmarks();
    // Writes what changed since the last save and answers whether anything
    // was: the value and the whole subkey when the choices or the bookmarks
    // changed (or the state was not written yet), only the position, one
    // small write, when nothing else did.
    bool save();
    // For a book that failed to open, or a state read for its choices only:
    // nothing of it is written, not even the stamp that would make it the
    // most recent book.
    void abandon()
    {
        m_dirty = false;
        m_positionOnly = false;
    }

    // Inserts an entry at its place (FindMode::InsertionPoint) and counts it;
    // returns its index.
    int addEntry(std::int32_t titleParagraph, std::int32_t titleParagraphCount, std::int32_t titleBody,
        std::u16string_view title, const Position& position, std::uint32_t flags, std::int32_t level) override;
    // After a load: shifts the section levels so the lowest becomes 0 and
    // recounts. Returns the lowest level found (-1 without sections).
    int renumber();

    // A binary search for `position`, answered by mode. Modes 0 and 2 may
    // answer 0 on an empty list or when only bookmarks precede; mode 5
    // answers -1 when no bookmark qualifies.
    int findEntry(const Position& position, FindMode mode) const;
    // Whether a bookmark lies at or after `from` and before `to`.
    bool bookmarkBetween(const Position& from, const Position& to) const;
    // The same, giving the first such bookmark's position.
    bool firstBookmarkBetween(const Position& from, const Position& to, Position& first) const;

    // The text to show for an entry: a bookmark's pending or stored title, a
    // section's stored title, else its title paragraphs joined with spaces
    // when a book is given; empty otherwise or for a bad index.
    std::u16string entryTitle(int index, ParagraphTextSource* book) const;
    // The entry's position; the start of the book for a bad index.
    Position entryPosition(int index) const;

    // Bookmark edits of the contents dialog, pending until applyEdits.
    // renameBookmark and markForDeletion do nothing for sections.
    void renameBookmark(int index, std::u16string_view text);
    void markForDeletion(int index);
    void discardEdits();
    // Applies renames, removes the marked bookmarks, marks the state changed
    // and returns `selectedIndex` moved down by the removals before it.
    int applyEdits(int selectedIndex);

    // The stored choices; the book updates them when it loads with others.
    std::int32_t savedFormat() const { return m_savedFormat; }
    std::int32_t savedEncoding() const { return m_savedEncoding; }
    void setSavedFormat(std::int32_t format);
    void setSavedEncoding(std::int32_t encoding);

    const Position& position() const { return m_position; }
    // The book's path as the state keeps it (bookStatePath).
    const std::string& path() const { return m_path; }
    const std::string& fileName() const { return m_fileName; }
    // The name of the book's value and subkey.
    const std::string& storedName() const { return m_name; }
    bool isDirty() const { return m_dirty; }
    std::int32_t topLevelCount() const { return m_topLevelCount; }
    std::int32_t bookmarkCount() const { return m_bookmarkCount; }
    int entryCount() const { return static_cast<int>(m_entries.size()); }
    const std::vector<ContentsEntry>& entries() const { return m_entries; }

    // The recent files of the whole section, at most `max` of them, each
    // path once.
    static RecentFiles recentFiles(int max, const SettingsStore& store);
    // The newest file's path (the first found among equal stamps), or empty.
    static std::string mostRecentFile(const SettingsStore& store);
    // Keeps the state of the `count` newest files and deletes the others'
    // values and subkeys. A count below 1 keeps the newest file: a stray 0 in
    // "NumBookmarks" must not wipe every book's place and bookmarks.
    static void prune(int count, SettingsStore& store);

    // The name a book's value and subkey are stored under: every byte of a
    // '%', '/', '\', a letter that has a lower case, and any byte that is not
    // part of a UTF-8 character becomes '%' and its value in four upper-case
    // hexadecimal digits. The store compares names without regard to case;
    // so escaped, two paths that differ only in case stay two names.
    static std::string escape(std::string_view path);
    // The name earlier versions stored a book under: its file name with
    // every '%', '/' and '\' escaped as above.
    static std::string legacyName(std::string_view fileName);
    // The stamp of a moment: its local date and time as a FILETIME count (100
    // ns units since 1601-01-01).
    static std::uint64_t localFileTime(std::chrono::system_clock::time_point moment);

private:
    bool isStored() const;
    std::string subkey() const;
    // Moves a state stored under its legacy name to the book's own name.
    void moveLegacyState();

    SettingsStore* m_store;
    std::vector<ContentsEntry> m_entries;
    std::int32_t m_savedFormat { -1 };
    std::int32_t m_savedEncoding { -1 };
    Position m_position;
    std::string m_path;
    std::string m_fileName;
    std::string m_name;
    // The name of the older state this one was read from, until it moves.
    std::optional<std::string> m_legacyName;
    // A new state is changed, so opening a file always refreshes its stamp.
    bool m_dirty { true };
    // Whether the position is all that changed since the value was written.
    bool m_positionOnly { false };
    bool m_valueWritten { false };
    std::int32_t m_topLevelCount { 0 };
    std::int32_t m_bookmarkCount { 0 };
};

}
