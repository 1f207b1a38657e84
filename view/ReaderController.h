#pragma once

#include "view/AutoscrollSettings.h"
#include "view/CommandTarget.h"
#include "view/History.h"
#include "view/KeyMap.h"
#include "view/PositionSaving.h"
#include "view/ReaderControllerHost.h"

#include "layout/PageScene.h"
#include "layout/PageSelection.h"
#include "layout/ReadingView.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

class Book;
class DictionaryDocument;
struct DictionaryAnswer;
struct PopupContent;
class DrawDevice;
class FontCache;
class SettingsStore;

// The reading view without its window: it drives the reading model (page
// geometry, formatting and movement), runs the view's commands, and turns
// keys, device buttons, typed text, the stylus and timer ticks into moves and
// queued commands. The window translates its events into these calls, owns
// the timers and paints the scene the controller describes.
class ReaderController final : public CommandTarget, public HotKeyTarget, public ReadingViewHost {
public:
    // What the last tap on the page did.
    struct TapResult {
        enum class Kind {
            Nothing, // not on a word, a word without an article, or no dictionary
            ClosedPopup,
            StatusLine, // a section step or a jump along the status line
            PageBack, // the tap zones
            PageForward,
            Bookmark, // the bookmark's text shows
            Link, // an internal link followed
            Note, // a note shown in the popup
            BrokenLink, // an internal link whose target is not in the book: a beep
            ExternalLink, // a beep
            Word, // the word's article shows
        };
        Kind kind { Kind::Nothing };
        std::u16string target; // of a link
        // The bookmark's or the note's text, or the word looked up.
        std::u16string text;
        // Shown above a word's article: that the entry is only the nearest.
        std::u16string notice;
        // Where the link or the word led.
        Position position;
    };

    // Whether prepareDictionary could make the configured dictionary the
    // book's, and whether it is another one than before.
    struct DictionaryReady {
        bool ok { false };
        bool changed { false };
    };

    static constexpr std::int32_t EntryBoxPeriodMs = 2000;
    static constexpr std::int32_t ClockPeriodMs = 1000;
    static constexpr std::size_t MaxTypedInput = 15;
    // The page of the typed "L" suffix, in body characters.
    static constexpr std::int32_t CharactersPerPage = 2048;

    // Reads the display, page, automatic scrolling and dictionary settings;
    // pages are laid out with the cache's fonts, measured on the device.
    ReaderController(ReaderControllerHost& host, SettingsStore& store, KeyMap& keys, FontCache& fonts,
        DrawDevice& measuringDevice);
    // Releases the device buttons, saves the reading position, prunes the
    // per-file states to "NumBookmarks" books, then lets the book go.
    ~ReaderController() override;
    ReaderController(const ReaderController&) = delete;
    ReaderController& operator=(const ReaderController&) = delete;

    // Lays the page out for the window, takes the device buttons and starts
    // the clock timer. The save timer runs once the page moves: the position
    // is written when the page has stayed a second (PositionSaving).
    void start(std::int32_t width, std::int32_t height);
    // The window's client area changed.
    void resize(std::int32_t width, std::int32_t height);
    // Saves and releases the previous book and shows this one at its saved
    // position; without a book nothing changes.
    void setBook(std::unique_ptr<Book> book);
    // Writes the reading position now, whatever waits: before the book is
    // read again from the store (opened once more), for one.
    void savePosition();
    Book* book() const { return m_model->book(); }
    // Shows the dictionary from its start; false, with its message reported,
    // when there is none to show.
    bool showDictionary();
    // Opens the current dictionary of the list when it is not the one loaded
    // and attaches it to the book as body -1; reports why when it cannot.
    DictionaryReady prepareDictionary();
    // After another dictionary was chosen: forgets the dictionary pages of
    // the history, and on a dictionary page looks the last word up again in
    // the new one (or shows its start).
    void dropDictionaryHistory();
    // Where Hunspell dictionaries are looked for when a dictionary opens.
    void setHunspellFolders(std::vector<std::filesystem::path> folders) { m_hunspellFolders = std::move(folders); }
    // On a touch screen the tap zones ("TapZones") are on unless set off.
    void setTouchScreen(bool touchScreen);
    bool tapZones() const { return m_tapZones; }
    void setTapZones(bool on) { m_tapZones = on; }
    bool notePopup() const { return m_notePopup; }
    void setNotePopup(bool on) { m_notePopup = on; }
    // The pixel size of the interface's normal font, which popups never go
    // below; 0 (the default) leaves them two sizes below the text.
    void setInterfaceFontSize(std::int32_t pixels) { m_interfaceFontSize = pixels; }
    const std::u16string& lastWord() const { return m_lastWord; }
    const TapResult& lastTap() const { return m_lastTap; }
    const History& history() const { return m_history; }
    // Back, Forward and leaving the dictionary.
    void historyBack();
    void historyForward();
    void leaveDictionary();
    // The page to keep as the reading position: never a dictionary page.
    Position currentBookPosition() const;

