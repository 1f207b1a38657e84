/*
 * Shows a book's contents tree in a dialog where the user chooses an item, renames bookmarks in
 * place or marks them for deletion. The constructor builds one ContentsItem per tree node, in the
 * tree's order, each carrying its node value under DataRole; labels are read from FileState and
 * Book whenever shown, and edits go back to FileState as pending renames. OK, a double click and
 * Delete all act on the current item. While an inline edit runs, OK and Cancel end only the edit,
 * and Delete is not taken by the dialog.
 */
#include "shell/ContentsDialog.h"

#include "shell/OpenFileDialog.h"

#include "reading/Book.h"
#include "reading/ContentsTree.h"
#include "reading/FileState.h"
#include "qt/CoreTexts.h"
#include "qt/QtConversions.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <vector>

namespace zelbo {

namespace {

// Icons are picked with ContentsTree's image values, so both enumerations must give these three
// the same numbers.
static_assert(ImageStrip::Bookmark == ContentsImage::Bookmark && ImageStrip::Parent == ContentsImage::Parent
    && ImageStrip::Section == ContentsImage::Section);

// An item whose label is asked for when the tree shows it, and whose edited
// label becomes a pending rename of its bookmark.
class ContentsItem final : public QTreeWidgetItem {
public:
    // The item keeps references, so contents and book must outlive it.
    ContentsItem(std::int32_t value, FileState& contents, Book& book)
        : m_value(value)
        , m_contents(contents)
        , m_book(book)
    {
    }

    QVariant data(int column, int role) const override
    {
        // The label is worked out on every read, so a pending rename shows at once; other columns
        // and roles, DataRole among them, come from the stored data.
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)) {
            if (ContentsTree::isUnnamedFirstBody(m_value, m_book))
                return coreText("Main");
            return toQString(ContentsTree::itemText(m_value, m_contents, m_book));
        }
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant& value) override
    {
        // The edited text is not stored in the item, only recorded as a rename; emitDataChanged
        // makes the view read data() again.
        if (column == 0 && role == Qt::EditRole) {
            const std::u16string text = toU16String(value.toString());
            // Ending with the same text marks nothing.
            if (text != m_contents.entryTitle(m_value, &m_book))
                m_contents.renameBookmark(m_value, text);
            emitDataChanged();
            return;
        }
        QTreeWidgetItem::setData(column, role, value);
    }

private:
    std::int32_t m_value;
    FileState& m_contents;
    Book& m_book;
};

// The default for m_confirm; No is the default button, so Enter keeps the bookmark.
bool askDelete(QWidget* parent)
{
    return QMessageBox::question(parent, QCoreApplication::translate("zelbo::ContentsDialog", "Confirm"), QCoreApplication::translate("zelbo::ContentsDialog", "Delete this bookmark?"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

}

ContentsTreeWidget::ContentsTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
{
}

void ContentsTreeWidget::finishEditing(bool keep)
{
    // Nothing happens when no edit runs or the current index has no editor.
    QWidget* editor = indexWidget(currentIndex());
    if (!editing() || !editor)
        return;
    // commitData passes the editor's text through the delegate to the item's setData, which
    // records the rename; without it, closing the editor drops the text.
    if (keep)
        commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

ContentsDialog::ContentsDialog(const ContentsTree& tree, FileState& contents, Book& book, QWidget* parent)
    : QDialog(parent)
    , m_contents(contents)
    , m_confirm(askDelete)
    , m_chosen(ContentsTree::NoSelection)
{
    setWindowTitle(tr("Contents"));
    auto* layout = new QVBoxLayout(this);
    m_tree = new ContentsTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setUniformRowHeights(true);
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    // F2 edits; a double click chooses.
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setTextElideMode(Qt::ElideRight);
    m_tree->installEventFilter(this);

    // made maps node indexes to items, so a node's parent must come earlier in tree.items than the
    // node.
    std::vector<QTreeWidgetItem*> made;
    made.reserve(tree.items.size());
    for (const ContentsTree::Item& node : tree.items) {
        auto* item = new ContentsItem(node.data, contents, book);
        item->setIcon(0, ImageStrip::icon(node.image));
        // DataRole is Qt::UserRole, not EditRole, so this goes to the base setData and is stored
        // in the item.
        item->setData(0, DataRole, node.data);
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        // Only entries within the list that are bookmarks become editable; headers and sections
        // never do.
        if (!node.isHeader() && node.data < contents.entryCount()
            && contents.entries()[static_cast<std::size_t>(node.data)].isBookmark())
            flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        if (node.parent < 0)
            m_tree->addTopLevelItem(item);
        else
            made[static_cast<std::size_t>(node.parent)]->addChild(item);
        made.push_back(item);
    }
    m_tree->expandAll();
    // selected indexes tree.items; an out-of-range index leaves no current item.
    if (tree.selected && *tree.selected < made.size()) {
        QTreeWidgetItem* selected = made[*tree.selected];
        m_tree->setCurrentItem(selected);
    }
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // A double click chooses only the current item and never during an edit.
        if (item && item == m_tree->currentItem() && !editing())
            choose(item);
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ContentsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ContentsDialog::reject);
    layout->addWidget(m_tree, 1);
    layout->addWidget(buttons);

    // Tall enough for a long list; never beyond the screen.
    QSize size(420, 520);
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize());
    resize(size);
}

void ContentsDialog::choose(QTreeWidgetItem* item)
{
    // With no current item the choice is NoSelection; QDialog::accept is called directly so the
    // override does not run again.
    m_chosen = item ? item->data(0, DataRole).toInt() : ContentsTree::NoSelection;
    QDialog::accept();
}

void ContentsDialog::accept()
{
    // The first OK ends the edit and keeps its text with the dialog still open; a second OK
    // chooses.
    if (editing()) {
        m_tree->finishEditing(true);
        return;
    }
    choose(m_tree->currentItem());
}

void ContentsDialog::reject()
{
    // Cancel during an edit drops only the edit's text; the dialog stays open.
    if (editing()) {
        m_tree->finishEditing(false);
        return;
    }
    QDialog::reject();
}

void ContentsDialog::deleteSelected()
{
    // Reset first, so asked() is false whenever this returns before the question.
    m_asked = false;
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    const std::int32_t value = item->data(0, DataRole).toInt();
    // A value outside the entry list, or an entry that is no bookmark, is left alone without
    // asking.
    if (value < 0 || value >= m_contents.entryCount() || !m_contents.entries()[static_cast<std::size_t>(value)].isBookmark())
        return;
    m_asked = true;
    if (!m_confirm(this))
        return;
    // The entry is only marked, for the caller to apply on OK; deleting the item takes it out of
    // the tree.
    m_contents.markForDeletion(value);
    delete item;
}

void ContentsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only now does the tree know its height: the selected item goes to the
    // middle, with the items before it (a body's header) above it.
    if (QTreeWidgetItem* selected = m_tree->currentItem())
        m_tree->scrollToItem(selected, QAbstractItemView::PositionAtCenter);
}

bool ContentsDialog::eventFilter(QObject* watched, QEvent* event)
{
    // During an edit the key is not taken, so Delete works in the editor's text; returning true
    // keeps it from the tree.
    if (watched == m_tree && event->type() == QEvent::KeyPress && !editing()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            deleteSelected();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}
