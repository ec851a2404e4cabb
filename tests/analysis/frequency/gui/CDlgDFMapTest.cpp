// The dominant-frequency map windows: opening by command, the maps and the
// bitmap, zoom, the read-out, the range edits, the CSV and closing; the
// progress window's title; buffers that cannot be had.
#include "analysis/frequency/gui/CDlgDFMap.h"

#include "FrequencyWindowTestData.h"

#include "app/CommandTable.h"
#include "platform/TextFile.h"
#include "processing/Progress.h"
#include "processing/gui/CDlgCalcProcess.h"
#include "support/FailingAllocation.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <fstream>
#include <sstream>

using freqtest::WindowFixture;

namespace {

// 8 x 4 pixels, 64 frames at 10 ms: pixel (x, y) oscillates with 1 + (x + y) % 4
// cycles; column 0 is 0 in the cursor frame (not analysed).
int Cycles(int k, int x, int y)
{
    if (x == 0)
        return k == 3 ? 0 : 100;
    const int c = 1 + (x + y) % 4;
    const int v = int(std::lround(300 * std::sin(2 * M_PI * c * k / 64.0)));
    return k == 3 && v == 0 ? 1 : v;
}

}  // namespace

class CDlgDFMapTest : public WindowFixture {
protected:
    CRmData* MakeData()
    {
        CRmData* d = AddData("df", 8, 4, 64, Cycles);
        d->m_geometry.samplingTime = 10.0f;
        d->m_info.frameCursors[0] = 3;
        d->m_info.imageGain = 32;
        d->m_info.inverse = 1;
        d->m_info.displayBase = 0;
        d->m_info.threshold = 1;
        d->m_info.filterMode = 1;
        d->m_info.zoom = 2;
        return d;
    }
    CDlgDFMap* Window() { return view->Windows().Find<CDlgDFMap>(); }
};

TEST_F(CDlgDFMapTest, OpensComputesDrawsAndReadsOut)
{
    CRmData* d = MakeData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_DF_MAP));
    CDlgDFMap* w = Window();
    ASSERT_TRUE(w && w->IsOpen());
    EXPECT_EQ(w->windowTitle(), "DF Map Control");
    EXPECT_EQ(w->Zoom(), 2);  // the measurement's display zoom at the first opening
    const DfRiMaps& m = w->Maps();
    EXPECT_EQ(m.n, 64);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const double df = m.df[std::size_t(y * 8 + x)];
            const double want = x == 0 ? -1.0 : (1 + (x + y) % 4) * 1000.0 / 10.0 / 64;
            EXPECT_NEAR(df, want, 1e-9) << x << "," << y;
        }
    EXPECT_EQ(w->Bitmap().size(), QSize(2 * 2 * 8 + 150, 400));
    CDlgDFMapMap& map = w->MapWindow();
    EXPECT_TRUE(map.isVisible());
    EXPECT_EQ(map.windowTitle().toStdString(), "Dominant Frequency Map(" + d->m_title + ")");
    // Read-out: pixel (3, 1) of the DF map at zoom 2, and of the RI map.
    map.TrackMouse(w->DfOrigin() + QPoint(3 * 2 + 1, 1 * 2));
    EXPECT_EQ(map.ToolTipText().toStdString(), text::FormatC("(3,1)=%.2fHz", m.df[1 * 8 + 3]));
    map.TrackMouse(w->RiOrigin() + QPoint(3 * 2, 1 * 2 + 1));
    EXPECT_EQ(map.ToolTipText().toStdString(), text::FormatC("(3,1)=%.2f", m.ri[1 * 8 + 3]));
    map.TrackMouse(w->DfOrigin() + QPoint(0, 0));  // column 0: no value
    EXPECT_TRUE(map.ToolTipText().isEmpty());
    // Zoom 3: a new bitmap; the zoom in force changes nothing.
    w->OnZoomChange(3);
    EXPECT_EQ(w->Bitmap().size(), QSize(2 * 3 * 8 + 150, 400));
    const QImage before = w->Bitmap();
    w->OnZoomChange(3);
    EXPECT_EQ(w->Bitmap(), before);
    // Spins change the edit and the range but draw nothing; "Set" keeps an
    // unreadable value and draws.
    w->OnSpin(true, 1);
    EXPECT_EQ(w->findChild<QLineEdit*>("1598")->text(), "6.00");
    EXPECT_EQ(w->DfMax(), 6.0);
    EXPECT_EQ(w->Bitmap(), before);
    w->findChild<QLineEdit*>("1599")->setText("x");
    w->findChild<QLineEdit*>("1598")->setText("2.5");
    w->OnSetRange();
    EXPECT_EQ(w->DfMax(), 2.5);
    EXPECT_EQ(w->DfMin(), 0.0);
    EXPECT_NE(w->Bitmap(), before);
    // CSV with the display name under the "current" rule.
    app.m_exportToCurrentFolder = 1;
    answer = (root.Root() / "df-DF_Map.csv").string();
    w->OnExportCsv();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.back().defaultName, d->GetName() + "-DF_Map.csv");
    std::ifstream f(answer, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str(), text::JoinLines(DfMapCsvLines(m), text::LineEnd::CrLf));
    // Closing hides the map window; the object keeps the zoom for the next opening.
    w->OnCloseButton();
    EXPECT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    EXPECT_FALSE(map.isVisible());
    Doc().Commands().Run(ID_SHOW_DF_MAP);
    EXPECT_EQ(Window()->Zoom(), 3);
}

