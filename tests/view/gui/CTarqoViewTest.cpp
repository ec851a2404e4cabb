// The canvas view on the offscreen platform: measurements opened from files
// land on the canvas bitmap at their places with images, waves and colour
// bars; small changes re-render only their rectangles; deleting a measurement
// tells the windows that hold it and frees its shared sections; measurements
// handed over from another thread arrive through WM_DATA_RECEIVED.
#include "view/gui/CTarqoView.h"

#include "ViewTestFixture.h"
#include "app/CTarqoApp.h"
#include "app/CommandRegistry.h"
#include "app/CommandTable.h"
#include "canvas/CRmColBar.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmText.h"
#include "canvas/CRmWave.h"
#include "canvas/FontFromLogFont.h"
#include "canvas/TextMeasure.h"
#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "platform/SharedSection.h"
#include "support/TestEnv.h"
#include "view/AutoReference.h"
#include "view/PrivateMessages.h"
#include "view/gui/CDlgColorTbl.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QPainter>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;
using platform::SharedSection;

using viewtest::PumpUntil;

QColor BitmapColor(const CRmImg& img, int px, int py)
{
    const DibBuffer& b = img.GetBitmap();
    const std::uint8_t* p = b.Pixel(px, b.Height() - 1 - py);
    return QColor(p[2], p[1], p[0]);
}

class CTarqoViewTest : public viewtest::ViewFixture {};

TEST_F(CTarqoViewTest, OpenedFileShowsImageWaveAndColourBarAtItsPlace)
{
    app.m_defaultView.dataPoint1 = 1;  // one point wave after loading
    const std::string title = Title("open");
    const fs::path file = Fixture("gsd", title, 48, 32, 6, "showColorBar=1");
    int listChanged = 0;
    QObject::connect(view.get(), &CTarqoView::dataListChanged, [&] { ++listChanged; });

    view->OpenDataFile(file.string());

    ASSERT_EQ(view->GetDataList().size(), 1u) << ::testing::PrintToString(messages.Messages());
    CRmData* d = view->GetCurrentData();
    ASSERT_EQ(d, view->GetDataList()[0].get());
    EXPECT_EQ(d->m_info.mappingName, title);
    EXPECT_EQ(d->GetName(), title);
    EXPECT_EQ(view->m_modified, 1);
    EXPECT_EQ(listChanged, 1);
    EXPECT_TRUE(messages.Messages().empty());

    // The first measurement goes to (20, 50), zoom 2: the image covers 96 x 64.
    ASSERT_EQ(d->m_images.size(), 1u);
    EXPECT_EQ(d->GetImageRect(), QRect(20, 50, 96, 64));
    const QImage& canvas = Canvas();
    const CRmImg& img = *d->m_images[0];
    for (const QPoint px : {QPoint(0, 0), QPoint(20, 10), QPoint(47, 31)}) {
        const QColor c = BitmapColor(img, px.x(), px.y());
        EXPECT_NE(c, QColor(Qt::white));
        EXPECT_EQ(canvas.pixelColor(20 + 2 * px.x() + 1, 50 + 2 * px.y() + 1), c)
            << px.x() << "," << px.y();
    }
    EXPECT_NE(BitmapColor(img, 0, 0), BitmapColor(img, 47, 31));

    // Its red frame 5 px outside the image.
    EXPECT_EQ(canvas.pixelColor(15, 80), QColor(255, 0, 0));
    EXPECT_EQ(canvas.pixelColor(120, 80), QColor(255, 0, 0));

    // The colour bar 5 px right of the image, 10 px wide, rows from the bottom.
    ASSERT_TRUE(d->m_colorBar);
    EXPECT_EQ(d->m_colorBar->GetPosition(), QPoint(121, 50));
    for (const int y : {60, 150}) {
        const std::uint8_t* row = d->m_colorBar->RowPixel(199 - y);
        EXPECT_EQ(canvas.pixelColor(126, 50 + y), QColor(row[2], row[1], row[0])) << y;
    }

    // The default point wave 40 px right of the image, computed and drawn.
    ASSERT_EQ(d->m_waves.size(), 1u);
    const CRmWave& wave = *d->m_waves[0];
    EXPECT_EQ(wave.GetPosition(), QPoint(156, 50));
    EXPECT_EQ(wave.GetPoint(), QPoint(14, 16));
    ASSERT_TRUE(wave.HasValues());
    int drawn = 0;
    const QRect box = wave.GetPlotRect();
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = canvas.pixelColor(x, y);
            if (c != QColor(Qt::white) && c != QColor(255, 255, 128))
                ++drawn;
        }
    EXPECT_GT(drawn, 50);

    // Grid and page lines (3 pages of 800) away from the measurement.
    EXPECT_EQ(canvas.pixelColor(700, 1000), QColor(255, 255, 128));
    EXPECT_EQ(canvas.pixelColor(701, 1001), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(2, 800), QColor(127, 127, 127));
    EXPECT_EQ(canvas.pixelColor(2, 1600), QColor(127, 127, 127));

    // The window shows the bitmap at the scroll position.
    view->show();
    const QImage shown = view->viewport()->grab().toImage();
    const QPoint scroll = view->ScrollPosition();
    EXPECT_EQ(shown.pixelColor(60 - scroll.x(), 70 - scroll.y()), canvas.pixelColor(60, 70));
}

