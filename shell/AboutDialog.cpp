/*
 * Builds the About box, with the icon beside the program's text, the book's lines below across
 * both columns, and an OK button that accepts the dialog. Each message is put into the user's
 * language before it is shown.
 */
#include "shell/AboutDialog.h"

#include "qt/CoreTexts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>

namespace zelbo {

AboutDialog::AboutDialog(const Message& program, const std::vector<Message>& bookInformation, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("About Zelbo Reader"));
    auto* grid = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/zelbo-reader.svg")).pixmap(32, 32));
    m_program = new QLabel(localMessage(program), this);
    // Plain text, so characters in a book's path or title are never read as markup.
    m_program->setTextFormat(Qt::PlainText);
    QStringList lines;
    for (const Message& line : bookInformation)
        lines << localMessage(line);
    m_book = new QLabel(lines.join(QLatin1Char('\n')), this);
    m_book->setTextFormat(Qt::PlainText);
    // A long path wraps anywhere rather than widening the box past the screen.
    m_book->setWordWrap(true);
    m_book->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Without a floor on its width, the wrapping label could shrink to a narrow column.
    m_book->setMinimumWidth(280);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    grid->addWidget(icon, 0, 0, Qt::AlignTop);
    grid->addWidget(m_program, 0, 1);
    grid->addWidget(m_book, 1, 0, 1, 2);
    grid->addWidget(buttons, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
}

}