TEST_F(CDlgDFMapTest, TooFewFramesShowTheMessageAndGreyMaps)
{
    CRmData* d = MakeData();
    d->m_info.startFrame = 10;
    d->m_info.endFrame = 9;
    Doc().Commands().Run(ID_SHOW_DF_MAP);
    EXPECT_EQ(messages.Messages().back(),
              "Error[DLG(DFMap) 0651]: The calculation of FFT failed.\n The number of frame is too "
              "little.");
    EXPECT_EQ(Window()->Maps().df, std::vector<double>(32, -1.0));
}

TEST_F(CDlgDFMapTest, ExportAndColourButtonsAskForTheirKindOfFile)
{
    CRmData* d = MakeData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_DF_MAP));
    CDlgDFMap* w = Window();
    ASSERT_TRUE(w && w->IsOpen());
    app.m_exportToCurrentFolder = 0;
    answer.clear();  // every dialog cancelled: nothing written
    for (const char* id : {"1418", "1421", "1606"}) {
        auto* button = w->findChild<QPushButton*>(id);
        ASSERT_TRUE(button) << id;
        button->click();
    }
    ASSERT_EQ(requests.size(), 3u);
    const std::string stem = d->GetPath().substr(0, d->GetPath().rfind('.'));
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].defaultExtension, "csv");
    EXPECT_EQ(requests[0].filter, "csv Files(*.csv)|*.csv|All Files(*.*)|*.*||");
    EXPECT_EQ(requests[0].defaultName, stem + "-DF_Map.csv");
    // The picture takes the display name whatever the export-folder rule.
    EXPECT_TRUE(requests[1].save);
    EXPECT_EQ(requests[1].defaultExtension, "bmp");
    EXPECT_EQ(requests[1].filter, "bmp Files(*.bmp)|*.bmp|jpg Files(*.jpg)|*.jpg|All Files(*.*)|*.*||");
    EXPECT_EQ(requests[1].defaultName, d->GetName() + "-DF_Map");
    // The colour file is opened, proposing the one in use.
    EXPECT_FALSE(requests[2].save);
    EXPECT_EQ(requests[2].defaultName, app.GetDfMapColorFile());
    EXPECT_EQ(requests[2].filter, "CSVﾌｧｲﾙ (*.csv)|*.csv|全ﾌｧｲﾙ (*.*)|*.*|");
}

TEST_F(CDlgDFMapTest, AFailedPictureSaveTellsWhy)
{
    MakeData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_DF_MAP));
    CDlgDFMap* w = Window();
    ASSERT_TRUE(w && w->IsOpen());
    // Below a regular file nothing can be written, whoever runs the test.
    testenv::WriteFile(root.Root() / "plain", "x");
    answer = (root.Root() / "plain" / "df.bmp").string();
    messages.Clear();
    w->OnExportBmp();
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{
                                       "Error[(DFMap) 0653]: Save image failed:\n14 - Not a directory"});
}

namespace {

// The titles of the progress windows as they show.
class ProgressTitles : public QObject {
public:
    std::vector<std::string> titles;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* w = qobject_cast<CDlgCalcProcess*>(o))
                titles.push_back(w->windowTitle().toStdString());
        return false;
    }
};

}  // namespace