TEST_F(CTarqoViewTest, AWavesPercentLabelKeepsClearOfTheMeasurementsName)
{
    app.m_defaultView.dataPoint1 = 1;  // one point wave, y-scale on
    struct Case {
        const char* name;
        bool meets;  // the label at its own place would cover part of the name
    };
    const Case cases[] = {{"alternansDiscordantCa_bcl85", true}, {"a", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->OpenDataFile(Fixture("gsd", c.name, 48, 32, 6).string());
        CRmData* d = view->GetCurrentData();
        ASSERT_TRUE(d);
        ASSERT_EQ(d->m_waves.size(), 1u);
        ASSERT_EQ(d->GetName(), c.name);
        const CRmWave& wave = *d->m_waves[0];
        ASSERT_EQ(d->m_info.yScale, 1);
        view->RenderCanvas();
        ASSERT_GT(wave.GetPercentPerDiv(), 0.0);

        // The name's box (on the image's top edge) and the label's box at its
        // own place (bottom-left at 20 pixels left of the wave box's top).
        QImage probe(8, 8, QImage::Format_RGB32);
        QPainter p(&probe);
        p.setFont(FontFromLogFont(d->m_info.titleFont));
        const TextMeasure name = MeasureText(p.font(), QString::fromStdString(d->GetName()), false);
        p.setFont(wave.GetFont());
        const TextMeasure label = MeasureText(
            p.font(), QString::asprintf("%.3f%%/div", wave.GetPercentPerDiv()), false);
        p.end();
        const QPoint at = d->GetImageRect().topLeft();
        const QRect nameBox(at.x(), at.y() - name.height, name.advance, name.height);
        const QPoint box = wave.GetPosition();
        const QRect own(box.x() - 20, box.y() - label.height, label.advance, label.height);
        ASSERT_EQ(own.intersects(nameBox), c.meets);
        const QRect lifted = own.translated(0, nameBox.top() - own.bottom() - 1);

        // The canvas with the label, then without it (y-scale off).
        view->RenderCanvas();
        const QImage with = Canvas().copy();
        d->m_info.yScale = 0;
        view->RenderCanvas();
        const QImage without = Canvas().copy();
        d->m_info.yScale = 1;
        // The name reads whole: its box is the same with and without the label.
        EXPECT_EQ(with.copy(nameBox), without.copy(nameBox));
        // The label is drawn: on top of the name where it would meet it,
        // else at its own place.
        const QRect drawn = c.meets ? lifted : own;
        EXPECT_NE(with.copy(drawn), without.copy(drawn));
        EXPECT_EQ(with.copy(c.meets ? own : lifted), without.copy(c.meets ? own : lifted));
    }
}

TEST_F(CTarqoViewTest, SameTitleGetsTheNextFreeNameAndGoesBelow)
{
    const std::string title = Title("same");
    const fs::path gsd = Fixture("gsd", title, 40, 30, 4);
    const fs::path tif = Fixture("tif", title, 40, 30, 4);

    view->OpenDataFile(gsd.string());
    view->OpenDataFile(tif.string());
    view->OpenDataFile(gsd.string());
    ASSERT_EQ(view->GetDataList().size(), 3u) << ::testing::PrintToString(messages.Messages());
    const auto& list = view->GetDataList();
    EXPECT_EQ(list[0]->m_info.mappingName, title);
    EXPECT_EQ(list[1]->m_info.mappingName, title + "(01)");
    EXPECT_EQ(list[2]->m_info.mappingName, title + "(02)");
    // Each one 40 px below the lowest image (images 80 x 60 at zoom 2).
    EXPECT_EQ(list[0]->GetImageRect().topLeft(), QPoint(20, 50));
    EXPECT_EQ(list[1]->GetImageRect().topLeft(), QPoint(20, 150));
    EXPECT_EQ(list[2]->GetImageRect().topLeft(), QPoint(20, 250));
    EXPECT_EQ(view->GetCurrentData(), list[2].get());

    // After the first is deleted a new one takes a name still free.
    view->SetCurrentData(list[0].get());
    ASSERT_TRUE(view->DeleteData());
    view->OpenDataFile(gsd.string());
    ASSERT_EQ(view->GetDataList().size(), 3u) << ::testing::PrintToString(messages.Messages());
    EXPECT_EQ(view->GetDataList()[2]->m_info.mappingName, title + "(03)");
    EXPECT_TRUE(messages.Messages().empty()) << ::testing::PrintToString(messages.Messages());
}

// The display values of a drop of "3,40,60,2,-5,7" (monitor gain in tenths).
void ExpectDroppedValues(const RmInfoBlock& info)
{
    EXPECT_EQ(info.monitorGain, 30);
    EXPECT_EQ(info.imageGain, 40);
    EXPECT_EQ(info.waveGain, 60);
    EXPECT_EQ(info.frameCursors[0], 2);
    EXPECT_EQ(info.imageOffset, -5);
    EXPECT_EQ(info.waveOffset, 7);
}

TEST_F(CTarqoViewTest, SecondFileTakesTheCurrentGainsAndDroppedGainsAreUsed)
{
    const fs::path a = Fixture("tif", Title("gainA"), 20, 16, 5);
    const fs::path b = Fixture("tif", Title("gainB"), 20, 16, 5);

    // The first file of an empty canvas: defaults.
    view->OpenDataFile(a.string());
    ASSERT_EQ(view->GetDataList().size(), 1u) << ::testing::PrintToString(messages.Messages());
    CRmData* first = view->GetCurrentData();
    EXPECT_EQ(first->m_info.imageGain, 50);
    first->m_info.imageGain = 77;
    first->m_info.waveGain = 300;
    first->m_info.monitorGain = 35;
    first->m_info.imageOffset = -12;
    first->m_info.waveOffset = 9;
    first->m_info.frameCursors[0] = 3;

    view->OpenDataFile(b.string());
    ASSERT_EQ(view->GetDataList().size(), 2u);
    const RmInfoBlock& second = view->GetCurrentData()->m_info;
    EXPECT_EQ(second.imageGain, 77);
    EXPECT_EQ(second.waveGain, 300);
    EXPECT_EQ(second.monitorGain, 35);
    EXPECT_EQ(second.imageOffset, -12);
    EXPECT_EQ(second.waveOffset, 9);
    EXPECT_EQ(second.frameCursors[0], 1);

    // A drop with "gainInf.txt": the six values, the monitor gain times 10.
    std::vector<CRmData*> settings;
    QObject::connect(view.get(), &CTarqoView::dataSettingsToShow,
                     [&](CRmData* data) { settings.push_back(data); });
    view->OpenDataFileWithGains(a.string(), 3, 40, 60, 2, -5, 7);
    ASSERT_EQ(view->GetDataList().size(), 3u);
    const RmInfoBlock& dropped = view->GetCurrentData()->m_info;
    EXPECT_EQ(view->GetCurrentData(), view->GetDataList()[2].get());
    ExpectDroppedValues(dropped);
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0], view->GetCurrentData());

    // A drop that fails keeps the current measurement.
    CRmData* before = view->GetCurrentData();
    view->OpenDataFileWithGains((root.Root() / "missing.tif").string(), 3, 40, 60, 2, -5, 7);
    EXPECT_EQ(view->GetDataList().size(), 3u);
    EXPECT_EQ(view->GetCurrentData(), before);
    EXPECT_EQ(settings.size(), 1u);
}

