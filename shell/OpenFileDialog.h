#pragma once

#include "sources/SourceContext.h"

#include <QDialog>
#include <QIcon>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QDialogButtonBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace zelbo {

class VEZEvodi;
class ZipArchive;

// The small images of the file list and the contents tree, by their index in
// the strip the list views of the reader share.
struct ImageStrip {
    static constexpr int Bookmark = 1;
    static constexpr int BookFile = 2;
    static constexpr int Folder = 3;
    static constexpr int Archive = 4;
    static constexpr int OtherFile = 5;
    static constexpr int Parent = 6; // an item with children, a body header
    static constexpr int Section = 7;

    // The image at `index`; a null icon for an index without one.
    static QIcon icon(int index);
};

// The image of a file by its name: a book file (".txt", ".xml", ".prc",
// ".pdb", ".fb2"), a ZIP archive (".zip", but only outside an archive, where
// it can be entered), or any other file. Endings count only on names longer
// than the ending itself, and case is ignored.
int imageForFileName(std::string_view name, bool insideArchive);

// The Open file dialog: walks the folders of this computer and, as if they
// were folders too, the folders inside ZIP archives, and gives back the file
// the user picked. A file inside an archive comes back as the archive's path,
// '\', and the member's path inside the archive with '\' between folders, the
// form the book opener takes.
//
// Folders of this computer are separated by '/'; '/' is the top, where there
// is no "..". Their hidden files and folders (names starting with '.') are not
// listed. Inside an archive the current folder, shown in the path text, reads
// like a chosen path: "/books/lib.zip\ru\tales". OK takes the selected
// item as Enter does and Cancel ends the dialog, for screens without keys.
// Errors ("Can't open zip file", "Invalid or
// unsupported ZIP file") go through reportError, so they show as "Error"
// boxes in the reader and can be collected in tests.
class OpenFileDialog final : public QDialog {
    Q_OBJECT
public:
    // Starts in `startFolder` when it names an existing folder, or an existing
    // file ending in ".zip" (which is opened), and in the user's home folder
    // otherwise. An archive holding one file and nothing else ends the dialog
    // at once with that file chosen: see ended().
    // The context gives the archives' settings and where errors go; it must
    // outlive the dialog.
    OpenFileDialog(const SourceContext& context, const std::string& startFolder, QWidget* parent = nullptr);
    ~OpenFileDialog() override;

    // Whether the dialog has ended, with OK or Cancel (result()).
    bool ended() const { return m_ended; }
    // The folder shown, or the place inside an archive.
    const std::string& currentFolder() const { return m_folder; }
    // The chosen file; meaningful once the dialog ended with OK.
    const std::string& resultPath() const { return m_result; }
    bool archiveOpen() const { return m_archive != nullptr; }

    // Each list item carries its ImageStrip index under this role.
    static constexpr int ImageRole = Qt::UserRole + 2;

    QLineEdit* pathText() const { return m_pathText; }
    QTreeWidget* fileList() const { return m_list; }
    QDialogButtonBox* buttons() const { return m_buttons; }
    // The names of the list, top to bottom.
    std::vector<std::string> itemNames() const;
    // Activates the item of that name, as a tap or Enter on it would; false
    // when there is none.
    bool activateItem(std::string_view name);

    // The platform's OK: activates the selected item.
    void accept() override;
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry;

    void fillList();
    void activate(QTreeWidgetItem* item);
    void goUp();
    void enterFolder(const std::string& name);
    void chooseFile(const std::string& name);
    // Opens the archive and shows its top level, or ends the dialog when it
    // holds a single file. False, with the error shown, when it cannot be read.
    bool openArchive(const std::string& path);
    void closeArchive();

    QLineEdit* m_pathText { nullptr };
    QTreeWidget* m_list { nullptr };
    QDialogButtonBox* m_buttons { nullptr };
    std::string m_folder;
    std::string m_result;
    // While an archive is browsed: its path and the folder the dialog was in
    // when it was opened.
    std::string m_archivePath;
    std::string m_archiveHolder;
    std::unique_ptr<ZipArchive> m_archive;
    // The names of the current listing in the order they were read; list
    // items refer to them by index, raw bytes as the file system or the
    // archive gave them.
    std::vector<std::string> m_names;
    bool m_ended { false };
    const SourceContext& m_context;
};

// Runs the Open file dialog from `folder` and leaves in `folder` the one it
// ended in, whatever the outcome. Gives the chosen path, or the empty string
// when the user cancelled.
std::string showOpenDialog(const SourceContext& context, std::string& folder, QWidget* parent = nullptr);

// Makes the frame's "Open..." and start-up ask through showOpenDialog.
void installOpenDialog(VEZEvodi& frame);

}
