// The 3D view and the stripe windows: the relief following the canvas, its
// spins (the wave point's and the view's), "Set" and exports (BMP, AVI frame
// count), a face-on relief read back from OpenGL; the stripe editor's kinds,
// "Set", sizing, setup file, the names its setup dialogs propose and its
// Help; the map window's samples, frame bars, velocity, markers and files;
// the profile window; and the lifetime of all of them.
#include "analysis/spatial/StripeMap.h"
#include "analysis/spatial/StripeSetup.h"
#include "analysis/spatial/Surface3D.h"
#include "analysis/spatial/gui/CDlg3DGL.h"
#include "canvas/CRmWave.h"
#include "analysis/spatial/gui/CDlgStripeMain.h"
#include "analysis/spatial/gui/CDlgStripeMapGL.h"
#include "analysis/spatial/gui/CDlgStripeWave.h"
#include "analysis/spatial/gui/ReliefView.h"

#include "SpatialWindowTestData.h"
#include "platform/TextFile.h"
#include "support/CardiacRecording.h"
#include "support/GuiInput.h"
#include "support/PanelChecks.h"
#include "support/TestEnv.h"

#include "app/CommandTable.h"
#include "view/DataNaming.h"
#include "data/AviSource.h"
#include "data/ColorTable.h"
#include "platform/FileDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

using spatialtest::WindowFixture;

class StripeWindowsTest : public WindowFixture {
protected:
    // The compressor choice: OK or Cancel as soon as it shows.
    static void AnswerChoice(bool ok)
    {
        QTimer::singleShot(0, [ok] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                ok ? dlg->accept() : dlg->reject();
        });
    }
    // The window's BMP export run again onto its picture made read-only
    // (mode 0444, which root could still write): refused with the window's
    // message, and the picture keeps its bytes.
    void ExpectReadOnlyPictureKept(const std::string& bmp, const std::function<void()>& exportBmp)
    {
        std::filesystem::permissions(bmp, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                              std::filesystem::perms::others_read);
        const std::string kept = testenv::ReadFile(bmp);
        messages.Clear();
        {
            filedialog::ScopedFileAnswers files({bmp});
            exportBmp();
        }
        EXPECT_EQ(messages.Messages(), std::vector<std::string>{"File can not save! " + bmp});
        EXPECT_EQ(testenv::ReadFile(bmp), kept);
        messages.Clear();
    }
};

