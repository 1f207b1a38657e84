#pragma once

#include "shell/SettingsDialog.h"

#include "view/StylesEdit.h"

class QCheckBox;
class QComboBox;

namespace zelbo {

class NumberBox;

// "Styles...": the formatting of the element styles of FictionBook books. It
// shows and stores rows of the working copy `edit`, which outlives it; the
// caller applies the copy to the table on OK.
class StylesDialog final : public SettingsDialog {
    Q_OBJECT
public:
    explicit StylesDialog(StylesEdit& edit, QWidget* parent = nullptr);

    // Stores the row shown, then closes.
    void accept() override;

    // The controls as they stand.
    StyleControls controls() const;

    QComboBox* elementList() const { return m_element; }
    QComboBox* sizeList() const { return m_size; }
    QComboBox* colorList() const { return m_color; }
    QComboBox* alignList() const { return m_align; }
    QComboBox* boldList() const { return m_bold; }
    QComboBox* italicList() const { return m_italic; }
    QComboBox* underlineList() const { return m_underline; }
    NumberBox* leftBox() const { return m_left; }
    NumberBox* rightBox() const { return m_right; }
    NumberBox* firstBox() const { return m_first; }
    QCheckBox* publisherStylesBox() const { return m_publisherStyles; }

private:
    void showElement(int item);

    StylesEdit& m_edit;
    QComboBox* m_element { nullptr };
    QCheckBox* m_publisherStyles { nullptr };
    QComboBox* m_size { nullptr };
    QComboBox* m_color { nullptr };
    QComboBox* m_align { nullptr };
    QComboBox* m_bold { nullptr };
    QComboBox* m_italic { nullptr };
    QComboBox* m_underline { nullptr };
    NumberBox* m_left { nullptr };
    NumberBox* m_right { nullptr };
    NumberBox* m_first { nullptr };
};

}
