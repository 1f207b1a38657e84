/*
 * Shows two lists whose first row is Auto and whose further rows follow the format table and the
 * code page table by index, so a list row is the stored choice plus one. The constructor maps the
 * shown request into rows and edited() maps the rows back.
 */
#include "shell/FileFormatDialog.h"

#include "document/DocumentFormat.h"
#include "encodings/CodePageTable.h"
#include "qt/CoreTexts.h"
#include "qt/QtConversions.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>

namespace zelbo {

FileFormatDialog::FileFormatDialog(const FormatRequest& shown, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("File Format"));
    auto* form = new QFormLayout(this);
    m_format = new QComboBox(this);
    m_format->addItem(tr("Auto"));
    // Format id 0 becomes row 1, after Auto.
    const auto formats = static_cast<std::int32_t>(documentFormats().size());
    for (std::int32_t id = 0; id < formats; ++id)
        m_format->addItem(coreText(formatName(id)));
    m_encoding = new QComboBox(this);
    m_encoding->addItem(tr("Auto"));
    const CodePageTable& table = codePageTable();
    // A row without a name shows as empty text, so every later row keeps its index.
    for (std::int32_t row = 0; row < table.rowCount(); ++row)
        m_encoding->addItem(toQString(table.nameOf(row).value_or("")));
    // A long table: the list shows many rows at once.
    m_encoding->setMaxVisibleItems(20);
    // A stored choice outside the lists shows as "Auto".
    m_format->setCurrentIndex(shown.format >= 0 && shown.format < formats ? shown.format + 1 : 0);
    // Encoding 3 shows at row 4; -1 or a number past the table shows Auto at row 0.
    m_encoding->setCurrentIndex(shown.encoding >= 0 && shown.encoding < table.rowCount() ? shown.encoding + 1 : 0);
    form->addRow(tr("File format:"), m_format);
    form->addRow(tr("Encoding:"), m_encoding);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

FormatRequest FileFormatDialog::edited() const
{
    // Subtracting one turns Auto into -1 and row 4 into 3.
    return { m_format->currentIndex() - 1, m_encoding->currentIndex() - 1 };
}

}
