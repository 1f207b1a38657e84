#pragma once

#include <QDialog>

#include <string>

class QPlainTextEdit;

namespace zelbo {

// "Add bookmark...": the bookmark's text, several lines if need be (Enter
// breaks a line; OK adds the bookmark).
class AddBookmarkDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AddBookmarkDialog(std::u16string_view text, QWidget* parent = nullptr);

    std::u16string text() const;
    QPlainTextEdit* textEdit() const { return m_text; }

private:
    QPlainTextEdit* m_text { nullptr };
};

}