// A saved .gsd brings its own display block; the values of a dropped
// "gainInf.txt" still win, as for every other format.
TEST_F(CTarqoViewTest, DroppedGainsWinOverTheFilesOwnDisplayBlock)
{
    for (const char* kind : {"gsd", "tif"}) {
        SCOPED_TRACE(kind);
        const fs::path file = Fixture(kind, Title(std::string("drop_") + kind), 20, 16, 5);
        for (int i = 0; i < 2; ++i) view->OpenDataFileWithGains(file.string(), 3, 40, 60, 2, -5, 7);
        ASSERT_GE(view->GetDataList().size(), 2u) << ::testing::PrintToString(messages.Messages());
        for (std::size_t k = view->GetDataList().size() - 2; k < view->GetDataList().size(); ++k) {
            ExpectDroppedValues(view->GetDataList()[k]->m_info);
        }
    }
}

TEST_F(CTarqoViewTest, FailedLoadLeavesNoMeasurementButRendersAndMarksModified)
{
    const fs::path missing = root.Root() / (Title("missing") + ".gsd");
    int deleted = 0;
    auto heard = view->Doc().OnDataRemoval([&](CRmData*, view::DataId) { ++deleted; });
    view->OpenDataFile(missing.string());
    EXPECT_TRUE(view->GetDataList().empty());
    EXPECT_EQ(view->GetCurrentData(), nullptr);
    EXPECT_EQ(view->m_modified, 1);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(view->Registry().Count(), 0u);
    ASSERT_FALSE(messages.Messages().empty());
    EXPECT_EQ(messages.Messages()[0], "Error[RM 0210]: Unified Data File can not open!");
    EXPECT_FALSE(SharedSection::Exists(Title("missing")));
    EXPECT_EQ(Canvas().pixelColor(40, 60), QColor(255, 255, 128));  // the grid only
}