TEST_F(StripeWindowsTest, ReliefFollowsTheCanvasAndExports)
{
    // Left half raised (level 228), right half flat on a grey 100 background.
    CRmData* d = AddData("relief", 40, 30, 100,
                         [](int k, int x, int) { return x < 20 ? -64 - (k == 5 ? 32 : 0) : 0; },
                         [](int, int) { return 640; });
    d->m_info.displayBase = 128;
    d->m_info.threshold = 20;
    d->m_info.imageGain = 50;
    d->m_info.monitorGain = 100;
    d->m_info.filterMode = 1;
    d->m_info.frameCursors[0] = 1;
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_3D_WINDOW));
    auto* w = spatialtest::OpenWindow<CDlg3DGL>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle().toStdString(), "3D Show( " + d->GetName() + " )");
    EXPECT_EQ(w->Levels()[3], 228);
    EXPECT_EQ(w->Levels()[25], 128);
    EXPECT_EQ(w->Grey()[0], 100);

    // A later frame of the same measurement: only the relief follows.
    d->m_info.frameCursors[0] = 5;
    w->RefreshFromView(d);
    EXPECT_EQ(w->Levels()[3], 128 + 150);

    // Spins stop at their limits; "Set" holds the point inside the ROI.
    for (int i = 0; i < 30; ++i) w->OnRotate(-1, 1);
    EXPECT_EQ(w->RotY(), 85);
    EXPECT_EQ(w->RotX(), -80);
    for (int i = 0; i < 10; ++i) w->OnZoom(1);
    EXPECT_FLOAT_EQ(w->Distance(), -1.0f);
    w->findChild<QLineEdit*>("1169")->setText("999");
    w->findChild<QLineEdit*>("1005")->setText("7");
    w->OnSetWavePoint();
    EXPECT_EQ(w->WavePoint(), QPoint(39, 7));
    // The fields read as unsigned numbers through "Set": a sign or letters
    // read 0.
    const struct {
        const char* x;
        const char* y;
        QPoint point;
    } typed[] = {{"-5", "6", QPoint(0, 6)}, {"12", "abc", QPoint(12, 0)}, {"30", "-1", QPoint(30, 0)}};
    for (const auto& t : typed) {
        SCOPED_TRACE(std::string(t.x) + ", " + t.y);
        w->findChild<QLineEdit*>("1169")->setText(t.x);
        w->findChild<QLineEdit*>("1005")->setText(t.y);
        w->findChild<QPushButton*>("1232")->click();
        EXPECT_EQ(w->WavePoint(), t.point);
    }

    // Another measurement sets the window up again and keeps the angles.
    CRmData* d2 = AddData("other", 24, 16, 4, [](int, int, int) { return 0; });
    QCoreApplication::sendPostedEvents();  // the canvas follows the new measurement first
    w->RefreshFromView(d2);
    EXPECT_EQ(w->windowTitle().toStdString(), "3D Show( " + d2->GetName() + " )");
    EXPECT_EQ(w->RotY(), 85);
    EXPECT_EQ(w->Levels().size(), std::size_t(24 * 16));
    w->RefreshFromView(d);

    // Face-on, the raised half shows its colour and the flat half its grey.
    for (int i = 0; i < 30 && w->RotY() != 0; ++i) w->OnRotate(w->RotY() > 0 ? 1 : -1, 0);
    for (int i = 0; i < 30 && w->RotX() != 0; ++i) w->OnRotate(0, w->RotX() > 0 ? 1 : -1);
    for (int i = 0; i < 5; ++i) w->OnZoom(-1);
    d->m_info.frameCursors[0] = 1;
    w->RefreshFromView(d);
    ASSERT_TRUE(guitest::WaitFor([&] { return w->View()->isVisible(); }));
    const QImage shot = w->View()->Capture();
    if (!w->View()->HasContext())
        GTEST_SKIP() << "no OpenGL context here";
    const ColorTable& table = TheApp().GetColorTable();
    const QColor raised = shot.pixelColor(240 - 20, 240);
    EXPECT_EQ(raised, QColor(table.Red(228), table.Entry(228)[1], table.Entry(228)[0]));
    EXPECT_EQ(shot.pixelColor(240 + 20, 240), QColor(100, 100, 100));
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(255, 255, 255));

    // BMP with the chart: 480 x 680.
    const std::string bmp = (root.Root() / "r-3D.bmp").string();
    {
        filedialog::ScopedFileAnswers files({bmp});
        w->OnBmpExport();
        ASSERT_EQ(files.Requests().size(), 1u);
        EXPECT_EQ(files.Requests()[0].initialName,
                  view::PathWithoutExtension(d->GetPath()) + "-3D.bmp");
    }
    EXPECT_EQ(QImage(QString::fromStdString(bmp)).size(), QSize(480, 680));
    ExpectReadOnlyPictureKept(bmp, [w] { w->OnBmpExport(); });

    // AVI of 0 .. 99 in steps of 2: 50 frames; Cancel of the choice writes nothing.
    d->m_info.startFrame = 0;
    d->m_info.endFrame = 99;
    d->m_info.movieStep = 2;
    const std::string avi = (root.Root() / "r-3D.avi").string();
    {
        filedialog::ScopedFileAnswers files({avi, avi});
        AnswerChoice(false);
        w->OnAviExport();
        EXPECT_FALSE(std::filesystem::exists(avi));
        AnswerChoice(true);
        w->OnAviExport();
    }
    const auto headers = avisource::ReadAviStreamHeaders(avi);
    ASSERT_FALSE(headers.empty());
    EXPECT_EQ(headers[0].length, 50u);
    EXPECT_EQ(d->m_info.frameCursors[0], 1);  // put back

    // "Display Speed" is the movie's frame rate as typed, however high (a
    // fast camera's own rate); a negative number counts as 1.
    struct SpeedCase {
        const char* typed;
        std::uint32_t rate;
    };
    for (const SpeedCase c : {SpeedCase{"5000", 5000}, SpeedCase{"40000", 40000},
                              SpeedCase{"-3", 1}, SpeedCase{"25", 25}}) {
        SCOPED_TRACE(c.typed);
        auto* speed = w->findChild<QComboBox*>("1452");
        ASSERT_NE(speed, nullptr);
        speed->setCurrentText(c.typed);
        std::filesystem::remove(avi);
        {
            filedialog::ScopedFileAnswers files({avi});
            AnswerChoice(true);
            w->findChild<QPushButton*>("1054")->click();
        }
        const auto h = avisource::ReadAviStreamHeaders(avi);
        ASSERT_FALSE(h.empty());
        ASSERT_GT(h[0].scale, 0u);
        EXPECT_EQ(h[0].rate / h[0].scale, c.rate);
        EXPECT_EQ(h[0].rate % h[0].scale, 0u);
    }

    // Deleting the measurement closes the window.
    Doc().DestroyData(d);
    EXPECT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
}

