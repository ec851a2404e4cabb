// Names typed into the edits of a started main window's windows (not into a
// file dialog) without a folder of their own, the window's own button
// pressed: the files land beside the measurement the window belongs to (the
// folder its proposal names), and nothing lands in the program's working
// folder, a scratch folder of its own for the test.
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "canvas/gui/CDlgDataSep.h"
#include "data/CRmData.h"
#include "derive/gui/CDlgAveraging.h"
#include "export/gui/CDlgExportImgByFrm.h"
#include "falvora/gui/CDlgUserSelect.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/FileDialogs.h"
#include "platform/Folders.h"
#include "platform/gui/ReadableWindows.h"
#include "support/ModalDialogs.h"
#include "support/TestEnv.h"
#include "view/gui/CDlgSelectDataSave.h"
#include "view/gui/CMemListView.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace typednames {
namespace {

namespace fs = std::filesystem;

class TypedNamesTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        started = fs::current_path();
        fs::current_path(cwd.Path());
        frame = std::make_unique<CMainFrame>();
        frame->resize(1200, 900);
        frame->show();
    }
    void TearDown() override
    {
        frame->View()->Windows().DestroyAll();
        frame.reset();
        fs::current_path(started);
        StartedAppTest::TearDown();
    }
public:
    // A 24 x 20 x 6 measurement read from data/<stem>.gsd, current on the
    // canvas.
    CRmData* Measurement(const std::string& stem)
    {
        CRmData* d = apptest::AddMeasurement(*frame->View(), "typednames", stem, 24, 20, 6,
                                             [](int k, int p) { return std::int16_t(100 + 30 * k + p % 17); });
        d->SetPath((data / (stem + ".gsd")).string());
        d->m_state = DATA_STATE_FILE;
        return d;
    }

    testenv::TempDir cwd;
    testenv::TempDir data;
    fs::path started;
    std::unique_ptr<CMainFrame> frame;
};

QLineEdit* EditOf(QWidget& w, const char* name)
{
    auto* e = w.findChild<QLineEdit*>(name);
    EXPECT_TRUE(e) << name;
    return e;
}

void Click(QWidget& w, const char* name)
{
    auto* b = w.findChild<QPushButton*>(name);
    ASSERT_TRUE(b) << name;
    b->click();
}

}  // namespace

