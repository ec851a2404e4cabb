// The acquisition window offscreen on the simulated camera: monitoring shows
// a picture, F5 records and the measurement reaches the document, the gains
// and the Auto Gain, and the profile keys written on close.
#include "acquisition/gui/CDlgAcquis.h"

#include "acquisition/gui/CDlgAcquisHistgram.h"
#include "acquisition/gui/CDlgROI_Monitor.h"
#include "acquisition/gui/CDlgSpecialPreview.h"

#include "acquisition/Hx02Camera.h"
#include "acquisition/MonitorImage.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/UsbTransport.h"
#include "app/CTarqoApp.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/GainScales.h"
#include "view/PanelOperations.h"
#include "view/gui/CMemListView.h"
#include "view/gui/CTarqoView.h"
#include "platform/TextFile.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <thread>
#include <map>
#include <ostream>
#include <set>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace cdlgacquistest {

namespace {

void PressKey(QWidget* w, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class AcquisWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.SetProfile(std::make_shared<platform::Profile>(platform::Profile::AtFile(root.Root() / "Falvora.ini")));
        CTarqoApp::SetInstanceForTesting(&app);
        sim->statusReadMicros = 100;
        dlg = std::make_unique<CDlgAcquis>(doc, nullptr, cam);
        dlg->links.getAqsSetup = [this](AqsSetup& s) {
            s = setup;
            return 1;
        };
        dlg->links.getDataName = [this] {
            AcqDataName n;
            n.header = "T" + std::to_string(::getpid() % 100000);
            n.nextNo = next;
            return n;
        };
        dlg->links.setNextNumber = [this](int n) { next = n; };
        setup = DefaultAqsSetup();
        setup.setFramesPerPage(6);
        setup.setShutterDelay(0);
        setup.setReferenceAverageOff(1);
    }
    void TearDown() override
    {
        dlg.reset();
        CTarqoApp::SetInstanceForTesting(nullptr);
    }
    // A window of its own, opened on the simulator's virtual or real clock
    // with a profile of its own (the default gains), bound as `dlg` is. On
    // the real clock frames come every 5 ms: the camera's waits then last
    // seconds, longer than a busy machine keeps the test from running.
    std::unique_ptr<CDlgAcquis> OpenOnClock(bool realClock)
    {
        sim->statusReadMicros = realClock ? 0 : 100;
        setup.setSampling(realClock ? 500 : 100);
        app.SetProfile(std::make_shared<platform::Profile>(
            platform::Profile::AtFile(root.Root() / (realClock ? "real.ini" : "virtual.ini"))));
        auto window = std::make_unique<CDlgAcquis>(doc, nullptr, cam);
        window->links = dlg->links;
        EXPECT_TRUE(window->Create());
        return window;
    }

    testenv::ScopedDataRoot root;
    CTarqoApp app;
    std::shared_ptr<SimHx02Camera> sim = SimHx02Camera::Create();
    Hx02Camera cam{sim->MakeTransport()};
    CTarqoDoc doc;
    AqsSetup setup;
    int next = 1;
    std::unique_ptr<CDlgAcquis> dlg;
};

}  // namespace

TEST_F(AcquisWindowTest, MonitorShowsAPictureAndF5RecordsIntoTheDocument)
{
    msg::ScopedMessageCapture cap;
    ASSERT_TRUE(dlg->Create());
    EXPECT_EQ(dlg->ImageBox()->size(), QSize(384, 256));
    dlg->SetGain(0, 40);
    PressKey(dlg.get(), Qt::Key_F2);
    EXPECT_EQ(dlg->Engine().monitoring, 1);
    // Ticks by hand (the window's timer keeps running as well).
    for (int i = 0; i < 12; ++i) dlg->Engine().OnTimer();
    QImage shot(dlg->ImageBox()->size(), QImage::Format_RGB32);
    dlg->ImageBox()->render(&shot);
    const QRgb c = shot.pixel(100, 100);
    EXPECT_GT(qRed(c), 50);
    EXPECT_EQ(dlg->FormatRoiStatistics().find(" min = "), 0u);
    // Stop, then record with F5.
    PressKey(dlg.get(), Qt::Key_F2);
    for (int i = 0; i < 5 && dlg->Engine().timerState != 0; ++i) dlg->Engine().OnTimer();
    PressKey(dlg.get(), Qt::Key_F5);
    EXPECT_EQ(next, 2);
    for (int i = 0; i < 10000 && dlg->Engine().timerState != 0; ++i) dlg->Engine().OnTimer();
    ASSERT_EQ(doc.GetDataList().size(), 1u);
    EXPECT_EQ(doc.GetDataList()[0]->m_geometry.frameCount, 6);
    EXPECT_TRUE(cap.Messages().empty());
}

TEST_F(AcquisWindowTest, AutoGainAndProfileKeysOnClose)
{
    ASSERT_TRUE(dlg->Create());
    dlg->Engine().image.histogram.fill(0);
    dlg->Engine().image.histogram[70] = 3;
    dlg->OnAutoGain();
    EXPECT_EQ(dlg->gain[0], 1280);
    EXPECT_EQ(dlg->Engine().image.offset[0], -69 * 64);
    dlg->SetOffset(1, 40);
    dlg->SetGain(1, 250);
    // Dual: Auto Gain changes nothing.
    dlg->SetChannel(2);
    dlg->Engine().image.histogram[10] = 1;
    dlg->OnAutoGain();
    EXPECT_EQ(dlg->gain[0], 1280);
    dlg->close();
    platform::Profile& pr = app.GetProfile();
    EXPECT_EQ(pr.GetInt("Tarqo", "AqsGain1", 0), 1280);
    EXPECT_EQ(pr.GetInt("Tarqo", "AqsGain2", 0), 250);
    EXPECT_EQ(pr.GetInt("Tarqo", "AqsOffset1", 0), 65);
    EXPECT_EQ(pr.GetInt("Tarqo", "AqsOffset2", 0), 40);
    // Reopening keeps the gains and centres the region again.
    dlg->roi.cx = 3;
    ASSERT_TRUE(dlg->Create());
    EXPECT_EQ(dlg->gain[1], 250);
    EXPECT_EQ(dlg->roi.cx, 48);
}