// A tiny averaging or a value scale of 0 saturates every level's quotient at
// an end of int32: the base is added in 64 bits and the level kept in 16
// bits, 2^31 - 1 + 128 giving 127 and -2^31 + 128 giving 128 (a sanitizer
// build reports no overflow).
TEST_F(StripeWindowsTest, ReliefOfLevelsBeyondInt32)
{
    struct Case {
        const char* what;
        float averaging;
        std::int16_t valueScale;
    };
    for (const Case c : {Case{"averaging 1e-30", 1e-30f, 1}, Case{"value scale 0", 1.0f, 0}}) {
        SCOPED_TRACE(c.what);
        // Columns 0 to 9 raised, 10 to 18 lowered, 19 zero (its quotient 0,
        // or 0 / 0, which counts 0).
        CRmData* d = AddData(c.what, 20, 6, 4, [](int, int x, int) { return x < 10 ? -64 : (x < 19 ? 64 : 0); });
        d->m_geometry.averaging = c.averaging;
        d->m_geometry.valueScale = c.valueScale;
        d->m_info.displayBase = 128;
        d->m_info.imageGain = 50;
        d->m_info.inverse = 0;  // gain -50: the negative values rise
        d->m_info.filterMode = 1;
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_3D_WINDOW));
        auto* w = spatialtest::OpenWindow<CDlg3DGL>();
        ASSERT_TRUE(w);
        w->RefreshFromView(d);
        ASSERT_EQ(w->Levels().size(), std::size_t(20 * 6));
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(w->Levels()[std::size_t(2 * 20 + x)], x < 10 ? 127 : 128) << x;
    }
}

// The stripe profile of a tiny averaging (1e-30): values of about 1e31 along
// the line and their FWHM level are drawn where no position wraps (a
// sanitizer build reports no overflow).
TEST_F(StripeWindowsTest, ProfileOfATinyAveragingIsDrawn)
{
    CRmData* d = AddData("tiny", 60, 40, 6, [](int, int x, int) { return x < 30 ? 0 : x; });
    d->m_geometry.averaging = 1e-30f;
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_STRIPE_WINDOW));
    auto* ed = spatialtest::OpenWindow<CDlgStripeMain>();
    ASSERT_TRUE(ed);
    for (int i = 0; i < 4; ++i)
        ed->Field(i)->setText(std::array{"10", "20", "50", "20"}[std::size_t(i)]);
    ed->OnSet();
    ed->SelectStripe(0);
    ed->OnMapDraw();
    CDlgStripeMapGL* map = ed->Map(0);
    ASSERT_TRUE(map && map->IsOpen());
    map->ShowProfile(true);
    CDlgStripeWave* prof = map->Profile();
    ASSERT_TRUE(prof && prof->IsOpen());
    prof->OnFwhmCheck(true);
    EXPECT_FALSE(prof->Chart().isNull());
}

