#pragma once

#include "shell/SettingsDialog.h"

#include "view/AutoscrollSettings.h"

class QCheckBox;
class QRadioButton;

namespace zelbo {

// "Autoscroll...": the view's four automatic scrolling values. It shows
// `shown` and gives the values as edited; the caller applies them on OK.
class AutoscrollDialog final : public SettingsDialog {
    Q_OBJECT
public:
    explicit AutoscrollDialog(const AutoscrollSettings& shown, QWidget* parent = nullptr);

    AutoscrollSettings edited() const;

    QCheckBox* clockBox() const { return m_clock; }
    QCheckBox* enableBox() const { return m_enable; }
    QRadioButton* lineButton() const { return m_line; }
    QRadioButton* pageButton() const { return m_page; }
    NumberBox* timeoutBox() const { return m_timeout; }

private:
    AutoscrollSettings m_shown;
    QCheckBox* m_clock { nullptr };
    QCheckBox* m_enable { nullptr };
    QRadioButton* m_line { nullptr };
    QRadioButton* m_page { nullptr };
    NumberBox* m_timeout { nullptr };
};

}
