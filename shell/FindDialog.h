#pragma once

#include "view/DialogRequests.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace zelbo {

// "Find...": the text to find and whether its case matters, as last used.
class FindDialog final : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(const FindRequest& shown, QWidget* parent = nullptr);

    FindRequest edited() const;
    QLineEdit* textEdit() const { return m_text; }
    QCheckBox* matchCaseBox() const { return m_matchCase; }

private:
    QLineEdit* m_text { nullptr };
    QCheckBox* m_matchCase { nullptr };
};

}