TEST_F(CTarqoViewTest, DeletingTellsTheOpenWindowAndFreesTheSharedSections)
{
    const std::string title = Title("del");
    view->OpenDataFile(Fixture("gsd", title, 32, 24, 4).string());
    ASSERT_EQ(view->GetDataList().size(), 1u) << ::testing::PrintToString(messages.Messages());
    CRmData* d = view->GetCurrentData();
    const view::DataId id = view->Registry().IdOf(d);
    ASSERT_NE(id, view::kNoData);
    ASSERT_TRUE(SharedSection::Exists(title));
    ASSERT_TRUE(SharedSection::Exists(title + "back"));

    // A colour-table editor open on the measurement, as the view opens it.
    CDlgColorTbl editor(view->Doc());
    editor.SetData(d);
    ASSERT_TRUE(editor.Create());
    ASSERT_TRUE(d->m_previewImage);
    // A window that keeps only the id hears it too, while the data still lives.
    int heard = 0;
    bool aliveWhenHeard = false;
    auto subscription = view->Registry().OnRemoval([&](CRmData* data, view::DataId which) {
        ++heard;
        aliveWhenHeard =
            which == id && data->m_info.mappingName == title && SharedSection::Exists(title);
    });
    view::DataRef ref(view->Registry(), d);

    view->InvalidateData(d);
    ASSERT_TRUE(view->DeleteData());
    view->RenderDirtyRects();

    EXPECT_EQ(editor.GetData(), nullptr);
    EXPECT_FALSE(editor.IsOpen());
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(aliveWhenHeard);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(view->Registry().Find(id), nullptr);
    EXPECT_TRUE(view->GetDataList().empty());
    EXPECT_EQ(view->GetCurrentData(), nullptr);
    EXPECT_FALSE(SharedSection::Exists(title));
    EXPECT_FALSE(SharedSection::Exists(title + "back"));
    // The canvas where the image was shows the grid again.
    EXPECT_EQ(Canvas().pixelColor(41, 61), QColor(Qt::white));
    EXPECT_EQ(Canvas().pixelColor(40, 60), QColor(255, 255, 128));
}

