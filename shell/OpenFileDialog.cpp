#include "shell/OpenFileDialog.h"

#include "shell/VEZEvodi.h"

#include "platform/ErrorReporter.h"
#include "sources/ArchivePath.h"
#include "sources/ZipArchive.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

static void initOpenDialogIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace zelbo {

namespace {

namespace fs = std::filesystem;

constexpr int IndexRole = Qt::UserRole; // the name's index in the listing, -1 for ".."
constexpr int FolderRole = Qt::UserRole + 1;
constexpr int ParentIndex = -1;
// The path text is never lower than this, so the list keeps its place on
// small screens; a larger font makes it taller.
constexpr int MinimumPathTextHeight = 18;

// The folder above `folder`: cut at the last '/', and '/' when that leaves
// nothing.
std::string parentFolder(const std::string& folder)
{
    auto cut = folder.rfind('/');
    if (cut == std::string::npos || cut == 0)
        return "/";
    return folder.substr(0, cut);
}

// `path` made absolute and tidy ("//", "." and a trailing '/' removed), so
// that ".." can go up by cutting at the last '/'.
std::string absoluteFolder(const std::string& path)
{
    fs::path result(path);
    if (result.is_relative()) {
        std::error_code error;
        fs::path here = fs::current_path(error);
        if (error)
            return {};
        result = here / result;
    }
    std::string text = result.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::string homeFolder()
{
    std::string home = QFile::encodeName(QDir::homePath()).toStdString();
    std::error_code error;
    if (home.empty() || home.front() != '/' || !fs::is_directory(home, error))
        return "/";
    return absoluteFolder(home);
}

// Where the dialog starts: the given folder when it exists, or a ZIP archive
// that exists; the home folder otherwise (an empty value, a place inside an
// archive, a folder that has gone).
std::string startingFolder(const std::string& start)
{
    if (!start.empty()) {
        std::string path = absoluteFolder(start);
        std::error_code error;
        auto status = fs::status(path, error);
        if (!path.empty() && !error) {
            if (fs::is_directory(status) || (fs::exists(status) && isArchiveName(path)))
                return path;
        }
    }
    return homeFolder();
}

QString displayName(const std::string& name, bool fromArchive)
{
    QByteArray bytes(name.data(), static_cast<qsizetype>(name.size()));
    // Archive names are UTF-8 already; names on disk are whatever the file
    // system holds, shown as Qt would name the file.
    return fromArchive ? QString::fromUtf8(bytes) : QFile::decodeName(bytes);
}

}

QIcon ImageStrip::icon(int index)
{
    initOpenDialogIcons();
    switch (index) {
    case Bookmark:
        return QIcon(QStringLiteral(":/icons/pen.svg"));
    case BookFile:
        return QIcon(QStringLiteral(":/icons/bookfile.svg"));
    case Folder:
        return QIcon(QStringLiteral(":/icons/folder.svg"));
    case Archive:
        return QIcon(QStringLiteral(":/icons/archive.svg"));
    case OtherFile:
        return QIcon(QStringLiteral(":/icons/otherfile.svg"));
    case Parent:
        return QIcon(QStringLiteral(":/icons/doublearrow.svg"));
    case Section:
        return QIcon(QStringLiteral(":/icons/arrow.svg"));
    default:
        return {};
    }
}

int imageForFileName(std::string_view name, bool insideArchive)
{
    if (isBookFileName(name))
        return ImageStrip::BookFile;
    if (!insideArchive && isArchiveName(name))
        return ImageStrip::Archive;
    return ImageStrip::OtherFile;
}

struct OpenFileDialog::Entry {
    int index;
    bool folder;
    QString text;
};

OpenFileDialog::OpenFileDialog(const SourceContext& context, const std::string& startFolder, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
{
    setWindowTitle(tr("Open file"));

    m_pathText = new QLineEdit(this);
    m_pathText->setReadOnly(true);
    m_pathText->setFocusPolicy(Qt::ClickFocus);

    m_list = new QTreeWidget(this);
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({ tr("File name") });
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setExpandsOnDoubleClick(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setIconSize(QSize(16, 16));
    m_list->installEventFilter(this);
    // Activation is the platform's: Enter, a double click, or a single tap
    // where the style says items open on one.
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) { activate(item); });
    m_list->setFocus();

    // A phone has no Escape or Enter key to end the dialog with.
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setFocusPolicy(Qt::NoFocus);
    for (QAbstractButton* button : m_buttons->buttons())
        button->setFocusPolicy(Qt::NoFocus);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &OpenFileDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &OpenFileDialog::reject);

    resize(parent ? parent->size() : QSize(320, 480));

    m_folder = startingFolder(startFolder);
    std::error_code error;
    if (fs::is_directory(m_folder, error) || !fs::exists(m_folder, error)) {
        fillList();
    } else if (!openArchive(m_folder)) {
        // An archive that cannot be read shows the folder it is in, rather
        // than an empty list the next start would come back to.
        m_folder = parentFolder(m_folder);
        fillList();
    }
}

OpenFileDialog::~OpenFileDialog() = default;

std::vector<std::string> OpenFileDialog::itemNames() const
{
    std::vector<std::string> names;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        int index = m_list->topLevelItem(row)->data(0, IndexRole).toInt();
        names.push_back(index == ParentIndex ? std::string("..") : m_names[static_cast<std::size_t>(index)]);
    }
    return names;
}

