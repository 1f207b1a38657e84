#pragma once

#include "platform/Message.h"

#include <QDialog>

#include <vector>

class QLabel;

namespace zelbo {

// "About...": the program's name, version and build, and what the open book
// is: its path, size, paragraphs, format, encoding, compression and position,
// all in the user's language.
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const Message& program, const std::vector<Message>& bookInformation, QWidget* parent = nullptr);

    QLabel* programLabel() const { return m_program; }
    QLabel* bookLabel() const { return m_book; }

private:
    QLabel* m_program { nullptr };
    QLabel* m_book { nullptr };
};

}