// The first monitor picture of the simulated camera at the window's default
// gain (1.0) and display offset (0) shows the preparation, not a flat grey;
// the saturation text is that of the frame shown, and follows the frames.
TEST_F(AcquisWindowTest, FirstMonitorPictureIsVisibleAndItsSaturationIsOfTheFrameShown)
{
    sim->keepServedFrames = true;
    ASSERT_TRUE(dlg->Create());
    ASSERT_EQ(dlg->gain[0], 10);
    ASSERT_EQ(dlg->Engine().image.offset[0], 0);
    PressKey(dlg.get(), Qt::Key_F2);
    const int w = setup.width(), h = setup.height();
    std::set<std::string> texts;
    for (int shown = 0; shown < 4;) {
        // Until the camera served the next monitor frame.
        const std::size_t served = sim->servedFrames[0].size();
        for (int i = 0; i < 100 && sim->servedFrames[0].size() == served; ++i)
            dlg->Engine().OnTimer();
        ASSERT_GT(sim->servedFrames[0].size(), served);
        ++shown;
        QImage shot(dlg->ImageBox()->size(), QImage::Format_RGB32);
        dlg->ImageBox()->render(&shot);
        if (shown == 1) {
            // Inside the picture (its first and last rows are not shown).
            int lo = 255, hi = 0;
            for (int y = shot.height() / 10; y < shot.height() * 9 / 10; y += 4)
                for (int x = shot.width() / 10; x < shot.width() * 9 / 10; x += 4) {
                    lo = std::min(lo, qGreen(shot.pixel(x, y)));
                    hi = std::max(hi, qGreen(shot.pixel(x, y)));
                }
            EXPECT_GE(hi - lo, 100) << "levels " << lo << " .. " << hi;
            EXPECT_LT(hi, 255);  // nothing saturated
        }
        // The statistics region of the display values of the frame shown.
        const std::vector<std::int32_t>& d = dlg->Engine().image.display[0];
        long long sum = 0;
        long count = 0;
        int maximum = -8500;
        for (int y = int(0.1 * h) + 1; y < int(0.9 * h); ++y)
            for (int x = int(0.1 * w) + 1; x < int(0.95 * w); ++x) {
                const int v = d[std::size_t(y) * std::size_t(w) + std::size_t(x)];
                sum += v;
                ++count;
                maximum = std::max(maximum, v);
            }
        QLabel* saturation = nullptr;
        for (QLabel* l : dlg->findChildren<QLabel*>())
            if (l->text().startsWith("Saturation"))
                saturation = l;
        ASSERT_NE(saturation, nullptr);
        const std::string want = text::FormatC("Saturation ave:%3d %% max:%3d %%",
                                               int(sum / count) / 163, maximum / 163);
        EXPECT_EQ(saturation->text().toStdString(), want);
        texts.insert(want);
    }
    EXPECT_GE(texts.size(), 2u);
}

// A restart (a new window object on the profile written at close) brings
// back the camera offsets, the gains and the display offsets Auto Gain set
// with them; monitoring sends those offsets to the camera.
TEST_F(AcquisWindowTest, ARestartBringsBackOffsetsAndGainsAndTheCameraGetsTheOffsets)
{
    ASSERT_TRUE(dlg->Create());
    dlg->Engine().image.histogram.fill(0);
    dlg->Engine().image.histogram[40] = 5;
    dlg->Engine().image.histogram[90] = 5;
    PressKey(dlg.get(), Qt::Key_F4);  // Auto Gain
    const int gain = dlg->gain[0], displayOffset = dlg->Engine().image.offset[0];
    ASSERT_EQ(displayOffset, -39 * 64);
    dlg->SetOffset(0, 30);
    dlg->SetOffset(1, 40);
    dlg->close();
    dlg.reset();

    app.SetProfile(std::make_shared<platform::Profile>(platform::Profile::AtFile(root.Root() / "Falvora.ini")));
    CDlgAcquis again(doc, nullptr, cam);
    again.links.getAqsSetup = [this](AqsSetup& s) {
        s = setup;
        return 1;
    };
    ASSERT_TRUE(again.Create());
    EXPECT_EQ(again.offset[0], 30);
    EXPECT_EQ(again.offset[1], 40);
    EXPECT_EQ(again.gain[0], gain);
    EXPECT_EQ(again.Engine().image.gain[0], gain);
    EXPECT_EQ(again.Engine().image.offset[0], displayOffset);
    std::vector<QString> texts;
    for (QLabel* l : again.findChildren<QLabel*>()) texts.push_back(l->text());
    EXPECT_NE(std::find(texts.begin(), texts.end(), QString::number(displayOffset)), texts.end());

    // The camera's offset registers get the bars' offsets (x 13 + 500).
    sim->ClearLog();
    PressKey(&again, Qt::Key_F2);
    for (int i = 0; i < 12; ++i) again.Engine().OnTimer();
    const auto sensorWords = [](int channel, int value) {
        return std::vector<std::uint16_t>{std::uint16_t(0x5000 + channel),
                                          std::uint16_t(value & 0xFF),
                                          std::uint16_t(0x0100 + (value >> 8))};
    };
    const std::vector<std::uint16_t>& words = sim->Words();
    for (const auto& [channel, offset] : {std::pair{1, 30}, std::pair{2, 40}}) {
        const auto want = sensorWords(channel, 0x4000 + offset * 13 + 500);
        EXPECT_NE(std::search(words.begin(), words.end(), want.begin(), want.end()), words.end())
            << "offset register of camera " << channel;
    }
    const auto zero = sensorWords(1, 0x4000 + 0 * 13 + 500);
    EXPECT_EQ(std::search(words.begin(), words.end(), zero.begin(), zero.end()), words.end());
}

TEST_F(AcquisWindowTest, BrightGainWindowShowsTheHistogramAndAppliesToItsCamera)
{
    ASSERT_TRUE(dlg->Create());
    dlg->SetChannel(1);
    dlg->Engine().image.histogram.fill(0);
    dlg->Engine().image.histogram[30] = 8;
    dlg->Engine().image.offset[1] = -640;
    dlg->SetGain(1, 20);
    PressKey(dlg.get(), Qt::Key_F3);
    CDlgAcquisHistgram& h = *dlg->HistogramWindow();
    ASSERT_TRUE(h.IsOpen());
    EXPECT_EQ(h.model.camera, 1);
    EXPECT_EQ(h.model.displayOffset, -640);
    EXPECT_EQ(h.GainEdit()->text(), "2.0");
    // The one full bar of bin 30 at x = 80; the ramp of 128 steps from x = 60.
    const QImage pic = h.Picture();
    EXPECT_EQ(pic.pixel(50 + 30, 10), qRgb(0, 0, 0));
    EXPECT_EQ(pic.pixel(50 + 29, 100), qRgb(255, 255, 255));
    EXPECT_EQ(qRed(pic.pixel(60 + 64, 275)), 64 * 255 / 128);
    EXPECT_EQ(pic.pixel(60 + 130, 275), qRgb(255, 255, 255));

    // Typed values, then "Apply to Monitor": camera 2 takes them.
    h.GainEdit()->setText("4");
    h.OffsetEdit()->setText("-1280");
    h.OnSetValue();
    h.OnApply();
    ASSERT_TRUE(guitest::WaitFor([&] { return dlg->gain[1] == 40; }, 3000));
    EXPECT_EQ(dlg->Engine().image.offset[1], -1280);
    EXPECT_EQ(dlg->gain[0], 10);

    // Dual shows no histogram window; closing it tells the acquisition window.
    h.close();
    ASSERT_TRUE(guitest::WaitFor([&] { return !h.IsOpen(); }, 3000));
    dlg->SetChannel(2);
    dlg->OnBrightGain();
    EXPECT_FALSE(h.IsOpen());
}

namespace {

// Ticks the window's engine (as its timer does) until it is idle again;
// false after `ticks` ticks. A tick waits for at most a few of the camera's
// handshakes, so the bound ends the loop on a machine of any speed.
bool TickUntilIdle(CDlgAcquis& window, int ticks = 2000)
{
    for (int i = 0; i < ticks && window.Engine().timerState != 0; ++i) window.Engine().OnTimer();
    return window.Engine().timerState == 0;
}

std::string StatusOf(CDlgAcquis& window)
{
    const QLabel* status = window.findChild<QLabel*>(QString::number(ACQ_STATUS));
    return status ? status->text().toStdString() : std::string("(no status line)");
}

// The simulated camera behind a transport that can hold the program up, or
// go silent, right after the camera was told to start a recording (word
// 0x2602 of an internal start, 0x2701 after 0x2501 of an external or
// pre-trigger start): `atStart` runs once that word reached the camera.
class HeldUpTransport : public UsbTransport {
public:
    explicit HeldUpTransport(std::unique_ptr<UsbTransport> inner) : m_inner(std::move(inner)) {}
    std::function<void()> atStart;
    bool silent = false;  // no status word and no frame comes back

