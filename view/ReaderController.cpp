#include "view/ReaderController.h"

#include "view/CommandIds.h"
#include "view/TypedInput.h"

#include "layout/StatusLine.h"
#include "platform/SettingsStore.h"
#include "reading/Book.h"
#include "reading/FileState.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace zelbo {

namespace {

// How far the stylus may wander from where it went down and still tap.
constexpr int TapSlop = 4;

std::int32_t bodyLength(const Book& book, std::int32_t body)
{
    return book.paragraphStart(body, book.paragraphCount(body));
}

}

std::string selectedDictionaryPath(std::string_view setting)
{
    std::string_view selected;
    std::size_t from = 0;
    while (from <= setting.size()) {
        std::size_t cut = std::min(setting.find('?', from), setting.size());
        std::string_view piece = setting.substr(from, cut - from);
        from = cut + 1;
        if (piece.empty())
            continue;
        if (piece.front() == '*') {
            selected = piece.substr(1);
            break;
        }
        if (selected.empty())
            selected = piece;
    }
    return std::string(selected);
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
    m_model = std::make_unique<ReadingView>(fonts, measuringDevice, DisplaySettings::read(store), this);
}

ReaderController::~ReaderController()
{
    if (m_keys.hotKeyWindow() == this)
        m_keys.setHotKeyWindow(nullptr);
    m_model->savePosition();
    FileState::prune(getSetting(m_store, settings::NumBookmarks), m_store);
    // The model calls back into this object while it goes.
    m_model.reset();
}

void ReaderController::start(std::int32_t width, std::int32_t height)
{
    m_model->resize(width, height);
    m_keys.setHotKeyWindow(this);
    m_host.runTimer(ReaderTimer::Save, SavePeriodMs);
    m_host.runTimer(ReaderTimer::Clock, ClockPeriodMs);
}

void ReaderController::resize(std::int32_t width, std::int32_t height)
{
    m_model->resize(width, height);
    m_host.invalidateAll();
}

void ReaderController::setBook(std::unique_ptr<Book> book)
{
    if (!book)
        return;
    m_selection = {};
    m_model->attachBook(std::move(book));
}

bool ReaderController::showDictionary()
{
    std::string selected = selectedDictionaryPath(getSetting(m_store, settings::Dictionary));
    if (selected.empty()) {
        m_host.reportError("No dictionaries found. Please add at least one in Options->Dictionaries");
        return false;
    }
    // Dictionary files are not read by this build yet.
    m_host.reportError("Can't open file '" + selected + "'");
    return false;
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
    return statusTextAreaWidth(context, m_clockEnable, book(), formatter ? formatter->start().body : 0);
}

PageScene ReaderController::scene() const
{
    PageScene scene = sceneOf(*m_model);
    scene.clockEnable = m_clockEnable;
    scene.clockAreaWidth = clockAreaWidth();
    scene.entryText = m_typedInput;
    scene.entryBoxVisible = m_entryBoxVisible;
    return scene;
}

std::optional<CommandState> ReaderController::commandState(int id) const
{
    switch (id) {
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
    default:
        return std::nullopt;
    }
}

void ReaderController::runCommand(int id)
{
    switch (id) {
    case command::LineBackward:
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
        rotate(900);
        break;
    case command::RotateLeft:
        rotate(-900);
        break;
    case command::Copy:
        copySelection();
        break;
    default:
        break;
    }
}

void ReaderController::timerTick(ReaderTimer timer)
{
    switch (timer) {
    case ReaderTimer::Save:
        m_model->savePosition();
        break;
    case ReaderTimer::EntryBox:
        hideEntryBox();
        break;
    case ReaderTimer::Autoscroll:
        autoscrollStep();
        break;
    case ReaderTimer::Clock:
        m_host.invalidateAll();
        break;
    }
}

int ReaderController::keyRotation() const
{
    return m_rotateButtons ? m_model->settings().orientation : 0;
}

bool ReaderController::keyDown(int code, bool autoRepeat, bool alt)
{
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
    auto mapped = m_keys.lookup(code, keyRotation());
    if (!mapped)
        return false;
    if (!autoRepeat || m_host.lastQueuedCommand() != *mapped)
        m_host.queueCommand(*mapped);
    return true;
}

void ReaderController::typeText(std::u16string_view text, bool spaceBarRepeat)
{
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
    m_host.setAutoscrollActive(false);
}

bool ReaderController::autoscrollHook(bool forward)
{
    if (!m_autoscrollEnable)
        return false;
    if (m_autoscrollRunning) {
        clearAutoscroll();
        return true;
    }
    if (!forward)
        return false;
    // A stored period of 0 would turn pages as fast as the machine can; one
    // beyond the timer's range is held at the longest it can wait.
    constexpr int LongestTimeout = std::numeric_limits<std::int32_t>::max() / 1000;
    m_host.runTimer(ReaderTimer::Autoscroll, std::clamp(m_autoscrollTimeout, 1, LongestTimeout) * 1000);
    m_host.setAutoscrollActive(true);
    m_autoscrollRunning = true;
    autoscrollStep();
    return true;
}

void ReaderController::autoscrollStep()
{
    if (m_host.autoscrollActive()) {
        m_model->scrollView(false, m_autoscrollMode == 1 ? ReadingView::Page : ReadingView::Line);
        return;
    }
    m_host.stopTimer(ReaderTimer::Autoscroll);
    m_autoscrollRunning = false;
}