// At a high wave gain the relief's wave chart keeps its wave in the box at
// (50, 50), clear of the "pt=" label under it.
TEST_F(StripeWindowsTest, ReliefWaveStaysInItsBoxAtAHighGain)
{
    CRmData* d = AddData("tall", 40, 30, 60, [](int k, int x, int) { return std::int16_t((k % 20) * 400 - 4000 + x); },
                         [](int, int) { return 3000; });
    d->m_info.waveGain = 9000;
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_3D_WINDOW));
    auto* w = spatialtest::OpenWindow<CDlg3DGL>();
    ASSERT_TRUE(w);
    const QImage& chart = w->Chart();
    ASSERT_FALSE(chart.isNull());
    const QRect box(50, 50, CRmWave::DrawnBoxWidth(d->m_info) + 1, 101);
    int stray = 0, inside = 0;
    for (int y = 0; y < chart.height(); ++y)
        for (int x = 0; x < chart.width(); ++x) {
            const QRgb c = chart.pixel(x, y);
            if (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c))
                continue;
            ++(box.contains(x, y) ? inside : stray);
        }
    EXPECT_EQ(stray, 0);
    EXPECT_GT(inside, 0);
}

TEST_F(StripeWindowsTest, EditorMapProfileAndSetupFile)
{
    CRmData* d = AddData("stripe", 100, 80, 40,
                         [](int k, int x, int y) { return (k * 7 + x * 3 + y) % 50 - 25; },
                         [](int x, int y) { return 500 + x + y; });
    d->m_info.zoom = 1;
    d->m_info.startFrame = 2;
    d->m_info.endFrame = 12;
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_STRIPE_WINDOW));
    auto* ed = spatialtest::OpenWindow<CDlgStripeMain>();
    ASSERT_TRUE(ed);
    EXPECT_EQ(ed->windowTitle().toStdString(), "Show Stripe Main(" + d->GetName() + ")");
    ed->SetZoom(3);
    EXPECT_EQ(ed->size(), QSize(500, 500));
    ed->SetZoom(1);

    // "Set" on a line; a field that is not a number changes nothing.
    const std::array<const char*, 4> line = {"10", "20", "40", "20"};
    for (int i = 0; i < 4; ++i) ed->Field(i)->setText(line[std::size_t(i)]);
    ed->OnSet();
    EXPECT_EQ(d->GetStripeEndPoint(0, 1), QPoint(40, 20));
    EXPECT_EQ(ed->LengthText(), "30");
    ed->Field(2)->setText("abc");
    ed->OnSet();
    EXPECT_EQ(d->GetStripeEndPoint(0, 1), QPoint(40, 20));
    // Three curves: the end fields show the first joint.
    ed->SelectStripe(1);
    ed->SetKind(2);
    EXPECT_EQ(d->GetStripeShape(1), 2);
    EXPECT_EQ(ed->Field(2)->text().toInt(), d->GetStripeEndPoint(1, 1).x());
    EXPECT_NE(ed->Field(2)->text().toInt(), d->GetStripeCurvePoint(1, 2, 21).x());
    EXPECT_EQ(ed->LengthText(), "------------");

    // The map window of stripe 1 (the line).
    ed->SelectStripe(0);
    ed->OnMapDraw();
    CDlgStripeMapGL* map = ed->Map(0);
    ASSERT_TRUE(map && map->IsOpen());
    EXPECT_EQ(map->windowTitle().toStdString(), "Stripe Map: 1 (" + d->GetName() + ")");
    EXPECT_EQ(map->Samples().length, 30);
    EXPECT_EQ(map->Samples().rows, 10);
    map->OnFrameAction(true, QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(map->StartFrame(), 3);
    EXPECT_EQ(map->Samples().rows, 9);
    map->OnFrameAction(false, QAbstractSlider::SliderPageStepSub);  // 12 -> 2 drags S along
    EXPECT_EQ(map->EndFrame(), 2);
    EXPECT_EQ(map->StartFrame(), 2);
    map->OnFrameAction(false, QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(map->EndFrame(), 12);
    // Dragging the end bar's thumb moves the range and leaves the map as it
    // is; the next step draws it.
    auto* endBar = map->findChild<QScrollBar*>("1177");
    ASSERT_TRUE(endBar);
    const int rows = map->Samples().rows;
    endBar->setSliderPosition(8);
    endBar->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(map->EndFrame(), 8);
    EXPECT_EQ(map->Samples().rows, rows);
    endBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(map->EndFrame(), 9);
    EXPECT_EQ(map->Samples().rows, 9 - map->StartFrame());
    endBar->setSliderPosition(11);
    endBar->triggerAction(QAbstractSlider::SliderMove);
    endBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(map->EndFrame(), 12);
    EXPECT_EQ(map->Samples().rows, rows);

    // Markers go to the editor; the velocity of two picks in one column is an error.
    map->SetMarker(1, true);
    EXPECT_EQ(ed->Marker(0, 1), QPoint(25, 20));
    map->grab();
    map->PickAt(false, QPoint(240, 300));
    map->PickAt(true, QPoint(240, 380));
    EXPECT_TRUE(map->VelocityText().startsWith("Error\r\n(")) << map->VelocityText().toStdString();

    // CSV (frames S .. E) and BMP (image height + 710).
    const std::string mcsv = (root.Root() / "m.csv").string();
    {
        filedialog::ScopedFileAnswers files({mcsv});
        map->OnCsvExport();
    }
    std::ifstream csv(mcsv, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(csv)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 4 + 11);
    EXPECT_EQ(all.rfind("(100 x 80), samplingTime=1.00 ms, Length=30.00 um\r\n", 0), 0u);
    const std::string mbmp = (root.Root() / "m.bmp").string();
    {
        filedialog::ScopedFileAnswers files({mbmp});
        map->OnBmpExport();
    }
    EXPECT_EQ(QImage(QString::fromStdString(mbmp)).size(),
              QSize(480, d->GetImageRect().height() + 710));
    ExpectReadOnlyPictureKept(mbmp, [map] { map->OnBmpExport(); });

    // The profile window along the line; the other measurement is smaller.
    AddData("small", 20, 20, 4, [](int, int, int) { return 0; });
    map->ShowProfile(true);
    CDlgStripeWave* prof = map->Profile();
    ASSERT_TRUE(prof && prof->IsOpen());
    EXPECT_EQ(prof->Pixels().size(), 31u);
    prof->OnFwhmCheck(true);
    EXPECT_FALSE(prof->FwhmText().isEmpty());
    messages.Clear();
    prof->OnSelectSecondData(1);
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Error[DLG 0577]: Please Select same size data!"});
    EXPECT_FALSE(prof->Second());
    const std::string pcsv = (root.Root() / "p.csv").string();
    {
        filedialog::ScopedFileAnswers files({pcsv});
        prof->OnCsvExport();
    }
    EXPECT_TRUE(std::filesystem::exists(pcsv));

    // Setup file: save, change, load back; a short file is refused.
    map->OnRotate(2, -1);
    const std::string set = (root.Root() / "s-StripeMap.set").string();
    ASSERT_TRUE(ed->SaveSetup(set));
    EXPECT_EQ(std::filesystem::file_size(set), 772u);
    ed->SetKind(3);
    map->OnRotate(-4, 0);
    map->SetDisplay(2);
    ASSERT_TRUE(ed->LoadSetup(set));
    EXPECT_EQ(d->GetStripeShape(0), 1);
    EXPECT_EQ(d->GetStripeShape(1), 2);
    EXPECT_EQ(d->GetStripeEndPoint(0, 1), QPoint(40, 20));
    EXPECT_EQ(map->Settings().rotY, -10);
    EXPECT_EQ(map->Settings().rotX, 5);
    std::filesystem::resize_file(set, 700);
    messages.Clear();
    EXPECT_FALSE(ed->LoadSetup(set));
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Error[DLG 0529]: file format error! " + set});

    // Closing the editor takes the maps and the profile with it.
    ed->OnCloseButton();
    EXPECT_TRUE(guitest::WaitFor([&] { return !ed->IsOpen(); }));
    EXPECT_EQ(ed->Map(0), nullptr);
}

TEST_F(StripeWindowsTest, ReliefSpinsStepTheWavePoint)
{
    AddData("spin", 12, 8, 6, [](int k, int x, int y) { return k * x - y; },
            [](int, int) { return 640; });
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_3D_WINDOW));
    auto* w = spatialtest::OpenWindow<CDlg3DGL>();
    ASSERT_TRUE(w);
    auto* x = w->findChild<QLineEdit*>("1169");
    auto* y = w->findChild<QLineEdit*>("1005");
    QWidget* xSpin = w->findChild<QWidget*>("1512");
    QWidget* ySpin = w->findChild<QWidget*>("1513");
    ASSERT_TRUE(x && y && xSpin && ySpin);
    auto arrow = [](QWidget* spin, const char* which) {
        auto* b = spin->findChild<QToolButton*>(which);
        EXPECT_TRUE(b);
        if (b)
            b->click();
    };
    // No wave on the measurement: the point starts at the centre (6, 4).
    EXPECT_EQ(w->WavePoint(), QPoint(6, 4));
    // Each arrow steps the edit's number and moves the point with it.
    arrow(xSpin, "up");
    EXPECT_EQ(x->text(), "7");
    EXPECT_EQ(w->WavePoint(), QPoint(7, 4));
    arrow(ySpin, "down");
    EXPECT_EQ(y->text(), "3");
    EXPECT_EQ(w->WavePoint(), QPoint(7, 3));
    // The spins stop at the region's edges (0 .. W - 1, 0 .. H - 1), also
    // from a number typed beyond them.
    x->setText("11");
    arrow(xSpin, "up");
    EXPECT_EQ(x->text(), "11");
    EXPECT_EQ(w->WavePoint(), QPoint(11, 3));
    y->setText("40");
    arrow(ySpin, "up");
    EXPECT_EQ(y->text(), "7");
    EXPECT_EQ(w->WavePoint(), QPoint(11, 7));
    y->setText("0");
    arrow(ySpin, "down");
    EXPECT_EQ(y->text(), "0");
    EXPECT_EQ(w->WavePoint(), QPoint(11, 0));
}

