#include "shell/ReaderView.h"

#include "view/CommandIds.h"
#include "shell/KeyTranslation.h"
#include "shell/LoadProgressWindow.h"
#include "shell/ReaderApp.h"
#include "view/TypedInput.h"
#include "shell/VEZEvodi.h"

#include "reading/Book.h"
#include "layout/ColorTable.h"
#include "layout/PagePainter.h"
#include "layout/StatusLine.h"
#include "platform/ErrorReporter.h"
#include "platform/SettingsStore.h"
#include "qt/QtFontBackend.h"
#include "reading/FileState.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>

#include <cmath>
#include <limits>

namespace zelbo {

namespace {

constexpr int CharactersPerPage = 2048;
// How far the stylus may wander from where it went down and still tap.
constexpr int TapSlop = 4;

Rect toRect(const QRect& rect)
{
    return { rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height() };
}

QRect toQRect(const Rect& rect)
{
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

std::int32_t bodyLength(const Book& book, std::int32_t body)
{
    return book.paragraphStart(body, book.paragraphCount(body));
}

}

ReaderView::ReaderView(VEZEvodi& frame)
    : QWidget(&frame)
    , m_frame(frame)
{
    // Painting covers the whole view; nothing is erased first, so nothing
    // flickers.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);

    m_measureImage = QImage(1, 1, QImage::Format_RGB32);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        int dotsPerMeter = static_cast<int>(std::lround(screen->logicalDotsPerInchX() / 0.0254));
        m_measureImage.setDotsPerMeterX(dotsPerMeter);
        m_measureImage.setDotsPerMeterY(dotsPerMeter);
    }
    m_measurePainter.begin(&m_measureImage);
    m_measureDevice = std::make_unique<QtDrawDevice>(m_measurePainter);

    const SettingsStore& store = settingsStore();
    colorTable().load(store);
    m_autoscrollEnable = getSetting(store, settings::AutoscrollEnable) != 0;
    m_clockEnable = getSetting(store, settings::ClockEnable) != 0;
    m_autoscrollTimeout = getSetting(store, settings::AutoscrollTimeout);
    m_autoscrollMode = getSetting(store, settings::AutoscrollMode);
    m_rotateButtons = getSetting(store, settings::RotateButtons) != 0;
    m_useDictionary = getSetting(store, settings::UseDictionary) != 0;
    m_model = std::make_unique<ReadingView>(fontCache(), *m_measureDevice, DisplaySettings::read(store), this);

