/*
 * Offers the mounted volumes in a list and the chosen volume's folders as a tree that is read from
 * disk level by level. InitialUpdate picks the volume holding m_path, fills the list and builds
 * the tree. After that, choosing a volume rebuilds the tree, expanding a folder reads its children
 * through FillItem, and a double-click stores the path in m_path and emits folderSelected.
 * m_filling mutes the expand handler while the code itself opens folders.
 */
#include "viewer/gui/CDirView.h"

#include "platform/gui/WaitCursor.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QStorageInfo>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {

// Each tree item carries its full path and a flag telling whether its children have been read.
constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

bool HasSubFolders(const QString& path)
{
    // Hidden folders count here but FillItem leaves them out, so a folder holding only hidden ones
    // has an arrow until it is first filled.
    return !QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
}

// The "Drive" list: its entries are made afresh each time it drops down, so
// a volume mounted meanwhile is offered.
class DriveCombo : public QComboBox {
public:
    DriveCombo(QWidget* parent, std::function<void()> refill)
        : QComboBox(parent), m_refill(std::move(refill))
    {
    }
    void showPopup() override
    {
        m_refill();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_refill;
};

}  // namespace

CDirView::CDirView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(new QLabel("Drive", this));
    m_volumes = new DriveCombo(this, [this] { FillVolumes(); });
    m_volumes->setObjectName("drive");
    layout->addWidget(m_volumes);
    layout->addWidget(new QLabel("Folder", this));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("folderTree");
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setExpandsOnDoubleClick(true);
    layout->addWidget(m_tree, 1);

    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (!m_filling)
            FillItem(item);
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { ChooseItem(item); });
    // activated comes only from the user's choice, so the refill and setCurrentIndex in
    // FillVolumes do not rebuild the tree.
    connect(m_volumes, &QComboBox::activated, this, &CDirView::OnVolumeChanged);
}

void CDirView::FillVolumes()
{
    m_volumes->clear();
    QStringList roots{"/"};
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady() && !roots.contains(v.rootPath()))
            roots << v.rootPath();
    // The volume of the current folder: the longest root in front of it.
    const QString path = QString::fromStdString(m_path);
    // With the roots "/", "/mnt" and "/mnt/usb", the path "/mnt/usb/a" matches all three and the
    // longest wins. The slash added before comparing keeps "/mnt/usb2" from matching "/mnt/usb".
    QString best = "/";
    for (const QString& r : roots)
        if ((path == r || path.startsWith(r.endsWith('/') ? r : r + "/")) && r.size() > best.size())
            best = r;
    // A volume chosen earlier is kept; only an empty one, as InitialUpdate leaves it, takes the
    // match.
    if (m_volume.isEmpty())
        m_volume = best;
    // Each volume shows as a drive does: "[- <root> -]".
    for (const QString& r : roots)
        m_volumes->addItem("[- " + r + " -]", r);
    // For a volume no longer mounted findData gives -1, and the list shows no choice.
    m_volumes->setCurrentIndex(m_volumes->findData(m_volume));
}

void CDirView::InitialUpdate()
{
    m_volume.clear();
    FillVolumes();
    RebuildTree();
}

void CDirView::OnVolumeChanged(int index)
{
    if (index < 0)
        return;
    m_volume = m_volumes->itemData(index).toString();
    RebuildTree();
}

QTreeWidgetItem* CDirView::AddFolderItem(QTreeWidgetItem* parent, const QString& path,
                                         const QString& text)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, text);
    item->setData(0, kPathRole, path);
    item->setData(0, kFilledRole, false);
    // The arrow is forced on because the item has no children until FillItem runs.
    item->setChildIndicatorPolicy(HasSubFolders(path) ? QTreeWidgetItem::ShowIndicator
                                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

void CDirView::FillItem(QTreeWidgetItem* item)
{
    if (!item || item->data(0, kFilledRole).toBool())
        return;
    item->setData(0, kFilledRole, true);
    const QString path = item->data(0, kPathRole).toString();
    const QStringList names =
        QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        AddFolderItem(item, QDir(path).filePath(name), name);
    if (names.isEmpty())
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void CDirView::RebuildTree()
{
    dialogs::WaitCursor wait;
    m_filling = true;
    m_tree->clear();
    QTreeWidgetItem* root = AddFolderItem(nullptr, m_volume, m_volume);
    // Filled by hand, since the expand handler is muted here.
    FillItem(root);
    root->setExpanded(true);
    m_filling = false;
    if (QTreeWidgetItem* item = OpenTo(m_path))
        if (item != root)
            m_tree->setCurrentItem(item);
}

QTreeWidgetItem* CDirView::OpenTo(const std::string& folder)
{
    if (m_tree->topLevelItemCount() == 0)
        return nullptr;
    QTreeWidgetItem* item = m_tree->topLevelItem(0);
    const QString root = item->data(0, kPathRole).toString();
    const QString path = QDir::cleanPath(QString::fromStdString(folder));
    if (path == QDir::cleanPath(root))
        return item;
    // With the root "/mnt", the path "/mnt/a/b" leaves the parts "a" and "b", while "/mnt2" is
    // refused.
    const QString prefix = root.endsWith('/') ? root : root + "/";
    if (!path.startsWith(prefix))
        return nullptr;
    m_filling = true;
    for (const QString& part : path.mid(prefix.size()).split('/', Qt::SkipEmptyParts)) {
        // Filling comes before the search, as an unread folder has no children to compare. A part
        // that is not found ends the walk with nullptr, and the levels opened so far stay
        // expanded. The target folder itself is neither filled nor expanded.
        FillItem(item);
        item->setExpanded(true);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i)
            if (item->child(i)->text(0) == part)
                next = item->child(i);
        if (!next) {
            m_filling = false;
            return nullptr;
        }
        item = next;
    }
    m_filling = false;
    return item;
}

void CDirView::ChooseItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_path = item->data(0, kPathRole).toString().toStdString();
    emit folderSelected(QString::fromStdString(m_path));
}