TEST_F(StripeWindowsTest, EditorSetupDialogsProposeTheFileAndHelpOpens)
{
    CRmData* d = AddData("names", 40, 30, 4, [](int, int, int) { return 0; });
    int helped = 0;
    view->SetHelpHandler([&helped] { ++helped; });
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_STRIPE_WINDOW));
    auto* ed = spatialtest::OpenWindow<CDlgStripeMain>();
    ASSERT_TRUE(ed);
    const std::string proposed = view::PathWithoutExtension(d->GetPath()) + "-StripeMap.set";
    {
        filedialog::ScopedFileAnswers files({std::nullopt, std::nullopt});
        ed->findChild<QPushButton*>("1055")->click();  // "Setup Save"
        ed->findChild<QPushButton*>("1056")->click();  // "Setup Load"
        ASSERT_EQ(files.Requests().size(), 2u);
        for (const auto& r : files.Requests()) {
            EXPECT_EQ(r.initialName, proposed) << r.save;
            EXPECT_EQ(r.filter, "setup Files(*.set)|*.set|All Files(*.*)|*.*||");
        }
        EXPECT_FALSE(files.Requests()[1].save);
    }
    auto* help = ed->findChild<QPushButton*>("57670");
    ASSERT_TRUE(help);
    EXPECT_EQ(help->text(), "Help");
    help->click();
    EXPECT_EQ(helped, 1);
}