    bool WriteBulk(std::span<const std::uint8_t> bytes) override
    {
        const bool ok = m_inner->WriteBulk(bytes);
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const int word = bytes[i] | (bytes[i + 1] << 8);
            if ((word >> 8) == 0x25)
                m_external = (word & 0xFF) == 1;
            if ((word == 0x2602 || (word == 0x2701 && m_external)) && atStart)
                atStart();
        }
        return ok;
    }
    long ReadInterrupt(std::span<std::uint8_t> out) override
    {
        const long n = m_inner->ReadInterrupt(out);
        return silent ? -1 : n;
    }
    long ReadBulk(std::span<std::uint8_t> out) override
    {
        const long n = m_inner->ReadBulk(out);
        return silent ? -1 : n;
    }
    std::int64_t NowMicros() override { return m_inner->NowMicros(); }

private:
    std::unique_ptr<UsbTransport> m_inner;
    bool m_external = false;
};

// The program held up for `micros` on the camera's clock: the virtual clock
// jumps (one status read that lasts that long), the real one is slept through.
void HoldUp(SimHx02Camera& sim, std::int64_t micros)
{
    if (sim.statusReadMicros > 0) {
        const std::int64_t step = sim.statusReadMicros;
        sim.statusReadMicros = micros;
        const std::uint8_t request[2] = {0x00, 0x48};
        sim.OnWrite(request, 2);
        std::uint8_t answer[2];
        sim.OnReadInterrupt(answer, 2);
        sim.statusReadMicros = step;
    } else {
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
    }
}

QPushButton* ButtonOf(QWidget& window, const QString& text)
{
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Ticks the window's engine until the camera has served `frames` more
// monitor frames of camera 1; false when it stopped serving.
bool MonitorFrames(CDlgAcquis& window, SimHx02Camera& sim, int frames)
{
    for (int k = 0; k < frames; ++k) {
        const std::size_t served = sim.servedFrames[0].size();
        for (int i = 0; i < 100 && sim.servedFrames[0].size() == served; ++i) window.Engine().OnTimer();
        if (sim.servedFrames[0].size() == served)
            return false;
    }
    return true;
}

}  // namespace

// While the monitor runs, the Brightness/Gain window keeps what the user
// typed or set there, frame after frame, and "Apply to Monitor" brings it
// to the camera's picture; only continuous auto gain makes it follow the
// frames. On the simulator's virtual clock and on the real one.
TEST_F(AcquisWindowTest, BrightGainWindowKeepsWhatTheUserSetWhileMonitoring)
{
    sim->keepServedFrames = true;
    for (const bool realClock : {false, true}) {
        SCOPED_TRACE(realClock ? "real clock" : "virtual clock");
        const std::unique_ptr<CDlgAcquis> opened = OpenOnClock(realClock);
        CDlgAcquis& window = *opened;
        ASSERT_TRUE(window.IsOpen());
        ASSERT_EQ(window.gain[0], 10);
        PressKey(&window, Qt::Key_F2);
        ASSERT_TRUE(MonitorFrames(window, *sim, 2));
        PressKey(&window, Qt::Key_F3);
        CDlgAcquisHistgram& h = *window.HistogramWindow();
        ASSERT_TRUE(h.IsOpen());
        EXPECT_EQ(h.GainEdit()->text().toStdString(), "1.0");

        // Typed, then ten frames: the texts stay and "Set Value" takes them.
        h.GainEdit()->setText("4");
        h.OffsetEdit()->setText("-640");
        ASSERT_TRUE(MonitorFrames(window, *sim, 10));
        EXPECT_EQ(h.GainEdit()->text().toStdString(), "4");
        EXPECT_EQ(h.OffsetEdit()->text().toStdString(), "-640");
        ASSERT_NE(ButtonOf(h, "Set Value"), nullptr);
        ButtonOf(h, "Set Value")->click();
        ASSERT_TRUE(MonitorFrames(window, *sim, 10));
        EXPECT_EQ(h.GainEdit()->text().toStdString(), "4.0");
        EXPECT_EQ(h.model.gain, 40);
        EXPECT_EQ(h.model.displayOffset, -640);
        EXPECT_EQ(window.gain[0], 10);  // nothing applied yet

        // "Apply to Monitor": the next frame is shown with them.
        ASSERT_NE(ButtonOf(h, "Apply to Monitor"), nullptr);
        ButtonOf(h, "Apply to Monitor")->click();
        ASSERT_TRUE(guitest::WaitFor([&] { return window.gain[0] == 40; }, 3000));
        EXPECT_EQ(window.Engine().image.offset[0], -640);
        ASSERT_TRUE(MonitorFrames(window, *sim, 1));
        const std::vector<std::int16_t>& raw = sim->servedFrames[0].back();
        for (const auto& [x, y] : {std::pair{30, 10}, std::pair{48, 32}, std::pair{80, 50}}) {
            const int v = raw[std::size_t(3 + y * 96 + x)];
            EXPECT_EQ(window.Engine().image.bitmap.Pixel(x, 64 - 1 - y)[2], MonitorLevel(v, -640, 40))
                << x << "," << y;
        }

        // Continuous auto gain sets the gain at every frame, and the window
        // shows what it set.
        for (QCheckBox* b : window.findChildren<QCheckBox*>())
            if (b->text() == "continuous auto gain")
                b->click();
        ASSERT_TRUE(MonitorFrames(window, *sim, 2));
        EXPECT_NE(window.gain[0], 40);
        EXPECT_EQ(h.model.gain, window.gain[0]);
        EXPECT_EQ(h.GainEdit()->text().toStdString(), text::FormatC("%.1f", window.gain[0] / 10.0));
        PressKey(&window, Qt::Key_F2);
        window.close();
    }
}

