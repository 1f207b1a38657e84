#pragma once

#include <QDialog>

#include <string>

class QPlainTextEdit;

namespace zelbo {

// "Add bookmark...": the bookmark's text, offered selected so that typing
// replaces it. Enter adds the bookmark as OK does; Shift+Enter breaks a line.
// A text left blank is named by the reader (the first words of the
// selection or of the page).
class AddBookmarkDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AddBookmarkDialog(std::u16string_view text, QWidget* parent = nullptr);

    std::u16string text() const;
    QPlainTextEdit* textEdit() const { return m_text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* m_text { nullptr };
};

}