TEST_F(StripeWindowsTest, ChartTimeScaleReadsOverTheWaveOfACardiacRecording)
{
    // The chart's wave at the gain the recording opens with runs through the
    // middle of its box, where the time scale stands: the label reads over it.
    CRmData* d = recording::OpenCardiacRecording(*view, (root.Root() / (Title("heart") + ".tif")).string());
    ASSERT_TRUE(d);
    d->m_info.xScale = 1;
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_3D_WINDOW));
    auto* w = spatialtest::OpenWindow<CDlg3DGL>();
    ASSERT_TRUE(w);
    const QImage& chart = w->Chart();
    ASSERT_FALSE(chart.isNull());
    const int n = d->m_info.endFrame - d->m_info.startFrame;
    const QString text =
        QString::fromStdString(text::FormatC("%.2f ms/div", double(d->m_geometry.samplingTime * float(n) / 10.0f)));
    const QFont font = CRmWave(nullptr, nullptr, QPoint(0, 0), 1, 0, false, d->m_geometry).GetFont();
    const int yb = d->m_info.unsignedDisplay != 0 ? 150 : 100;
    const panelcheck::Label label{
        text, QPoint(50 + CRmWave::DrawnBoxWidth(d->m_info), panelcheck::BaselineBelow(font, d->m_info.xScaleLower ? yb + 30 : yb)),
        true};
    // The wave does run through the label's row.
    EXPECT_GT(panelcheck::InkIn(chart, QRect(50, label.at.y() - 2, CRmWave::DrawnBoxWidth(d->m_info), 1)), 0);
    EXPECT_EQ(panelcheck::OverprintedPixels(chart, font, label), 0) << text.toStdString();
}