namespace {

// What "Monitor Brightness/Gain" shows of its markers: the x of the red
// offset bar and of the green gain bar (bin + 49), and which bar the blue
// pointer above them marks (1 the gain bar, 0 the offset bar).
struct ShownMarkers {
    int offset = -1;
    int gain = -1;
    int selected = -1;
    bool operator==(const ShownMarkers&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ShownMarkers& m)
{
    return os << "offset " << m.offset << ", gain " << m.gain << ", selected " << m.selected;
}

ShownMarkers MarkersShown(CDlgAcquisHistgram& h)
{
    const QImage shot = h.PictureBox()->grab().toImage();
    ShownMarkers m;
    for (int x = shot.width() - 1; x >= 0; --x) {
        const QRgb c = shot.pixel(x, 150);
        if (c == qRgb(255, 0, 0))
            m.offset = x;
        if (c == qRgb(0, 255, 0))
            m.gain = x;
    }
    // The pointer's middle, 4 pixels above the bars' tops.
    int sum = 0, count = 0;
    for (int x = 0; x < shot.width(); ++x)
        if (shot.pixel(x, 46) == qRgb(0, 0, 255)) {
            sum += x;
            ++count;
        }
    if (count > 0)
        m.selected = sum / count - 1 == m.gain ? 1 : sum / count - 1 == m.offset ? 0 : -1;
    return m;
}

}  // namespace

// The arrow keys of "Monitor Brightness/Gain" reach it with the focus on any
// of its buttons (or on none): Up selects the gain bar, Down the offset bar,
// Left and Right move the selected marker by one, and the focus stays where
// it was. In its two edits the arrows stay the edit's and move no marker.
TEST_F(AcquisWindowTest, BrightGainArrowsMoveTheMarkersFromEveryControlButTheEdits)
{
    ASSERT_TRUE(dlg->Create());
    PressKey(dlg.get(), Qt::Key_F3);
    CDlgAcquisHistgram& h = *dlg->HistogramWindow();
    ASSERT_TRUE(h.IsOpen() && h.isVisible());
    QApplication::setActiveWindow(&h);
    QPushButton* set = ButtonOf(h, "Set Value");
    ASSERT_TRUE(set);
    // Gain 2.0 at display offset -640: the offset marker at bin 10, the gain
    // marker at bin 138, the offset bar selected.
    const auto reset = [&] {
        h.GainEdit()->setText("2");
        h.OffsetEdit()->setText("-640");
        set->click();
        h.model.selectedBar = 0;
        h.PictureBox()->repaint();
    };
    const ShownMarkers start{10 + 49, 138 + 49, 0};
    // One walk over both markers; each row the markers shown after its key.
    const struct {
        int key;
        ShownMarkers after;
    } walk[] = {
        {Qt::Key_Right, {11 + 49, 138 + 49, 0}}, {Qt::Key_Up, {11 + 49, 138 + 49, 1}},
        {Qt::Key_Left, {11 + 49, 137 + 49, 1}},  {Qt::Key_Left, {11 + 49, 136 + 49, 1}},
        {Qt::Key_Down, {11 + 49, 136 + 49, 0}},  {Qt::Key_Left, {10 + 49, 136 + 49, 0}},
    };
    QWidget* const none = nullptr;
    for (QWidget* focus : {static_cast<QWidget*>(set), static_cast<QWidget*>(ButtonOf(h, "Apply to Monitor")),
                           static_cast<QWidget*>(ButtonOf(h, "Close")), none}) {
        SCOPED_TRACE(focus ? qobject_cast<QPushButton*>(focus)->text().toStdString() : "no control");
        reset();
        ASSERT_EQ(MarkersShown(h), start);
        if (focus)
            focus->setFocus(Qt::TabFocusReason);
        else if (h.focusWidget())
            h.focusWidget()->clearFocus();
        ASSERT_EQ(h.focusWidget(), focus);
        for (const auto& row : walk) {
            guitest::KeyTo(&h, row.key);
            EXPECT_EQ(MarkersShown(h), row.after) << QKeySequence(row.key).toString().toStdString();
            EXPECT_EQ(h.focusWidget(), focus) << QKeySequence(row.key).toString().toStdString();
        }
        EXPECT_TRUE(h.IsOpen());
        EXPECT_EQ(dlg->gain[0], 10);  // nothing applied
    }

    // In an edit Left and Right move its cursor, Up and Down do nothing.
    for (QLineEdit* edit : {h.GainEdit(), h.OffsetEdit()}) {
        SCOPED_TRACE(edit == h.GainEdit() ? "gain edit" : "offset edit");
        reset();
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(h.focusWidget(), edit);
        edit->setCursorPosition(2);
        for (const int key : {Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Left}) {
            guitest::KeyTo(edit, key);
            EXPECT_EQ(MarkersShown(h), start) << QKeySequence(key).toString().toStdString();
            EXPECT_EQ(h.focusWidget(), edit);
        }
        EXPECT_EQ(edit->cursorPosition(), 1);
    }
    h.close();
}

// After F5 the window shows the recording's last frame as the monitor shows
// a frame (not the blank picture the frame preview leaves), and Image Save
// writes that picture. On the simulator's virtual clock and on the real one.
TEST_F(AcquisWindowTest, AfterARecordingThePreviewShowsItsLastFrameAndImageSaveWritesIt)
{
    testenv::TempDir dir;
    msg::ScopedMessageCapture cap;
    setup.setFramesPerPage(12);
    setup.setReferenceAverageOff(0);  // the page's default: differences of the 8-frame average
    sim->keepServedFrames = true;
    for (const bool realClock : {false, true}) {
        SCOPED_TRACE(realClock ? "real clock" : "virtual clock");
        const std::unique_ptr<CDlgAcquis> opened = OpenOnClock(realClock);
        CDlgAcquis& window = *opened;
        ASSERT_TRUE(window.IsOpen());
        ASSERT_TRUE(window.Engine().showPreview);
        PressKey(&window, Qt::Key_F5);
        ASSERT_TRUE(TickUntilIdle(window)) << StatusOf(window);
        QApplication::processEvents();

        // The last frame the recording read, rendered as a monitor frame.
        ASSERT_FALSE(sim->servedFrames[0].empty());
        const std::vector<std::int16_t>& raw = sim->servedFrames[0].back();
        // The image words follow the 3-word header; words the camera did
        // not deliver stay 0, as the engine reads them.
        ASSERT_GT(raw.size(), 3u);
        MonitorImage last;
        std::copy_n(raw.begin() + 3, std::min<std::size_t>(raw.size() - 3, 96 * 64), last.live[0].begin());
        last.gain[0] = window.gain[0];
        last.offset[0] = window.Engine().image.offset[0];
        last.RenderLiveSingle(setup);

        const QSize box = window.ImageBox()->size();
        QImage shown(box, QImage::Format_RGB32);
        window.ImageBox()->render(&shown);
        QImage want(box, QImage::Format_RGB32);
        {
            QPainter p(&want);
            p.drawImage(QRect(QPoint(0, 0), box), last.bitmap.ToQImage());
        }
        auto meanGreen = [](const QImage& im) {
            long long sum = 0;
            for (int y = 0; y < im.height(); ++y)
                for (int x = 0; x < im.width(); ++x) sum += qGreen(im.pixel(x, y));
            return double(sum) / (double(im.width()) * im.height());
        };
        EXPECT_LT(meanGreen(shown), 200.0);
        EXPECT_NEAR(meanGreen(shown), meanGreen(want), 1e-9);
        EXPECT_TRUE(shown == want) << "the preview is not the last frame's picture";

        // Image Save: the same picture in the image box's size.
        const std::string bmp = (dir / (realClock ? "real.bmp" : "virtual.bmp")).string();
        filedialog::ScopedFileAnswers answers({bmp});
        QPushButton* save = ButtonOf(window, "Image Save");
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(save->isEnabled());
        save->click();
        const QImage written(QString::fromStdString(bmp));
        ASSERT_FALSE(written.isNull());
        const QImage expected = last.bitmap.StretchNearest(box.width(), box.height()).ToQImage();
        EXPECT_TRUE(written.convertToFormat(QImage::Format_RGB32) == expected.convertToFormat(QImage::Format_RGB32))
            << "the saved picture is not the last frame's";
        EXPECT_LT(meanGreen(written.convertToFormat(QImage::Format_RGB32)), 200.0);
        window.close();
    }
    EXPECT_TRUE(cap.Messages().empty());
}

// F5 while the program is held up right after the camera started the page
// (a busy machine): the whole recording runs before the first poll, and it
// still reaches the document. A camera that stops answering ends the
// recording with the time-out in the status line, Start usable again.
TEST_F(AcquisWindowTest, ARecordingEndsWhenTheProgramWasHeldUpOrTheCameraWentSilent)
{
    enum class Then { HeldUp, SilentAtStart, SilentBefore };
    struct Case {
        const char* what;
        bool realClock;
        int trigger;
        Then then;
    };
    const Case cases[] = {
        {"internal start, held up", false, 0, Then::HeldUp},
        {"internal start, held up, real clock", true, 0, Then::HeldUp},
        {"external start, held up", false, 1, Then::HeldUp},
        {"pre-trigger, held up", false, 2, Then::HeldUp},
        {"camera silent from the start of the page", false, 0, Then::SilentAtStart},
        {"camera silent before F5", false, 0, Then::SilentBefore},
    };
    msg::ScopedMessageCapture cap;
    setup.setFramesPerPage(12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup.setTrigger(std::int16_t(c.trigger));
        const std::unique_ptr<CDlgAcquis> opened = OpenOnClock(c.realClock);
        CDlgAcquis& window = *opened;
        ASSERT_TRUE(window.IsOpen());
        auto held = std::make_unique<HeldUpTransport>(sim->MakeTransport());
        HeldUpTransport& transport = *held;
        cam.SetTransport(std::move(held));
        // Held up for a second: the page lasts 12 frames of 1 ms (5 ms on
        // the real clock), the triggers come 5 frames after the start, the
        // pre-trigger ring runs 49 frames before its trigger.
        if (c.then == Then::HeldUp)
            transport.atStart = [this] { HoldUp(*sim, 1000000); };
        else if (c.then == Then::SilentAtStart)
            transport.atStart = [&transport] { transport.silent = true; };
        else
            transport.silent = true;
        const std::size_t before = doc.GetDataList().size();

        PressKey(&window, Qt::Key_F5);
        EXPECT_TRUE(TickUntilIdle(window)) << "still recording: " << StatusOf(window);
        QApplication::processEvents();
        const QPushButton* start = window.findChild<QPushButton*>(QString::number(ACQ_START));
        EXPECT_TRUE(start && start->isEnabled());
        if (c.then == Then::HeldUp) {
            EXPECT_EQ(StatusOf(window).rfind("acquired", 0), 0u) << StatusOf(window);
            EXPECT_EQ(doc.GetDataList().size(), before + 1);
            if (doc.GetDataList().size() == before + 1)
                EXPECT_EQ(doc.GetDataList().back()->m_geometry.frameCount, 12);
        } else {
            EXPECT_EQ(StatusOf(window), kRecordingTimeOutText);
            EXPECT_EQ(doc.GetDataList().size(), before);
        }
        window.close();
        cam.SetTransport(sim->MakeTransport());
    }
    EXPECT_TRUE(cap.Messages().empty()) << cap.Messages().front();
}

// The monitor speed chosen in the list sets the timer's period; a window
// opened again shows the kept choice but runs at 150 ms until the list is
// chosen again.
TEST_F(AcquisWindowTest, AReopenedWindowRunsAt150MsUntilItsMonitorSpeedIsChosen)
{
    struct Case {
        int index;
        const char* text;
        int periodMs;
    };
    const Case cases[] = {{2, "200 msec", 50}, {1, "400 msec", 100}, {0, "600 msec", 150}};
    auto speedList = [this]() -> QComboBox* {
        for (QComboBox* c : dlg->findChildren<QComboBox*>())
            if (c->findText("400 msec") >= 0)
                return c;
        return nullptr;
    };
    auto choose = [&](const Case& c) {
        QComboBox* speed = speedList();
        ASSERT_NE(speed, nullptr);
        speed->setCurrentIndex(c.index);
        emit speed->activated(c.index);
        EXPECT_TRUE(dlg->Timer()->isActive());
        EXPECT_EQ(dlg->Timer()->interval(), c.periodMs);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(dlg->Create());
        choose(c);
        dlg->close();
        ASSERT_TRUE(guitest::WaitFor([&] { return !dlg->IsOpen(); }, 3000));

        ASSERT_TRUE(dlg->Create());
        EXPECT_EQ(speedList()->currentText(), c.text);
        EXPECT_TRUE(dlg->Timer()->isActive());
        EXPECT_EQ(dlg->Timer()->interval(), 150);
        choose(c);
        dlg->close();
        ASSERT_TRUE(guitest::WaitFor([&] { return !dlg->IsOpen(); }, 3000));
    }
}

// The channel enables or disables each camera's whole group, as the window
// opens and as the channel list is chosen: its gain label, text and bar and
// display offset text, and its offset label, text and bar (these stay
// disabled for camera type 2). Camera1 greys "Gain2", "Offset2" and their
// texts, Camera2 those of camera 1.
TEST_F(AcquisWindowTest, TheChannelEnablesEachCamerasWholeGroup)
{
    struct Case {
        int type, channel;
    };
    const Case cases[] = {{0, 1}, {1, 0}, {0, 2}, {2, 1}, {2, 2}};
    // Per camera: gain label, gain text, gain bar, display offset text; and
    // offset label, offset text, offset bar.
    const int gainGroup[2][4] = {{106, 10009, 10006, 1016}, {107, 10016, 10015, 1017}};
    const int offsetGroup[2][3] = {{109, 10010, 10007}, {110, 10011, 10008}};
    const char* const labels[2][2] = {{"Gain1", "Offset1"}, {"Gain2", "Offset2"}};
    auto expectGroups = [&](int type, int channel) {
        for (int c = 0; c < 2; ++c) {
            const bool inUse = channel == c || channel == 2;
            for (int k = 0; k < 2; ++k) {
                const QLabel* label = nullptr;
                for (const QLabel* l : dlg->findChildren<QLabel*>())
                    if (l->text() == labels[c][k])
                        label = l;
                ASSERT_NE(label, nullptr) << labels[c][k];
                EXPECT_EQ(label->isEnabled(), k == 0 ? inUse : inUse && type != 2) << labels[c][k];
            }
            for (int id : gainGroup[c]) {
                const QWidget* w = dlg->findChild<QWidget*>(QString::number(id));
                ASSERT_NE(w, nullptr) << id;
                EXPECT_EQ(w->isEnabled(), inUse) << id;
            }
            for (int id : offsetGroup[c]) {
                const QWidget* w = dlg->findChild<QWidget*>(QString::number(id));
                ASSERT_NE(w, nullptr) << id;
                EXPECT_EQ(w->isEnabled(), inUse && type != 2) << id;
            }
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", channel " << c.channel);
        setup.setCameraType(std::uint8_t(c.type));
        setup.setWidth(96);
        setup.setHeight(c.type == 2 ? 80 : 64);
        setup.setChannel(std::uint8_t(c.channel));
        ASSERT_TRUE(dlg->Create());
        {
            SCOPED_TRACE("opened");
            expectGroups(c.type, c.channel);
        }
        QComboBox* channel = nullptr;
        for (QComboBox* l : dlg->findChildren<QComboBox*>())
            if (l->findText("Dual") >= 0)
                channel = l;
        ASSERT_NE(channel, nullptr);
        for (int chosen : {(c.channel + 1) % 3, (c.channel + 2) % 3, c.channel}) {
            SCOPED_TRACE(testing::Message() << "channel list: " << chosen);
            channel->setCurrentIndex(chosen);
            emit channel->activated(chosen);
            expectGroups(c.type, chosen);
        }
        dlg->close();
        ASSERT_TRUE(guitest::WaitFor([&] { return !dlg->IsOpen(); }, 3000));
    }
}

// Monitor and Start take the camera type and channel the page gives, and
// the window's controls follow them as its channel list enables them: the
// gain and offset bars of the cameras in use (no offset bars for camera
// type 2), "dual calculation process" for Dual; the list shows the channel.
TEST_F(AcquisWindowTest, MonitorAndStartEnableTheControlsForTheCameraTypeAndChannelTheyUse)
{
    struct Case {
        int type, channel;
        bool gain1, gain2, offset1, offset2, dual;
    };
    const Case cases[] = {
        {0, 2, true, true, true, true, true},
        {1, 1, false, true, false, true, false},
        {2, 0, true, false, false, false, false},
        {2, 2, true, true, false, false, true},
    };
    for (const Case& c : cases)
        for (const int key : {Qt::Key_F2, Qt::Key_F5}) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << ", channel " << c.channel << ", "
                                            << (key == Qt::Key_F2 ? "Monitor" : "Start"));
            setup = DefaultAqsSetup();
            setup.setFramesPerPage(6);
            setup.setShutterDelay(0);
            setup.setReferenceAverageOff(1);
            ASSERT_TRUE(dlg->Create());
            // What the page gives next, without telling the open window.
            setup.setCameraType(std::uint8_t(c.type));
            setup.setWidth(96);
            setup.setHeight(c.type == 2 ? 80 : 64);
            setup.setChannel(std::uint8_t(c.channel));
            PressKey(dlg.get(), key);
            std::vector<QScrollBar*> gains, offsets;
            // The window's own bars, not those of its scroll areas.
            std::set<const QScrollBar*> ofAreas;
            for (const QAbstractScrollArea* area : dlg->findChildren<QAbstractScrollArea*>()) {
                ofAreas.insert(area->verticalScrollBar());
                ofAreas.insert(area->horizontalScrollBar());
            }
            for (QScrollBar* b : dlg->findChildren<QScrollBar*>())
                if (!ofAreas.count(b) && b->minimum() == 0 && (b->maximum() == 55 || b->maximum() == 100))
                    (b->maximum() == 55 ? gains : offsets).push_back(b);
            ASSERT_EQ(gains.size(), 2u);
            ASSERT_EQ(offsets.size(), 2u);
            EXPECT_EQ(gains[0]->isEnabled(), c.gain1);
            EXPECT_EQ(gains[1]->isEnabled(), c.gain2);
            EXPECT_EQ(offsets[0]->isEnabled(), c.offset1);
            EXPECT_EQ(offsets[1]->isEnabled(), c.offset2);
            const QCheckBox* dual = nullptr;
            for (const QCheckBox* b : dlg->findChildren<QCheckBox*>())
                if (b->text() == "dual calculation process")
                    dual = b;
            ASSERT_NE(dual, nullptr);
            EXPECT_EQ(dual->isEnabled(), c.dual);
            const QComboBox* channel = nullptr;
            for (const QComboBox* l : dlg->findChildren<QComboBox*>())
                if (l->findText("Dual") >= 0)
                    channel = l;
            ASSERT_NE(channel, nullptr);
            EXPECT_EQ(channel->currentIndex(), c.channel);
            if (key == Qt::Key_F2)
                PressKey(dlg.get(), Qt::Key_F2);
            EXPECT_TRUE(TickUntilIdle(*dlg)) << StatusOf(*dlg);
            dlg->close();
            ASSERT_TRUE(guitest::WaitFor([&] { return !dlg->IsOpen(); }, 3000));
        }
}

