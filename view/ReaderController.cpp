/*
 * Turns the host's commands, keys, typed characters, stylus events and timer ticks into moves of
 * the ReadingView model, and keeps the state around them: the selection, the jump history, the
 * entry box's typed input and notice, the find pattern, the dictionary, autoscrolling and the
 * position save schedule. Body -1 is the dictionary's text; bodies from 0 up are the book's. Most
 * actions first stop autoscrolling, push history before a jump, then ask the host to repaint, and
 * every full repaint also feeds the position save schedule. The constructor reads the settings and
 * builds the model last, start() sizes it and takes the hot keys, and the destructor saves the
 * position before it destroys the model.
 */
#include "view/ReaderController.h"

#include "view/AboutText.h"
#include "view/BookmarkText.h"
#include "view/CommandIds.h"
#include "view/PageNotices.h"
#include "view/Popup.h"
#include "view/Taps.h"
#include "view/TypedInput.h"

#include "dictionary/DictionaryDocument.h"
#include "dictionary/DictionaryList.h"
#include "layout/StatusLine.h"
#include "platform/Locale.h"
#include "platform/SettingsStore.h"
#include "reading/Book.h"
#include "reading/ContentsTree.h"
#include "reading/FileState.h"
#include "reading/TextSearch.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>

namespace zelbo {

namespace {

// How far the stylus may wander from where it went down and still tap.
constexpr int TapSlop = 4;
// No popup shows more of a note than this.
constexpr std::size_t NoteLimit = 4000;
// The Escape key: leaves the dictionary when it is bound to nothing else.
constexpr int EscapeKey = 0x1B;

// A body's length in characters: the start offset of the paragraph one past its last.
std::int32_t bodyLength(const Book& book, std::int32_t body)
{
    return book.paragraphStart(body, book.paragraphCount(body));
}

}

ReaderController::ReaderController(ReaderControllerHost& host, SettingsStore& store, KeyMap& keys,
    FontCache& fonts, DrawDevice& measuringDevice)
    : m_host(host)
    , m_store(store)
    , m_keys(keys)
{
    m_autoscrollEnable = getSetting(store, settings::AutoscrollEnable) != 0;
    m_clockEnable = getSetting(store, settings::ClockEnable) != 0;
    m_autoscrollTimeout = getSetting(store, settings::AutoscrollTimeout);
    m_autoscrollMode = getSetting(store, settings::AutoscrollMode);
    m_rotateButtons = getSetting(store, settings::RotateButtons) != 0;
    m_useDictionary = getSetting(store, settings::UseDictionary) != 0;
    m_notePopup = getSetting(store, settings::NotePopup) != 0;
    // Tap zones come from the store, with off as the default until the host says there is a touch
    // screen.
    setTouchScreen(false);
    // Built last: the model is handed this object to call back into.
    m_model = std::make_unique<ReadingView>(fonts, measuringDevice, DisplaySettings::read(store), this);
}

ReaderController::~ReaderController()
{
    // The hot keys are given up only if this window still holds them.
    if (m_keys.hotKeyWindow() == this)
        m_keys.setHotKeyWindow(nullptr);
    // The position is written before the stored file states are pruned to the NumBookmarks
    // setting.
    m_model->savePosition();
    FileState::prune(getSetting(m_store, settings::NumBookmarks), m_store);
    // The model calls back into this object while it goes.
    m_model.reset();
}

void ReaderController::setTouchScreen(bool touchScreen)
{
    // The stored TapZones value wins; only when none is stored does the kind of screen decide.
    m_tapZones = m_store.getInt(settings::section::Parameters, settings::TapZones, touchScreen ? 1 : 0) != 0;
}

// Sizes the model, takes the hot keys and starts the clock timer with ClockPeriodMs.
void ReaderController::start(std::int32_t width, std::int32_t height)
{
    m_model->resize(width, height);
    m_keys.setHotKeyWindow(this);
    m_host.runTimer(ReaderTimer::Clock, ClockPeriodMs);
}

void ReaderController::resize(std::int32_t width, std::int32_t height)
{
    m_model->resize(width, height);
    m_host.invalidateAll();
}

void ReaderController::setBook(std::unique_ptr<Book> book)
{
    // A null book is ignored and the current one stays.
    if (!book)
        return;
    // The old selection names text of the old book.
    m_selection = {};
    m_model->attachBook(std::move(book));
    // Attaching wrote the new book's position (and the old one's).
    m_host.stopTimer(ReaderTimer::Save);
    // The schedule learns that the shown position is already stored, so the next repaint does not
    // write it again.
    m_positionSaving.saved(currentBookPosition());
}

void ReaderController::savePosition()
{
    m_model->savePosition();
    m_host.stopTimer(ReaderTimer::Save);
    // With no formatter there is no shown page to record as saved.
    if (m_model->formatter())
        m_positionSaving.saved(currentBookPosition());
}

void ReaderController::invalidateAll()
{
    m_host.invalidateAll();
    // Every full repaint goes through the schedule, so each page move starts or shortens the wait
    // for a save.
    schedulePositionSave();
}

void ReaderController::schedulePositionSave()
{
    // The model repaints while it is made too.
    if (!m_model || !m_model->formatter())
        return;
    const auto delay = m_positionSaving.shown(currentBookPosition(), PositionSaving::Clock::now());
    // No delay means the timer already runs for this position, or it is stored: the timer is left
    // alone.
    if (delay)
        m_host.runTimer(ReaderTimer::Save, static_cast<std::int32_t>(delay->count()));
}

bool ReaderController::showDictionary()
{
    if (!prepareDictionary().ok)
        return false;
    clearDictionaryNotice();
    // Opens the dictionary at its first paragraph with no nearest-entry heading left over.
    m_model->goToPosition({ 0, 0, -1 });
    return true;
}

ReaderController::DictionaryReady ReaderController::prepareDictionary()
{
    // Returns {ok, changed}; the empty result means not ok. Opening the same path twice gives ok
    // and not changed; choosing another path reopens and reports changed.
    const DictionaryList list = loadDictionaryList(m_store);
    const std::optional<std::string> path = list.currentPath();
    if (!path) {
        m_host.reportMessage({ "No dictionaries found. Please add at least one in Options->Dictionaries", {} });
        return {};
    }
    DictionaryReady ready { true, false };
    if (!m_dictionary || *path != m_dictionaryPath) {
        Message message;
        auto opened = openDictionaryDocument(*path, message, m_hunspellFolders);
        if (!opened) {
            m_host.reportMessage(message);
            return {};
        }
        // Detached before the assignment below destroys the old dictionary, so the book never
        // points at a freed one.
        if (Book* current = book(); current && current->dictionary() == m_dictionary.get())
            current->attachDictionary(nullptr);
        m_dictionary = std::move(opened);
        m_dictionaryPath = *path;
        ready.changed = true;
    }
    // Attached every time, so a book opened since the dictionary was loaded gets it too.
    if (Book* current = book())
        current->attachDictionary(m_dictionary.get());
    return ready;
}

void ReaderController::dropDictionaryHistory()
{
    m_history.dropDictionaryEntries();
    PageFormatter* formatter = m_model->formatter();
    Book* current = book();
    // Only a page now showing the dictionary body needs to show the new dictionary.
    if (!formatter || !current || formatter->start().body != -1 || !m_dictionary)
        return;
    std::optional<DictionaryAnswer> answer;
    // The last word looked up is asked again of the new dictionary; with no word or no answer, the
    // new dictionary opens at its start.
    if (!m_lastWord.empty())
        answer = m_dictionary->answer(m_lastWord);
    if (answer) {
        showAnswer(m_lastWord, *answer);
        return;
    }
    clearDictionaryNotice();
    m_model->goToPosition({ 0, 0, -1 });
}

void ReaderController::chooseDictionary(std::int32_t index)
{
    selectDictionary(m_store, index);
    DictionaryReady ready = prepareDictionary();
    // History is dropped only when a different dictionary was really opened.
    if (ready.ok && ready.changed)
        dropDictionaryHistory();
}

void ReaderController::pushHistory()
{
    // Records the current page start, so Back can return to it after the jump that follows.
    if (PageFormatter* formatter = m_model->formatter())
        m_history.push(formatter->start());
}

void ReaderController::historyBack()
{
    clearAutoscroll();
    PageFormatter* formatter = m_model->formatter();
    if (!formatter)
        return;
    // Nothing from the history leaves the page where it is.
    if (auto target = m_history.back(formatter->start()))
        m_model->goToPosition(*target);
}

void ReaderController::historyForward()
{
    clearAutoscroll();
    PageFormatter* formatter = m_model->formatter();
    if (!formatter)
        return;
    if (auto target = m_history.forward(formatter->start()))
        m_model->goToPosition(*target);
}

void ReaderController::leaveDictionary()
{
    PageFormatter* formatter = m_model->formatter();
    if (!formatter)
        return;
    // The history gives the book position to return to from the dictionary; without one the page
    // stays.
    if (auto target = m_history.leaveDictionary(formatter->start()))
        m_model->goToPosition(*target);
}

Position ReaderController::currentBookPosition() const
{
    PageFormatter* formatter = m_model->formatter();
    // The page start passes through m_history.bookPosition; a default Position is passed when no
    // formatter exists.
    return m_history.bookPosition(formatter ? formatter->start() : Position {});
}

std::u16string ReaderController::selectedText() const
{
    Book* current = book();
    return current ? zelbo::selectedText(*current, m_selection) : std::u16string();
}

std::int32_t ReaderController::clockAreaWidth() const
{
    const PageFormatter* formatter = m_model->formatter();
    DrawContext context(m_model->fontCache(), m_model->measuringDevice());
    // Measured with a fresh context on the measuring device; body 0 is used when no page is
    // formatted.
    return statusTextAreaWidth(context, m_clockEnable, book(), formatter ? formatter->start().body : 0);
}

PageScene ReaderController::scene() const
{
    PageScene scene = sceneOf(*m_model);
    scene.clockEnable = m_clockEnable;
    scene.clockAreaWidth = clockAreaWidth();
    // A notice, such as "not found", takes the box over from the typed text until it is cleared.
    scene.entryText = m_entryNotice.empty() ? m_typedInput : m_entryNotice;
    scene.entryBoxVisible = m_entryBoxVisible;
    // The popup fields are filled only while the model shows one.
    if (m_model->popupVisible()) {
        scene.popup = m_model->popupRect();
        scene.popupLines = m_popupLines;
        scene.popupVisible = true;
    }
    return scene;
}

std::optional<CommandState> ReaderController::commandState(int id) const
{
    // Dictionary choices and the commands listed without a condition get a default state; the rest
    // depend on history, selection, find state, contents or the shown body; any other id gets
    // nothing.
    if (id >= command::DictionaryFirst && id <= command::DictionaryLast)
        return CommandState {};
    switch (id) {
    case command::Ok:
    case command::ConfigureDictionaries:
        return CommandState {};
    case command::Back:
        return CommandState { m_history.canGoBack(), false };
    case command::Forward:
        return CommandState { m_history.canGoForward(), false };
    case command::LineBackward:
    case command::LineForward:
    case command::PageBackward:
    case command::PageForward:
    case command::EndOfFile:
    case command::StartOfFile:
    case command::NextSection:
    case command::PreviousSection:
    case command::RotateRight:
    case command::RotateLeft:
        return CommandState {};
    case command::Copy:
        return CommandState { m_selection.length > 0, false };
    case command::Find:
    case command::FindStep:
    case command::About:
        return CommandState {};
    case command::FindNext:
        return CommandState { findNextEnabled(), false };
    case command::Contents: {
        const FileState* contents = m_model->fileState();
        return CommandState { contents && contents->entryCount() > 0, false };
    }
    case command::AddBookmark:
    case command::FileFormat:
        return CommandState { showsBookBody(), false };
    default:
        return std::nullopt;
    }
}

void ReaderController::runCommand(int id)
{
    if (id >= command::DictionaryFirst && id <= command::DictionaryLast) {
        // The id's distance from DictionaryFirst is the list index: DictionaryFirst + 2 chooses
        // index 2.
        chooseDictionary(id - command::DictionaryFirst);
        return;
    }
    switch (id) {
    case command::Ok:
        leaveDictionary();
        break;
    case command::ConfigureDictionaries:
        m_host.configureDictionaries();
        break;
    case command::Back:
        historyBack();
        break;
    case command::Forward:
        historyForward();
        break;
    case command::LineBackward:
        // Line and page moves go through autoscrollHook first, which may start or stop
        // autoscrolling instead of moving; scrollView's first argument is true for backward.
        if (!autoscrollHook(false))
            m_model->scrollView(true, ReadingView::Line);
        break;
    case command::LineForward:
        if (!autoscrollHook(true))
            m_model->scrollView(false, ReadingView::Line);
        break;
    case command::PageBackward:
        if (!autoscrollHook(false))
            m_model->scrollView(true, ReadingView::Page);
        break;
    case command::PageForward:
        if (!autoscrollHook(true))
            m_model->scrollView(false, ReadingView::Page);
        break;
    case command::EndOfFile:
        clearAutoscroll();
        // BodyEnd moves to the body's end when forward and to its start when backward.
        m_model->scrollView(false, ReadingView::BodyEnd);
        break;
    case command::StartOfFile:
        clearAutoscroll();
        m_model->scrollView(true, ReadingView::BodyEnd);
        break;
    case command::NextSection:
        clearAutoscroll();
        m_model->nextSection();
        break;
    case command::PreviousSection:
        clearAutoscroll();
        m_model->previousSection();
        break;
    case command::RotateRight:
        // rotate() wraps the orientation over 0 to 2700 in steps of 900.
        rotate(900);
        break;
    case command::RotateLeft:
        rotate(-900);
        break;
    case command::Copy:
        copySelection();
        break;
    case command::Find:
        find();
        break;
    case command::FindNext:
        findNext();
        break;
    case command::FindStep:
        findStep();
        break;
    case command::Contents:
        showContents();
        break;
    case command::AddBookmark:
        addBookmark();
        break;
    case command::FileFormat:
        changeFileFormat();
        break;
    case command::About:
        showAbout();
        break;
    default:
        break;
    }
}

bool ReaderController::showsBookBody() const
{
    const PageFormatter* formatter = m_model->formatter();
    // Body -1 is the dictionary, so a book body has an index of 0 or more.
    return formatter && book() && formatter->start().body >= 0;
}

void ReaderController::find()
{
    clearAutoscroll();
    // The last pattern and case choice are offered again; a cancelled or empty answer does
    // nothing.
    FindRequest request { m_findPattern, m_matchCase };
    if (!m_host.askFindText(request) || request.text.empty())
        return;
    startFind(request.text, request.matchCase);
}

void ReaderController::startFind(std::u16string_view text, bool matchCase)
{
    const PageFormatter* formatter = m_model->formatter();
    if (text.empty() || !formatter)
        return;
    // Searching starts from the first paragraph of the shown body.
    m_model->setFindPosition({ 0, 0, formatter->start().body });
    m_matchCase = matchCase;
    // The pattern is folded once here; TextFinder gets it already folded.
    m_findPattern = TextFinder::fold(text, matchCase);
    // The search itself runs as a queued FindStep, after this command returns.
    m_host.queueCommand(command::FindStep);
}

bool ReaderController::findNextEnabled() const
{
    const PageFormatter* formatter = m_model->formatter();
    if (m_findPattern.empty() || !formatter)
        return false;
    Position after = m_model->findPosition();
    // The next search starts past the current match: a match at offset 10 with a 4-character
    // pattern gives offset 14.
    after.offset += static_cast<std::int32_t>(m_findPattern.size());
    return after < formatter->documentEnd();
}

void ReaderController::findNext()
{
    clearAutoscroll();
    if (!findNextEnabled())
        return;
    Position after = m_model->findPosition();
    after.offset += static_cast<std::int32_t>(m_findPattern.size());
    m_model->setFindPosition(after);
    findStep();
}

void ReaderController::findStep()
{
    Book* current = book();
    PageFormatter* formatter = m_model->formatter();
    if (!current || !formatter)
        return;
    Position at = m_model->findPosition();
    const std::int32_t count = current->paragraphCount(at.body);
    // A find position past the body's last paragraph, as a failed search leaves it, searches
    // nothing.
    if (at.paragraph < count && !m_findPattern.empty()) {
        // The wait cursor is shown only while the finder runs.
        m_host.setWaitCursor(true);
        TextFinder finder(m_findPattern, m_matchCase);
        const std::optional<Position> found = finder.next(*current, at);
        m_host.setWaitCursor(false);
        if (found) {
            m_model->setFindPosition(*found);
            // Only a match off the shown page moves the view: one before its start, or at or past
            // its end.
            if (*found < formatter->start() || !(*found < formatter->end())) {
                pushHistory();
                m_model->showPosition(*found);
            }
            applySelection({ *found, finder.length() });
            m_model->hidePopup();
            // Only a notice from an earlier search takes the box down.
            if (!m_entryNotice.empty())
                hideEntryBox();
            m_host.invalidateAll();
            return;
        }
    }
    // Nothing further: "Find next" stays off until the next "Find...".
    m_model->setFindPosition({ std::max(count, at.paragraph), 0, at.body });
    applySelection({});
    m_model->hidePopup();
    m_host.invalidateAll();
    // A desktop without a bell hears nothing: the page says it too.
    m_host.beep();
    showEntryNotice(m_host.localText(notFoundNotice()));
}

void ReaderController::showContents()
{
    clearAutoscroll();
    Book* current = book();
    FileState* contents = m_model->fileState();
    if (!current || !contents || contents->entryCount() == 0)
        return;
    const Position mark = currentBookPosition();
    // The tree is built with the current book position as its mark.
    const ContentsTree tree = ContentsTree::build(*contents, ContentsTree::bodiesShown(*current), mark);
    const ContentsChoice choice = m_host.chooseContents(tree, *contents, *current);
    if (!choice) {
        // Cancelling throws away renames and deletions made in the dialog.
        contents->discardEdits();
        return;
    }
    const std::int32_t value = contents->applyEdits(*choice);
    // Renames and deletions are kept at once, as a new bookmark is.
    savePosition();
    if (value == ContentsTree::NoSelection)
        return;
    if (value < 0) {
        // Other negative values give a body as its bitwise complement: -1 is body 0, -3 is body 2.
        const std::int32_t body = ~value;
        // A body number or entry index out of range is ignored.
        if (body < current->document().bodyCount()) {
            pushHistory();
            m_model->showPosition({ 0, 0, body });
        }
        return;
    }
    if (value < contents->entryCount()) {
        pushHistory();
        m_model->showPosition(contents->entryPosition(value));
    }
}

void ReaderController::addBookmark()
{
    clearAutoscroll();
    FileState* contents = m_model->fileState();
    if (!showsBookBody() || !contents)
        return;
    Position at = currentBookPosition();
    std::u16string text;
    // A selection in another body is ignored; the bookmark then marks the page's position.
    const bool selected = m_selection.length > 0 && m_selection.start.body == at.body;
    if (selected) {
        text = selectedText();
        at = m_selection.start;
    }
    // Kept apart because the dialog may change `text`.
    const std::u16string offered = text;
    if (!m_host.askBookmarkText(text))
        return;
    // A blank answer takes the first words of the offered selection, or of the text at the marked
    // position.
    if (isBlankBookmarkText(text))
        text = selected ? firstWords(offered) : firstWordsAt(*book(), at);
    contents->addEntry(0, 0, 0, text, at, ContentsFlag::Bookmark, -1);
    savePosition();
    m_model->hidePopup();
    m_host.invalidateAll();
}

void ReaderController::changeFileFormat()
{
    Book* current = book();
    if (!showsBookBody() || !current)
        return;
    // The book's current format and encoding are offered as the defaults.
    FormatRequest request { current->formatChoice(), current->encodingChoice() };
    if (!m_host.askFileFormat(request))
        return;
    applyFileFormat(request.format, request.encoding);
}

void ReaderController::applyFileFormat(std::int32_t format, std::int32_t encoding)
{
    Book* current = book();
    if (!current || !m_model->formatter())
        return;
    // Rereads the book with the chosen format and encoding.
    current->reload(format, encoding, nullptr);
    // The selection was of the text as it was read before.
    m_selection = {};
    m_model->formatter()->setSelection({}, 0);
    // The old position may not exist in the text read anew, so the view goes to the start of body
    // 0.
    m_model->goToPosition({ 0, 0, 0 });
    m_model->hidePopup();
    m_host.invalidateAll();
    // A find position at the document's end turns "Find next" off: the end plus the pattern's
    // length is never before the end.
    m_model->setFindPosition(m_model->formatter()->documentEnd());
}

void ReaderController::showAbout()
{
    Book* current = book();
    // Book information is shown only when a book is open.
    m_host.showAbout(aboutProgramMessage(),
        current ? current->informationLines(currentBookPosition()) : std::vector<Message>());
}

void ReaderController::timerTick(ReaderTimer timer)
{
    switch (timer) {
    case ReaderTimer::Save:
        // The save timer has run out: the waiting position is written.
        savePosition();
        break;
    case ReaderTimer::EntryBox:
        hideEntryBox();
        break;
    case ReaderTimer::Autoscroll:
        autoscrollStep();
        break;
    // The clock timer only repaints, so the clock shows the new time.
    case ReaderTimer::Clock:
        m_host.invalidateAll();
        break;
    }
}

int ReaderController::keyRotation() const
{
    // With RotateButtons on, keys are looked up for the screen's orientation; otherwise as for
    // orientation 0.
    return m_rotateButtons ? m_model->settings().orientation : 0;
}

bool ReaderController::keyDown(int code, bool autoRepeat, bool alt)
{
    // Hardware buttons are always consumed; only registered hot keys queue a command, looked up
    // without rotation.
    if (isHardwareButton(code)) {
        if (m_hotKeys.count(code)) {
            if (auto mapped = m_keys.lookup(code, 0))
                m_host.queueCommand(*mapped);
        }
        return true;
    }
    // The space bar arrives as a character, so that it can go into the typed
    // text.
    if (code < 0 || code == 32 || alt)
        return false;
    // Escape closes a popup before it does anything else.
    if (code == EscapeKey && m_model->popupVisible()) {
        m_model->hidePopup();
        return true;
    }
    auto mapped = m_keys.lookup(code, keyRotation());
    // Escape bound to nothing leaves the dictionary.
    if (!mapped && code == EscapeKey) {
        m_host.queueCommand(command::Ok);
        return true;
    }
    if (!mapped)
        return false;
    // A repeated key does not queue its command again while that command is still the last one
    // queued, so a held key cannot pile up moves.
    if (!autoRepeat || m_host.lastQueuedCommand() != *mapped)
        m_host.queueCommand(*mapped);
    return true;
}

void ReaderController::typeText(std::u16string_view text, bool spaceBarRepeat)
{
    // Only an auto-repeated space with nothing typed is dropped when its command is still the last
    // queued one; a space inside typed text is always typed.
    if (spaceBarRepeat && m_typedInput.empty()) {
        auto mapped = m_keys.lookup(32, keyRotation());
        if (mapped && m_host.lastQueuedCommand() == *mapped)
            return;
    }
    for (char16_t c : text)
        typeCharacter(c);
}

void ReaderController::clearAutoscroll()
{
    // Only tells the host; the timer and m_autoscrollRunning are cleared at the next
    // autoscrollStep, which sees the host inactive.
    m_host.setAutoscrollActive(false);
}

bool ReaderController::autoscrollHook(bool forward)
{
    if (!m_autoscrollEnable)
        return false;
    // A running scroll is stopped by any line or page command, which is consumed.
    if (m_autoscrollRunning) {
        clearAutoscroll();
        return true;
    }
    // Backward moves while not scrolling move the page as usual.
    if (!forward)
        return false;
    // A stored period of 0 would turn pages as fast as the machine can; one
    // beyond the timer's range is held at the longest it can wait.
    constexpr int LongestTimeout = std::numeric_limits<std::int32_t>::max() / 1000;
    // A period of 0 seconds gives 1000 ms and 3 gives 3000 ms; the top, 2147483 seconds, still
    // fits in an int32 when multiplied by 1000.
    m_host.runTimer(ReaderTimer::Autoscroll, std::clamp(m_autoscrollTimeout, 1, LongestTimeout) * 1000);
    m_host.setAutoscrollActive(true);
    m_autoscrollRunning = true;
    // The first step is taken at once, not a period later.
    autoscrollStep();
    return true;
}

void ReaderController::autoscrollStep()
{
    if (m_host.autoscrollActive()) {
        // Mode 1 turns a page per tick; any other mode moves a line.
        m_model->scrollView(false, m_autoscrollMode == 1 ? ReadingView::Page : ReadingView::Line);
        return;
    }
    // The host turned scrolling off: the timer stops here, and only here is m_autoscrollRunning
    // cleared.
    m_host.stopTimer(ReaderTimer::Autoscroll);
    m_autoscrollRunning = false;
}

void ReaderController::rotate(int delta)
{
    clearAutoscroll();
    DisplaySettings changed = m_model->settings();
    int orientation = changed.orientation + delta;
    // 2700 + 900 wraps to 0, and 0 - 900 wraps to 2700.
    if (orientation > 2700)
        orientation = 0;
    if (orientation < 0)
        orientation = 2700;
    changed.orientation = orientation;
    // Orientation is written straight to the store, before the model takes it.
    m_store.writeInt(settings::section::Parameters, settings::Orientation.name, orientation);
    m_model->applyDisplaySettings(changed);
    m_model->hidePopup();
    m_host.invalidateAll();
}

bool ReaderController::applyDisplaySettings(const DisplaySettings& edited)
{
    const DisplayChanges changes = displayChanges(m_model->settings(), edited);
    // Nothing changed: no write, no relayout, and false to the caller.
    if (!changes.any())
        return false;
    // Starts from the model's settings, so fields of a group that did not change keep their
    // current values.
    DisplaySettings next = m_model->settings();
    // The text group and the page group are copied and written each only when it changed.
    if (changes.text) {
        next.fontFace = edited.fontFace;
        next.fontSize = edited.fontSize;
        next.fontBold = edited.fontBold;
        next.clearType = edited.clearType;
        next.orientation = edited.orientation;
        next.margins = edited.margins;
        next.justify = edited.justify;
        next.hyphenate = edited.hyphenate;
        writeTextValues(m_store, next);
    }
    if (changes.page) {
        next.bottomMargin = edited.bottomMargin;
        next.showProgress = edited.showProgress;
        next.columns = edited.columns;
        writePageValues(m_store, next, m_rotateButtons);
    }
    m_model->applyDisplaySettings(next);
    m_model->hidePopup();
    m_host.invalidateAll();
    return true;
}

AutoscrollSettings ReaderController::autoscrollSettings() const
{
    return { m_autoscrollEnable, m_clockEnable, m_autoscrollMode, m_autoscrollTimeout };
}

bool ReaderController::applyAutoscrollSettings(const AutoscrollSettings& edited)
{
    // Equal settings write nothing and return false.
    if (edited == autoscrollSettings())
        return false;
    // A running scroll keeps its period; the next forward command takes the
    // new values.
    m_autoscrollEnable = edited.enable;
    m_clockEnable = edited.clock;
    m_autoscrollMode = edited.mode;
    m_autoscrollTimeout = edited.timeout;
    writeAutoscrollSettings(m_store, edited);
    // The clock's area of the status line changed.
    m_host.invalidateAll();
    return true;
}

void ReaderController::colorsChanged()
{
    // The document's pictures are flushed, since they were made with the old colours.
    if (Book* current = book())
        current->document().flushPictures();
    m_model->hidePopup();
    m_host.invalidateAll();
}

void ReaderController::stylesChanged()
{
    Book* current = book();
    PageFormatter* formatter = m_model->formatter();
    if (!current || !formatter)
        return;
    // The page start is kept across the reload and shown again after it.
    const Position at = formatter->start();
    current->reloadKeepingChoices();
    m_model->goToPosition(at);
}

void ReaderController::copySelection()
{
    clearAutoscroll();
    std::u16string text = selectedText();
    // An empty selection leaves the clipboard as it is.
    if (text.empty())
        return;
    m_host.setClipboardText(text);
}

void ReaderController::showEntryBox()
{
    // Each call starts the EntryBox timer again, so the box hides EntryBoxPeriodMs after the last
    // thing typed.
    m_host.runTimer(ReaderTimer::EntryBox, EntryBoxPeriodMs);
    m_entryBoxVisible = true;
    Rect box = m_model->geometry().rectToScreen(m_model->entryBoxRect());
    // With a popup up, the popup is hidden and the box's screen area invalidated; otherwise that
    // area is repainted with repaintRect.
    if (m_model->popupVisible()) {
        m_model->hidePopup();
        m_host.invalidateRect(box);
    } else {
        m_host.repaintRect(box);
    }
}

void ReaderController::showEntryNotice(std::u16string text)
{
    m_entryNotice = std::move(text);
    showEntryBox();
}

void ReaderController::hideEntryBox()
{
    // The notice is cleared even when the box is already hidden.
    m_entryNotice.clear();
    if (!m_entryBoxVisible)
        return;
    m_host.stopTimer(ReaderTimer::EntryBox);
    m_entryBoxVisible = false;
    m_model->hidePopup();
    m_host.invalidateRect(m_model->geometry().rectToScreen(m_model->entryBoxRect()));
}

void ReaderController::typeCharacter(char16_t c)
{
    // What is typed replaces a notice in the box.
    m_entryNotice.clear();
    switch (c) {
    // Backspace with nothing typed goes Back; otherwise it removes the last character.
    case 8:
        if (m_typedInput.empty()) {
            m_host.queueCommand(command::Back);
            return;
        }
        m_typedInput.pop_back();
        break;
    // Tab clears everything typed.
    case 9:
        m_typedInput.clear();
        break;
    case 32:
        // A space with nothing typed runs the space key's command; with none bound, the empty
        // input just hides the box. Inside typed text it is added while under MaxTypedInput.
        if (m_typedInput.empty()) {
            if (auto mapped = m_keys.lookup(32, keyRotation())) {
                m_host.queueCommand(*mapped);
                return;
            }
        } else if (m_typedInput.size() < MaxTypedInput) {
            m_typedInput += u' ';
        }
        break;
    default:
        // A slash as the first character opens Find instead of being typed.
        if (c == u'/' && m_typedInput.empty()) {
            m_host.queueCommand(command::Find);
            return;
        }
        // Control characters (Delete, 127, among them) are not typed text.
        if (c < 32 || (c >= 0x7F && c < 0xA0) || m_typedInput.size() >= MaxTypedInput)
            return;
        m_typedInput += c;
        break;
    }
    actOnTypedInput();
}

void ReaderController::actOnTypedInput()
{
    // Nothing left to act on: the box goes away.
    if (m_typedInput.empty()) {
        hideEntryBox();
        return;
    }
    PageFormatter* formatter = m_model->formatter();
    Book* current = book();
    Position base = formatter ? formatter->start() : Position {};
    // Searches and jumps start from the page's paragraph, not its offset in it.
    base.offset = 0;
    TypedRequest request = parseTypedInput(m_typedInput);
    switch (request.kind) {
    case TypedRequest::Kind::NotANumber:
        // A word is looked up only while the dictionary is shown.
        if (base.body == -1 && current) {
            Position found = base;
            if (current->lookupWord(m_typedInput, found)) {
                // The box shows what was typed; the nearest entry is what
                // typing a word's start looks for.
                clearDictionaryNotice();
                m_model->goToPosition(found);
                m_lastWord = m_typedInput;
            }
        }
        // The input is kept, so further characters narrow the word.
        showEntryBox();
        return;
    case TypedRequest::Kind::Number:
        // A number still being typed waits for more.
        showEntryBox();
        return;
    case TypedRequest::Kind::GoTo:
        if (formatter) {
            pushHistory();
            Position target { request.number, request.offset, base.body };
            // The typed paragraph and offset are moved forward to a position the formatter can
            // show.
            formatter->normalizeForward(target);
            m_model->goToPosition(target);
        }
        break;
    case TypedRequest::Kind::Percent:
        m_model->goToPercent(request.number);
        break;
    case TypedRequest::Kind::Line:
        if (current) {
            // 64 bits keep a large typed number times CharactersPerPage from overflowing; page 3
            // names offset 3 × CharactersPerPage in the body.
            std::int64_t offset = static_cast<std::int64_t>(request.number) * CharactersPerPage;
            // The status line numbers the last page of a body as far as its
            // length reaches, which can lie past the offset its number
            // names: such a page, or any later one, is the last page.
            if (offset >= current->paragraphStart(base.body, current->paragraphCount(base.body))) {
                m_model->goToLastPage();
                break;
            }
            // The offset is turned into the paragraph containing it, shown from that paragraph's
            // start.
            m_model->goToPosition({ current->paragraphAt(base.body, static_cast<std::int32_t>(offset)), 0, base.body });
        }
        break;
    }
    // Every request that jumped clears the input and hides the box.
    m_typedInput.clear();
    hideEntryBox();
}

void ReaderController::stylusDown(Point point)
{
    clearAutoscroll();
    m_down = m_current = m_last = point;
    m_tracking = true;
    // With a selection already shown, the press counts as a drag from the start, so lifting it
    // never acts as a tap.
    m_dragging = m_selection.length > 0;
    updateSelection();
}

void ReaderController::stylusMove(Point point)
{
    // Moves without a press before them are ignored.
    if (!m_tracking)
        return;
    m_current = point;
    updateSelection();
    m_last = m_current;
}

void ReaderController::stylusUp(Point point)
{
    clearAutoscroll();
    if (!m_tracking)
        return;
    m_current = point;
    updateSelection();
    m_tracking = false;
    PageFormatter* formatter = m_model->formatter();
    if (!formatter)
        return;
    const PageGeometry& geometry = m_model->geometry();
    TextRange range = selectionFromPoints(*formatter, geometry, geometry.screenToPage(m_down),
        geometry.screenToPage(m_current));
    // A tap is only a press that neither moved past TapSlop nor selected any text.
    if (m_dragging || range.length != 0)
        return;
    tapAt(m_current);
}

void ReaderController::doubleTap(Point point)
{
    clearAutoscroll();
    Point page = m_model->geometry().screenToPage(point);
    // Taps within 6 page pixels of the bottom do nothing: with a page 800 high, y from 794 down is
    // left alone.
    if (page.y < m_model->geometry().pageHeight - 6)
        m_host.queueCommand(command::Fullscreen);
}

void ReaderController::focusLost()
{
    clearAutoscroll();
}

void ReaderController::updateSelection()
{
    PageFormatter* formatter = m_model->formatter();
    if (formatter) {
        const PageGeometry& geometry = m_model->geometry();
        applySelection(selectionFromPoints(*formatter, geometry, geometry.screenToPage(m_down),
            geometry.screenToPage(m_current)));
    }
    // Moving more than TapSlop pixels either way makes a drag: 5 pixels right is one. It stays a
    // drag until the next press.
    if (std::abs(m_current.x - m_down.x) > TapSlop || std::abs(m_current.y - m_down.y) > TapSlop)
        m_dragging = true;
}

void ReaderController::applySelection(const TextRange& range)
{
    // An unchanged selection costs no repaint.
    if (range == m_selection)
        return;
    PageFormatter* formatter = m_model->formatter();
    if (!formatter)
        return;
    formatter->setSelection(range.start, range.length);
    const PageGeometry& geometry = m_model->geometry();
    // Only the rectangles that differ between the old and the new selection are repainted;
    // m_selection must still hold the old one here.
    for (const Rect& rect : selectionChangeRectangles(*formatter, geometry, m_selection, range))
        m_host.invalidateRect(geometry.rectToScreen(rect));
    m_selection = range;
}

void ReaderController::tapAt(Point screen)
{
    // The record of the last tap starts empty and is filled as the tap is handled.
    m_lastTap = {};
    // A tap while a popup shows only closes it.
    if (m_model->popupVisible()) {
        m_model->hidePopup();
        m_lastTap.kind = TapResult::Kind::ClosedPopup;
        return;
    }
    tapOnPage(m_model->geometry().screenToPage(screen));
}

void ReaderController::tapOnPage(Point page)
{
    PageFormatter* formatter = m_model->formatter();
    Book* current = book();
    if (!formatter || !current)
        return;
    const PageGeometry& geometry = m_model->geometry();
    const std::int32_t body = formatter->start().body;
    // The status line is checked first; a tap on it never reaches the text.
    StatusTap tap = statusTapAt(page, geometry.pageWidth, geometry.pageHeight, clockAreaWidth(),
        bodyLength(*current, body));
    if (tap.kind != StatusTap::Kind::Outside)
        m_lastTap.kind = TapResult::Kind::StatusLine;
    switch (tap.kind) {
    case StatusTap::Kind::PreviousSection:
        m_model->previousSection();
        return;
    case StatusTap::Kind::NextSection:
        m_model->nextSection();
        return;
    case StatusTap::Kind::Jump: {
        pushHistory();
        std::int32_t paragraph = current->paragraphAt(body, tap.target);
        // The body offset is split into paragraph and offset: target 1500 in a paragraph starting
        // at 1200 gives offset 300.
        m_model->showPosition({ paragraph, tap.target - current->paragraphStart(body, paragraph), body });
        return;
    }
    case StatusTap::Kind::Nothing:
        return;
    case StatusTap::Kind::Outside:
        break;
    }

    const PageHit hit = hitTest(*formatter, geometry, page);
    Paragraph paragraph;
    const LinkTriple* link = nullptr;
    if (hit.onCharacter) {
        current->getParagraph(paragraph, hit.position.body, hit.position.paragraph);
        link = linkAt(paragraph, hit.position.offset);
    }
    // On a touch screen the sides of the page turn it, unless a link is there.
    if (m_tapZones && !link) {
        // The outer fifths of the page turn it: with a page 600 wide, x below 120 goes back and x
        // from 480 up goes forward.
        const std::int32_t fifth = geometry.pageWidth / 5;
        if (page.x < fifth || page.x >= geometry.pageWidth - fifth) {
            const bool backward = page.x < fifth;
            m_lastTap.kind = backward ? TapResult::Kind::PageBack : TapResult::Kind::PageForward;
            m_model->scrollView(backward, ReadingView::Page);
            return;
        }
    }
    if (!hit.onCharacter)
        return;
    if (FileState* state = m_model->fileState()) {
        // A bookmark near the hit shows its title in a popup, ending without "...".
        const int mark = bookmarkNear(*state, hit.position);
        if (mark >= 0) {
            m_lastTap.kind = TapResult::Kind::Bookmark;
            m_lastTap.text = state->entryTitle(mark, current);
            showPopup(page, { m_lastTap.text, {} }, false);
            return;
        }
    }
    if (link) {
        followLink(*link, page);
        return;
    }
    if (!m_useDictionary)
        return;
    // The word is found in the hit paragraph's text around the tapped offset.
    const WordSpan word = wordAround({ paragraph.text.data(), static_cast<std::size_t>(paragraph.length) },
        hit.position.offset);
    // Dictionary headwords carry no stress marks.
    if (word.length > 0)
        lookUp(withoutCombiningMarks({ paragraph.text.data() + word.start, static_cast<std::size_t>(word.length) }));
}

void ReaderController::followLink(const LinkTriple& link, Point page)
{
    // A link with no target counts as empty and is treated as external.
    std::u16string_view target = link.target ? std::u16string_view(link.target) : std::u16string_view();
    m_lastTap.target = target;
    Position found;
    if (target.empty() || target.front() != u'#') {
        m_lastTap.kind = TapResult::Kind::ExternalLink;
        // Only web addresses are opened; any other external target beeps.
        if (isWebAddress(target))
            m_host.openExternalLink(target);
        else
            m_host.beep();
        return;
    }
    // The name after '#' is looked up in the document to find where the link points.
    if (!book()->document().lookupWord(target.substr(1), found)) {
        m_lastTap.kind = TapResult::Kind::BrokenLink;
        m_host.beep();
        return;
    }
    m_lastTap.position = found;
    // A note with neither text nor pictures is followed as an ordinary link.
    if (m_notePopup && isNoteTarget(found)) {
        const PopupContent note = noteContent(*book(), m_model->fileState(), found, NoteLimit);
        if (!note.text.empty() || !note.pictures.empty()) {
            m_lastTap.kind = TapResult::Kind::Note;
            m_lastTap.text = note.text;
            showPopup(page, note, true);
            return;
        }
    }
    m_lastTap.kind = TapResult::Kind::Link;
    pushHistory();
    m_model->goToPosition(found);
}

void ReaderController::lookUp(std::u16string_view word)
{
    // The word is recorded even when no dictionary can be opened.
    m_lastTap.text = word;
    if (!prepareDictionary().ok)
        return;
    const std::optional<DictionaryAnswer> answer = m_dictionary->answer(word);
    if (!answer)
        return;
    m_lastTap.kind = TapResult::Kind::Word;
    m_lastTap.position = { answer->position.paragraph, answer->position.offset, -1 };
    // History is pushed before the jump, so Back returns to the book page.
    pushHistory();
    showAnswer(word, *answer);
    if (const PageFormatter* formatter = m_model->formatter())
        m_lastTap.notice = formatter->heading();
    // Kept so that a newly chosen dictionary can be asked the same word.
    m_lastWord = word;
}

void ReaderController::showAnswer(std::u16string_view word, const DictionaryAnswer& answer)
{
    const Position at { answer.position.paragraph, answer.position.offset, -1 };
    std::u16string notice;
    // An answer that is not exact gets a localized nearest-entry notice; an exact one gets an
    // empty heading.
    if (answer.kind != LookupKind::Exact)
        notice = m_host.localText(nearestEntryNotice(word, answer.headword));
    // The heading is set before the jump, so the answer's page shows it.
    if (PageFormatter* formatter = m_model->formatter())
        formatter->setHeading(at, std::move(notice));
    m_model->goToPosition(at);
}

void ReaderController::clearDictionaryNotice()
{
    if (PageFormatter* formatter = m_model->formatter())
        formatter->setHeading({}, {});
}

void ReaderController::showPopup(Point page, const PopupContent& content, bool markCut)
{
    PageFormatter* formatter = m_model->formatter();
    if (!formatter)
        return;
    DrawContext context(m_model->fontCache(), m_model->measuringDevice());
    // The font size follows the text's base size, with m_interfaceFontSize as the floor.
    const std::int32_t sizeDelta = popupSizeDelta(m_model->fontCache().baseSize(), m_interfaceFontSize);
    PopupLayout popup
        = layoutPopup(context, formatter->lineSettings(), m_model->geometry(), page, content, sizeDelta, markCut);
    // The lines are kept for scene(); the model keeps only the rectangle.
    m_popupLines = std::move(popup.lines);
    m_model->setPopup(popup.rect);
    m_host.repaintRect(m_model->geometry().rectToScreen(popup.rect));
}

}