// Return and Escape in the 3D view and the stripe windows, typed where the
// focus is: the stripe editor drops them (its filter stops at its own edge);
// the 3D view, the map window the editor opens and the map's profile window
// keep the dialog keys: Return in an edit presses no button (none is an OK),
// Escape closes the window it is typed in and no other.
TEST_F(StripeWindowsTest, TheWindowsKeepTheKeysOfTheirClass)
{
    AddData("keys", 100, 80, 40, [](int k, int x, int y) { return (k * 7 + x * 3 + y) % 50 - 25; },
            [](int x, int y) { return 500 + x + y; });
    const auto focusOn = [](QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        return w->window()->focusWidget() == w;
    };
    // Return on a widget of `w` that is no push button (an edit, a check
    // box), then Escape: the window closes on Escape only, and no button was
    // pressed.
    const auto returnThenEscape = [&](CModelessWindow& w, QWidget* edit) {
        ASSERT_TRUE(edit);
        int pressed = 0;
        std::vector<QMetaObject::Connection> links;
        for (QPushButton* b : w.findChildren<QPushButton*>())
            links.push_back(QObject::connect(b, &QPushButton::clicked, [&pressed] { ++pressed; }));
        EXPECT_TRUE(focusOn(edit));
        auto* line = qobject_cast<QLineEdit*>(edit);
        const QString before = line ? line->text() : QString();
        guitest::KeyTo(edit, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_TRUE(w.IsOpen() && w.isVisible());
        EXPECT_EQ(line ? line->text() : QString(), before);
        EXPECT_EQ(pressed, 0);
        guitest::KeyTo(edit, Qt::Key_Escape);
        EXPECT_TRUE(guitest::WaitFor([&] { return !w.IsOpen(); }));
        for (const auto& l : links) QObject::disconnect(l);
    };
    {
        SCOPED_TRACE("CDlg3DGL");
        ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_3D_WINDOW));
        auto* w = spatialtest::OpenWindow<CDlg3DGL>();
        ASSERT_TRUE(w);
        returnThenEscape(*w, w->findChild<QLineEdit*>("1169"));
        // Return on its focused "Close" presses it.
        ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_3D_WINDOW));
        w = spatialtest::OpenWindow<CDlg3DGL>();
        ASSERT_TRUE(w);
        QPushButton* close = w->findChild<QPushButton*>("1419");
        ASSERT_TRUE(close && focusOn(close));
        guitest::KeyTo(close, Qt::Key_Return);
        EXPECT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    }
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_STRIPE_WINDOW));
    auto* ed = spatialtest::OpenWindow<CDlgStripeMain>();
    ASSERT_TRUE(ed);
    for (int i = 0; i < 4; ++i) ed->Field(i)->setText(std::array{"10", "20", "40", "20"}[std::size_t(i)]);
    ed->OnSet();
    ed->SelectStripe(0);
    ed->OnMapDraw();
    CDlgStripeMapGL* map = ed->Map(0);
    ASSERT_TRUE(map && map->IsOpen());
    map->ShowProfile(true);
    CDlgStripeWave* prof = map->Profile();
    ASSERT_TRUE(prof && prof->IsOpen());
    {
        SCOPED_TRACE("CDlgStripeWave");
        // Its one edit-like control: the "FWHM" check box.
        QCheckBox* fwhm = nullptr;
        for (QCheckBox* c : prof->findChildren<QCheckBox*>())
            if (c->text() == "FWHM")
                fwhm = c;
        returnThenEscape(*prof, fwhm);
        EXPECT_TRUE(map->IsOpen());
    }
    {
        SCOPED_TRACE("CDlgStripeMapGL");
        QLineEdit* edit = nullptr;
        for (QLineEdit* e : map->findChildren<QLineEdit*>())
            if (e->window() == map && e->isVisible() && e->isEnabled() && !edit)
                edit = e;
        ASSERT_TRUE(edit);
        returnThenEscape(*map, edit);
        EXPECT_TRUE(ed->IsOpen());
    }
    {
        SCOPED_TRACE("CDlgStripeMain");
        ASSERT_TRUE(focusOn(ed->Field(0)));
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
            guitest::KeyTo(ed->Field(0), key);
            QApplication::processEvents();
            EXPECT_TRUE(ed->IsOpen() && ed->isVisible()) << key;
        }
    }
    ed->close();
}