TEST_F(CTarqoViewTest, DeleteIsRefusedForAMergePartnerAndAsksForUnsavedData)
{
    const fs::path file = Fixture("gsd", Title("merge"), 24, 16, 3);
    view->OpenDataFile(file.string());
    view->OpenDataFile(file.string());
    ASSERT_EQ(view->GetDataList().size(), 2u) << ::testing::PrintToString(messages.Messages());
    CRmData* base = view->GetDataList()[0].get();
    CRmData* partner = view->GetDataList()[1].get();
    base->m_info.mergeOn = 1;
    base->m_info.mergePartner = partner;

    view->SetCurrentData(partner);
    EXPECT_FALSE(view->DeleteData());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0],
              "can not delete!\r\nThis Data is used in Merge Display!\r\nPlease Merge Exit!");
    EXPECT_EQ(view->GetDataList().size(), 2u);

    // A measurement kept in no file: the user is asked.
    base->m_info.mergeOn = 0;
    base->m_info.mergePartner = nullptr;
    partner->m_state = DATA_STATE_DERIVED;
    messages.Clear();
    messages.QueueAnswer(msg::Answer::Cancel);
    EXPECT_FALSE(view->DeleteData());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0],
              "Data & All Image & All Wave Delete OK ?\r\n[ " + partner->GetName() + " ]");
    messages.QueueAnswer(msg::Answer::Ok);
    EXPECT_TRUE(view->DeleteData());
    EXPECT_EQ(view->GetDataList().size(), 1u);

    // A measurement that shows another's background lets go of it when that
    // one is deleted.
    view->OpenDataFile(file.string());
    CRmData* source = view->GetCurrentData();
    base->m_info.imageSource = 1;
    base->m_info.mergePartner = source;
    ASSERT_TRUE(view->DeleteData());
    EXPECT_EQ(base->m_info.mergePartner, nullptr);
    EXPECT_EQ(base->m_info.imageSource, 0);
}

TEST_F(CTarqoViewTest, RefreshOfOneMeasurementLeavesTheRestOfTheBitmap)
{
    const fs::path file = Fixture("gsd", Title("dirty"), 32, 24, 5);
    view->OpenDataFile(file.string());
    view->OpenDataFile(file.string());
    ASSERT_EQ(view->GetDataList().size(), 2u) << ::testing::PrintToString(messages.Messages());
    CRmData* a = view->GetDataList()[0].get();
    CRmData* b = view->GetDataList()[1].get();
    b->SetPosition(QPoint(600, 1400), false);
    view->RenderCanvas();

    // A mark the renderer would paint over, inside a's image.
    QImage& bitmap = const_cast<QImage&>(Canvas());
    bitmap.setPixelColor(30, 60, QColor(255, 0, 255));
    const QColor before = bitmap.pixelColor(600 + 2 * 5 + 1, 1400 + 2 * 5 + 1);

    b->SetCurrentFrame(4);
    view->InvalidateData(b);
    EXPECT_EQ(view->DirtyRects().Size(), 1u);
    view->RenderDirtyRects();
    EXPECT_TRUE(view->DirtyRects().IsEmpty());

    EXPECT_EQ(bitmap.pixelColor(30, 60), QColor(255, 0, 255));
    const QColor after = bitmap.pixelColor(600 + 2 * 5 + 1, 1400 + 2 * 5 + 1);
    EXPECT_EQ(after, BitmapColor(*b->m_images[0], 5, 5));
    EXPECT_NE(after, before);  // frame 4 differs from frame 1

    // The full render paints over the mark.
    view->RenderCanvas();
    EXPECT_EQ(bitmap.pixelColor(30, 60), BitmapColor(*a->m_images[0], 5, 5));
}

