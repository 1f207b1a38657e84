#include "shell/VEZEvodi.h"

#include "shell/BarIcons.h"
#include "shell/CommandLine.h"
#include "shell/DictionariesDialog.h"
#include "shell/FirstPagePreview.h"
#include "shell/LoadProgressWindow.h"
#include "shell/PlaceholderView.h"
#include "shell/ReaderApp.h"
#include "shell/ReaderView.h"
#include "shell/SettingsCommands.h"

#include "view/BookPaths.h"
#include "view/CommandIds.h"
#include "view/KeyMap.h"
#include "reading/Book.h"
#include "reading/BookPreload.h"
#include "reading/BookPreview.h"
#include "dictionary/DictionaryList.h"
#include "dictionary/HunspellStems.h"
#include "sources/ArchivePath.h"
#include "sources/DataSource.h"
#include "document/StyleTable.h"
#include "platform/ErrorReporter.h"
#include "platform/SettingsStore.h"
#include "qt/QtConversions.h"
#include "reading/FileState.h"

#include <QAction>
#include <QGuiApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QIcon>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace zelbo {

const QEvent::Type OpenRequestEvent::EventType = static_cast<QEvent::Type>(QEvent::registerEventType());

namespace {

constexpr int RecentFilesShown = 8;
// The smallest side of a control a finger hits reliably, in device-independent
// pixels, as the touch platforms' guidelines recommend (44 to 48).
constexpr int TouchTargetSize = 48;

// The command-bar buttons in their order, with their icons (by name, see
// BarIcons.h) and tool tips.
struct BarButton {
    int id;
    const char* icon;
    const char* toolTip;
};
constexpr BarButton BarButtons[] = {
    { command::ToolsMenuButton, "tools", "" },
    { command::OptionsMenuButton, "options", "" },
    { command::Back, "back", QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Back") },
    { command::Forward, "forward", QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Forward") },
    { command::Contents, "contents", QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Table of contents and bookmarks...") },
    { command::AddBookmark, "bookmark", QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Add a bookmark...") },
    { command::Find, "find", QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Find...") },
    { command::FindNext, "findnext", QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Find next") },
    { command::Copy, "copy", QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Copy") },
};

// A menu row: an item, a separator (id 0), or the place of a pop-up (id -1).
struct MenuRow {
    int id;
    const char* text;
};
constexpr int Separator = 0;
constexpr int PopUpHere = -1;

constexpr MenuRow ToolsRows[] = {
    { command::Copy, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Copy") },
    { Separator, nullptr },
    { command::Find, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Find...") },
    { command::FindNext, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Find next") },
    { Separator, nullptr },
    { command::Back, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Back") },
    { command::Forward, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Forward") },
    { Separator, nullptr },
    { command::AddBookmark, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Add bookmark...") },
    { command::Contents, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Contents...") },
    { Separator, nullptr },
    { PopUpHere, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Recent Files") },
    { command::Open, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Open...") },
    { command::About, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "About...") },
    { command::Exit, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Exit") },
};

constexpr MenuRow OptionsRows[] = {
    { command::Fullscreen, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Fullscreen") },
    { Separator, nullptr },
    { command::RotateRight, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Rotate right") },
    { command::RotateLeft, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Rotate left") },
    { Separator, nullptr },
    { command::FileFormat, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "File format...") },
    { command::Display, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Display...") },
    { command::Colors, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Colors...") },
    { command::Styles, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Styles...") },
    { command::Buttons, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Buttons...") },
    { command::Autoscroll, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Autoscroll...") },
    { PopUpHere, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "Dictionaries") },
    { command::General, QT_TRANSLATE_NOOP("zelbo::VEZEvodi", "General...") },
};

struct Accelerator {
    int id;
    QKeyCombination keys;
};
const Accelerator Accelerators[] = {
    { command::Copy, Qt::CTRL | Qt::Key_C },
    { command::Find, Qt::CTRL | Qt::Key_F },
    { command::FindNext, Qt::CTRL | Qt::Key_G },
    { command::FindNext, QKeyCombination(Qt::Key_F3) },
    { command::Open, Qt::CTRL | Qt::Key_O },
    { command::Exit, Qt::CTRL | Qt::Key_Q },
    { command::Back, Qt::ALT | Qt::Key_Left },
    { command::Forward, Qt::ALT | Qt::Key_Right },
};

// The command line that starts the reader as a dictionary.
constexpr std::string_view DictionaryOption = "-d";

// The first path start-up tries: the command line's; the empty book for the
// dictionary; without either, the most recent book (empty when there is none).
std::string firstStartupPath(const std::string& commandLine, const SettingsStore& settings)
{
    if (commandLine == DictionaryOption)
        return std::string(FileState::EmptyBookName);
    if (commandLine.empty())
        return FileState::mostRecentFile(settings);
    return commandLine;
}

// Whether a path is browsed in the Open file dialog rather than opened: an
// archive's, but not a member inside one that is named as an archive too,
// which the opener refuses with its own message.
bool browsedAsArchive(const std::string& path)
{
    return isArchiveName(path) && !namesArchiveMember(path);
}

// The bar's buttons for menus have no tool tip.
QString barToolTip(const BarButton& button)
{
    return *button.toolTip ? VEZEvodi::tr(button.toolTip) : QString();
}

}

VEZEvodi::VEZEvodi(ReaderContext& context)
    : VEZEvodi(context, nullptr)
{
}

VEZEvodi::VEZEvodi(ReaderContext& context, std::unique_ptr<BookPreload> startupPreload)
    : m_context(context)
    , m_startupPreload(std::move(startupPreload))
{
    initIconResources();
    setWindowTitle(tr("Zelbo Reader"));

    auto* placeholder = new PlaceholderView(this);
    m_pane = placeholder;
    setCentralWidget(placeholder);
    setFocusProxy(placeholder);

    buildCommandBar();
    buildMenus();
    // The tool tips are set last: the menus give the shared actions their
    // texts, which a tool tip would otherwise follow.
    for (const auto& button : BarButtons) {
        QAction* action = commandAction(button.id);
        action->setToolTip(barToolTip(button));
        if (auto* widget = m_commandBar->widgetForAction(action))
            widget->setToolTip(barToolTip(button));
    }
    updateCommandStates();
    if (auto* app = ReaderApp::instance()) {
        connect(app, &ReaderApp::idle, this, &VEZEvodi::updateCommandStates);
        // A message box that no command opened holds hand-overs too.
        connect(app, &ReaderApp::idle, this, [this] { m_held.release(); });
    }
}

VEZEvodi::~VEZEvodi()
{
    // The view saves the reading position and prunes the per-file states as
    // it goes; it must go while the frame is whole.
    if (m_isReaderView)
        delete takeCentralWidget();
}

QAction* VEZEvodi::makeAction(int id, const QString& text)
{
    if (auto found = m_actions.find(id); found != m_actions.end())
        return found->second;
    auto* action = new QAction(text, this);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { dispatchCommand(id); });
    // Accelerators work in full-screen mode too, where the bar is hidden.
    addAction(action);
    m_actions.emplace(id, action);
    return action;
}

QAction* VEZEvodi::commandAction(int id) const
{
    auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

void VEZEvodi::buildCommandBar()
{
    m_commandBar = new QToolBar(this);
    m_commandBar->setObjectName(QStringLiteral("commandBar"));
    m_commandBar->setMovable(false);
    m_commandBar->setFloatable(false);
    const bool touch = touchScreenPresent();
    const int iconSize = touch ? 24 : 16;
    m_commandBar->setIconSize(QSize(iconSize, iconSize));
    m_commandBar->setContextMenuPolicy(Qt::PreventContextMenu);
    for (const auto& button : BarButtons) {
        QAction* action = makeAction(button.id, QString());
        action->setIcon(barIcon(QString::fromLatin1(button.icon), iconSize, qApp->devicePixelRatio()));
        m_commandBar->addAction(action);
        if (QWidget* widget = m_commandBar->widgetForAction(action); widget && touch)
            widget->setMinimumSize(TouchTargetSize, TouchTargetSize);
    }
    addToolBar(Qt::TopToolBarArea, m_commandBar);
}

void VEZEvodi::buildMenus()
{
    m_toolsMenu = new QMenu(tr("Tools"), this);
    m_optionsMenu = new QMenu(tr("Options"), this);
    m_recentMenu = new QMenu(tr("Recent Files"), this);
    m_dictionariesMenu = new QMenu(tr("Dictionaries"), this);

    auto fill = [this](QMenu* menu, std::span<const MenuRow> rows, QMenu* popUp) {
        for (const auto& row : rows) {
            if (row.id == Separator) {
                menu->addSeparator();
            } else if (row.id == PopUpHere) {
                menu->addMenu(popUp);
            } else {
                QAction* action = makeAction(row.id, tr(row.text));
                // Shared with the command bar, which shows the icon only.
                action->setText(tr(row.text));
                action->setIconVisibleInMenu(false);
                menu->addAction(action);
            }
        }
    };
    fill(m_toolsMenu, ToolsRows, m_recentMenu);
    fill(m_optionsMenu, OptionsRows, m_dictionariesMenu);
    commandAction(command::Fullscreen)->setCheckable(true);
    for (const auto& accelerator : Accelerators) {
        QAction* action = commandAction(accelerator.id);
        auto shortcuts = action->shortcuts();
        shortcuts.append(QKeySequence(accelerator.keys));
        action->setShortcuts(shortcuts);
    }

    connect(m_toolsMenu, &QMenu::aboutToShow, this, &VEZEvodi::updateCommandStates);
    connect(m_optionsMenu, &QMenu::aboutToShow, this, &VEZEvodi::updateCommandStates);
    connect(m_recentMenu, &QMenu::aboutToShow, this, &VEZEvodi::fillRecentFiles);
    connect(m_dictionariesMenu, &QMenu::aboutToShow, this, &VEZEvodi::fillDictionaries);
    // What the menu shows until the first book is read.
    QAction* none = m_recentMenu->addAction(tr("No Files"));
    none->setData(command::NoFiles);
    none->setEnabled(false);
}

ReaderView* VEZEvodi::readerView() const
{
    return m_isReaderView ? static_cast<ReaderView*>(m_pane) : nullptr;
}

CommandTarget* VEZEvodi::paneCommands() const
{
    auto* view = readerView();
    return view ? &view->controller() : nullptr;
}

std::optional<CommandState> VEZEvodi::routedState(int id) const
{
    return routedCommandState(paneCommands(), *this, id);
}

void VEZEvodi::dispatchCommand(int id)
{
    RequestHold::Busy busy(m_held);
    routeCommand(paneCommands(), *this, id);
}

std::optional<CommandState> VEZEvodi::commandState(int id) const
{
    if (id >= command::RecentFirst && id <= command::RecentLast)
        return CommandState {};
    // The settings dialogs act on the open page: not before it is shown.
    if (isSettingsCommand(id))
        return m_isReaderView ? std::optional(CommandState {}) : std::nullopt;
    switch (id) {
    case command::Fullscreen:
        return CommandState { true, m_fullscreen };
    case command::StartupOpen:
    case command::ToolsMenuButton:
    case command::OptionsMenuButton:
    case command::Exit:
        return CommandState {};
    case command::Open:
        if (m_openDialog)
            return CommandState {};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

void VEZEvodi::runCommand(int id)
{
    if (id >= command::RecentFirst && id <= command::RecentLast) {
        openRecent(id - command::RecentFirst);
        return;
    }
    if (isSettingsCommand(id)) {
        if (auto* view = readerView())
            runSettingsCommand(id, m_context, *view);
        return;
    }
    switch (id) {
    case command::Fullscreen:
        m_autoscrollActive = false;
        m_fullscreen = !m_fullscreen;
        setFullscreen(m_fullscreen);
        updateCommandStates();
        break;
    case command::StartupOpen:
        // A book handed over while start-up asked for one is opened once the
        // asking is over, in place of the one it did not get.
        if (!startupOpen() && !m_held.holdsBook())
            close();
        m_startupEnded = true;
        // The window's icon (four sizes to decode) waits until the first
        // page is painted: it is posted after the page's repaint.
        QMetaObject::invokeMethod(
            this, [this] { setWindowIcon(readerWindowIcon(qApp->devicePixelRatio())); }, Qt::QueuedConnection);
        break;
    case command::ToolsMenuButton:
    case command::OptionsMenuButton:
        popUpMenu(id);
        break;
    case command::Open:
        openWithDialog();
        break;
    case command::Exit:
        close();
        break;
    default:
        break;
    }
}

void VEZEvodi::updateCommandStates()
{
    for (const auto& [id, action] : m_actions) {
        auto state = routedState(id);
        action->setEnabled(state && state->enabled);
        if (action->isCheckable())
            action->setChecked(state && state->checked);
    }
}

void VEZEvodi::popUpMenu(int id)
{
    m_autoscrollActive = false;
    QMenu* menu = id == command::ToolsMenuButton ? m_toolsMenu : m_optionsMenu;
    auto* button = qobject_cast<QToolButton*>(m_commandBar->widgetForAction(commandAction(id)));
    if (!menu || !button)
        return;
    updateCommandStates();
    button->setDown(true);
    menu->exec(button->mapToGlobal(button->rect().bottomLeft()));
    button->setDown(false);
}

void VEZEvodi::fillRecentFiles()
{
    RecentFiles recent = FileState::recentFiles(RecentFilesShown, m_context.settings);
    m_recentPaths = recent.paths;
    if (recent.newestStamp == m_recentStamp)
        return;
    m_recentStamp = recent.newestStamp;
    m_recentMenu->clear();
    for (std::size_t i = 0; i < m_recentPaths.size(); ++i) {
        int id = command::RecentFirst + static_cast<int>(i);
        QAction* action = m_recentMenu->addAction(toQString(fileNamePart(m_recentPaths[i])));
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { dispatchCommand(id); });
    }
    if (m_recentPaths.empty()) {
        QAction* none = m_recentMenu->addAction(tr("No Files"));
        none->setData(command::NoFiles);
        none->setEnabled(false);
    }
}

void VEZEvodi::fillDictionaries()
{
    m_dictionariesMenu->clear();
    const auto items = dictionaryMenuItems(loadDictionaryList(m_context.settings),
        static_cast<std::size_t>(command::DictionaryLast - command::DictionaryFirst + 1));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int id = command::DictionaryFirst + static_cast<int>(i);
        QAction* action = m_dictionariesMenu->addAction(toQString(items[i].text));
        action->setData(id);
        action->setCheckable(true);
        action->setChecked(items[i].checked);
        auto state = routedState(id);
        action->setEnabled(state && state->enabled);
        connect(action, &QAction::triggered, this, [this, id] { dispatchCommand(id); });
    }
    if (!items.empty())
        m_dictionariesMenu->addSeparator();
    QAction* configure = m_dictionariesMenu->addAction(tr("Configure..."));
    configure->setData(command::ConfigureDictionaries);
    auto state = routedState(command::ConfigureDictionaries);
    configure->setEnabled(state && state->enabled);
    connect(configure, &QAction::triggered, this, [this] { dispatchCommand(command::ConfigureDictionaries); });
}

void VEZEvodi::configureDictionaries()
{
    m_autoscrollActive = false;
    DictionariesDialog dialog(m_context.settings, m_context.reporter, m_openDialog, systemHunspellFolders(), this);
    dialog.exec();
}

void VEZEvodi::openRecent(int index)
{
    if (index < 0 || index >= static_cast<int>(m_recentPaths.size()))
        return;
    std::string path = m_recentPaths[static_cast<std::size_t>(index)];
    ErrorWatch watch(m_context.reporter);
    auto book = openBook(path);
    if (!book) {
        if (!watch.reported())
            reportError(m_context.reporter, "Can't open file '%s'", path.c_str());
        return;
    }
    if (m_isReaderView)
        showBook(std::move(book), path);
}

void VEZEvodi::openWithDialog()
{
    if (!m_openDialog)
        return;
    std::string stored = getSetting(m_context.settings, settings::OpenPath);
    std::string folder = stored;
    std::string path = m_openDialog(folder);
    if (folder != stored)
        m_context.settings.writeString(settings::section::Parameters, settings::OpenPath.name, folder);
    openPathInView(path);
}

std::unique_ptr<Book> VEZEvodi::openBook(const std::string& path, std::unique_ptr<BookPreload> preload)
{
    // The book asked for may be the one shown, which then opens where the
    // reader is, not where it was last written.
    if (auto* view = readerView())
        view->controller().savePosition();
    // Kept in the per-file state, the path must name the book from any folder.
    return Book::open(
        m_context, absoluteBookPath(path), loadProgressFactory(this), m_context.indexCache, std::move(preload));
}

std::unique_ptr<BookPreload> VEZEvodi::startupPreload(SettingsStore& settings, const std::string& commandLine)
{
    std::string path = firstStartupPath(commandLine, settings);
    // An archive is browsed first; a big book gets a first-page preview.
    if (path.empty() || isArchiveName(path))
        return nullptr;
    return BookPreload::start(settings, blockSizeSetting(settings), absoluteBookPath(path), PreviewLimits {}.minimumSize);
}

bool VEZEvodi::startupBookLoaded() const
{
    return m_startupPreload && m_startupPreload->ended();
}

bool VEZEvodi::isAccelerator(const QKeyEvent& event)
{
    QKeyCombination pressed(event.modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(event.key()));
    for (const auto& accelerator : Accelerators) {
        if (accelerator.keys == pressed)
            return true;
    }
    return false;
}

void VEZEvodi::showBook(std::unique_ptr<Book> book, const std::string& path)
{
    if (auto* view = readerView()) {
        view->setBook(std::move(book));
        m_dictionaryMode = false;
        setWindowTitle(toQString(fileNamePart(path)));
    }
}

bool VEZEvodi::openPathInView(const std::string& path)
{
    if (path.empty())
        return false;
    std::string tried = path;
    ErrorWatch watch(m_context.reporter);
    auto book = openBook(tried);
    if (!book && isQuoted(tried)) {
        tried = tried.substr(1, tried.size() - 2);
        book = openBook(tried);
    }
    if (!book) {
        // A cause already reported while opening is the one message.
        if (!watch.reported())
            reportError(m_context.reporter, "Can't open file '%s'", tried.c_str());
        return false;
    }
    if (!m_isReaderView) {
        if (!m_startupEnded)
            return true;
        // Start-up ended without a book; this one is the first.
        installReaderView(std::move(book));
        setWindowTitle(toQString(fileNamePart(tried)));
        return true;
    }
    showBook(std::move(book), tried);
    return true;
}

bool VEZEvodi::startupOpen()
{
    loadStyleTable(m_context.styles, m_context.settings);
    std::string commandLine;
    QStringList notOpened;
    if (auto* app = ReaderApp::instance()) {
        commandLine = app->commandLine().toStdString();
        notOpened = app->notOpened();
    }
    m_dictionaryMode = commandLine == DictionaryOption;
    std::string path = firstStartupPath(commandLine, m_context.settings);

    bool retried = false;
    bool failed = false;
    std::unique_ptr<Book> book;
    for (;;) {
        if (browsedAsArchive(path)) {
            path = chooseInArchive(path);
        } else if (path.empty()) {
            std::string stored = getSetting(m_context.settings, settings::OpenPath);
            std::string folder = stored;
            if (m_openDialog) {
                path = m_openDialog(folder);
                if (folder != stored)
                    m_context.settings.writeString(settings::section::Parameters, settings::OpenPath.name, folder);
            }
        }
        if (path.empty()) {
            // After a book that did not open, its failure is what was reported.
            if (!failed)
                reportError(m_context.reporter, "No file name provided on the command line, and no recent files found.");
            return false;
        }
        ErrorWatch watch(m_context.reporter);
        showFirstPage(path);
        book = openBook(path, std::move(m_startupPreload));
        if (book)
            break;
        // A book that did not open shows nothing of itself, not even while
        // its message is up.
        dropFirstPage();
        if (!retried && isQuoted(path)) {
            retried = true;
            path = path.substr(1, path.size() - 2);
            showFirstPage(path);
            book = openBook(path);
            if (book)
                break;
            dropFirstPage();
        }
        // A cause already reported while opening is the one message.
        if (!watch.reported())
            reportError(m_context.reporter, "Can't open file '%s'", path.c_str());
        failed = true;
        path.clear();
    }

    installReaderView(std::move(book));
    if (m_dictionaryMode) {
        setWindowTitle(tr("Dictionary"));
        if (!readerView()->controller().showDictionary())
            return false;
    } else {
        setWindowTitle(toQString(fileNamePart(path)));
    }
    // Said from the event loop once the first book shows: start-up may run
    // before the loop does, where a message box would keep a termination
    // signal waiting.
    if (!notOpened.isEmpty())
        QMetaObject::invokeMethod(this, [this, notOpened] { reportNotOpened(notOpened); }, Qt::QueuedConnection);
    return true;
}

std::string VEZEvodi::chooseInArchive(const std::string& archive)
{
    if (!m_openDialog)
        return {};
    std::string folder = archive;
    std::string path = m_openDialog(folder);
    if (folder != archive)
        m_context.settings.writeString(settings::section::Parameters, settings::OpenPath.name, folder);
    return path;
}

void VEZEvodi::openHandedOver(const std::string& path)
{
    // A file manager hands over an archive as it would a book: it is browsed
    // as one named at start-up is, never opened as a text. Before the first
    // book shows, the start-up itself may be asking.
    if (!browsedAsArchive(path)) {
        openPathInView(path);
        return;
    }
    if (!m_isReaderView)
        return;
    std::string chosen = chooseInArchive(path);
    if (!chosen.empty())
        openPathInView(chosen);
}

void VEZEvodi::showFirstPage(const std::string& path)
{
    auto* placeholder = dynamic_cast<PlaceholderView*>(m_pane);
    if (!placeholder || m_isReaderView || m_dictionaryMode)
        return;
    QImage page = firstPagePreview(
        m_context, absoluteBookPath(path), placeholder->size(), placeholder->devicePixelRatioF());
    if (page.isNull())
        return;
    placeholder->setPreview(std::move(page));
    // Now: the load that follows keeps the event loop waiting.
    placeholder->repaint();
}

void VEZEvodi::dropFirstPage()
{
    if (auto* placeholder = dynamic_cast<PlaceholderView*>(m_pane); placeholder && placeholder->hasPreview())
        placeholder->setPreview(QImage());
}

void VEZEvodi::installReaderView(std::unique_ptr<Book> book)
{
    auto* view = new ReaderView(*this);
    QWidget* placeholder = takeCentralWidget();
    setCentralWidget(view);
    setFocusProxy(view);
    m_pane = view;
    m_isReaderView = true;
    delete placeholder;
    view->start();
    view->setBook(std::move(book));
    if (isActiveWindow()) {
        view->setFocus();
        m_context.keys.setHotKeyWindow(&view->controller());
    }
}

void VEZEvodi::receiveHandOver(const QString& commandLine)
{
    const CommandLine line = CommandLine::fromHandOver(commandLine);
    if (line.book != QStringLiteral("-d") || !line.notOpened.isEmpty()) {
        std::optional<QString> path;
        if (!line.book.isEmpty() && line.book != QStringLiteral("-d"))
            path = line.book;
        QCoreApplication::postEvent(this, new OpenRequestEvent(std::move(path), line.notOpened));
    }
    // Brought to the front for every start, with or without a path.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void VEZEvodi::reportNotOpened(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Each named as "Can't open file" names a path.
    const std::string list = (QLatin1Char('\'') + paths.join(QStringLiteral("', '")) + QLatin1Char('\'')).toStdString();
    reportError(m_context.reporter, "One book opens at a time; not opened: %s", list.c_str());
}

void VEZEvodi::setFullscreen(bool on)
{
    if (m_fullscreenDepth != 0)
        return;
    ++m_fullscreenDepth;
    if (on) {
        m_commandBar->hide();
        if (!isFullScreen())
            showFullScreen();
    } else {
        m_commandBar->show();
        if (isFullScreen())
            showNormal();
    }
    --m_fullscreenDepth;
}

bool VEZEvodi::event(QEvent* event)
{
    if (event->type() == LoadProgressWindow::LoadsFinished) {
        // Requests that arrived while a progress window was being painted
        // run now, one after another, never inside the load.
        m_held.release();
        return true;
    }
    if (m_held.holds(*event))
        return true;
    if (event->type() == CommandEvent::EventType) {
        dispatchCommand(static_cast<CommandEvent*>(event)->id());
        return true;
    }
    if (event->type() == OpenRequestEvent::EventType) {
        RequestHold::Busy busy(m_held);
        const auto& request = *static_cast<OpenRequestEvent*>(event);
        if (request.path())
            openHandedOver(request.path()->toStdString());
        reportNotOpened(request.notOpened());
        // Start-up waited for this book; with none shown, there is nothing
        // left to read.
        if (!m_isReaderView && !m_held.holdsBook() && m_startupEnded)
            close();
        return true;
    }
    return QMainWindow::event(event);
}

void VEZEvodi::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow()) {
        setFullscreen(m_fullscreen);
        if (auto* view = readerView()) {
            view->setFocus();
            m_context.keys.setHotKeyWindow(&view->controller());
        }
    } else {
        // The choice stays: the window fills the screen again when it is
        // active again.
        setFullscreen(false);
        m_context.keys.setHotKeyWindow(nullptr);
    }
}

}