// "Set" takes the four fields as unsigned numbers: a point beyond the image
// is set and its line measured, and the map samples only the part of the
// line that crosses the ROI (at once, however far the point lies). A
// negative number, one beyond the largest image side and a text change
// nothing.
TEST_F(StripeWindowsTest, SetTakesPointsBeyondTheImage)
{
    AddData("farstripe", 100, 80, 12, [](int k, int x, int y) { return (k + x + y) % 20 - 10; },
            [](int, int) { return 500; });
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_STRIPE_WINDOW));
    auto* ed = spatialtest::OpenWindow<CDlgStripeMain>();
    ASSERT_TRUE(ed);
    CRmData* d = Doc().GetCurrentData();
    auto* set = ed->findChild<QPushButton*>("1028");
    ASSERT_TRUE(set);
    const auto type = [&](std::array<const char*, 4> fields) {
        for (int i = 0; i < 4; ++i) ed->Field(i)->setText(fields[std::size_t(i)]);
        set->click();
    };
    struct Case {
        std::array<const char*, 4> fields;
        QPoint start, end;
        const char* length;
    };
    for (const Case& c : {Case{{"10", "10", "40000", "10"}, {10, 10}, {40000, 10}, "39990"},
                          Case{{"65535", "40", "5", "40"}, {65535, 40}, {5, 40}, "65530"},
                          Case{{"20", "40000", "20", "5"}, {20, 40000}, {20, 5}, "39995"}}) {
        SCOPED_TRACE(c.length);
        type(c.fields);
        EXPECT_EQ(d->GetStripeEndPoint(0, 0), c.start);
        EXPECT_EQ(d->GetStripeEndPoint(0, 1), c.end);
        EXPECT_EQ(ed->LengthText(), c.length);
        EXPECT_EQ(ed->Field(0)->text(), c.fields[0]);
    }
    // The map of the last line samples its whole length; its profile holds
    // the pixels of the line inside the ROI: column 20 from row 5 down.
    ed->findChild<QPushButton*>("1232")->click();  // "Map Draw"
    CDlgStripeMapGL* map = ed->Map(0);
    ASSERT_TRUE(map && map->IsOpen());
    EXPECT_EQ(map->Samples().length, 39995);
    map->ShowProfile(true);
    CDlgStripeWave* prof = map->Profile();
    ASSERT_TRUE(prof && prof->IsOpen());
    ASSERT_EQ(prof->Pixels().size(), std::size_t(80 - 5));
    EXPECT_EQ(prof->Pixels().front(), QPoint(20, 5));
    EXPECT_EQ(prof->Pixels().back(), QPoint(20, 79));

    for (const std::array<const char*, 4>& refused :
         {std::array{"-1", "10", "30", "10"}, std::array{"65536", "10", "30", "10"},
          std::array{"10", "10", "x3", "10"}}) {
        SCOPED_TRACE(refused[0]);
        type(refused);
        EXPECT_EQ(d->GetStripeEndPoint(0, 0), QPoint(20, 40000));
        EXPECT_EQ(d->GetStripeEndPoint(0, 1), QPoint(20, 5));
    }
}
