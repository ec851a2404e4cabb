/*
 * Lets the user pick a data file: the tree chooses a folder, the folder fills the file list, and
 * the selected file fills the header list. The names on show belong to m_folder, so each change of
 * m_folder is followed by ListFiles. ShowUserFolder sets the starting folder and m_chain, the
 * folders to open on the way to it, then BuildTree and FillLevel load the tree a little at a time.
 * m_treeReady separates the user's expansions from those made while filling. Settings are read in
 * the constructor; the destructor writes them back, except "AutoRef", which is written at each
 * click.
 */
#include "view/gui/CDataLstView.h"

#include "app/CTarqoApp.h"
#include "data/CRmData.h"
#include "platform/Folders.h"
#include "platform/Profile.h"
#include "view/FileListRules.h"
#include "view/gui/CTarqoView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeWidget>

namespace fl = view::filelist;

namespace {
// Items show bare folder names, so the full path is kept under this role for PathOf to read back.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr const char* kTarqo = "Tarqo";

std::vector<std::string> MountedVolumes()
{
    std::vector<std::string> out;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
        if (s.isValid() && s.isReady())
            out.push_back(s.rootPath().toStdString());
    // "/" goes in front when it was not reported, so the result is never empty: {"/media/usb"}
    // becomes {"/", "/media/usb"}.
    if (std::find(out.begin(), out.end(), "/") == out.end())
        out.insert(out.begin(), "/");
    return out;
}
}  // namespace

CDataLstView::CDataLstView(CTarqoView& view, platform::Profile& profile, QWidget* parent,
                           std::vector<std::string> volumes)
    : QWidget(parent), m_view(view), m_profile(profile), m_volumes(std::move(volumes))
{
    setObjectName("CDataLstView");
    if (m_volumes.empty())
        m_volumes = MountedVolumes();
    volumeList = new QComboBox(this);
    // A long mount point must not widen the page: the Format box beside it
    // would be cut off at the column's default width.
    volumeList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    volumeList->setMinimumContentsLength(8);
    // Entries keep the order of m_volumes, because OnVolumeChosen uses the combo index directly as
    // an index into it.
    for (const std::string& v : m_volumes) volumeList->addItem(QString::fromStdString(fl::VolumeText(v)));
    kindList = new QComboBox(this);
    for (const char* k : fl::kDataKinds) kindList->addItem(k);
    folderByDate = new QCheckBox("sort by date modified", this);
    fileByDate = new QCheckBox("sort by date modified", this);
    tree = new QTreeWidget(this);
    tree->setHeaderHidden(true);
    fileList = new QListWidget(this);
    headerList = new QListWidget(this);
    auto* pexmora = new QPushButton("Pexmora ", this);
    auto* glimsett = new QPushButton("Glimsett", this);
    compact2048 = new QCheckBox("compact 2048 frm", this);
    autoReference = new QCheckBox("Auto Reference", this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Drive", this), 0, 0);
    grid->addWidget(volumeList, 0, 1);
    grid->addWidget(new QLabel("Format", this), 0, 2);
    grid->addWidget(kindList, 0, 3);
    grid->addWidget(new QLabel("Folder", this), 1, 0);
    grid->addWidget(folderByDate, 1, 1, 1, 3);
    grid->addWidget(tree, 2, 0, 1, 4);
    grid->addWidget(new QLabel("File List", this), 3, 0);
    grid->addWidget(fileByDate, 3, 1, 1, 3);
    grid->addWidget(fileList, 4, 0, 1, 4);
    grid->addWidget(pexmora, 5, 0);
    grid->addWidget(glimsett, 5, 1);
    grid->addWidget(compact2048, 5, 2);
    grid->addWidget(autoReference, 5, 3);
    // Under "Auto Reference", free to reach into the column before it.
    grid->addWidget(new QLabel("( for CDS/FPN mode)", this), 6, 2, 1, 2, Qt::AlignRight);
    grid->addWidget(new QLabel("Header", this), 7, 0);
    grid->addWidget(headerList, 8, 0, 1, 4);

    // The stored number is a row of kindList. Anything outside 0 to kDataKindCount - 1, such as
    // -1, selects the first kind.
    const int kind = m_profile.GetInt(kTarqo, "DataKind", 0);
    kindList->setCurrentIndex(kind >= 0 && kind < fl::kDataKindCount ? kind : 0);
    folderByDate->setChecked(m_profile.GetInt(kTarqo, "FolderSort", 0) != 0);
    fileByDate->setChecked(m_profile.GetInt(kTarqo, "FileSort", 0) != 0);
    compact2048->setChecked(false);
    const int autoRef = m_profile.GetInt(kTarqo, "AutoRef", 0);
    autoReference->setChecked(autoRef != 0);
    // The application keeps the setting too: a new canvas takes it from there.
    m_view.m_autoReference = autoRef != 0 ? 1 : 0;
    CTarqoApp::Instance().m_autoReference = m_view.m_autoReference;

    // activated and clicked report user actions only, so the setCurrentIndex in ShowUserFolder
    // does not build the tree a second time.
    connect(volumeList, &QComboBox::activated, this, [this](int i) { OnVolumeChosen(i); });
    connect(kindList, &QComboBox::activated, this, [this] { ListFiles(); });
    // A new folder order goes through ShowUserFolder, so m_folder and the file list return to the
    // user's folder along with the tree.
    connect(folderByDate, &QCheckBox::clicked, this, [this] { ShowUserFolder(); });
    connect(fileByDate, &QCheckBox::clicked, this, [this] { ListFiles(); });
    connect(tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnFolderActivated(item); });
    // The level is read again at each expansion by the user. While m_treeReady is false the code
    // itself is expanding an item it has just filled, and a refill here would throw those children
    // away.
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (m_treeReady)
            FillLevel(item, PathOf(item), false);
    });
    connect(fileList, &QListWidget::currentRowChanged, this, [this] { OnFileSelected(); });
    connect(fileList, &QListWidget::itemDoubleClicked, this, [this] { OnFileActivated(); });
    connect(autoReference, &QCheckBox::clicked, this, [this] { OnAutoReference(); });
    connect(pexmora, &QPushButton::clicked, this,
            [this] { CTarqoApp::Instance().OpenThumbnailBrowser(m_folder); });
    connect(glimsett, &QPushButton::clicked, this,
            [this] { CTarqoApp::Instance().OpenDataViewer(m_folder); });

    // Comes last because it reads the kind and both sort boxes, which must be restored by now.
    ShowUserFolder();
}

