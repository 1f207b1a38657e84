#pragma once

#include "view/DialogRequests.h"

#include <QDialog>

class QComboBox;

namespace zelbo {

// "File format...": the book's format and encoding, each "Auto" or a fixed
// choice (a format of the table of formats, a row of the code page table).
class FileFormatDialog final : public QDialog {
    Q_OBJECT
public:
    explicit FileFormatDialog(const FormatRequest& shown, QWidget* parent = nullptr);

    FormatRequest edited() const;
    QComboBox* formatList() const { return m_format; }
    QComboBox* encodingList() const { return m_encoding; }

private:
    QComboBox* m_format { nullptr };
    QComboBox* m_encoding { nullptr };
};

}