TEST_F(CTarqoViewTest, MeasurementsFromAnotherThreadArriveThroughDataReceived)
{
    const fs::path file = Fixture("gsd", Title("recv"), 24, 16, 3);
    auto load = [&](const std::string& name) {
        auto d = std::make_unique<CRmData>(file.string());
        d->m_info.mappingName = name;
        EXPECT_EQ(d->Load(0), 0);
        return d;
    };

    struct Case {
        int count;
    };
    for (const Case c : {Case{1}, Case{2}}) {
        SCOPED_TRACE(c.count);
        auto payload = std::make_shared<view::ReceivedData>();
        payload->first = load(Title("recv_a") + std::to_string(c.count));
        CRmData* expectedCurrent = payload->first.get();
        if (c.count == 2) {
            payload->second = load(Title("recv_b"));
            expectedCurrent = payload->second.get();
        }
        const std::size_t before = view->GetDataList().size();

        std::atomic<bool> done{false};
        std::optional<std::intptr_t> result;
        std::thread receiver([&] {
            view::PrivateMessage m;
            m.message = WM_DATA_RECEIVED;
            m.payload = payload;
            result = view->Hub().Send(view->HubId(), m);
            done = true;
        });
        ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
        receiver.join();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, 0);
        EXPECT_EQ(view->GetDataList().size(), before + std::size_t(c.count));
        EXPECT_EQ(view->GetCurrentData(), expectedCurrent);
        EXPECT_FALSE(payload->first);  // the view took them
    }
}

TEST_F(CTarqoViewTest, AutomaticReferenceOfSarnexRecordings)
{
    struct Row {
        const char* extension;
        std::int32_t difference, fpn, autoReference;
        view::AutoReferenceStep::Kind kind;
    };
    const Row rows[] = {
        {".rsh", 0, 1, 1, view::AutoReferenceStep::Kind::SelectedFrame},
        {".rsh", 0, 0, 1, view::AutoReferenceStep::Kind::Average},
        {".rsh", 1, 0, 1, view::AutoReferenceStep::Kind::None},
        {".rsh", 0, 0, 0, view::AutoReferenceStep::Kind::None},
        {".gsd", 0, 0, 1, view::AutoReferenceStep::Kind::None},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.extension) + " " + std::to_string(r.difference) + " " +
                     std::to_string(r.fpn) + " " + std::to_string(r.autoReference));
        std::vector<view::AutoReferenceStep> steps;
        view->SetAutoReferenceHandler(
            [&](CRmData&, const view::AutoReferenceStep& s) { steps.push_back(s); });
        view->m_autoReference = r.autoReference;
        auto d = std::make_unique<CRmData>("/tmp/x" + std::string(r.extension));
        d->m_extension = r.extension;
        d->m_isDifferenceData = r.difference;
        d->m_isFpnMode = r.fpn;
        d->m_geometry.roiWidth = 10;
        d->m_geometry.roiHeight = 10;
        d->m_geometry.frameCount = 3;
        view->AddData(std::move(d));
        if (r.kind == view::AutoReferenceStep::Kind::None) {
            EXPECT_TRUE(steps.empty());
        } else {
            ASSERT_EQ(steps.size(), 1u);
            EXPECT_EQ(steps[0].kind, r.kind);
        }
    }
}

TEST_F(CTarqoViewTest, CanvasDataAlignAsksFirstAndNeedsAMeasurement)
{
    CommandRegistry& commands = view->Doc().Commands();
    EXPECT_FALSE(commands.Query(ID_CANVAS_DATA_ALIGN).enabled);
    const fs::path file = Fixture("gsd", Title("askalign"), 24, 16, 3);
    app.m_defaultView.dataPoint1 = 1;
    for (int i = 0; i < 2; ++i) view->OpenDataFile(file.string());
    ASSERT_EQ(view->GetDataList().size(), 2u) << ::testing::PrintToString(messages.Messages());
    EXPECT_TRUE(commands.Query(ID_CANVAS_DATA_ALIGN).enabled);
    const CRmData& second = *view->GetDataList()[1];
    const QPoint placed = second.GetImageRect().topLeft();
    ASSERT_FALSE(second.m_waves.empty());

    // Cancel: nothing moves, the waves stay.
    messages.QueueAnswer(msg::Answer::Cancel);
    EXPECT_TRUE(commands.Run(ID_CANVAS_DATA_ALIGN));
    EXPECT_EQ(messages.Messages(),
              std::vector<std::string>{"Data align, but wave & sub Image is deleted, OK?"});
    EXPECT_EQ(second.GetImageRect().topLeft(), placed);
    EXPECT_FALSE(second.m_waves.empty());

    // OK: aligned.
    messages.QueueAnswer(msg::Answer::Ok);
    EXPECT_TRUE(commands.Run(ID_CANVAS_DATA_ALIGN));
    EXPECT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(second.GetImageRect().topLeft(), view->GetAlignPosition(1));
    EXPECT_TRUE(second.m_waves.empty());
}

