/*
 * Checks the folder dialog and the BrowseForFolder function against a small folder tree built on
 * disk for each test. The dialog is given its start folder in m_folder before show(), then lists
 * the roots, opens the chain down to that folder and keeps the tree, the edit field and m_folder
 * in step. BrowseForFolder is run with a substitute handler, so no real dialog opens.
 */
#include "falvora/gui/CDlgFolder.h"

#include "data/gui/FileDialogs.h"
#include "platform/Folders.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Gives each test the same tree: Alpha is empty, Beta holds one folder, and Data/Exp/deep makes a
// chain to open. The root member is constructed before SetUp runs and destroyed after TearDown, so
// DataRoot() is asked while it is in place.
class CDlgFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cwd = fs::current_path();
        dataRoot = folders::DataRoot();
        fs::create_directories(dataRoot / "Data" / "Exp" / "deep");
        fs::create_directories(dataRoot / "Data" / "Other");
        fs::create_directories(dataRoot / "Alpha");
        fs::create_directories(dataRoot / "Beta" / "sub");
    }
    // The current directory belongs to the whole process, so browsing must leave it as it was or
    // later tests with relative paths would be affected.
    void TearDown() override { EXPECT_EQ(fs::current_path(), cwd); }

    testenv::ScopedDataRoot root;
    fs::path cwd;
    fs::path dataRoot;
};

TEST_F(CDlgFolderTest, OpensWithTheInitialFolderSelected)
{
    CDlgFolder dlg;
    // Normalised because the dialog's paths are compared as plain strings.
    const std::string exp = (dataRoot / "Data" / "Exp").lexically_normal().string();
    dlg.m_folder = exp;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Folder Name");
    auto* drives = dlg.findChild<QComboBox*>("1000");
    ASSERT_EQ(drives->count(), 2);
    EXPECT_EQ(drives->itemText(0), "[- / -]");
    // Index 0 is the file system's root; the data root is the other entry and is the one chosen
    // for a folder below it.
    EXPECT_EQ(dlg.Roots()[std::size_t(dlg.CurrentRoot())], dataRoot.lexically_normal().string());
    QTreeWidgetItem* selected = dlg.Tree()->currentItem();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->text(0), "Exp");
    EXPECT_EQ(dlg.FullPath(selected), exp);
    EXPECT_TRUE(selected->parent()->isExpanded());  // Data
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1280")->text().toStdString(), exp);
    // Exp lists its sub-folder; a folder off the chain one level deep.
    ASSERT_EQ(selected->childCount(), 1);
    EXPECT_EQ(selected->child(0)->text(0), "deep");
    QTreeWidgetItem* rootItem = dlg.Tree()->topLevelItem(0);
    ASSERT_EQ(rootItem->childCount(), 3);
    EXPECT_EQ(rootItem->child(0)->text(0), "Alpha");  // alphabetical
    EXPECT_EQ(rootItem->child(1)->text(0), "Beta");
    EXPECT_EQ(rootItem->child(2)->text(0), "Data");
    // Folders off the chain show an expand button only when they hold one.
    EXPECT_EQ(rootItem->child(0)->childIndicatorPolicy(),
              QTreeWidgetItem::DontShowIndicatorWhenChildless);
    EXPECT_EQ(rootItem->child(1)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    // Choosing another item sets the folder; OK takes the edit's text.
    dlg.Tree()->setCurrentItem(rootItem->child(0));
    EXPECT_EQ(dlg.m_folder, (dataRoot / "Alpha").lexically_normal().string());
    dlg.findChild<QLineEdit*>("1280")->setText("/typed/by/user");
    dlg.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(dlg.m_folder, "/typed/by/user");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(CDlgFolderTest, WindowsPathsAndOtherRoots)
{
    CDlgFolder dlg;
    dlg.m_folder = "C:\\Quorivantel\\Data\\Exp";  // the suite's own folder: the data root
    dlg.show();
    ASSERT_TRUE(dlg.Tree()->currentItem());
    EXPECT_EQ(dlg.Tree()->currentItem()->text(0), "Exp");

    // The file system's root lists its folders.
    dlg.SelectRoot(0);
    EXPECT_EQ(dlg.Tree()->topLevelItem(0)->text(0), "/");
    // Looks for "tmp" by name, since the other folders of "/" and their order depend on the
    // machine.
    bool hasTmp = false;
    for (int k = 0; k < dlg.Tree()->topLevelItem(0)->childCount(); ++k)
        hasTmp = hasTmp || dlg.Tree()->topLevelItem(0)->child(k)->text(0) == "tmp";
    EXPECT_TRUE(hasTmp);

    // Expanding an item lists it again.
    dlg.SelectRoot(1);
    QTreeWidgetItem* alpha = dlg.Tree()->topLevelItem(0)->child(0);
    // Created after SelectRoot(1) has listed the empty Alpha, so "new" can only appear if
    // expanding reads the disk again.
    fs::create_directories(dataRoot / "Alpha" / "new");
    alpha->setExpanded(true);
    ASSERT_EQ(alpha->childCount(), 1);
    EXPECT_EQ(alpha->child(0)->text(0), "new");
}

TEST_F(CDlgFolderTest, BrowseForFolder)
{
    FileDialogRequest asked;
    std::optional<std::string> answer = std::string("/srv/chosen");
    // The handler refers to the locals asked and answer, so the previous one has to be put back
    // before this test returns.
    auto previous = SetFileDialogHandler([&](const FileDialogRequest& r) {
        asked = r;
        return answer;
    });
    std::string buffer = "before";
    EXPECT_EQ(BrowseForFolder(nullptr, "D:\\exp", buffer, 260), 1);
    EXPECT_TRUE(asked.folder);
    EXPECT_EQ(asked.title, "Select Folder Name");
    EXPECT_EQ(asked.defaultName, folders::MapWindowsPath("D:\\exp").string());
    EXPECT_EQ(buffer, "/srv/chosen");

    // 300 characters do not fit in 260: the call still returns 1 but the buffer keeps the earlier
    // path. The null start folder arrives as an empty defaultName.
    answer = std::string(300, 'x');  // longer than the buffer
    EXPECT_EQ(BrowseForFolder(nullptr, nullptr, buffer, 260), 1);
    EXPECT_EQ(buffer, "/srv/chosen");
    EXPECT_TRUE(asked.defaultName.empty());

    // An empty answer stands for Cancel, which returns 2 and leaves the buffer alone.
    answer.reset();
    EXPECT_EQ(BrowseForFolder(nullptr, "/tmp", buffer, 260), 2);
    EXPECT_EQ(buffer, "/srv/chosen");
    SetFileDialogHandler(previous);
}

}  // namespace