// The child widgets still exist in this body, since QWidget deletes them afterwards. The profile
// must outlive the page.
CDataLstView::~CDataLstView()
{
    m_profile.WriteString(kTarqo, "DirName", m_folder);
    m_profile.WriteInt(kTarqo, "DataKind", kindList->currentIndex());
    m_profile.WriteInt(kTarqo, "FolderSort", folderByDate->isChecked() ? 1 : 0);
    m_profile.WriteInt(kTarqo, "FileSort", fileByDate->isChecked() ? 1 : 0);
}

void CDataLstView::ShowUserFolder()
{
    m_folder = CTarqoApp::Instance().GetUserDataFolder();
    if (m_folder.empty()) {
        const std::string stored = m_profile.GetString(kTarqo, "DirName", "");
        m_folder = stored.empty() ? folders::DataRoot().string()
                                  : folders::MapWindowsPath(stored).string();
    }
    // Trailing slashes are dropped before paths are compared: "/data/run1//" becomes "/data/run1".
    // The size test keeps a plain "/" whole.
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
    const std::string root = fl::VolumeOf(m_folder, m_volumes);
    m_chain = fl::FolderChain(m_folder, root);
    // findText gives -1 when no entry matches, and the box then shows no drive.
    const int index = volumeList->findText(QString::fromStdString(fl::VolumeText(root)));
    volumeList->setCurrentIndex(index);
    BuildTree(root);
    ListFiles();
}

void CDataLstView::OnVolumeChosen(int index)
{
    if (index < 0 || std::size_t(index) >= m_volumes.size())
        return;
    // Another volume rebuilds the tree only; the folder and its files stay.
    BuildTree(m_volumes[std::size_t(index)]);
}

