/*
 * Builds the Styles dialog as a form over a StylesEdit working copy. The element list chooses
 * which row is shown, and the size, colour, alignment, switch and indent controls display that
 * row. Switching elements stores the controls into the edit before showing the new element. accept
 * stores the last shown row and the publisher-styles check, so every edited row reaches the edit.
 */
#include "shell/StylesDialog.h"

#include "qt/CoreTexts.h"
#include "qt/QtConversions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>

namespace zelbo {

namespace {

// Indents as typed may go past the arrows' stops; they are stored as typed.
constexpr int TypedIndentLimit = 9999;

// Fills a combo box with each item's translated text; a control's index is the item's position in
// the list, which is what controls() stores.
template <typename Items>
QComboBox* list(const Items& items, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (const auto& item : items)
        box->addItem(coreText(std::string_view(item)));
    return box;
}

NumberBox* indentBox(QWidget* parent)
{
    // The arrows stop at plus or minus IndentArrowLimit, while typed values may reach plus or
    // minus TypedIndentLimit.
    return new NumberBox(-StyleItems::IndentArrowLimit, StyleItems::IndentArrowLimit, -TypedIndentLimit,
        TypedIndentLimit, parent);
}

}

StylesDialog::StylesDialog(StylesEdit& edit, QWidget* parent)
    : SettingsDialog(tr("Styles"), parent)
    , m_edit(edit)
{
    QWidget* page = body();
    auto* form = new QFormLayout(page);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);

    m_element = new QComboBox(page);
    // Each element's row is kept as item data; showElement asks the edit by that row, not by the
    // list position.
    for (const auto& element : m_edit.elements())
        m_element->addItem(coreText(toQString(element.name).toStdString()), element.row);
    form->addRow(tr("Element:"), m_element);

    m_size = list(StyleItems::sizes(), page);
    m_color = list(StyleItems::Colors, page);
    m_align = new QComboBox(page);
    for (const auto& align : StyleItems::Aligns)
        m_align->addItem(coreText(align.name, "alignment"));
    m_bold = list(StyleItems::Switches, page);
    m_italic = list(StyleItems::Switches, page);
    m_underline = list(StyleItems::Switches, page);
    form->addRow(tr("Font size:"), m_size);
    form->addRow(tr("Color:"), m_color);
    form->addRow(tr("Align:"), m_align);
    form->addRow(tr("Bold:"), m_bold);
    form->addRow(tr("Italic:"), m_italic);
    form->addRow(tr("Underline:"), m_underline);

    m_left = indentBox(page);
    m_right = indentBox(page);
    m_first = indentBox(page);
    form->addRow(tr("Left indent:"), m_left);
    form->addRow(tr("Right indent:"), m_right);
    form->addRow(tr("First line:"), m_first);

    m_publisherStyles = new QCheckBox(tr("Publisher styles"), page);
    m_publisherStyles->setToolTip(tr("Books' own style sheets format their text over these styles"));
    m_publisherStyles->setChecked(m_edit.publisherStyles());
    form->addRow(m_publisherStyles);

    // When the signal arrives the controls still show the previous element, so they are stored
    // first and only then replaced by the new element's values.
    connect(m_element, &QComboBox::currentIndexChanged, this, [this](int item) {
        m_edit.store(controls());
        showElement(item);
    });
    // Adding the first item already made index 0 current, so setCurrentIndex(0) emits no change
    // and the first element has to be shown directly; an empty list leaves the controls at their
    // defaults.
    if (m_element->count() > 0) {
        m_element->setCurrentIndex(0);
        showElement(0);
    }
}

void StylesDialog::accept()
{
    m_edit.store(controls());
    m_edit.setPublisherStyles(m_publisherStyles->isChecked());
    SettingsDialog::accept();
}

StyleControls StylesDialog::controls() const
{
    StyleControls controls;
    controls.size = m_size->currentIndex();
    controls.bold = m_bold->currentIndex();
    controls.italic = m_italic->currentIndex();
    controls.underline = m_underline->currentIndex();
    controls.color = m_color->currentIndex();
    controls.align = m_align->currentIndex();
    controls.left = m_left->value();
    controls.right = m_right->value();
    controls.first = m_first->value();
    return controls;
}

void StylesDialog::showElement(int item)
{
    // A cleared list reports index -1, and there is no row to show then.
    if (item < 0)
        return;
    const StyleControls shown = m_edit.show(m_element->itemData(item).toInt());
    m_size->setCurrentIndex(shown.size);
    m_bold->setCurrentIndex(shown.bold);
    m_italic->setCurrentIndex(shown.italic);
    m_underline->setCurrentIndex(shown.underline);
    m_color->setCurrentIndex(shown.color);
    m_align->setCurrentIndex(shown.align);
    m_left->setValue(shown.left);
    m_right->setValue(shown.right);
    m_first->setValue(shown.first);
}

}
