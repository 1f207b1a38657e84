#pragma once

#include "reading/Book.h"
#include "sources/LoadProgress.h"

#include <QDialog>
#include <QEvent>

class QLabel;
class QProgressBar;

namespace zelbo {

// The small window that shows how far a long load has come: a progress bar
// and the amount read with the speed. It stays hidden until LoadProgress
// decides to show it. The load runs on the user-interface thread, so showing
// and painting are forced at once.
class LoadProgressWindow final : public QDialog, public ProgressWindow {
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

    void setTitle(std::string_view title) override;
    void setBarRange(std::uint32_t total) override;
    void setBarPosition(std::uint32_t position) override;
    void setText(std::string_view text) override;
    void show() override;
    void repaint() override;
    void repaintText() override;

    QProgressBar* bar() const { return m_bar; }
    QLabel* label() const { return m_label; }

private:
    QProgressBar* m_bar;
    QLabel* m_label;
    // Sizes above the bar's int range are shifted down to fit.
    int m_shift { 0 };
};

// The progress sinks of the reader's loads: a LoadProgress over a window
// owned by `owner`.
ProgressFactory loadProgressFactory(QWidget* owner);

}
