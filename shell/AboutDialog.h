#pragma once

#include <QDialog>

#include <string_view>

class QLabel;

namespace zelbo {

// "About...": the program's name, version and build, and what the open book
// is: its path, size, paragraphs, format, encoding, compression and position.
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    AboutDialog(std::string_view programText, std::string_view bookInformation, QWidget* parent = nullptr);

    QLabel* programLabel() const { return m_program; }
    QLabel* bookLabel() const { return m_book; }

private:
    QLabel* m_program { nullptr };
    QLabel* m_book { nullptr };
};

}