bool OpenFileDialog::activateItem(std::string_view name)
{
    auto names = itemNames();
    auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end())
        return false;
    QTreeWidgetItem* item = m_list->topLevelItem(static_cast<int>(found - names.begin()));
    m_list->setCurrentItem(item);
    activate(item);
    return true;
}

void OpenFileDialog::accept()
{
    if (QTreeWidgetItem* item = m_list->currentItem(); item && item->isSelected())
        activate(item);
}

void OpenFileDialog::done(int result)
{
    m_ended = true;
    QDialog::done(result);
}

bool OpenFileDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_list || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QTreeWidgetItem* selected = m_list->currentItem();
    if (selected && !selected->isSelected())
        selected = nullptr;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
        if (selected)
            activate(selected);
        return true;
    case Qt::Key_Left:
        if (QTreeWidgetItem* first = m_list->topLevelItem(0); first && first->data(0, IndexRole).toInt() == ParentIndex)
            activate(first);
        return true;
    default:
        return false;
    }
}

void OpenFileDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    int textHeight = std::max(MinimumPathTextHeight, m_pathText->sizeHint().height());
    // One pixel past the left, top and right edges, so the text's own frame
    // does not show there.
    m_pathText->setGeometry(-1, -1, width() + 2, textHeight + 1);
    const int buttonsHeight = m_buttons->sizeHint().height();
    const int margin = style()->pixelMetric(QStyle::PM_LayoutBottomMargin);
    m_buttons->setGeometry(margin, std::max(textHeight, height() - buttonsHeight - margin),
        std::max(0, width() - 2 * margin), buttonsHeight);
    m_list->setGeometry(0, textHeight, width(), std::max(0, m_buttons->y() - margin - textHeight));
    m_list->setColumnWidth(0, std::max(0, width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
    if (QTreeWidgetItem* item = m_list->currentItem())
        m_list->scrollToItem(item);
}

void OpenFileDialog::fillList()
{
    const bool inArchive = m_archive != nullptr;
    // Inside an archive, the archive and the folder within it.
    if (inArchive && m_folder.size() > m_archivePath.size())
        m_pathText->setText(displayName(m_archivePath, false) + displayName(m_folder.substr(m_archivePath.size()), true));
    else
        m_pathText->setText(displayName(inArchive ? m_archivePath : m_folder, false));
    m_list->clear();
    m_names.clear();

    std::vector<Entry> entries;
    auto add = [&](std::string name, bool folder) {
        entries.push_back({ static_cast<int>(m_names.size()), folder, displayName(name, inArchive) });
        m_names.push_back(std::move(name));
    };
    if (inArchive) {
        m_archive->beginListing();
        std::string name;
        bool folder = false;
        while (m_archive->nextEntry(name, folder))
            add(name, folder);
    } else {
        // A folder that cannot be read, or stops being readable half way,
        // lists what was read: nothing is reported.
        std::error_code error;
        fs::directory_iterator it(m_folder, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            std::string name = it->path().filename().string();
            // "." and "..", and the files and folders that are hidden.
            if (name.empty() || name.front() == '.')
                continue;
            std::error_code typeError;
            add(std::move(name), it->is_directory(typeError));
        }
    }

    std::sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
        if (a.folder != b.folder)
            return a.folder;
        int order = a.text.compare(b.text, Qt::CaseInsensitive);
        if (order != 0)
            return order < 0;
        return m_names[static_cast<std::size_t>(a.index)] < m_names[static_cast<std::size_t>(b.index)];
    });

    QList<QTreeWidgetItem*> items;
    auto makeItem = [&](const QString& text, int index, bool folder, int image) {
        auto* item = new QTreeWidgetItem(QStringList { text });
        item->setIcon(0, ImageStrip::icon(image));
        item->setData(0, IndexRole, index);
        item->setData(0, FolderRole, folder);
        item->setData(0, ImageRole, image);
        items.append(item);
    };
    if (m_folder.size() > 1 || inArchive)
        makeItem(QStringLiteral(".."), ParentIndex, true, ImageStrip::Folder);
    for (const auto& entry : entries) {
        int image = entry.folder ? ImageStrip::Folder
                                 : imageForFileName(m_names[static_cast<std::size_t>(entry.index)], inArchive);
        makeItem(entry.text, entry.index, entry.folder, image);
    }
    m_list->addTopLevelItems(items);
    if (!items.isEmpty())
        m_list->setCurrentItem(items.front());
}

