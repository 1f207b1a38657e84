#include "shell/AddBookmarkDialog.h"

#include "qt/QtConversions.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zelbo {

AddBookmarkDialog::AddBookmarkDialog(std::u16string_view text, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Add bookmark"));
    auto* layout = new QVBoxLayout(this);
    // Each paragraph of the selection shows as a line of its own.
    QString shown = toQString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_text = new QPlainTextEdit(shown, this);
    m_text->setTabChangesFocus(true);
    m_text->installEventFilter(this);
    m_text->selectAll();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);
    resize(360, 200);
    m_text->setFocus();
}

bool AddBookmarkDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_text || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Enter would replace the offered text, selected, with an empty line.
    if (key->modifiers().testFlag(Qt::ShiftModifier))
        m_text->insertPlainText(QStringLiteral("\n"));
    else
        accept();
    return true;
}

std::u16string AddBookmarkDialog::text() const
{
    // Lines joined by line feeds, as the reader copies text.
    return toU16String(m_text->toPlainText());
}

}