// Replaces the whole tree by one root item. m_treeReady stays false until the root is expanded, so
// that expansion does not fill it again.
void CDataLstView::BuildTree(const std::string& root)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_treeReady = false;
    tree->clear();
    auto* item = new QTreeWidgetItem(tree, {QString::fromStdString(root)});
    item->setData(0, kPathRole, QString::fromStdString(root));
    FillLevel(item, root, false);
    item->setExpanded(true);
    m_treeReady = true;
    QApplication::restoreOverrideCursor();
}

// Replaces the children of item by the subfolders of path. With prefill false, each child also
// gets its own children, so the view can show that it opens; with prefill true the descent stops
// here, except along m_chain. The item itself survives, but pointers to its old children become
// invalid.
void CDataLstView::FillLevel(QTreeWidgetItem* item, const std::string& path, bool prefill)
{
    // Calls nest, so the earlier value is put back at the end: inside BuildTree the flag stays
    // false throughout.
    const bool ready = m_treeReady;
    m_treeReady = false;
    qDeleteAll(item->takeChildren());
    for (const std::string& name : fl::SubFolders(path, folderByDate->isChecked())) {
        auto* child = new QTreeWidgetItem(item, {QString::fromStdString(name)});
        const std::string childPath = fl::ChildPath(path, name);
        child->setData(0, kPathRole, QString::fromStdString(childPath));
        // A folder on m_chain is filled and opened at once, however deep it lies. The first entry
        // of the chain becomes the current item.
        const auto at = std::find(m_chain.begin(), m_chain.end(), childPath);
        if (at != m_chain.end()) {
            FillLevel(child, childPath, false);
            child->setExpanded(true);
            if (at == m_chain.begin())
                tree->setCurrentItem(child);
        } else if (!prefill) {
            FillLevel(child, childPath, true);
        }
    }
    m_treeReady = ready;
}

std::string CDataLstView::PathOf(QTreeWidgetItem* item) const
{
    return item ? item->data(0, kPathRole).toString().toStdString() : std::string();
}

QTreeWidgetItem* CDataLstView::SelectedFolderItem() const
{
    return tree->currentItem();
}

// Only m_folder changes; m_chain keeps the path set by the last ShowUserFolder, and a later
// rebuild of the tree opens along that path.
void CDataLstView::OnFolderActivated(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_folder = PathOf(item);
    ListFiles();
}

void CDataLstView::ListFiles()
{
    fileList->clear();
    for (const std::string& name :
         fl::ListDataFiles(m_folder, kindList->currentIndex(), fileByDate->isChecked()))
        fileList->addItem(QString::fromStdString(name));
}

void CDataLstView::OnFileSelected()
{
    headerList->clear();
    QListWidgetItem* item = fileList->currentItem();
    // Without a current item, as after ListFiles has cleared the list, the header list just stays
    // empty.
    if (!item)
        return;
    // The item text must remain the bare file name, because here and in OnFileActivated it is
    // joined to m_folder.
    const std::string path = fl::ChildPath(m_folder, item->text().toStdString());
    // A temporary measurement reads the header; it allocates no frame store.
    CRmData preview(path);
    preview.m_state = DATA_STATE_FILE;
    std::vector<std::string> lines;
    preview.GetHeaderText(lines);
    for (const std::string& l : lines) headerList->addItem(QString::fromStdString(l));
}

void CDataLstView::OnFileActivated()
{
    QListWidgetItem* item = fileList->currentItem();
    if (!item)
        return;
    // Set before OpenDataFile, so the view already holds the present tick when the file is opened.
    m_view.m_compact2048 = compact2048->isChecked() ? 1 : 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_view.OpenDataFile(fl::ChildPath(m_folder, item->text().toStdString()));
    QApplication::restoreOverrideCursor();
}

void CDataLstView::OnAutoReference()
{
    const int on = autoReference->isChecked() ? 1 : 0;
    m_view.m_autoReference = on;
    CTarqoApp::Instance().m_autoReference = on;
    m_profile.WriteInt(kTarqo, "AutoRef", on);
}