TEST_F(AcquisWindowTest, RoiMonitorWindowAndTheRegionDraggedOnTheImage)
{
    ASSERT_TRUE(dlg->Create());  // 96 x 64 in a 384 x 256 box: the circle (48, 32) r 16
    dlg->OnRoiMonitor(true);
    CDlgROI_Monitor& m = *dlg->RoiMonitorWindow();
    ASSERT_TRUE(m.IsOpen());
    EXPECT_EQ(m.Edit(4)->text(), "48");
    EXPECT_FALSE(m.Edit(0)->isEnabled());
    EXPECT_EQ(m.Statistics()->text().left(7), " min = ");

    // A typed circle that leaves the image is refused; a good one reaches the window.
    m.Edit(4)->setText("20");
    m.Edit(6)->setText("25");
    m.OnSetCircle();
    EXPECT_EQ(m.CircleError()->text(), "Error:Raduis(0-25)");
    EXPECT_EQ(dlg->roi.cx, 48);
    m.Edit(6)->setText("10");
    m.OnSetCircle();
    EXPECT_EQ(m.CircleError()->text(), " ");
    EXPECT_EQ(dlg->roi.cx, 20);
    EXPECT_EQ(dlg->roi.radius, 10);

    // Rectangle kind; its first corner dragged on the image shows in the window.
    m.OnKind(0);
    EXPECT_EQ(dlg->roi.kind, 0);
    m.Edit(0)->setText("10");
    m.Edit(1)->setText("20");
    m.Edit(2)->setText("5");
    m.Edit(3)->setText("8");
    m.OnSetRectangle();
    EXPECT_EQ((std::array{dlg->roi.x1, dlg->roi.y1, dlg->roi.x2, dlg->roi.y2}), (std::array{5, 8, 10, 20}));
    auto mouse = [&](QEvent::Type type, QPoint at) {
        QMouseEvent e(type, QPointF(at), QPointF(dlg->ImageBox()->mapToGlobal(at)),
                      Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(dlg->ImageBox(), &e);
    };
    mouse(QEvent::MouseButtonPress, {5 * 4, 8 * 4});
    mouse(QEvent::MouseMove, {2 * 4, 3 * 4});
    mouse(QEvent::MouseButtonRelease, {2 * 4, 3 * 4});
    EXPECT_EQ(dlg->roi.x1, 2);
    EXPECT_EQ(m.Edit(0)->text(), "2");
    EXPECT_EQ(m.Edit(1)->text(), "3");

    // Closing the monitor clears the check box.
    m.close();
    EXPECT_FALSE(m.IsOpen());
    dlg->OnRoiMonitor(true);
    EXPECT_TRUE(m.IsOpen());
    dlg->OnRoiMonitor(false);
    EXPECT_FALSE(m.IsOpen());
}

TEST_F(AcquisWindowTest, NtscMonitorSwitchesTheCamerasVideoOutputOn)
{
    ASSERT_TRUE(dlg->Create());
    setup.setChannel(1);
    const std::size_t before = sim->Words().size();
    dlg->OnNtscMonitor();
    EXPECT_EQ(dlg->Engine().ntscOutput, 1);
    const std::vector<std::uint16_t> sent(sim->Words().begin() + long(before), sim->Words().end());
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], 0x7700 + 16);
    EXPECT_EQ(sent.back(), 0x2702);
    // Monitoring turns the output off again.
    dlg->OnMonitor();
    EXPECT_EQ(dlg->Engine().ntscOutput, 0);
    EXPECT_EQ(std::count(sim->Words().begin(), sim->Words().end(), std::uint16_t(0x2700)), 1);
}