    ReadingView& model() { return *m_model; }
    const ReadingView& model() const { return *m_model; }
    const std::u16string& typedInput() const { return m_typedInput; }
    bool entryBoxVisible() const { return m_entryBoxVisible; }
    bool autoscrollRunning() const { return m_autoscrollRunning; }
    // What the status line keeps at its right end for the page number, the
    // clock and the battery, measured in its font for the body shown.
    std::int32_t clockAreaWidth() const;
    const TextRange& selection() const { return m_selection; }
    // The text of the selection as it is copied.
    std::u16string selectedText() const;
    // What to paint, all but the clock and battery source, which the window
    // supplies.
    PageScene scene() const;

    // What the settings dialogs change in the open view. Each apply compares
    // with the view's values, writes the groups of values that changed, and
    // shows the change at once; false when nothing changed.
    bool applyDisplaySettings(const DisplaySettings& edited);
    AutoscrollSettings autoscrollSettings() const;
    bool applyAutoscrollSettings(const AutoscrollSettings& edited);
    bool rotateButtons() const { return m_rotateButtons; }
    void setRotateButtons(bool on) { m_rotateButtons = on; }
    bool useDictionary() const { return m_useDictionary; }
    void setUseDictionary(bool on) { m_useDictionary = on; }
    // The colours changed: pictures are made again, the page repainted.
    void colorsChanged();
    // The element styles changed: the book is loaded again with the same
    // choices (they are applied while it loads) and the page laid out again
    // from where it starts.
    void stylesChanged();

    // Find: "Find..." with the dialog's text (`startFind` is what its OK
    // does: the search restarts at the body's start, queued as FindStep),
    // "Find next" and the search step itself. The pattern is kept lowered
    // when case is ignored.
    void find();
    void startFind(std::u16string_view text, bool matchCase);
    void findNext();
    bool findNextEnabled() const;
    void findStep();
    const std::u16string& findPattern() const { return m_findPattern; }
    bool matchCase() const { return m_matchCase; }

    // "Contents...", "Add bookmark...", "File format..." and "About...", each
    // through its dialog.
    void showContents();
    void addBookmark();
    void changeFileFormat();
    // What OK of the File format dialog does: the book reloads with the
    // choices (-1 automatic) and is read again from its start.
    void applyFileFormat(std::int32_t format, std::int32_t encoding);
    void showAbout();

    // The commands of the view.
    std::optional<CommandState> commandState(int id) const override;
    void runCommand(int id) override;

    // Device buttons reach the view only while it holds them.
    void registerHotKey(int code) override { m_hotKeys.insert(code); }
    void unregisterHotKey(int code) override { m_hotKeys.erase(code); }

