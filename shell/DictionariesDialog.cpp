/*
 * Edits the list of dictionaries through a DictionaryListEditor built from the settings, keeping
 * the list box row for row with the editor's items. Add asks m_openDialog for a path and shows it
 * only once the editor accepts it; Remove drops the same row from both; OK hands the editor the
 * selected row, if any, and the settings to store into. These row-for-row steps are what let a
 * list row stand for an editor index.
 */
#include "shell/DictionariesDialog.h"

#include "platform/ErrorReporter.h"
#include "platform/SettingsStore.h"
#include "qt/QtConversions.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelbo {

DictionariesDialog::DictionariesDialog(SettingsStore& settings, ErrorReporter& reporter, OpenDialog openDialog,
    std::vector<std::filesystem::path> hunspellFolders, QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_reporter(reporter)
    , m_openDialog(std::move(openDialog))
    , m_hunspellFolders(std::move(hunspellFolders))
    , m_editor(settings)
{
    setWindowTitle(tr("Dictionaries"));
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_add = new QPushButton(tr("&Add..."), this);
    m_remove = new QPushButton(tr("&Remove"), this);
    m_add->setAutoDefault(false);
    m_remove->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* row = new QHBoxLayout;
    row->addWidget(m_add);
    row->addWidget(m_remove);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(row);
    layout->addWidget(buttons);

    connect(m_add, &QPushButton::clicked, this, &DictionariesDialog::addDictionary);
    connect(m_remove, &QPushButton::clicked, this, &DictionariesDialog::removeSelected);
    connect(buttons, &QDialogButtonBox::accepted, this, &DictionariesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DictionariesDialog::reject);
    fillList();
}

void DictionariesDialog::fillList()
{
    m_list->clear();
    for (const auto& item : m_editor.items())
        m_list->addItem(toQString(item.path));
    // Nothing is selected: OK without a choice keeps the current entry.
    m_list->setCurrentRow(-1);
    m_list->clearSelection();
}

void DictionariesDialog::addDictionary()
{
    // Does nothing when the editor takes no more dictionaries or no open dialog was given.
    if (!m_editor.canAdd() || !m_openDialog)
        return;
    // The folder starts empty for each Add, and whatever the dialog leaves in it is not kept.
    std::string folder;
    const std::string path = m_openDialog(folder);
    if (path.empty())
        return;
    // A refusal that brings an empty message is silent.
    Message message;
    if (!m_editor.add(path, m_hunspellFolders, message)) {
        if (!message.empty())
            reportMessage(m_reporter, message);
        return;
    }
    // The row is added only after the editor took the path, so both stay in the same order.
    m_list->addItem(toQString(path));
}

void DictionariesDialog::removeSelected()
{
    const auto selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    // The same row index goes to the editor and to the list, which relies on both holding the same
    // items in the same order.
    const int row = m_list->row(selected.front());
    m_editor.remove(row);
    delete m_list->takeItem(row);
    m_list->clearSelection();
}

void DictionariesDialog::accept()
{
    // No selection gives an empty optional, and the editor decides which entry becomes current.
    std::optional<std::int32_t> selected;
    const auto items = m_list->selectedItems();
    if (!items.isEmpty())
        selected = m_list->row(items.front());
    m_editor.apply(m_settings, selected);
    QDialog::accept();
}

}