TEST_F(AcquisWindowTest, Preview2PointsAreDrawnAndDraggedBeforeTheRegionHandles)
{
    ASSERT_TRUE(dlg->Create());
    EXPECT_EQ(dlg->preview2Points,
              (Preview2Points{QPoint(128, 85), QPoint(128, 170), QPoint(256, 85), QPoint(256, 170)}));
    // Turning the points on ends vertical display; vertical on keeps them.
    dlg->OnVertical(true);
    dlg->OnShowPreview2(true);
    EXPECT_FALSE(dlg->Engine().image.vertical);
    EXPECT_EQ(dlg->ImageBox()->size(), QSize(384, 256));
    dlg->OnVertical(true);
    EXPECT_TRUE(dlg->Engine().showPreview2);
    dlg->OnVertical(false);

    QImage shot(dlg->ImageBox()->size(), QImage::Format_RGB32);
    dlg->ImageBox()->render(&shot);
    auto colourNear = [&](QPoint at, QRgb colour) {
        int n = 0;
        for (int y = at.y() - 4; y <= at.y() + 4; ++y)
            for (int x = at.x() - 4; x <= at.x() + 4; ++x) n += shot.pixel(x, y) == colour;
        return n;
    };
    EXPECT_GT(colourNear({128, 85}, qRgb(0, 128, 0)), 4);
    EXPECT_GT(colourNear({256, 170}, qRgb(128, 60, 60)), 4);
    EXPECT_EQ(colourNear({256, 170}, qRgb(0, 128, 0)), 0);

    auto mouse = [&](QEvent::Type type, QPoint at) {
        QMouseEvent e(type, QPointF(at), QPointF(dlg->ImageBox()->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dlg->ImageBox(), &e);
    };
    // Point 2 dragged; a move off the image leaves it where it was.
    mouse(QEvent::MouseButtonPress, {130, 167});
    mouse(QEvent::MouseMove, {50, 60});
    mouse(QEvent::MouseMove, {50, 300});
    mouse(QEvent::MouseButtonRelease, {50, 60});
    EXPECT_EQ(dlg->preview2Points[1], QPoint(50, 60));
    // With the ROI monitor open, a press on no point takes the circle's centre.
    dlg->OnRoiMonitor(true);
    mouse(QEvent::MouseButtonPress, {192, 128});
    mouse(QEvent::MouseMove, {200, 120});
    mouse(QEvent::MouseButtonRelease, {200, 120});
    EXPECT_EQ(dlg->roi.cx, 50);
    EXPECT_EQ(dlg->roi.cy, 30);
    EXPECT_EQ(dlg->preview2Points[0], QPoint(128, 85));
    // Points stay put when the press is on a point that lies on the centre.
    dlg->preview2Points[3] = QPoint(200, 120);
    mouse(QEvent::MouseButtonPress, {200, 120});
    mouse(QEvent::MouseMove, {220, 100});
    mouse(QEvent::MouseButtonRelease, {220, 100});
    EXPECT_EQ(dlg->preview2Points[3], QPoint(220, 100));
    EXPECT_EQ(dlg->roi.cx, 50);
}

TEST_F(AcquisWindowTest, SpecialPreviewFollowsTheRecordingPageByPage)
{
    msg::ScopedMessageCapture cap;
    setup.setFramesPerPage(40);
    setup.setAverages(2);
    ASSERT_TRUE(dlg->Create());
    dlg->OnShowPreview2(true);
    CDlgSpecialPreview& sp = *dlg->SpecialPreviewWindow();
    dlg->OnStart();
    auto tickUntil = [&](auto done) {
        for (int i = 0; i < 10000 && !done(); ++i) dlg->Engine().OnTimer();
    };
    tickUntil([&] { return sp.IsOpen(); });
    ASSERT_TRUE(sp.IsOpen());
    EXPECT_EQ(sp.windowTitle(), "Special Preview:Acquire Page   0 Average   1");
    // 40 frames: frame 0, 51 times.
    EXPECT_EQ(sp.PlayedFrames(), std::vector<int>(51, 0));
    ASSERT_NE(sp.Measurement(), nullptr);
    EXPECT_EQ(sp.Measurement()->m_geometry.averaging, 1.0f);
    int green = 0;
    for (int y = 420; y < 530; ++y)
        for (int x = 30; x < 420; ++x) green += sp.Panel().pixel(x, y) == qRgb(0, 128, 0);
    EXPECT_GT(green, 10);
    // The bars: wave gain into the preview's block, analog gain at the top the highest.
    sp.OnGainBar(1223, 20);
    EXPECT_EQ(sp.waveGain, 250);
    EXPECT_EQ(sp.DisplayBlock().waveGain, 250);
    EXPECT_EQ(sp.GainText(1223)->text(), "250");
    sp.OnGainBar(1224, 0);
    EXPECT_EQ(sp.analogGain, 2000);
    EXPECT_EQ(sp.DisplayBlock().analogGain, 2000);
    // The bars' own steps: a page moves only when 10 remain to the end.
    QScrollBar* wave = sp.Bar(1223);  // 0..46
    wave->setValue(40);
    wave->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(wave->value(), 40);
    wave->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(wave->value(), 30);
    EXPECT_EQ(sp.waveGain, GetWaveGainForPos(30));
    wave->setValue(5);
    wave->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(wave->value(), 5);
    wave->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(wave->value(), 4);
    QScrollBar* analog = sp.Bar(1224);  // 0..117
    analog->setValue(107);
    analog->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(analog->value(), 117);
    analog->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(analog->value(), 117);
    // It hides while the acquisition window is minimised.
    dlg->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(sp.isVisible());
    dlg->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(sp.isVisible());
    // Closed by the user, it comes back with the next page (the last one,
    // whose tick also ends the recording and closes it).
    sp.close();
    EXPECT_FALSE(sp.IsOpen());
    EXPECT_EQ(sp.Measurement(), nullptr);
    tickUntil([&] { return dlg->Engine().timerState == 0; });
    EXPECT_EQ(sp.windowTitle(), "Special Preview:Acquire Page   0 Average   2");
    EXPECT_EQ(sp.PlayedFrames().size(), 51u);
    EXPECT_FALSE(sp.IsOpen());
    EXPECT_EQ(sp.Measurement(), nullptr);
    // The measurement reaches the document without the preview's image.
    ASSERT_EQ(doc.GetDataList().size(), 1u);
    EXPECT_TRUE(doc.GetDataList()[0]->m_images.empty());
    EXPECT_TRUE(cap.Messages().empty());
}

TEST_F(AcquisWindowTest, AbortClosesTheSpecialPreviewBeforeItsMeasurementGoes)
{
    setup.setFramesPerPage(8);
    setup.setAverages(3);
    ASSERT_TRUE(dlg->Create());
    dlg->OnShowPreview2(true);
    CDlgSpecialPreview& sp = *dlg->SpecialPreviewWindow();
    dlg->OnStart();
    for (int i = 0; i < 10000 && !sp.IsOpen(); ++i) dlg->Engine().OnTimer();
    ASSERT_TRUE(sp.IsOpen());
    dlg->OnAbort();
    EXPECT_FALSE(sp.IsOpen());
    EXPECT_EQ(sp.Measurement(), nullptr);
    for (int i = 0; i < 100 && dlg->Engine().timerState != 0; ++i) dlg->Engine().OnTimer();
    EXPECT_EQ(dlg->Engine().timerState, 0);
    EXPECT_TRUE(doc.GetDataList().empty());
}

// The gain and offset bars move by the window's rules whatever the scroll bar
// would do: a page click on an offset bar goes to 50, a gain bar pages up
// only above 10 and down only below 45.
TEST_F(AcquisWindowTest, GainAndOffsetBarsFollowTheirOwnRules)
{
    ASSERT_TRUE(dlg->Create());
    QScrollBar* gainBar = nullptr;
    QScrollBar* offsetBar = nullptr;
    for (QScrollBar* b : dlg->findChildren<QScrollBar*>()) {
        if (b->maximum() == 55 && !gainBar)
            gainBar = b;
        if (b->maximum() == 100 && !offsetBar)
            offsetBar = b;
    }
    ASSERT_TRUE(gainBar && offsetBar);
    using A = QAbstractSlider::SliderAction;
    struct Case {
        bool gain;
        int start;
        A action;
        int end;
    } cases[] = {
        {false, 35, A::SliderPageStepSub, 50}, {false, 80, A::SliderPageStepAdd, 50},
        {false, 50, A::SliderPageStepSub, 50}, {false, 0, A::SliderSingleStepSub, 0},
        {false, 100, A::SliderSingleStepAdd, 100}, {false, 40, A::SliderSingleStepSub, 39},
        {false, 40, A::SliderToMinimum, 40},
        {true, 54, A::SliderPageStepSub, 44},  {true, 11, A::SliderPageStepSub, 1},
        {true, 5, A::SliderPageStepSub, 5},    {true, 10, A::SliderPageStepSub, 10},
        {true, 44, A::SliderPageStepAdd, 54},  {true, 50, A::SliderPageStepAdd, 50},
        {true, 45, A::SliderPageStepAdd, 45},  {true, 53, A::SliderSingleStepAdd, 54},
        {true, 0, A::SliderSingleStepSub, 0},  {true, 30, A::SliderToMaximum, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gain ? "gain " : "offset ") + std::to_string(c.start) + " action " +
                     std::to_string(int(c.action)));
        QScrollBar* bar = c.gain ? gainBar : offsetBar;
        bar->setValue(c.start);
        bar->triggerAction(c.action);
        EXPECT_EQ(bar->value(), c.end);
        if (c.gain)
            EXPECT_EQ(dlg->gain[0], GetGainForPos(c.end));
        else
            EXPECT_EQ(dlg->offset[0], 100 - c.end);
    }
}

