// The File List page offscreen: the stored folder opens in the tree, its
// data files are listed, a TIFF shows an empty header, a double click opens
// with "compact 2048 frm", and the folder sort returns to the stored folder.
#include "ViewTestFixture.h"
#include "data/CRmData.h"
#include "view/gui/CCanvasDocument.h"
#include "view/gui/CDataLstView.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTreeWidget>

namespace {

namespace fs = std::filesystem;

class FileListPage : public viewtest::ViewFixture {};

QStringList Texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

TEST_F(FileListPage, ListsOpensAndReturnsToTheStoredFolder)
{
    const fs::path base = root.Root() / "vol" / "study";
    fs::create_directories(base / "day1");
    fs::create_directories(base / ".cache");
    const std::string title = Title("rec");
    const fs::path gsd = Fixture("gsd", title, 20, 12, 4);
    fs::rename(gsd, base / (title + ".gsd"));
    if (fs::exists(fs::path(gsd).replace_extension(".gsh")))
        fs::rename(fs::path(gsd).replace_extension(".gsh"), base / (title + ".gsh"));
    const fs::path tif = Fixture("tif", Title("pic"), 8, 6, 2);
    fs::rename(tif, base / tif.filename());
    app.GetProfile().WriteString("Tarqo", "DirName", base.string());

    const std::string volume = (root.Root() / "vol").string();
    CDataLstView page(*view, app.GetProfile(), nullptr, {"/", volume});
    EXPECT_EQ(page.Folder(), base.string());
    EXPECT_EQ(page.volumeList->currentText().toStdString(), "[- " + volume + " -]");
    ASSERT_TRUE(page.SelectedFolderItem());
    EXPECT_EQ(page.PathOf(page.SelectedFolderItem()), base.string());
    // The tree starts at the volume; dot folders never appear.
    QTreeWidgetItem* top = page.tree->topLevelItem(0);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->text(0).toStdString(), volume);
    EXPECT_EQ(page.SelectedFolderItem()->childCount(), 1);
    EXPECT_EQ(page.SelectedFolderItem()->child(0)->text(0), "day1");

    page.kindList->setCurrentIndex(7);
    page.ListFiles();
    EXPECT_EQ(Texts(page.fileList),
              QStringList({QString::fromStdString(title + ".gsd"), tif.filename().c_str()}));
    page.fileList->setCurrentRow(1);  // the TIFF: no header lines
    EXPECT_EQ(page.headerList->count(), 0);
    page.fileList->setCurrentRow(0);
    EXPECT_GT(page.headerList->count(), 0);

    page.compact2048->setChecked(true);
    page.OnFileActivated();
    ASSERT_TRUE(view->GetCurrentData());
    EXPECT_EQ(view->GetCurrentData()->m_limit2048, 1);

    // Another folder, then the folder sort: back to the stored folder.
    page.OnFolderActivated(page.SelectedFolderItem()->child(0));
    EXPECT_EQ(page.Folder(), (base / "day1").string());
    EXPECT_EQ(page.fileList->count(), 0);
    page.folderByDate->click();
    EXPECT_EQ(page.Folder(), base.string());
    EXPECT_EQ(page.fileList->count(), 2);
}

TEST_F(FileListPage, AutoReferenceBoxIsTheProgramsSettingAndANewCanvasKeepsIt)
{
    app.GetProfile().WriteInt("Tarqo", "AutoRef", 1);
    CDataLstView page(*view, app.GetProfile(), nullptr, {"/"});
    EXPECT_TRUE(page.autoReference->isChecked());
    EXPECT_EQ(view->m_autoReference, 1);
    EXPECT_EQ(app.m_autoReference, 1);
    CCanvasDocument& doc = CCanvasDocument::Of(*view);
    ASSERT_TRUE(doc.New());
    EXPECT_EQ(view->m_autoReference, 1);

    // Each click sets the view, the program and the profile; New keeps it.
    for (int expected : {0, 1}) {
        page.autoReference->click();
        EXPECT_EQ(page.autoReference->isChecked(), expected == 1);
        EXPECT_EQ(app.m_autoReference, expected);
        EXPECT_EQ(app.GetProfile().GetInt("Tarqo", "AutoRef", -1), expected);
        ASSERT_TRUE(doc.New());
        EXPECT_EQ(view->m_autoReference, expected);
    }
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace
