#pragma once

#include <QDialog>
#include <QTreeWidget>

#include <cstdint>
#include <functional>

namespace zelbo {

class Book;
class FileState;
struct ContentsTree;

// The tree of the Contents dialog: its items' labels can be edited in place
// (bookmarks only), and the dialog can tell when an edit runs and end it.
class ContentsTreeWidget final : public QTreeWidget {
    Q_OBJECT
public:
    explicit ContentsTreeWidget(QWidget* parent);

    bool editing() const { return state() == QAbstractItemView::EditingState; }
    // Ends the edit of the current item, keeping its text or not.
    void finishEditing(bool keep);
};

// "Contents...": the book's sections and bookmarks as a tree, with a header
// per body when the book has several. Double-clicking the selected item, or
// OK, chooses it; Delete asks before it marks a bookmark for deletion, and F2
// edits a bookmark's label. Renames and deletions go to the contents list as
// pending edits, which the caller applies on OK and discards on Cancel.
class ContentsDialog final : public QDialog {
    Q_OBJECT
public:
    // The item data of the tree's items, under this role.
    static constexpr int DataRole = Qt::UserRole;

    ContentsDialog(const ContentsTree& tree, FileState& contents, Book& book, QWidget* parent = nullptr);

    // The chosen item's value once OK ended the dialog
    // (ContentsTree::NoSelection when no item was selected).
    std::int32_t chosen() const { return m_chosen; }
    ContentsTreeWidget* tree() const { return m_tree; }
    bool editing() const { return m_tree->editing(); }

    // The question before a bookmark goes; tests answer it themselves.
    using Confirm = std::function<bool(QWidget* parent)>;
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    // Whether the last Delete asked the question.
    bool asked() const { return m_asked; }

    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void deleteSelected();
    void choose(QTreeWidgetItem* item);

    FileState& m_contents;
    ContentsTreeWidget* m_tree { nullptr };
    Confirm m_confirm;
    std::int32_t m_chosen;
    bool m_asked { false };
};

}