TEST_F(CTarqoViewTest, AlignAndCanvasSizeMoveObjects)
{
    const fs::path file = Fixture("gsd", Title("align"), 24, 16, 3);
    app.m_defaultView.dataPoint1 = 1;
    for (int i = 0; i < 3; ++i) view->OpenDataFile(file.string());
    ASSERT_EQ(view->GetDataList().size(), 3u) << ::testing::PrintToString(messages.Messages());
    CRmData* c = view->GetCurrentData();
    view->SetCurrentWave(c->m_waves[0].get());

    view->AlignCanvasData();
    EXPECT_EQ(view->GetCurrentWave(), nullptr);
    for (int n = 0; n < 3; ++n) {
        const CRmData& d = *view->GetDataList()[std::size_t(n)];
        EXPECT_TRUE(d.m_waves.empty());
        EXPECT_EQ(d.GetImageRect().topLeft(), view->GetAlignPosition(n));
    }
    EXPECT_EQ(view->GetAlignPosition(1), QPoint(20, 300));

    // A smaller canvas moves what lies outside back inside.
    CRmText* text = view->AppendText(std::make_unique<CRmText>(QPoint(900, 2000), "note"));
    EXPECT_EQ(Canvas().pixelColor(2, 800), QColor(127, 127, 127));
    app.SetCanvasSize(QSize(1024, 800));
    app.m_canvasPages = 2;
    view->ApplyCanvasSize();
    EXPECT_EQ(view->Surface().Width(), 1024);
    EXPECT_EQ(view->Surface().Height(), 800);
    EXPECT_EQ(text->GetPosition(), QPoint(900, 750));
    // No page lines on a canvas of 800, whatever the page count: the grid only.
    EXPECT_EQ(Canvas().pixelColor(2, 400), QColor(255, 255, 128));
}

// The empty canvas of a start shows what the canvas draws without objects:
// the grid when "Grid" is on, plain white when it is off, on the window.
TEST_F(CTarqoViewTest, TheEmptyCanvasAtStartShowsItsGridOnTheWindow)
{
    for (const bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "Grid on" : "Grid off");
        app.GetProfile().WriteInt("Tarqo", "Grid", grid ? 1 : 0);
        view = std::make_unique<CTarqoView>();
        view->resize(800, 600);
        view->show();
        ASSERT_TRUE(viewtest::PumpUntil([&] { return view->viewport()->isVisible(); }));
        const QImage shown = view->viewport()->grab().toImage();
        const QColor line = grid ? QColor(255, 255, 128) : QColor(Qt::white);
        EXPECT_EQ(shown.pixelColor(40, 45), line);
        EXPECT_EQ(shown.pixelColor(45, 60), line);
        EXPECT_EQ(shown.pixelColor(45, 45), QColor(Qt::white));
    }
}

TEST_F(CTarqoViewTest, GridSwitchIsKeptInTheProfile)
{
    EXPECT_TRUE(view->m_grid);
    view->OnGridOnOff();
    EXPECT_FALSE(view->m_grid);
    EXPECT_EQ(Canvas().pixelColor(700, 1000), QColor(Qt::white));
    view.reset();
    EXPECT_EQ(app.GetProfile().GetInt("Tarqo", "Grid", 7), 0);
    EXPECT_EQ(app.GetProfile().GetInt("Tarqo", "MoveFast", 7), 0);
    view = std::make_unique<CTarqoView>();
    EXPECT_FALSE(view->m_grid);
}

}  // namespace