TEST_F(TypedNamesTest, BareNamesLandBesideTheData)
{
    struct Case {
        const char* what;
        // Opens the window, types the names and presses its button.
        std::function<void(TypedNamesTest&)> run;
        // The files that must then exist, in the data folder.
        std::vector<std::string> landed;
    } cases[] = {
        {"Data Separate", [](TypedNamesTest& t) {
             t.Measurement("sep");
             bool shown = false;
             guitest::WhenModal<CDlgDataSep>([&](CDlgDataSep& dlg) {
                 shown = true;
                 EditOf(dlg, "1003")->setText("sep_a");
                 EditOf(dlg, "1004")->setText("sep_b.v2");
                 Click(dlg, "1");
             });
             EXPECT_TRUE(t.frame->View()->OnCommand(ID_SEPARATE_DATA_FILE));
             EXPECT_TRUE(shown);
         }, {"sep_a.gsd", "sep_a.gsh", "sep_b.v2.gsd", "sep_b.v2.gsh"}},
        {"Select Save Data", [](TypedNamesTest& t) {
             CRmData* d = t.Measurement("proc");
             auto step = std::make_unique<RmHistoryEntry>();
             step->type = HIST_INVERSE;
             d->m_history.push_back(std::move(step));
             d->m_state = DATA_STATE_NEW;
             d->m_originalFrames.assign(d->m_frames, d->m_frames + std::size_t(24 * 20 * 6));
             auto* memList = t.frame->findChild<CMemListView*>();
             ASSERT_TRUE(memList);
             memList->RefreshList();
             bool shown = false;
             guitest::WhenModal<CDlgSelectDataSave>([&](CDlgSelectDataSave& dlg) {
                 shown = true;
                 dlg.originalEdit->setText("kept_orig");
                 dlg.processedEdit->setText("kept_proc.gsd");
                 dlg.accept();  // OK
             });
             memList->saveAsButton->click();
             EXPECT_TRUE(shown);
         }, {"kept_orig.gsd", "kept_proc.gsd"}},
        {"Export Images by frame numbers", [](TypedNamesTest& t) {
             CRmData* d = t.Measurement("frames");
             fs::create_directories(t.data / "pictures");
             ASSERT_TRUE(t.frame->View()->OnCommand(ID_EXPORT_IMAGES_BY_FRAME));
             auto* w = t.frame->View()->Windows().Find<CDlgExportImgByFrm>();
             ASSERT_TRUE(w);
             EditOf(*w, "1280")->setText("pictures");
             auto* list = w->findChild<QPlainTextEdit*>("1005");
             ASSERT_TRUE(list);
             list->setPlainText("1\n2");
             Click(*w, "1");
             EXPECT_TRUE(fs::exists(t.data / "pictures" / (d->m_title + "-00001frm.bmp")));
             EXPECT_TRUE(fs::exists(t.data / "pictures" / (d->m_title + "-00002frm.bmp")));
         }, {"pictures"}},
        {"Averaging", [](TypedNamesTest& t) {
             CRmData* d = t.Measurement("avgsrc");
             std::string path = d->GetPath();
             ASSERT_EQ(d->SaveGsd(path, 1), 1);
             // The output the user chose last lies beside the data.
             CTarqoApp::Instance().GetProfile().WriteString("Tarqo", "AveOutDir", (t.data / "average.gsd").string());
             bool shown = false;
             guitest::WhenModal<CDlgAveraging>([&](CDlgAveraging& dlg) {
                 shown = true;
                 {
                     const filedialog::ScopedFileAnswers answers({d->GetPath()});
                     Click(dlg, "1003");  // Add
                 }
                 EditOf(dlg, "1001")->setText("avg_out.gsd");
                 Click(dlg, "1006");  // Exec
                 Click(dlg, "1");     // Close
             });
             EXPECT_TRUE(t.frame->View()->OnCommand(ID_AVERAGING));
             EXPECT_TRUE(shown);
         }, {"avg_out.gsd", "avg_out.gsh"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.run(*this);
        for (const std::string& f : k.landed)
            EXPECT_TRUE(fs::exists(data / f)) << f;
        EXPECT_TRUE(fs::is_empty(cwd.Path())) << fs::directory_iterator(cwd.Path())->path().string();
    }
}

// A user's data folder typed without a folder of its own lies under the
// data root, whatever the working folder holds.
TEST_F(TypedNamesTest, AUsersBareDataFolderLiesUnderTheDataRoot)
{
    const fs::path bobData = folders::DataRoot() / "bobdata";
    fs::create_directories(bobData);
    bool shown = false;
    guitest::WhenModal<CDlgUserSelect>([&](CDlgUserSelect& dlg) {
        shown = true;
        dlg.NewUserField()->setText("Bob");
        dlg.NewFolderField()->setText("bobdata");
        Click(dlg, "1232");  // Add New User
        Click(dlg, "2");     // Cancel
    });
    EXPECT_TRUE(frame->OnCommand(ID_USER_SELECT));
    EXPECT_TRUE(shown);
    EXPECT_EQ(CTarqoApp::ReadUserDataFolder("Bob"), bobData.string());
    EXPECT_TRUE(messages.Messages().empty()) << messages.Messages().front();
    EXPECT_TRUE(fs::is_empty(cwd.Path()));
}

// The shown user's data folder, filled in as the window first shows, has
// the room of its whole path in its edit.
TEST_F(TypedNamesTest, UserSelectShowsALongDataFolderWhole)
{
    const fs::path longData = folders::DataRoot() / "a_data_folder_longer_than_its_edit";
    fs::create_directories(longData);
    ASSERT_EQ(TheApp().AddNewUser("Bob", longData.string(), 0), 1);
    CDlgUserSelect dlg(frame.get());
    dlg.m_userName = "Bob";
    dlg.show();
    QApplication::processEvents();
    auto* folder = dlg.findChild<QLineEdit*>("1294");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->text().toStdString(), longData.string());
    EXPECT_EQ(dialogs::MissingTextRoom(*folder), QSize(0, 0)) << folder->width();
}

}  // namespace typednames