void ReaderController::rotate(int delta)
{
    clearAutoscroll();
    DisplaySettings changed = m_model->settings();
    int orientation = changed.orientation + delta;
    if (orientation > 2700)
        orientation = 0;
    if (orientation < 0)
        orientation = 2700;
    changed.orientation = orientation;
    m_store.writeInt(settings::section::Parameters, settings::Orientation.name, orientation);
    m_model->applyDisplaySettings(changed);
    m_model->hidePopup();
    m_host.invalidateAll();
}

bool ReaderController::applyDisplaySettings(const DisplaySettings& edited)
{
    const DisplayChanges changes = displayChanges(m_model->settings(), edited);
    if (!changes.any())
        return false;
    DisplaySettings next = m_model->settings();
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
    const Position at = formatter->start();
    current->reloadKeepingChoices();
    m_model->goToPosition(at);
}

void ReaderController::copySelection()
{
    clearAutoscroll();
    std::u16string text = selectedText();
    if (text.empty())
        return;
    m_host.setClipboardText(text);
}

void ReaderController::showEntryBox()
{
    m_host.runTimer(ReaderTimer::EntryBox, EntryBoxPeriodMs);
    m_entryBoxVisible = true;
    Rect box = m_model->geometry().rectToScreen(m_model->entryBoxRect());
    if (m_model->popupVisible()) {
        m_model->hidePopup();
        m_host.invalidateRect(box);
    } else {
        m_host.repaintRect(box);
    }
}

void ReaderController::hideEntryBox()
{
    if (!m_entryBoxVisible)
        return;
    m_host.stopTimer(ReaderTimer::EntryBox);
    m_entryBoxVisible = false;
    m_model->hidePopup();
    m_host.invalidateRect(m_model->geometry().rectToScreen(m_model->entryBoxRect()));
}

void ReaderController::typeCharacter(char16_t c)
{
    switch (c) {
    case 8:
        if (m_typedInput.empty()) {
            m_host.queueCommand(command::Back);
            return;
        }
        m_typedInput.pop_back();
        break;
    case 9:
        m_typedInput.clear();
        break;
    case 32:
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
    if (m_typedInput.empty()) {
        hideEntryBox();
        return;
    }
    PageFormatter* formatter = m_model->formatter();
    Book* current = book();
    Position base = formatter ? formatter->start() : Position {};
    base.offset = 0;
    TypedRequest request = parseTypedInput(m_typedInput);
    switch (request.kind) {
    case TypedRequest::Kind::NotANumber:
        if (base.body == -1 && current) {
            Position found = base;
            if (current->lookupWord(m_typedInput, found))
                m_model->goToPosition(found);
        }
        showEntryBox();
        return;
    case TypedRequest::Kind::Number:
        showEntryBox();
        return;
    case TypedRequest::Kind::GoTo:
        if (formatter) {
            pushHistory();
            Position target { request.number, request.offset, base.body };
            formatter->normalizeForward(target);
            m_model->goToPosition(target);
        }
        break;
    case TypedRequest::Kind::Percent:
        m_model->goToPercent(request.number);
        break;
    case TypedRequest::Kind::Line:
        if (current) {
            std::int64_t offset = static_cast<std::int64_t>(request.number) * CharactersPerPage;
            auto target = static_cast<std::int32_t>(std::min<std::int64_t>(offset, std::numeric_limits<std::int32_t>::max()));
            m_model->goToPosition({ current->paragraphAt(base.body, target), 0, base.body });
        }
        break;
    }
    m_typedInput.clear();
    hideEntryBox();
}

void ReaderController::stylusDown(Point point)
{
    clearAutoscroll();
    m_down = m_current = m_last = point;
    m_tracking = true;
    m_dragging = m_selection.length > 0;
    updateSelection();
}

void ReaderController::stylusMove(Point point)
{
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
    if (m_dragging || range.length != 0)
        return;
    tapAt(m_current);
}

void ReaderController::doubleTap(Point point)
{
    clearAutoscroll();
    Point page = m_model->geometry().screenToPage(point);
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
    if (std::abs(m_current.x - m_down.x) > TapSlop || std::abs(m_current.y - m_down.y) > TapSlop)
        m_dragging = true;
}

void ReaderController::applySelection(const TextRange& range)
{
    if (range == m_selection)
        return;
    PageFormatter* formatter = m_model->formatter();
    if (!formatter)
        return;
    formatter->setSelection(range.start, range.length);
    const PageGeometry& geometry = m_model->geometry();
    for (const Rect& rect : selectionChangeRectangles(*formatter, geometry, m_selection, range))
        m_host.invalidateRect(geometry.rectToScreen(rect));
    m_selection = range;
}

void ReaderController::tapAt(Point screen)
{
    if (m_model->popupVisible()) {
        m_model->hidePopup();
        return;
    }
    PageFormatter* formatter = m_model->formatter();
    Book* current = book();
    if (!formatter || !current)
        return;
    const PageGeometry& geometry = m_model->geometry();
    Point page = geometry.screenToPage(screen);
    const std::int32_t body = formatter->start().body;
    StatusTap tap = statusTapAt(page, geometry.pageWidth, geometry.pageHeight, clockAreaWidth(),
        bodyLength(*current, body));
    switch (tap.kind) {
    case StatusTap::Kind::PreviousSection:
        m_model->previousSection();
        break;
    case StatusTap::Kind::NextSection:
        m_model->nextSection();
        break;
    case StatusTap::Kind::Jump: {
        pushHistory();
        std::int32_t paragraph = current->paragraphAt(body, tap.target);
        m_model->showPosition({ paragraph, tap.target - current->paragraphStart(body, paragraph), body });
        break;
    }
    case StatusTap::Kind::Nothing:
    case StatusTap::Kind::Outside:
        break;
    }
}

}
