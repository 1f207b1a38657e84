#pragma once

#include "reading/Book.h"
#include "sources/LoadProgress.h"

#include <QDialog>
#include <QEvent>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zelbo {

// The small window that shows how far a long load has come: a progress bar,
// the amount read with the speed, and a Cancel button. It stays hidden until
// LoadProgress decides to show it. The load runs on the user-interface
// thread, so showing and painting are forced at once; while it is shown the
// window is modal, and input reaches its button alone whenever the text is
// painted.
class LoadProgressWindow final : public QDialog, public ProgressWindow {
    Q_OBJECT

public:
    explicit LoadProgressWindow(QWidget* owner);
    // The last window of the loads running posts a LoadsFinished event to its
    // owner as it goes.
    ~LoadProgressWindow() override;

    // Loads (openings and reloads) that have a window now. While there are
    // any, requests that arrive while the window is painted must wait: they
    // could replace the very book being loaded.
    static int running();
    static const QEvent::Type LoadsFinished;

    void setTitle(const Message& title) override;
    void setBarRange(std::uint32_t total) override;
    void setBarPosition(std::uint32_t position) override;
    void setText(const Message& text) override;
    void show() override;
    void repaint() override;
    void repaintText() override;
    bool cancelRequested() override { return m_cancelRequested; }

    QProgressBar* bar() const { return m_bar; }
    QLabel* label() const { return m_label; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QProgressBar* m_bar;
    QLabel* m_label;
    QPushButton* m_cancel;
    bool m_cancelRequested { false };
    // Sizes above the bar's int range are shifted down to fit.
    int m_shift { 0 };
};

// The progress sinks of the reader's loads: a LoadProgress over a window
// owned by `owner`.
ProgressFactory loadProgressFactory(QWidget* owner);

}
