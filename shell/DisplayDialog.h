#pragma once

#include "shell/SettingsDialog.h"

#include "layout/DisplaySettings.h"

#include <QFont>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace zelbo {

class ColorTable;

// The sample of the Display dialog: "Sample" in the text colour on the page
// background, "Text" on the highlighted background, and the gauge colour
// along the bottom, in the font the controls describe.
class DisplaySample final : public QWidget {
    Q_OBJECT
public:
    DisplaySample(const ColorTable& colors, QWidget* parent);

    void setSampleFont(const QFont& font);
    const QFont& sampleFont() const { return m_font; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ColorTable& m_colors;
    QFont m_font;
};

// "Display...": the text font, margins, justification and hyphenation, the
// rotation, the columns and the progress strip, with a live sample. It edits
// a copy of the view's display settings; the caller applies edited() on OK.
class DisplayDialog final : public SettingsDialog {
    Q_OBJECT
public:
    DisplayDialog(const DisplaySettings& current, const ColorTable& colors, QWidget* parent = nullptr);

    // The settings as the controls stand. The face stays the stored one until
    // a family is chosen from the list, even when the list shows the family
    // that stands in for a face that is not installed.
    DisplaySettings edited() const;

    // The font families that can write Latin, sorted.
    static QStringList fontFamilies();

    QComboBox* fontList() const { return m_font; }
    QSpinBox* sizeBox() const { return m_size; }
    QCheckBox* boldBox() const { return m_bold; }
    QCheckBox* smoothBox() const { return m_smooth; }
    DisplaySample* sample() const { return m_sample; }
    QSpinBox* marginsBox() const { return m_margins; }
    QSpinBox* bottomMarginBox() const { return m_bottomMargin; }
    QCheckBox* hyphenateBox() const { return m_hyphenate; }
    QCheckBox* justifyBox() const { return m_justify; }
    QComboBox* rotateList() const { return m_rotate; }
    QComboBox* columnsList() const { return m_columns; }
    QCheckBox* progressBox() const { return m_progress; }

private:
    void updateSample();

    DisplaySettings m_current;
    std::string m_face;
    QComboBox* m_font { nullptr };
    QSpinBox* m_size { nullptr };
    QCheckBox* m_bold { nullptr };
    QCheckBox* m_smooth { nullptr };
    DisplaySample* m_sample { nullptr };
    QSpinBox* m_margins { nullptr };
    QSpinBox* m_bottomMargin { nullptr };
    QCheckBox* m_hyphenate { nullptr };
    QCheckBox* m_justify { nullptr };
    QComboBox* m_rotate { nullptr };
    QComboBox* m_columns { nullptr };
    QCheckBox* m_progress { nullptr };
};

}
