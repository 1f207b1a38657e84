#pragma once

#include "view/CommandTarget.h"
#include "view/KeyMap.h"

#include "layout/PageSelection.h"
#include "layout/ReadingView.h"
#include "layout/SystemStatus.h"

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <set>
#include <string>

namespace zelbo {

class Book;
class QtDrawDevice;
class VEZEvodi;

// The pane that shows the open book: it drives the reading model (page
// geometry, formatting and movement), paints the page and the status line,
// and turns keys, device buttons, the stylus and its timers into commands.
// Commands from input are queued and run from the message loop.
class ReaderView final : public QWidget, public CommandTarget, public HotKeyTarget, public ReadingViewHost {
    Q_OBJECT
public:
    // The view's timers, by their ids.
    enum TimerId { SaveTimer = 1, EntryBoxTimer = 2, AutoscrollTimer = 3, ClockTimer = 4 };
    static constexpr int SavePeriodMs = 300000;
    static constexpr int EntryBoxPeriodMs = 2000;
    static constexpr int ClockPeriodMs = 1000;
    static constexpr int MaxTypedInput = 15;

    // Reads the display, page, automatic scrolling and dictionary settings and
    // the colours.
    explicit ReaderView(VEZEvodi& frame);
    // Saves the reading position, prunes the per-file states to
    // "NumBookmarks" books, then lets the book go.
    ~ReaderView() override;

    // Lays the page out for the window, takes the device buttons and starts
    // the save and clock timers.
    void start();
    // The view saves and releases the previous book and shows this one at its
    // saved position.
    void setBook(std::unique_ptr<Book> book);
    Book* book() const { return m_model->book(); }
    // Shows the dictionary from its start; false, with its message shown,
    // when there is none to show.
    bool showDictionary();

    ReadingView& model() { return *m_model; }
    const ReadingView& model() const { return *m_model; }
    const std::u16string& typedInput() const { return m_typedInput; }
    bool entryBoxVisible() const { return m_entryBoxVisible; }
    bool autoscrollRunning() const { return m_autoscrollRunning; }
    int clockAreaWidth() const { return m_clockEnable ? 60 : 20; }
    const TextRange& selection() const { return m_selection; }
    bool isTimerActive(TimerId id) const;
    // The text of the selection as it is copied.
    std::u16string selectedText() const;

    // The commands of the view.
    std::optional<CommandState> commandState(int id) const override;
    void runCommand(int id) override;

    // Device buttons reach the view only while it holds them.
    void registerHotKey(int code) override { m_hotKeys.insert(code); }
    void unregisterHotKey(int code) override { m_hotKeys.erase(code); }

    void invalidateAll() override { update(); }
    void invalidateRect(const Rect& rect) override;

    // What one timer tick does (the timers call these).
    void timerTick(TimerId id);

    // The typed characters, as the keyboard delivers them.
    void typeCharacter(char16_t c);

    // The scene of one paint, for the window and for rendering to an image.
    void paintTo(QPainter& painter, const Rect& update);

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
    bool autoscrollHook(bool forward);
    void autoscrollStep();
    void rotate(int delta);
    void copySelection();
    void queueCommand(int id);
    void clearAutoscroll();
    void showEntryBox();
    void hideEntryBox();
    void actOnTypedInput();
    void tapAt(Point screen);
    void updateSelection();
    void applySelection(const TextRange& range);
    Point toPoint(const QPointF& position) const;

    VEZEvodi& m_frame;
    // Measuring happens on an image of the screen's resolution, so that the
    // model can lay pages out outside paint events.
    QImage m_measureImage;
    QPainter m_measurePainter;
    std::unique_ptr<QtDrawDevice> m_measureDevice;
    std::unique_ptr<ReadingView> m_model;
    SystemStatus m_status;

    bool m_autoscrollRunning { false };
    bool m_autoscrollEnable { false };
    bool m_clockEnable { true };
    int m_autoscrollTimeout { 9 };
    int m_autoscrollMode { 0 };
    bool m_rotateButtons { true };
    bool m_useDictionary { true };

    std::u16string m_typedInput;
    bool m_entryBoxVisible { false };
    QTimer m_saveTimer;
    QTimer m_entryBoxTimer;
    QTimer m_autoscrollTimer;
    QTimer m_clockTimer;

    std::set<int> m_hotKeys;

    // The stylus, in window coordinates.
    Point m_down;
    Point m_current;
    Point m_last;
    bool m_tracking { false };
    bool m_dragging { false };
    TextRange m_selection;
};

}
