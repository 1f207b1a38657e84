#pragma once

#include "shell/SettingsDialog.h"

#include <array>

class QComboBox;
class QLabel;
class QScrollBar;

namespace zelbo {

class ColorsEdit;
struct ScrollBarRange;

// "Colors...": the fifteen display colours with red, green and blue bars, and
// the display gamma. It moves the bars and shows the working copies of
// `edit`, which outlives it; the caller commits them on OK.
class ColorsDialog final : public SettingsDialog {
    Q_OBJECT
public:
    explicit ColorsDialog(ColorsEdit& edit, QWidget* parent = nullptr);

    QComboBox* colorList() const { return m_list; }
    // ColorsEdit::Red, Green or Blue.
    QScrollBar* channelBar(int channel) const { return m_bars[static_cast<std::size_t>(channel)]; }
    QLabel* channelText(int channel) const { return m_values[static_cast<std::size_t>(channel)]; }
    QScrollBar* gammaBar() const { return m_gammaBar; }
    QLabel* gammaText() const { return m_gammaText; }
    QWidget* sample() const { return m_sample; }

private:
    QScrollBar* makeBar(const ScrollBarRange& range);
    // Moves a bar as the working copy's rules say; the framework's own move
    // would be the same within the range, but the rules are the copy's.
    void barAction(QScrollBar* bar, const ScrollBarRange& range, int action);
    void showColor();
    void showValues();

    ColorsEdit& m_edit;
    QComboBox* m_list { nullptr };
    std::array<QScrollBar*, 3> m_bars {};
    std::array<QLabel*, 3> m_values {};
    QScrollBar* m_gammaBar { nullptr };
    QLabel* m_gammaText { nullptr };
    QWidget* m_sample { nullptr };
};

}
