// The viewer's drag data dropped onto Falvora's main window: the files open
// with the display values of the viewer's preview.
#include "falvora/gui/CMainFrame.h"
#include "falvora/gui/StartedAppTest.h"

#include "viewer/ViewerFixtures.h"
#include "platform/SharedSection.h"
#include "viewer/ViewerProfile.h"
#include "viewer/gui/CDataView.h"
#include "viewer/gui/CGlimsettFrame.h"
#include "viewer/gui/CGlimsettView.h"

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

namespace fs = std::filesystem;

using DropOnFalvora = StartedAppTest;

TEST_F(DropOnFalvora, RowsOpenWithThePreviewValues)
{
    testenv::ScopedInstallFolder install;
    const fs::path data = root.Root() / "viewer";
    platform::SharedSection::SetPrivateMemory(true);
    viewerfx::WriteDml(data / "a.dml", 10, 0, 1, 0, "");
    // The start folder and data kind are stored before the viewer frame is built, so that row 0
    // can be the a.dml written above.
    viewer::WriteStartFolder(data.string());
    viewer::WriteDataKind(1);

    CGlimsettFrame viewer;
    viewer.PreviewView()->Preview().SetAutoSet(false);
    viewer.PreviewView()->Edit(0)->setText("9");
    viewer.PreviewView()->Edit(2)->setText("200");
    viewer.DataView()->SelectRow(0);
    // The drop events only borrow this pointer, so the data must outlive both drops.
    std::unique_ptr<QMimeData> mime(viewer.DataView()->BuildDragData());

    // QWidget declares dropEvent protected; the using declaration makes it public here, so the
    // test can pass events in directly.
    struct DropFrame : CMainFrame {
        using CMainFrame::dropEvent;
    } main;
    std::vector<std::pair<std::string, GainInfo>> opened;
    // Both openers log to one list, but the path-only one stores a default GainInfo, so the entry
    // shows whether display values came with the drop.
    main.SetDataOpener({[&](const std::string& p) { opened.push_back({p, GainInfo{}}); },
                        [&](const std::string& p, const GainInfo& g) { opened.push_back({p, g}); },
                        {}});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    main.dropEvent(&drop);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, (data / "a.dml").string());
    // The 9 and 200 are the texts typed into edits 0 and 2; the other four values were not typed
    // in this test.
    EXPECT_EQ(opened[0].second, (GainInfo{9, 50, 200, 1, 0, 0}));

    // A file handed over this way brings a minimised Falvora to the front.
    main.show();
    main.showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(main.isMinimized());
    QDropEvent again(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    main.dropEvent(&again);
    QApplication::processEvents();
    EXPECT_FALSE(main.isMinimized());
    // The list still holds the first drop's entry, so one more file makes 1 + 1 = 2.
    EXPECT_EQ(opened.size(), 2u);
    main.close();
    platform::SharedSection::SetPrivateMemory(false);
}