    struct TimerSetup {
        QTimer& timer;
        TimerId id;
        int period;
    };
    for (const auto& setup : { TimerSetup { m_saveTimer, SaveTimer, SavePeriodMs },
             TimerSetup { m_entryBoxTimer, EntryBoxTimer, EntryBoxPeriodMs },
             TimerSetup { m_autoscrollTimer, AutoscrollTimer, 1000 },
             TimerSetup { m_clockTimer, ClockTimer, ClockPeriodMs } }) {
        setup.timer.setInterval(setup.period);
        TimerId id = setup.id;
        connect(&setup.timer, &QTimer::timeout, this, [this, id] { timerTick(id); });
    }
}

ReaderView::~ReaderView()
{
    if (keyMap().hotKeyWindow() == this)
        keyMap().setHotKeyWindow(nullptr);
    m_model->savePosition();
    FileState::prune(getSetting(settingsStore(), settings::NumBookmarks));
    m_model.reset();
    m_measurePainter.end();
}

void ReaderView::start()
{
    m_model->resize(width(), height());
    keyMap().setHotKeyWindow(this);
    m_saveTimer.start();
    m_clockTimer.start();
}

void ReaderView::setBook(std::unique_ptr<Book> book)
{
    if (!book)
        return;
    book->setProgressFactory(loadProgressFactory(&m_frame));
    m_selection = {};
    m_model->attachBook(std::move(book));
}

bool ReaderView::showDictionary()
{
    // The configured dictionaries: paths separated by '?', the selected one
    // marked with a leading '*' (the first when none is marked).
    std::string list = getSetting(settingsStore(), settings::Dictionary);
    std::string selected;
    std::size_t from = 0;
    while (from <= list.size()) {
        std::size_t cut = std::min(list.find('?', from), list.size());
        std::string piece = list.substr(from, cut - from);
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
    if (selected.empty()) {
        reportError("No dictionaries found. Please add at least one in Options->Dictionaries");
        return false;
    }
    // Dictionary files are not read by this build yet.
    reportError("Can't open file '%s'", selected.c_str());
    return false;
}

bool ReaderView::isTimerActive(TimerId id) const
{
    switch (id) {
    case SaveTimer:
        return m_saveTimer.isActive();
    case EntryBoxTimer:
        return m_entryBoxTimer.isActive();
    case AutoscrollTimer:
        return m_autoscrollTimer.isActive();
    case ClockTimer:
        return m_clockTimer.isActive();
    }
    return false;
}

std::u16string ReaderView::selectedText() const
{
    Book* current = book();
    return current ? zelbo::selectedText(*current, m_selection) : std::u16string();
}

std::optional<CommandState> ReaderView::commandState(int id) const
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

void ReaderView::runCommand(int id)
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

void ReaderView::invalidateRect(const Rect& rect)
{
    if (!rect.isEmpty())
        update(toQRect(rect));
}

void ReaderView::timerTick(TimerId id)
{
    switch (id) {
    case SaveTimer:
        m_model->savePosition();
        break;
    case EntryBoxTimer:
        hideEntryBox();
        break;
    case AutoscrollTimer:
        autoscrollStep();
        break;
    case ClockTimer:
        update();
        break;
    }
}

void ReaderView::clearAutoscroll()
{
    m_frame.setAutoscrollActive(false);
}

void ReaderView::queueCommand(int id)
{
    if (auto* app = ReaderApp::instance())
        app->queueCommand(id);
}

bool ReaderView::autoscrollHook(bool forward)
{
    if (!m_autoscrollEnable)
        return false;
    if (m_autoscrollRunning) {
        clearAutoscroll();
        return true;
    }
    if (!forward)
        return false;
    // A stored period of 0 would turn pages as fast as the machine can.
    m_autoscrollTimer.start(std::max(m_autoscrollTimeout, 1) * 1000);
    m_frame.setAutoscrollActive(true);
    m_autoscrollRunning = true;
    autoscrollStep();
    return true;
}

void ReaderView::autoscrollStep()
{
    if (m_frame.autoscrollActive()) {
        m_model->scrollView(false, m_autoscrollMode == 1 ? ReadingView::Page : ReadingView::Line);
        return;
    }
    m_autoscrollTimer.stop();
    m_autoscrollRunning = false;
}

void ReaderView::rotate(int delta)
{
    clearAutoscroll();
    DisplaySettings changed = m_model->settings();
    int orientation = changed.orientation + delta;
    if (orientation > 2700)
        orientation = 0;
    if (orientation < 0)
        orientation = 2700;
    changed.orientation = orientation;
    settingsStore().writeInt(settings::section::Parameters, settings::Orientation.name, orientation);
    m_model->applyDisplaySettings(changed);
    m_model->hidePopup();
    update();
}

void ReaderView::copySelection()
{
    clearAutoscroll();
    std::u16string text = selectedText();
    if (text.empty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdU16String(text));
}

void ReaderView::showEntryBox()
{
    m_entryBoxTimer.start(EntryBoxPeriodMs);
    m_entryBoxVisible = true;
    QRect box = toQRect(m_model->geometry().rectToScreen(m_model->entryBoxRect()));
    if (m_model->popupVisible()) {
        m_model->hidePopup();
        update(box);
    } else {
        repaint(box);
    }
}

void ReaderView::hideEntryBox()
{
    if (!m_entryBoxVisible)
        return;
    m_entryBoxTimer.stop();
    m_entryBoxVisible = false;
    m_model->hidePopup();
    update(toQRect(m_model->geometry().rectToScreen(m_model->entryBoxRect())));
}

void ReaderView::typeCharacter(char16_t c)
{
    switch (c) {
    case 8:
        if (m_typedInput.empty()) {
            queueCommand(command::Back);
            return;
        }
        m_typedInput.pop_back();
        break;
    case 9:
        m_typedInput.clear();
        break;
    case 32:
        if (m_typedInput.empty()) {
            int rotation = m_rotateButtons ? m_model->settings().orientation : 0;
            if (auto mapped = keyMap().lookup(32, rotation)) {
                queueCommand(*mapped);
                return;
            }
        } else if (m_typedInput.size() < MaxTypedInput) {
            m_typedInput += u' ';
        }
        break;
    default:
        if (c == u'/' && m_typedInput.empty()) {
            queueCommand(command::Find);
            return;
        }
        if (c < 32 || m_typedInput.size() >= MaxTypedInput)
            return;
        m_typedInput += c;
        break;
    }
    actOnTypedInput();
}

void ReaderView::actOnTypedInput()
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

void ReaderView::paintTo(QPainter& painter, const Rect& update)
{
    QtDrawDevice device(painter);
    DrawContext context(fontCache(), device);
    PageScene scene = sceneOf(*m_model);
    scene.clockEnable = m_clockEnable;
    scene.clockAreaWidth = clockAreaWidth();
    scene.status = &m_status;
    scene.entryText = m_typedInput;
    scene.entryBoxVisible = m_entryBoxVisible;
    paintPage(context, m_model->geometry(), colorTable(), scene, update);
}

void ReaderView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    paintTo(painter, toRect(event->rect()));
}

void ReaderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_model->resize(width(), height());
    update();
}