TEST_F(CDlgDFMapTest, TheProgressWindowNamesTheTransformAndTheMeasurement)
{
    CRmData* d = MakeData();
    InstallCalcProcessWindow();
    ProgressTitles shown;
    qApp->installEventFilter(&shown);
    const bool ran = Doc().Commands().Run(ID_SHOW_DF_MAP);
    qApp->removeEventFilter(&shown);
    processing::SetProgressFactory({});
    ASSERT_TRUE(ran);
    ASSERT_TRUE(Window() && Window()->IsOpen());
    EXPECT_EQ(shown.titles, std::vector<std::string>{"FFT Calculatin...64 point(" + d->m_title + ")"});
}

TEST_F(CDlgDFMapTest, BuffersThatCannotBeHadAreReportedAndTheWindowGoesOn)
{
    // The colour bar is 20 x 256; the maps of 8 x 4 pixels are 16 x 8 at zoom 2.
    const std::string oom = "Error[DLG(DFMap) 0650]: memory error";
    const auto reported = [&] {
        const std::vector<std::string> shown = messages.Messages();
        return std::count(shown.begin(), shown.end(), oom);
    };
    MakeData();
    for (const QSize failing : {QSize(20, 256), QSize(16, 8)}) {
        SCOPED_TRACE(failing.width());
        messages.Clear();
        {
            testenv::ScopedFailingDibSizes fail({failing});
            ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_DF_MAP));
            CDlgDFMap* w = Window();
            ASSERT_TRUE(w && w->IsOpen());
            EXPECT_EQ(reported(), 1);
            EXPECT_TRUE(testenv::AllWhite(w->Bitmap()));
        }
        // Once memory is there the next drawing shows the maps.
        CDlgDFMap* w = Window();
        auto* set = w->findChild<QPushButton*>("1597");
        ASSERT_TRUE(set);
        set->click();
        EXPECT_FALSE(testenv::AllWhite(w->Bitmap()));
        EXPECT_EQ(reported(), 1);
        w->OnCloseButton();
        ASSERT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    }
}

TEST_F(CDlgDFMapTest, ExportNamesCutTheDataPathAtTheFileNamesDotOnly)
{
    // "Export CSV" with the "original" rule proposes the data path without
    // its extension: a dot in a folder's name is no extension.
    CRmData* d = MakeData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_DF_MAP));
    CDlgDFMap* w = Window();
    ASSERT_TRUE(w && w->IsOpen());
    app.m_exportToCurrentFolder = 0;
    answer.clear();
    const std::string dir = (root.Root() / "exp.1").string();
    struct Case {
        std::string path, proposed;
    } cases[] = {{dir + "/run.gsd", dir + "/run-DF_Map.csv"},
                 {dir + "/run", dir + "/run-DF_Map.csv"},
                 {dir + "/run.v2.gsd", dir + "/run.v2-DF_Map.csv"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        d->SetPath(c.path);
        requests.clear();
        w->findChild<QPushButton*>("1418")->click();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].defaultName, c.proposed);
    }
}

// The map window's close box only hides it: a colour file loaded afterwards
// draws the maps in its colours and shows the map window again; a file that
// cannot be read changes nothing.
TEST_F(CDlgDFMapTest, LoadColorFileShowsAMapWindowItsCloseBoxHidAgainInTheNewColours)
{
    MakeData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_DF_MAP));
    CDlgDFMap* w = Window();
    ASSERT_TRUE(w && w->IsOpen());
    CDlgDFMapMap& map = w->MapWindow();
    ASSERT_TRUE(map.isVisible());
    map.close();  // the close box
    ASSERT_TRUE(guitest::WaitFor([&] { return map.isHidden(); }));
    auto* load = w->findChild<QPushButton*>("1606");
    ASSERT_TRUE(load);
    const QImage before = w->Bitmap();

    answer = (root.Root() / "missing.csv").string();
    load->click();
    EXPECT_TRUE(map.isHidden());
    EXPECT_EQ(w->Bitmap(), before);

    // 256 entries of one green.
    answer = (root.Root() / "green.csv").string();
    {
        std::ofstream f(answer, std::ios::binary);
        for (int i = 0; i < 256; ++i) f << "0,200,0\r\n";
    }
    load->click();
    EXPECT_EQ(app.GetDfMapColorFile(), answer);
    EXPECT_TRUE(guitest::WaitFor([&] { return map.isVisible(); }));
    EXPECT_NE(w->Bitmap(), before);
    int green = 0;
    const QImage b = w->Bitmap().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            green += b.pixel(x, y) == qRgb(0, 200, 0);
    EXPECT_GT(green, 0);
}
