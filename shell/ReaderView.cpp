/*
 * Implements the reading pane as a widget that passes input, size changes and timer ticks to a
 * ReaderController and serves that controller's requests in return: repainting areas, running
 * timers, queuing commands through ReaderApp, the clipboard, errors, and the modal dialogs for
 * find, bookmarks, file format, contents and about. Text is measured on a 1×1 image whose painter
 * stays active as long as the view does, while painting draws the controller's current scene with
 * the widget's own painter. Each ask method gives false, or no choice, when its dialog is not
 * accepted, and then leaves the request as it was.
 */
#include "shell/ReaderView.h"

#include "shell/AboutDialog.h"
#include "shell/AddBookmarkDialog.h"
#include "shell/ContentsDialog.h"
#include "shell/FileFormatDialog.h"
#include "shell/FindDialog.h"
#include "shell/KeyTranslation.h"
#include "shell/LoadProgressWindow.h"
#include "shell/ReaderApp.h"
#include "shell/SettingsCommands.h"
#include "shell/VEZEvodi.h"

#include "view/KeyMap.h"
#include "reading/Book.h"
#include "dictionary/HunspellStems.h"
#include "layout/ColorTable.h"
#include "layout/PageScene.h"
#include "layout/StatusLine.h"
#include "platform/ErrorReporter.h"
#include "platform/SettingsStore.h"
#include "qt/CoreTexts.h"
#include "qt/QtConversions.h"
#include "qt/QtDrawDevice.h"
#include "reading/FileState.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QUrl>

#include <cmath>

namespace zelbo {

ReaderView::ReaderView(VEZEvodi& frame)
    : QWidget(&frame)
    , m_frame(frame)
{
    // Painting covers the whole view; nothing is erased first, so nothing
    // flickers.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);

    // The controller measures text through this painter, so the image only needs to exist, not to
    // hold anything; one pixel is enough.
    m_measureImage = QImage(1, 1, QImage::Format_RGB32);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Dots per inch become dots per metre by dividing by 0.0254 metres per inch: 96 dpi gives
        // 96 / 0.0254 ≈ 3779.5, rounded to 3780. Without a primary screen the image keeps its
        // default resolution.
        int dotsPerMeter = static_cast<int>(std::lround(screen->logicalDotsPerInchX() / 0.0254));
        m_measureImage.setDotsPerMeterX(dotsPerMeter);
        m_measureImage.setDotsPerMeterY(dotsPerMeter);
    }
    m_measurePainter.begin(&m_measureImage);
    m_measureDevice = std::make_unique<QtDrawDevice>(m_measurePainter);

    ReaderContext& context = m_frame.context();
    context.colors.load(context.settings);
    m_controller = std::make_unique<ReaderController>(
        *this, context.settings, context.keys, context.fonts, *m_measureDevice);
    m_controller->setHunspellFolders(systemHunspellFolders());
    m_controller->setTouchScreen(touchScreenPresent());
    m_controller->setInterfaceFontSize(QFontInfo(font()).pixelSize());

    // Each timer's timeout reaches the controller tagged with its own ReaderTimer value, so one
    // controller entry point serves all four timers.
    for (ReaderTimer timer : { ReaderTimer::Save, ReaderTimer::EntryBox, ReaderTimer::Autoscroll, ReaderTimer::Clock })
        connect(&timerOf(timer), &QTimer::timeout, this, [this, timer] { m_controller->timerTick(timer); });
}

ReaderView::~ReaderView()
{
    // The controller is reset first, while the painter behind the measuring device it was given is
    // still active; only then does the painter end.
    m_controller.reset();
    m_measurePainter.end();
}

void ReaderView::start()
{
    m_controller->start(width(), height());
}

void ReaderView::setBook(std::unique_ptr<Book> book)
{
    // A null book is ignored. Otherwise the book gets a load progress factory tied to the frame
    // before the controller takes ownership of it.
    if (!book)
        return;
    book->setProgressFactory(loadProgressFactory(&m_frame));
    m_controller->setBook(std::move(book));
}

bool ReaderView::isTimerActive(ReaderTimer timer) const
{
    return timerOf(timer).isActive();
}

void ReaderView::invalidateRect(const Rect& rect)
{
    // An empty rectangle schedules nothing. update only schedules a paint, while repaintRect below
    // paints at once.
    if (!rect.isEmpty())
        update(toQRect(rect));
}

void ReaderView::repaintRect(const Rect& rect)
{
    repaint(toQRect(rect));
}

void ReaderView::runTimer(ReaderTimer timer, std::int32_t periodMs)
{
    timerOf(timer).start(periodMs);
}

void ReaderView::stopTimer(ReaderTimer timer)
{
    timerOf(timer).stop();
}

void ReaderView::queueCommand(int id)
{
    if (auto* app = ReaderApp::instance())
        app->queueCommand(id);
}

int ReaderView::lastQueuedCommand() const
{
    auto* app = ReaderApp::instance();
    // When the application object is not a ReaderApp, there is no queue, and 0 is given.
    return app ? app->lastQueuedCommand() : 0;
}

