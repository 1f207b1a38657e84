#pragma once

#include "view/ReaderController.h"
#include "view/ReaderControllerHost.h"

#include "layout/SystemStatus.h"

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

namespace zelbo {

class Book;
class QtDrawDevice;
class VEZEvodi;

// The pane that shows the open book. The reading logic is its controller's;
// the pane turns keys, device buttons, the stylus and its timers into calls on
// it, owns the timers it asks for, and paints the page and the status line.
class ReaderView final : public QWidget, public ReaderControllerHost {
    Q_OBJECT
public:
    // Reads the colours; the controller reads the display, page, automatic
    // scrolling and dictionary settings.
    explicit ReaderView(VEZEvodi& frame);
    // The controller saves the reading position and prunes the per-file
    // states as it goes.
    ~ReaderView() override;

    // Lays the page out for the window, takes the device buttons and starts
    // the save and clock timers.
    void start();
    // The view saves and releases the previous book and shows this one at its
    // saved position.
    void setBook(std::unique_ptr<Book> book);
    Book* book() const { return m_controller->book(); }

    ReaderController& controller() { return *m_controller; }
    const ReaderController& controller() const { return *m_controller; }
    ReadingView& model() { return m_controller->model(); }
    const ReadingView& model() const { return m_controller->model(); }
    bool isTimerActive(ReaderTimer timer) const;

    // The scene of one paint, for the window and for rendering to an image.
    void paintTo(QPainter& painter, const Rect& update);

    void invalidateAll() override { update(); }
    void invalidateRect(const Rect& rect) override;
    void repaintRect(const Rect& rect) override;
    void runTimer(ReaderTimer timer, std::int32_t periodMs) override;
    void stopTimer(ReaderTimer timer) override;
    void queueCommand(int id) override;
    int lastQueuedCommand() const override;
    bool autoscrollActive() const override;
    void setAutoscrollActive(bool active) override;
    void setClipboardText(std::u16string_view text) override;
    void beep() override;
    void reportError(std::string_view message) override;
    void reportMessage(const Message& message) override;
    std::u16string localText(const Message& message) const override;
    void configureDictionaries() override;
    bool askFindText(FindRequest& request) override;
    bool askBookmarkText(std::u16string& text) override;
    void openExternalLink(std::u16string_view address) override;
    bool askFileFormat(FormatRequest& request) override;
    ContentsChoice chooseContents(const ContentsTree& tree, FileState& contents, Book& book) override;
    void showAbout(const Message& program, const std::vector<Message>& bookInformation) override;
    void setWaitCursor(bool waiting) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Tab empties the typed text; it never moves the focus off the page.
    bool focusNextPrevChild(bool) override { return false; }

private:
    QTimer& timerOf(ReaderTimer timer) { return m_timers[static_cast<std::size_t>(timer) - 1]; }
    const QTimer& timerOf(ReaderTimer timer) const { return m_timers[static_cast<std::size_t>(timer) - 1]; }
    Point toPoint(const QPointF& position) const;

    VEZEvodi& m_frame;
    // Measuring happens on an image of the screen's resolution, so that the
    // model can lay pages out outside paint events.
    QImage m_measureImage;
    QPainter m_measurePainter;
    std::unique_ptr<QtDrawDevice> m_measureDevice;
    SystemStatus m_status;

    // The timers the controller runs, by their ids 1..4.
    std::array<QTimer, 4> m_timers;

    std::unique_ptr<ReaderController> m_controller;
};

}
