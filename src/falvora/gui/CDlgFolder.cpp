/*
 * Lets the user pick a folder from a tree that reads the disk only as far as it is opened.
 * Initialisation works out the start folder and the roots, then SelectRoot and FillRoot build the
 * tree and FillFolder adds one level at a time, going deeper only along m_chain. Selecting an item
 * writes its path to the edit box, and OK returns whatever that box holds. Paths are compared as
 * text, so they must all have the form Normal and Join produce. BrowseForFolder at the end asks
 * through AskFileName and does not use this dialog.
 */
#include "falvora/gui/CDlgFolder.h"

#include "app/SettingsDialogRules.h"
#include "data/gui/FileDialogs.h"
#include "platform/Folders.h"
#include "platform/gui/WaitCursor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Works on the text alone, without touching the disk: "/a/./b/../c/" becomes "/a/c". The size test
// keeps "/" from being stripped to nothing.
std::string Normal(const fs::path& p)
{
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// The root already ends in a slash; without this case "/" and "home" would give "//home", which
// matches no normalised path.
std::string Join(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Whether `path` is `root` or lies below it.
bool IsUnder(const std::string& path, const std::string& root)
{
    if (root == "/")
        return !path.empty() && path[0] == '/';
    // The character after the root must be a slash, otherwise "/data2" would count as lying below
    // "/data".
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// The sub-folders of a folder, sorted; none when it cannot be listed.
std::vector<std::string> SubFolders(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return names;
    // A listing that fails midway keeps the names read so far, and an entry whose type cannot be
    // read is skipped. Links to folders count as folders, because is_directory follows them.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        std::error_code ec2;
        if (!it->is_directory(ec2) || ec2)
            continue;
        const std::string name = it->path().filename().string();
        if (name == "." || name == "..")
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Whether a folder has at least one sub-folder (it then shows an expand
// button; its sub-folders are listed when it is expanded).
bool HasSubFolder(const std::string& path)
{
    std::error_code ec;
    fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return false;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return false;
        std::error_code ec2;
        if (it->is_directory(ec2) && !ec2)
            return true;
    }
    return false;
}

}  // namespace

CDlgFolder::CDlgFolder(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Folder Name");
    auto* driveLabel = new QLabel("Drive", this);
    driveLabel->setGeometry(10, 10, 60, 20);
    m_drives = new QComboBox(this);
    m_drives->setObjectName("1000");
    m_drives->setGeometry(70, 8, 260, 24);
    auto* folderLabel = new QLabel("Folder", this);
    folderLabel->setGeometry(10, 40, 60, 20);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("1279");
    m_tree->setGeometry(10, 60, 320, 260);
    m_tree->setHeaderHidden(true);
    auto* nameLabel = new QLabel("Folder Name", this);
    nameLabel->setGeometry(10, 326, 100, 20);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName("1280");
    m_edit->setGeometry(10, 346, 320, 24);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setGeometry(340, 10, 90, 28);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    cancel->setGeometry(340, 44, 90, 28);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The activated signal comes only from a choice by the user, so setCurrentIndex in SelectRoot
    // does not call back here.
    connect(m_drives, &QComboBox::activated, this, [this](int index) { SelectRoot(index); });
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // FillFolder may expand children itself; with signals blocked that does not re-enter this
        // handler. Each expansion lists the folder again, so changes on disk show up.
        const QSignalBlocker block(m_tree);
        FillFolder(item, FullPath(item), 0);
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
                if (!item)
                    return;
                m_folder = FullPath(item);
                m_edit->setText(QString::fromStdString(m_folder));
            });
    setFixedSize(440, 380);
}

void CDlgFolder::showEvent(QShowEvent* event)
{
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgFolder::OnInitDialog()
{
    m_initialised = true;
    // The start folder and m_chain must be ready before SelectRoot, since filling the tree uses
    // both.
    m_initial = Normal(InitialFolderFor(m_folder));
    m_chain = FolderChain(m_initial);
    m_roots = {"/", Normal(folders::DataRoot())};
    // unique drops only neighbouring duplicates, so the list is sorted first. If the data root is
    // "/" itself, one entry remains.
    std::sort(m_roots.begin(), m_roots.end());
    m_roots.erase(std::unique(m_roots.begin(), m_roots.end()), m_roots.end());
    m_drives->clear();
    for (const std::string& r : m_roots)
        m_drives->addItem(QString::fromStdString("[- " + r + " -]"));
    // The deepest root that holds the initial folder, else the first.
    int chosen = 0;
    std::size_t best = 0;
    // For "/data/run1" with roots "/" and "/data", both match, and the longer one, of length 5,
    // replaces the one of length 1.
    for (std::size_t k = 0; k < m_roots.size(); ++k)
        if (IsUnder(m_initial, m_roots[k]) && m_roots[k].size() >= best) {
            chosen = int(k);
            best = m_roots[k].size();
        }
    // Set before the tree is built, because FillRoot changes the text only when it finds the
    // folder; a start folder not in the tree thus stays in the box.
    m_edit->setText(QString::fromStdString(m_initial));
    m_folder = m_initial;
    SelectRoot(chosen);
}

void CDlgFolder::SelectRoot(int index)
{
    if (index < 0 || index >= int(m_roots.size()))
        return;
    m_currentRoot = index;
    m_drives->setCurrentIndex(index);
    FillRoot();
}

void CDlgFolder::FillRoot()
{
    dialogs::WaitCursor wait;
    // Clearing and filling would otherwise report changes of the current item and expansions while
    // the tree is half built. This is also why the folder and the edit box are updated by hand
    // below.
    const QSignalBlocker blockTree(m_tree);
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree);
    root->setText(0, QString::fromStdString(m_roots[std::size_t(m_currentRoot)]));
    root->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
    FillFolder(root, m_roots[std::size_t(m_currentRoot)], 0);
    root->setExpanded(true);
    // The initial folder (or the root itself) becomes the selected item.
    QTreeWidgetItem* selected = nullptr;
    // Searches only items already created; that can reach the start folder because FillFolder has
    // opened the folders in m_chain. m_initial does not follow later selections, so changing the
    // drive looks for the start folder again.
    std::function<void(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* item) {
        if (FullPath(item) == m_initial)
            selected = item;
        for (int k = 0; k < item->childCount() && !selected; ++k) find(item->child(k));
    };
    find(root);
    if (selected) {
        m_tree->setCurrentItem(selected);
        m_folder = FullPath(selected);
        m_edit->setText(QString::fromStdString(m_folder));
    }
}

void CDlgFolder::FillFolder(QTreeWidgetItem* item, const std::string& path, int flag)
{
    // Old children are deleted first, so filling an item twice does not duplicate them.
    qDeleteAll(item->takeChildren());
    if (flag == 1) {
        // One level deep: enough to know whether the item can be expanded.
        item->setChildIndicatorPolicy(HasSubFolder(path)
                                          ? QTreeWidgetItem::ShowIndicator
                                          : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        return;
    }
    // Undoes the forced indicator of an earlier probe: if the sub-folders have vanished since, the
    // expand button goes too.
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    for (const std::string& name : SubFolders(path)) {
        auto* child = new QTreeWidgetItem(item);
        child->setText(0, QString::fromStdString(name));
        child->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        const std::string full = Join(path, name);
        // Folders on the chain are listed and opened at once, and the recursion goes on below
        // them; the others are only probed, which keeps large trees quick to show.
        if (std::find(m_chain.begin(), m_chain.end(), full) != m_chain.end()) {
            FillFolder(child, full, 0);
            child->setExpanded(true);
        } else {
            FillFolder(child, full, 1);
        }
    }
}

std::string CDlgFolder::FullPath(const QTreeWidgetItem* item) const
{
    std::vector<std::string> names;
    for (const QTreeWidgetItem* i = item; i; i = i->parent())
        names.push_back(i->text(0).toStdString());
    // Names are collected from the item upwards, so the root comes last, and its text is a full
    // path. {"run1", "/data"} gives "/data/run1". The item must not be null, or there would be no
    // last name.
    std::string path = names.back();  // the root
    for (auto it = names.rbegin() + 1; it != names.rend(); ++it) path = Join(path, *it);
    return path;
}

void CDlgFolder::OnOK()
{
    // The edit box decides, not the tree selection, so a typed path is returned as typed.
    m_folder = m_edit->text().toStdString();
    accept();
}

int BrowseForFolder(QWidget* owner, const char* initialFolder, std::string& buffer,
                    std::size_t bufferSize)
{
    FileDialogRequest r;
    r.folder = true;
    r.title = "Select Folder Name";
    // A null or empty initial folder leaves the request without a default name.
    if (initialFolder && *initialFolder)
        r.defaultName = InitialFolderFor(initialFolder).string();
    return BrowseForFolderResult(AskFileName(owner, r), buffer, bufferSize);
}