bool ReaderView::autoscrollActive() const
{
    return m_frame.autoscrollActive();
}

void ReaderView::setAutoscrollActive(bool active)
{
    m_frame.setAutoscrollActive(active);
}

void ReaderView::setClipboardText(std::u16string_view text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(toQString(text));
}

void ReaderView::beep()
{
    QApplication::beep();
}

void ReaderView::reportError(std::string_view message)
{
    zelbo::reportError(m_frame.context().reporter, "%s", std::string(message).c_str());
}

void ReaderView::reportMessage(const Message& message)
{
    zelbo::reportMessage(m_frame.context().reporter, message);
}

std::u16string ReaderView::localText(const Message& message) const
{
    return localMessage(message).toStdU16String();
}

void ReaderView::configureDictionaries()
{
    m_frame.configureDictionaries();
}

bool ReaderView::askFindText(FindRequest& request)
{
    FindDialog dialog(request, window());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    request = dialog.edited();
    return true;
}

bool ReaderView::askBookmarkText(std::u16string& text)
{
    AddBookmarkDialog dialog(text, window());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = dialog.text();
    return true;
}

void ReaderView::openExternalLink(std::u16string_view address)
{
    const QString text = toQString(address);
    // An address that does not parse in strict mode is dropped without asking the user anything.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return;
    // The book chose the address: the user sees it before anything opens.
    const auto answer = QMessageBox::question(window(), tr("Open link"),
        tr("This link leads out of the book:\n\n%1\n\nOpen it?").arg(text), QMessageBox::Open | QMessageBox::Cancel,
        QMessageBox::Cancel);
    if (answer == QMessageBox::Open)
        QDesktopServices::openUrl(url);
}

bool ReaderView::askFileFormat(FormatRequest& request)
{
    FileFormatDialog dialog(request, window());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    request = dialog.edited();
    return true;
}

ContentsChoice ReaderView::chooseContents(const ContentsTree& tree, FileState& contents, Book& book)
{
    ContentsDialog dialog(tree, contents, book, window());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

void ReaderView::showAbout(const Message& program, const std::vector<Message>& bookInformation)
{
    AboutDialog dialog(program, bookInformation, window());
    dialog.exec();
}

void ReaderView::setWaitCursor(bool waiting)
{
    // Override cursors stack, so each call with true must be matched by one with false to restore
    // the normal cursor.
    if (waiting)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void ReaderView::paintTo(QPainter& painter, const Rect& update)
{
    QtDrawDevice device(painter);
    DrawContext context(m_frame.context().fonts, device);
    // The scene is a local copy, so its status line can point at this view's own without changing
    // the controller's scene.
    PageScene scene = m_controller->scene();
    scene.status = &m_status;
    paintPage(context, model().geometry(), m_frame.context().colors, scene, update);
}

void ReaderView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The event's rectangle limits painting to the part that needs it.
    paintTo(painter, toRect(event->rect()));
}

void ReaderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The controller lays out again for the widget's new size.
    m_controller->resize(width(), height());
}

void ReaderView::keyPressEvent(QKeyEvent* event)
{
    // The frame's accelerators are never keys of the page, even while their
    // command is unavailable.
    if (VEZEvodi::isAccelerator(*event)) {
        // Ignored, the key event travels on to the frame, which handles its accelerators.
        event->ignore();
        return;
    }
    const int code = virtualKeyCode(*event);
    const bool alt = event->modifiers().testFlag(Qt::AltModifier);
    // Keys the controller takes end here; any other key may still type text.
    if (m_controller->keyDown(code, event->isAutoRepeat(), alt))
        return;
    const QString text = event->text();
    // A key without text, or any key with Alt held, goes to the base handler, which passes it on
    // to the parent.
    if (text.isEmpty() || alt) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The second argument is true only for an auto-repeated space (key code 32).
    m_controller->typeText(text.toStdU16String(), code == 32 && event->isAutoRepeat());
}

Point ReaderView::toPoint(const QPointF& position) const
{
    // Floor rather than truncation: -0.5 becomes -1, not 0, so a point just left of or above the
    // view stays outside it.
    return { static_cast<std::int32_t>(std::floor(position.x())), static_cast<std::int32_t>(std::floor(position.y())) };
}

void ReaderView::mousePressEvent(QMouseEvent* event)
{
    // Only the left button acts as the stylus; other buttons go to the base handler.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_controller->stylusDown(toPoint(event->position()));
}

void ReaderView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves are forwarded without checking which button is held.
    m_controller->stylusMove(toPoint(event->position()));
}

void ReaderView::mouseReleaseEvent(QMouseEvent* event)
{
    // Releases of other buttons are dropped, just as their presses never reached the controller.
    if (event->button() != Qt::LeftButton)
        return;
    m_controller->stylusUp(toPoint(event->position()));
}

void ReaderView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A left double click reaches the controller as a double tap.
    m_controller->doubleTap(toPoint(event->position()));
}

void ReaderView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // The controller learns of the focus loss after the base handler has run.
    m_controller->focusLost();
}

}