void ReaderView::keyPressEvent(QKeyEvent* event)
{
    // The frame's accelerators are never keys of the page, even while their
    // command is unavailable.
    if (VEZEvodi::isAccelerator(*event)) {
        event->ignore();
        return;
    }
    const int code = virtualKeyCode(*event);
    if (isHardwareButton(code)) {
        if (m_hotKeys.count(code)) {
            if (auto mapped = keyMap().lookup(code, 0))
                queueCommand(*mapped);
        }
        return;
    }
    const bool alt = event->modifiers().testFlag(Qt::AltModifier);
    if (code >= 0 && code != 32 && !alt) {
        int rotation = m_rotateButtons ? m_model->settings().orientation : 0;
        if (auto mapped = keyMap().lookup(code, rotation)) {
            auto* app = ReaderApp::instance();
            if (event->isAutoRepeat() && app && app->lastQueuedCommand() == *mapped)
                return;
            queueCommand(*mapped);
            return;
        }
    }
    const QString text = event->text();
    if (text.isEmpty() || alt) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (code == 32 && event->isAutoRepeat() && m_typedInput.empty()) {
        int rotation = m_rotateButtons ? m_model->settings().orientation : 0;
        auto mapped = keyMap().lookup(32, rotation);
        auto* app = ReaderApp::instance();
        if (mapped && app && app->lastQueuedCommand() == *mapped)
            return;
    }
    for (QChar c : text)
        typeCharacter(c.unicode());
}

Point ReaderView::toPoint(const QPointF& position) const
{
    return { static_cast<std::int32_t>(std::floor(position.x())), static_cast<std::int32_t>(std::floor(position.y())) };
}

void ReaderView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    clearAutoscroll();
    m_down = m_current = m_last = toPoint(event->position());
    m_tracking = true;
    m_dragging = m_selection.length > 0;
    updateSelection();
}

void ReaderView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_tracking)
        return;
    m_current = toPoint(event->position());
    updateSelection();
    m_last = m_current;
}

void ReaderView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    clearAutoscroll();
    if (!m_tracking)
        return;
    m_current = toPoint(event->position());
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

void ReaderView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    clearAutoscroll();
    Point page = m_model->geometry().screenToPage(toPoint(event->position()));
    if (page.y < m_model->geometry().pageHeight - 6)
        queueCommand(command::Fullscreen);
}

void ReaderView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    clearAutoscroll();
}

void ReaderView::updateSelection()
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

void ReaderView::applySelection(const TextRange& range)
{
    if (range == m_selection)
        return;
    PageFormatter* formatter = m_model->formatter();
    if (!formatter)
        return;
    formatter->setSelection(range.start, range.length);
    const PageGeometry& geometry = m_model->geometry();
    for (const Rect& rect : selectionChangeRectangles(*formatter, geometry, m_selection, range))
        invalidateRect(geometry.rectToScreen(rect));
    m_selection = range;
}

void ReaderView::tapAt(Point screen)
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
