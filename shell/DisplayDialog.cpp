/*
 * Builds the Display dialog's form from a copy of the display settings, and draws a sample of the
 * chosen font in the current colours. The font, size, bold and smooth controls feed updateSample,
 * which turns them into a QFont for DisplaySample; the other controls are read only when edited()
 * gathers the form into a copy of the stored settings. The face is tracked apart in m_face, which
 * changes only when the user activates a family in the list, so a face that is not installed is
 * kept as stored.
 */
#include "shell/DisplayDialog.h"

#include "layout/ColorTable.h"
#include "qt/QtConversions.h"
#include "qt/QtFontBackend.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFormLayout>
#include <QPainter>
#include <QSpinBox>

#include <algorithm>

namespace zelbo {

namespace {

// Pixels between "Sample" and "Text" in the sample.
constexpr int SampleGap = 5;

QSpinBox* numberEdit(int minimum, int maximum, int value, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(minimum, maximum);
    // A stored value outside the range shows as the nearest bound, and edited() then returns that
    // bound.
    box->setValue(std::clamp(value, minimum, maximum));
    return box;
}

QCheckBox* checkBox(const QString& text, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setChecked(checked);
    return box;
}

}

DisplaySample::DisplaySample(const ColorTable& colors, QWidget* parent)
    : QWidget(parent)
    , m_colors(colors)
{
    setMinimumSize(120, 56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DisplaySample::setSampleFont(const QFont& font)
{
    m_font = font;
    update();
}

void DisplaySample::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Antialiasing follows the Smooth fonts box, through the style strategy updateSample sets.
    painter.setRenderHint(QPainter::TextAntialiasing, m_font.styleStrategy() != QFont::NoAntialias);
    painter.setFont(m_font);
    const QFontMetrics metrics(m_font);
    const QString sample = tr("Sample");
    const QString text = tr("Text");
    const int sampleWidth = metrics.horizontalAdvance(sample);
    const int textWidth = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    // Centres both words with the gap: width 200, words of 50 and 30 give x0 = (200 - 50 - 30 - 5)
    // / 2 = 57.
    const int x0 = (width() - sampleWidth - textWidth - SampleGap) / 2;
    const int y0 = (height() - h) / 2;

    painter.fillRect(rect(), toQColor(m_colors.color(ColorTable::Background)));
    painter.setPen(toQColor(m_colors.color(ColorTable::Text)));
    // The baseline sits an ascent below y0, so the line's top is at y0.
    painter.drawText(QPoint(x0, y0 + metrics.ascent()), sample);
    const int textLeft = x0 + sampleWidth + SampleGap;
    // The highlight box covers exactly the word "Text", one line high.
    painter.fillRect(QRect(textLeft, y0, textWidth, h), toQColor(m_colors.color(ColorTable::HighlightedBackground)));
    painter.drawText(QPoint(textLeft, y0 + metrics.ascent()), text);
    // A two-pixel strip in the gauge colour along the bottom edge.
    painter.fillRect(QRect(0, height() - 2, width(), 2), toQColor(m_colors.color(ColorTable::Gauge)));
}

QStringList DisplayDialog::fontFamilies()
{
    QStringList families;
    // Only families that can write Latin and that are not private to the application are offered.
    for (const QString& family : QFontDatabase::families(QFontDatabase::Latin)) {
        if (!QFontDatabase::isPrivateFamily(family))
            families.append(family);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A case-insensitive, locale-aware order; removeDuplicates drops only exact repeats.
    std::sort(families.begin(), families.end(),
        [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    families.removeDuplicates();
    return families;
}

DisplayDialog::DisplayDialog(const DisplaySettings& current, const ColorTable& colors, QWidget* parent)
    : SettingsDialog(tr("Options"), parent)
    , m_current(current)
    , m_face(current.fontFace)
{
    QWidget* page = body();
    auto* form = new QFormLayout(page);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);

    m_font = new QComboBox(page);
    m_font->addItems(fontFamilies());
    // Long family names must not widen the dialog beyond a phone's screen.
    m_font->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_font->setMinimumContentsLength(14);
    // First the stored face, then the family the backend puts in its place; when neither is listed
    // the index is -1 and no family shows.
    int shown = m_font->findText(toQString(current.fontFace), Qt::MatchExactly);
    if (shown < 0)
        shown = m_font->findText(QtFontBackend::familyFor(current.fontFace), Qt::MatchExactly);
    m_font->setCurrentIndex(shown);
    form->addRow(tr("Font:"), m_font);

    m_size = numberEdit(SmallestFontSize, LargestFontSize, current.fontSize, page);
    form->addRow(tr("Size:"), m_size);
    m_bold = checkBox(tr("Bold"), current.fontBold, page);
    m_smooth = checkBox(tr("Smooth fonts"), current.clearType, page);
    form->addRow(m_bold);
    form->addRow(m_smooth);

    m_sample = new DisplaySample(colors, page);
    form->addRow(m_sample);

    m_margins = numberEdit(0, LargestMargin, current.margins, page);
    form->addRow(tr("Margins:"), m_margins);
    m_bottomMargin = numberEdit(0, LargestMargin, current.bottomMargin, page);
    form->addRow(tr("Bottom margin:"), m_bottomMargin);
    m_hyphenate = checkBox(tr("Hyphenate text"), current.hyphenate, page);
    m_justify = checkBox(tr("Justify"), current.justify, page);
    form->addRow(m_hyphenate);
    form->addRow(m_justify);

    m_rotate = new QComboBox(page);
    for (int degrees : { 0, 90, 180, 270 })
        m_rotate->addItem(QString::number(degrees) + QChar(0x00B0));
    // Each step is 900: a stored 1800 gives index 2, shown as 180°; values outside 0 to 2700 show
    // at the nearest end.
    m_rotate->setCurrentIndex(std::clamp(current.orientation / 900, 0, 3));
    form->addRow(tr("Rotate:"), m_rotate);
    m_columns = new QComboBox(page);
    for (int count = 1; count <= 4; ++count)
        m_columns->addItem(QString::number(count));
    // Columns 1 to 4 map to indexes 0 to 3; a stored 6 shows as 4.
    m_columns->setCurrentIndex(std::clamp(current.columns - 1, 0, 3));
    form->addRow(tr("Columns:"), m_columns);
    m_progress = checkBox(tr("Show progress bar"), current.showProgress, page);
    form->addRow(m_progress);

    // activated comes only from the user's choice, not from setCurrentIndex above, so m_face stays
    // the stored face until then.
    connect(m_font, &QComboBox::activated, this, [this](int index) {
        m_face = m_font->itemText(index).toStdString();
        updateSample();
    });
    connect(m_size, &QSpinBox::valueChanged, this, &DisplayDialog::updateSample);
    connect(m_bold, &QCheckBox::toggled, this, &DisplayDialog::updateSample);
    connect(m_smooth, &QCheckBox::toggled, this, &DisplayDialog::updateSample);
    // Run once so the sample starts in the stored font.
    updateSample();
}

DisplaySettings DisplayDialog::edited() const
{
    // Starting from the stored copy keeps every field the form does not show.
    DisplaySettings settings = m_current;
    settings.fontFace = m_face;
    settings.fontSize = m_size->value();
    settings.fontBold = m_bold->isChecked();
    settings.clearType = m_smooth->isChecked();
    settings.margins = m_margins->value();
    settings.bottomMargin = m_bottomMargin->value();
    settings.hyphenate = m_hyphenate->isChecked();
    settings.justify = m_justify->isChecked();
    // Index 2 goes back to 1800.
    settings.orientation = m_rotate->currentIndex() * 900;
    settings.columns = m_columns->currentIndex() + 1;
    settings.showProgress = m_progress->isChecked();
    return settings;
}

void DisplayDialog::updateSample()
{
    QFont font;
    // The fallback face is second, used when the first family is missing.
    font.setFamilies({ QtFontBackend::familyFor(m_face), QString::fromLatin1(QtFontBackend::FallbackFace) });
    // At least one pixel, as setPixelSize takes only positive sizes.
    font.setPixelSize(std::max(m_size->value(), 1));
    font.setWeight(m_bold->isChecked() ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(m_smooth->isChecked() ? QFont::PreferAntialias : QFont::NoAntialias);
    m_sample->setSampleFont(font);
}

}