    // A key went down: its virtual key code (-1 for a key without one),
    // whether it repeats because it is held, and whether Alt is down. True
    // when the view took it: a device button, or a key the map binds, whose
    // command is queued (a held key's only while that command no longer
    // waits), or Escape while a popup shows, which closes it. Otherwise its
    // characters follow through typeText.
    bool keyDown(int code, bool autoRepeat, bool alt);
    // The characters of a key the view did not take. A held space bar types
    // nothing while the command it is bound to still waits.
    void typeText(std::u16string_view text, bool spaceBarRepeat);
    // One typed character: Backspace, Tab, the space bar and "/" act on their
    // own; digits and suffixes go into the typed text, which is acted on at once.
    void typeCharacter(char16_t c);

    // The stylus, in window coordinates: dragging selects, a tap without a
    // drag acts on the status line.
    void stylusDown(Point point);
    void stylusMove(Point point);
    void stylusUp(Point point);
    void doubleTap(Point point);
    void focusLost();

    // What one timer tick does.
    void timerTick(ReaderTimer timer);

    // Every move of the page comes with a repaint of the whole view: that is
    // where a moved position is scheduled to be written.
    void invalidateAll() override;
    void invalidateRect(const Rect& rect) override { m_host.invalidateRect(rect); }
    void pushHistory() override;
    void clearHistory() override { m_history.clear(); }
    Position currentBookPosition(const Position& pageStart) override { return m_history.bookPosition(pageStart); }

private:
    int keyRotation() const;
    bool autoscrollHook(bool forward);
    void autoscrollStep();
    void clearAutoscroll();
    void rotate(int delta);
    void copySelection();
    void showEntryBox();
    void hideEntryBox();
    void actOnTypedInput();
    void tapAt(Point screen);
    void tapOnPage(Point page);
    void followLink(const LinkTriple& link, Point page);
    void lookUp(std::u16string_view word);
    // Shows the entry the dictionary gave for the word, and above it, when
    // the entry is not the word's own, a line that says so.
    void showAnswer(std::u16string_view word, const DictionaryAnswer& answer);
    // Forgets that line, for a dictionary page reached another way.
    void clearDictionaryNotice();
    // Shows a text of the view's own in the typed-input box for as long as
    // typed text would show.
    void showEntryNotice(std::u16string text);
    void showPopup(Point page, const PopupContent& content, bool markCut);
    void chooseDictionary(std::int32_t index);
    void updateSelection();
    void applySelection(const TextRange& range);
    // Whether the page shows a body of the book (not the dictionary).
    bool showsBookBody() const;
    void schedulePositionSave();

    ReaderControllerHost& m_host;
    SettingsStore& m_store;
    KeyMap& m_keys;
    std::unique_ptr<ReadingView> m_model;

    bool m_autoscrollRunning { false };
    bool m_autoscrollEnable { false };
    bool m_clockEnable { true };
    int m_autoscrollTimeout { 9 };
    int m_autoscrollMode { 0 };
    bool m_rotateButtons { true };
    bool m_useDictionary { true };
    bool m_notePopup { false };
    std::int32_t m_interfaceFontSize { 0 };
    bool m_tapZones { false };

    std::u16string m_typedInput;
    bool m_entryBoxVisible { false };
    // Shown in the box instead of the typed text until the box hides or a
    // key is typed.
    std::u16string m_entryNotice;

    std::set<int> m_hotKeys;

    // The stylus, in window coordinates.
    Point m_down;
    Point m_current;
    Point m_last;
    bool m_tracking { false };
    bool m_dragging { false };
    TextRange m_selection;

    History m_history;
    PositionSaving m_positionSaving;
    TapResult m_lastTap;
    std::u16string m_findPattern;
    bool m_matchCase { false };
    std::vector<LayoutLine> m_popupLines;

    // The loaded dictionary lives with the view and survives book changes;
    // each book gets it as body -1 when it is first needed.
    std::unique_ptr<DictionaryDocument> m_dictionary;
    std::string m_dictionaryPath;
    std::u16string m_lastWord;
    std::vector<std::filesystem::path> m_hunspellFolders;
};

}