void OpenFileDialog::activate(QTreeWidgetItem* item)
{
    if (!item || m_ended)
        return;
    // The item goes with the listing it belongs to: take what it says first.
    int index = item->data(0, IndexRole).toInt();
    bool folder = item->data(0, FolderRole).toBool();
    if (index == ParentIndex) {
        goUp();
        return;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= m_names.size())
        return;
    std::string name = m_names[static_cast<std::size_t>(index)];
    if (folder)
        enterFolder(name);
    else
        chooseFile(name);
}

void OpenFileDialog::goUp()
{
    std::string up;
    if (m_archive && m_folder.size() > m_archivePath.size())
        up = archivePathParent(m_folder);
    else
        up = parentFolder(m_folder);
    // Leaving the archive's top level leaves the archive.
    if (m_archive && !m_archive->changeDirectory(".."))
        closeArchive();
    m_folder = up;
    fillList();
}

void OpenFileDialog::enterFolder(const std::string& name)
{
    if (m_archive) {
        // A folder of the archive that cannot be entered keeps the dialog
        // where it is: names inside an archive never lead to folders of
        // this computer.
        if (m_archive->changeDirectory(name))
            m_folder = joinArchivePath(m_folder, name);
    } else {
        if (m_folder.empty() || m_folder.back() != '/')
            m_folder += '/';
        m_folder += name;
    }
    fillList();
}

void OpenFileDialog::chooseFile(const std::string& name)
{
    std::string path;
    if (m_archive) {
        path = joinArchivePath(m_folder, name);
    } else {
        path = m_folder;
        if (path.empty() || path.back() != '/')
            path += '/';
        path += name;
    }
    m_result = path;
    if (!m_archive && isArchiveName(path)) {
        openArchive(path);
        return;
    }
    if (m_archive)
        m_folder = m_archiveHolder;
    done(Accepted);
}

bool OpenFileDialog::openArchive(const std::string& path)
{
    std::unique_ptr<ZipArchive> archive;
    try {
        FileOpenError cause = FileOpenError::None;
        auto file = File::open(path, cause);
        if (file)
            archive = std::make_unique<ZipArchive>(std::move(file), m_context);
    } catch (const std::exception&) {
        archive.reset();
    }
    if (!archive) {
        reportError(m_context.reporter, "Can't open zip file");
        return false;
    }
    bool valid = false;
    try {
        valid = archive->readDirectory();
    } catch (const std::exception&) {
        // A read error half way, or a directory too large to hold.
        valid = false;
    }
    if (!valid) {
        reportError(m_context.reporter, "Invalid or unsupported ZIP file");
        return false;
    }
    std::string member;
    if (archive->singleMember(member)) {
        m_result = joinArchivePath(path, member);
        done(Accepted);
        return true;
    }
    m_archive = std::move(archive);
    m_archiveHolder = m_folder;
    m_archivePath = path;
    m_folder = path;
    fillList();
    return true;
}

void OpenFileDialog::closeArchive()
{
    m_archive.reset();
    m_archivePath.clear();
    m_archiveHolder.clear();
}

std::string showOpenDialog(const SourceContext& context, std::string& folder, QWidget* parent)
{
    OpenFileDialog dialog(context, folder, parent);
    if (!dialog.ended())
        dialog.exec();
    folder = dialog.currentFolder();
    return dialog.result() == QDialog::Accepted ? dialog.resultPath() : std::string();
}

void installOpenDialog(VEZEvodi& frame)
{
    frame.setOpenDialog([&frame](std::string& folder) { return showOpenDialog(frame.context(), folder, &frame); });
}

}
