#pragma once

#include "dictionary/DictionaryList.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace zelbo {

class ErrorReporter;
class SettingsStore;

// The Dictionaries dialog of "Configure...": the configured dictionaries in a
// list box, "&Add..." through the Open file dialog (a file that does not open
// as a dictionary is refused with its reason), "&Remove" of the selected one.
// OK stores the list with the selected item as the current one (without a
// selection the one current before, else the first); Cancel stores nothing.
class DictionariesDialog final : public QDialog {
    Q_OBJECT
public:
    // The Open file dialog: runs from a start folder and gives the chosen path
    // (empty when cancelled).
    using OpenDialog = std::function<std::string(std::string& folder)>;

    DictionariesDialog(SettingsStore& settings, ErrorReporter& reporter, OpenDialog openDialog,
        std::vector<std::filesystem::path> hunspellFolders, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }

    void addDictionary();
    void removeSelected();
    void accept() override;

private:
    void fillList();

    SettingsStore& m_settings;
    ErrorReporter& m_reporter;
    OpenDialog m_openDialog;
    std::vector<std::filesystem::path> m_hunspellFolders;
    DictionaryListEditor m_editor;
    QListWidget* m_list { nullptr };
    QPushButton* m_add { nullptr };
    QPushButton* m_remove { nullptr };
};

}