// Saving on the canvas: "data saved :" reaches the main frame's status bar
// (and stays there while the window's line goes on to "acquired ..."), and
// the memory list shows the measurement saved, after an automatic save and
// at the end of a sequence that saved its data.
class AcquisWindowOnCanvas : public AcquisWindowTest {
protected:
    void SetUp() override
    {
        AcquisWindowTest::SetUp();
        app.SetCanvasSize(QSize(1024, 2400));
        app.m_canvasPages = 3;
        view = std::make_unique<CTarqoView>();
        memList = std::make_unique<CMemListView>(*view);
        view->Doc().SetStatusTextHandler([this](const std::string& t) { statusBar.push_back(t); });
        canvasWindow = std::make_unique<CDlgAcquis>(view->Doc(), view.get(), cam);
        canvasWindow->links = dlg->links;
        canvasWindow->links.userDataFolder = [this] { return out.Path().string(); };
    }
    void TearDown() override
    {
        canvasWindow.reset();
        memList.reset();
        view.reset();
        AcquisWindowTest::TearDown();
    }
    QString Origin(int row) const { return memList->list->topLevelItem(row)->text(1); }

    testenv::TempDir out;
    std::unique_ptr<CTarqoView> view;
    std::unique_ptr<CMemListView> memList;
    std::unique_ptr<CDlgAcquis> canvasWindow;
    std::vector<std::string> statusBar;
};

