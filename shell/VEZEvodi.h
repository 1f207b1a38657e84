#pragma once

#include "shell/RequestHold.h"

#include "view/CommandTarget.h"
#include "view/ReaderContext.h"

#include <QEvent>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QKeyEvent;
class QMenu;
class QToolBar;

namespace zelbo {

class Book;
class BookPreload;
class ReaderView;

// Asks the main window to open a path, posted to itself so that a long load
// never runs inside the handler that received the path. Without a path it
// opens nothing. The further paths of the command line are reported as not
// opened.
class OpenRequestEvent final : public QEvent {
public:
    static const QEvent::Type EventType;
    explicit OpenRequestEvent(std::optional<QString> path, QStringList notOpened = {})
        : QEvent(EventType)
        , m_path(std::move(path))
        , m_notOpened(std::move(notOpened))
    {
    }
    const std::optional<QString>& path() const { return m_path; }
    const QStringList& notOpened() const { return m_notOpened; }

private:
    std::optional<QString> m_path;
    QStringList m_notOpened;
};

// The main frame: the command bar with the Tools and Options menus, the pane
// that shows the book (a blank placeholder until the first book opens, then
// the ReaderView), full-screen presentation, and the routing of commands to
// the pane first and to the frame second.
class VEZEvodi final : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    // The Open file dialog: runs from a start folder, gives the chosen path
    // (empty when cancelled) and leaves in `folder` the folder it ended in.
    using OpenDialog = std::function<std::string(std::string& folder)>;

    // The context must outlive the frame.
    explicit VEZEvodi(ReaderContext& context);
    // `startupPreload` is the load of the book startupOpen opens first
    // (startupPreload below), or nothing.
    VEZEvodi(ReaderContext& context, std::unique_ptr<BookPreload> startupPreload);

    // Starts loading the book start-up opens first (that of `commandLine`,
    // or the most recent one) on a thread of its own, while the window
    // system starts: nothing unless it is a small plain file (BookPreload).
    static std::unique_ptr<BookPreload> startupPreload(SettingsStore& settings, const std::string& commandLine);
    // Whether the start-up book's preload has ended, so that startupOpen
    // would wait for no load.
    bool startupBookLoaded() const;
    ~VEZEvodi() override;

    ReaderContext& context() const { return m_context; }

    // Runs the command when its handler, the pane or else the frame, has it
    // enabled; otherwise does nothing.
    void dispatchCommand(int id);
    // The state of a command as routed: nothing when no one handles it.
    std::optional<CommandState> routedState(int id) const;

    std::optional<CommandState> commandState(int id) const override;
    void runCommand(int id) override;

    // The start-up command: opens the book of the command line, or the most
    // recent one, or asks for one, and installs the reading view. False when
    // there is nothing to show (the caller then ends the program).
    bool startupOpen();
    // Opens a path into the reading view; a path in double quotes that does
    // not open is tried once without them. Reports "Can't open file '%s'"
    // when it fails; the current book stays.
    bool openPathInView(const std::string& path);
    // A command line handed over by another start (CommandLine::handOverText):
    // posts an open request for its book (nothing for "-d") and brings this
    // window forward. The request opens the path as start-up would: an
    // archive is browsed in the Open file dialog, which opens an archive of
    // one book at once. It waits while a dialog is open or a command runs,
    // which may still use the book it would replace.
    void receiveHandOver(const QString& commandLine);
    // Requests that wait for a dialog, a command or a load to end.
    const RequestHold& heldRequests() const { return m_held; }

    // Runs the Dictionaries dialog (modal); "&Add..." asks through the Open
    // file dialog.
    void configureDictionaries();
    // Installs the Open file dialog; without one "Open..." is unavailable and
    // start-up gets no path from asking.
    void setOpenDialog(OpenDialog dialog) { m_openDialog = std::move(dialog); }

    bool isReaderView() const { return m_isReaderView; }
    ReaderView* readerView() const;
    QWidget* pane() const { return m_pane; }
    bool dictionaryMode() const { return m_dictionaryMode; }

    bool autoscrollActive() const { return m_autoscrollActive; }
    void setAutoscrollActive(bool active) { m_autoscrollActive = active; }
    bool fullscreenChosen() const { return m_fullscreen; }
    void setFullscreen(bool on);

    QToolBar* commandBar() const { return m_commandBar; }
    QMenu* toolsMenu() const { return m_toolsMenu; }
    QMenu* optionsMenu() const { return m_optionsMenu; }
    QMenu* recentFilesMenu() const { return m_recentMenu; }
    QMenu* dictionariesMenu() const { return m_dictionariesMenu; }
    QAction* commandAction(int id) const;
    // Brings the enabled and checked marks of every action up to date.
    void updateCommandStates();

    // Whether a key is one of the frame's accelerators (Ctrl+C, Alt+Left...),
    // which never reach the page as keys.
    static bool isAccelerator(const QKeyEvent& event);

    // Makes a Book of a path, with the load progress window.
    std::unique_ptr<Book> openBook(const std::string& path, std::unique_ptr<BookPreload> preload = nullptr);
    // Gives a book to the reading view and names the window after its file.
    void showBook(std::unique_ptr<Book> book, const std::string& path);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QAction* makeAction(int id, const QString& text);
    void buildCommandBar();
    void buildMenus();
    void fillRecentFiles();
    void fillDictionaries();
    void popUpMenu(int id);
    void openRecent(int index);
    void openWithDialog();
    void installReaderView(std::unique_ptr<Book> book);
    // While the placeholder shows: paints the first page of a big book about
    // to load (firstPagePreview), before its load keeps the event loop
    // waiting; and takes it away again.
    void showFirstPage(const std::string& path);
    void dropFirstPage();
    // The Open file dialog inside an archive (which gives its book at once
    // when it holds one only); the folder it ends in, when another, becomes
    // "OpenPath". Empty when cancelled or without a dialog.
    std::string chooseInArchive(const std::string& archive);
    // A path another start handed over, opened by the rules of start-up: an
    // archive is browsed.
    void openHandedOver(const std::string& path);
    // The commands of the pane: none while the placeholder shows.
    CommandTarget* paneCommands() const;
    // Says which paths of a command line were not opened: one book opens at
    // a time.
    void reportNotOpened(const QStringList& paths);

    bool m_autoscrollActive { false };
    QToolBar* m_commandBar { nullptr };
    QWidget* m_pane { nullptr };
    bool m_isReaderView { false };
    std::uint64_t m_recentStamp { 0 };
    ReaderContext& m_context;
    std::vector<std::string> m_recentPaths;
    QMenu* m_toolsMenu { nullptr };
    QMenu* m_optionsMenu { nullptr };
    QMenu* m_recentMenu { nullptr };
    QMenu* m_dictionariesMenu { nullptr };
    int m_fullscreenDepth { 0 };
    bool m_fullscreen { false };
    bool m_dictionaryMode { false };
    // The start-up command has run (with or without a book to show).
    bool m_startupEnded { false };
    std::unique_ptr<BookPreload> m_startupPreload;
    std::map<int, QAction*> m_actions;
    OpenDialog m_openDialog;
    // Commands wait here while a load runs, open requests while a dialog,
    // a command or a load does.
    RequestHold m_held { *this };
};

}