TEST_F(AcquisWindowOnCanvas, AutoSaveShowsInTheStatusBarAndTheMemoryList)
{
    msg::ScopedMessageCapture cap;
    ASSERT_TRUE(canvasWindow->Create());
    for (QCheckBox* b : canvasWindow->findChildren<QCheckBox*>())
        if (b->text() == "auto save acqusition data")
            b->click();
    ASSERT_TRUE(canvasWindow->Engine().autoSave);
    PressKey(canvasWindow.get(), Qt::Key_F5);
    for (int i = 0; i < 10000 && canvasWindow->Engine().timerState != 0; ++i) canvasWindow->Engine().OnTimer();
    ASSERT_EQ(view->GetDataList().size(), 1u);
    const std::string saved = view->GetDataList()[0]->GetPath();
    EXPECT_EQ(std::filesystem::path(saved).extension(), ".gsd");
    EXPECT_TRUE(std::filesystem::exists(saved));
    ASSERT_FALSE(statusBar.empty());
    EXPECT_EQ(statusBar.back(), "data saved : " + saved);
    ASSERT_EQ(memList->list->topLevelItemCount(), 1);
    EXPECT_EQ(Origin(0), view::panels::OriginCode(DATA_STATE_SAVED_GSD));
    EXPECT_TRUE(cap.Messages().empty());
}

// With auto save and "save with read only mode" on, no recording replaces an
// earlier one: the data number starts at 1 again (as at every start of the
// program, the setup's date being written empty), and the second recording
// is saved under the next number no file of the data folder has, while the
// first one's read-only files stay as they were.
TEST_F(AcquisWindowOnCanvas, ARecordingNeverReplacesAnEarlierOne)
{
    msg::ScopedMessageCapture cap;
    ASSERT_TRUE(canvasWindow->Create());
    for (QCheckBox* b : canvasWindow->findChildren<QCheckBox*>())
        if (b->text() == "auto save acqusition data" || b->text() == "save with  read only mode ")
            b->click();
    ASSERT_TRUE(canvasWindow->Engine().autoSave);
    ASSERT_TRUE(canvasWindow->Engine().readOnly);
    std::vector<std::string> saved;
    std::map<std::string, std::string> first;
    for (int run = 0; run < 2; ++run) {
        next = 1;
        PressKey(canvasWindow.get(), Qt::Key_F5);
        for (int i = 0; i < 10000 && canvasWindow->Engine().timerState != 0; ++i) canvasWindow->Engine().OnTimer();
        ASSERT_EQ(view->GetDataList().size(), std::size_t(run + 1));
        saved.push_back(view->GetDataList().back()->GetPath());
        EXPECT_EQ(statusBar.back(), "data saved : " + saved.back());
        if (run == 0)
            first = testenv::FolderBytes(out.Path());
    }
    const std::string stem = saved[0].substr(0, saved[0].size() - std::string("001A.gsd").size());
    EXPECT_EQ(saved[0], stem + "001A.gsd");
    EXPECT_EQ(saved[1], stem + "002A.gsd");
    EXPECT_EQ(next, 3);
    ASSERT_EQ(first.size(), 2u);  // the .gsd and its .gsh
    const auto now = testenv::FolderBytes(out.Path());
    EXPECT_EQ(now.size(), 4u);
    for (const auto& [name, bytes] : first) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(now.count(name));
        EXPECT_EQ(now.at(name), bytes);
        EXPECT_EQ(std::filesystem::status(out / name).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                      std::filesystem::perms::others_read);
    }
    EXPECT_TRUE(cap.Messages().empty());
}

TEST_F(AcquisWindowOnCanvas, TheEndOfASequenceShowsWhatItSaved)
{
    msg::ScopedMessageCapture cap;
    ASSERT_TRUE(canvasWindow->Create());
    bool ended = false;
    canvasWindow->StartSequence({"acqs=run", "save_data=" + out.Path().string()}, [&] { ended = true; });
    for (int i = 0; i < 100000 && canvasWindow->Engine().sequenceRunning; ++i) canvasWindow->Engine().OnTimer();
    ASSERT_TRUE(ended);
    ASSERT_EQ(view->GetDataList().size(), 1u);
    EXPECT_EQ(view->GetDataList()[0]->m_state, DATA_STATE_SAVED_GSD);
    ASSERT_EQ(memList->list->topLevelItemCount(), 1);
    EXPECT_EQ(Origin(0), view::panels::OriginCode(DATA_STATE_SAVED_GSD));
    EXPECT_TRUE(cap.Messages().empty());
}

// Minimised, the window keeps its place (a move would bring a minimised
// window back at once under a window manager); restored, it is where it was
// and the Acquisition page is shown.
TEST_F(AcquisWindowTest, MinimisedWindowKeepsItsPlace)
{
    QWidget main;
    auto* view = new CTarqoView(&main);
    view->setGeometry(0, 0, 600, 500);
    main.resize(800, 600);
    main.show();
    auto window = std::make_unique<CDlgAcquis>(doc, view, cam);
    ASSERT_TRUE(window->Create());
    window->move(150, 90);
    const QPoint before = window->pos();
    window->setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(window->pos(), before);
    window->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(window->pos(), before);
}

}  // namespace cdlgacquistest
