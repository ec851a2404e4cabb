/*
 * Runs the live camera window: it builds the controls, turns the user's choices into settings of
 * an AcqEngine and paints the bitmap that the engine renders. A timer calls the engine, and the
 * engine answers through the nested Host class, which reaches this window's widgets, the optional
 * page callbacks in links and the document. The display gain is held both in gain[] and in the
 * engine's image settings, and code that changes one must change the other. While code writes to
 * widgets, m_filling is set so that their signals are not taken for user input. The constructor
 * loads the kept settings, OnInitDialog resets the state of each opening, and OnClose stops the
 * timer and closes the helper windows.
 */
#include "acquisition/gui/CDlgAcquis.h"

#include "acquisition/AcqPageModel.h"
#include "acquisition/Hx02Camera.h"
#include "acquisition/gui/CDlgAcquisHistgram.h"
#include "acquisition/gui/CDlgDualProc.h"
#include "acquisition/gui/CDlgROI_Monitor.h"
#include "acquisition/gui/CDlgSpecialPreview.h"
#include "acquisition/AcqRoiMonitor.h"
#include "app/CTarqoApp.h"
#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/Profile.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/ReadableWindows.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"
#include "view/MessageHub.h"
#include "view/PrivateMessages.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/ScrollBarActions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPen>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <initializer_list>

namespace {

// Returns a reference to a function-local static, so the constructor can register the window here
// and the destructor can take it out again. The slot is null as long as no window exists.
CDlgAcquis*& WindowSlot()
{
    static CDlgAcquis* window = nullptr;
    return window;
}

CModelessWindow::Options AcquisOptions()
{
    CModelessWindow::Options o;
    o.closedMessage = WM_ACQUIS_CLOSED;
    o.closedW = 1;
    o.needsData = false;
    return o;
}

platform::Profile& Profile() { return CTarqoApp::Instance().GetProfile(); }

// Labels and patterns alternate between the bars. The remembered filter choice is an index into
// this list, so a change in the order of entries changes what a kept index means.
const char* const kImageSaveFilter =
    "bmp Files(*.bmp)|*.bmp|gsd Files(*.gsd)|*.gsd|全ﾌｧｲﾙ (*.*)|*.*|";

// The status line of a window just opened.
const char* const kStatusText = "Status";

// The largest display gain (tenths) Auto Gain gives: one occupied bin.
constexpr int kMaxDisplayGain = 2560;

}  // namespace

// Gives null before a window is constructed and after the registered one is destroyed. A non-null
// result means the object exists, not that the window is open on the screen.
CDlgAcquis* TheAcquisitionWindow() { return WindowSlot(); }

// The engine's view of this window, the page links and the document.
class CDlgAcquis::Host : public AcqHost {
public:
    explicit Host(CDlgAcquis& w) : m_w(w) {}

    // With no page linked, the engine gets the default setup and the result 1. With a link, the
    // link's own result is passed on unchanged.
    int GetAqsSetup(AqsSetup& out) override
    {
        if (m_w.links.getAqsSetup)
            return m_w.links.getAqsSetup(out);
        out = DefaultAqsSetup();
        return 1;
    }
    int GetAqsPulseInfo(AqsPulseInfo& out) override
    {
        if (m_w.links.getAqsPulseInfo)
            return m_w.links.getAqsPulseInfo(out);
        out = DefaultAqsPulseInfo();
        return 1;
    }
    AcqDataName GetDataName() override
    {
        return m_w.links.getDataName ? m_w.links.getDataName() : m_w.m_ownName;
    }
    // The new number should go back to the place GetDataName read the name from. The two links are
    // tested separately, so a page that supplies names must set setNextNumber as well; otherwise
    // the counter would advance only in the window's own name.
    void SetNextNumber(int n) override
    {
        if (m_w.links.setNextNumber)
            m_w.links.setNextNumber(n);
        else
            m_w.m_ownName.nextNo = std::int16_t(n);
    }
    // The value the engine offers is ignored: the offset bars of this window decide. The camera is
    // an index, 0 or 1.
    int CameraOffset(int camera, int /*given*/) override { return m_w.offset[camera]; }
    void LogAcquisitionStart(int autoSave) override
    {
        if (m_w.links.logAcquisitionStart)
            m_w.links.logAcquisitionStart(autoSave);
    }
    void SetStatus(const std::string& s) override { m_w.m_status->setText(QString::fromStdString(s)); }
    void SetTitle(const std::string& s) override { m_w.setWindowTitle(QString::fromStdString(s)); }
    // Looks the id up in m_controls, which BuildControls fills. An id that was not registered
    // there is passed over silently, so a new control must be added to that list before the engine
    // can reach it.
    void EnableControl(int id, bool on) override
    {
        for (auto& [cid, widget] : m_w.m_controls)
            if (cid == id)
                widget->setEnabled(on);
    }
    void SetControlText(int id, const std::string& text) override
    {
        for (auto& [cid, widget] : m_w.m_controls)
            if (cid == id) {
                // Push buttons and labels take the text; a control of another kind with this id
                // keeps what it shows.
                if (auto* b = qobject_cast<QPushButton*>(widget))
                    b->setText(QString::fromStdString(text));
                else if (auto* l = qobject_cast<QLabel*>(widget))
                    l->setText(QString::fromStdString(text));
            }
    }
    void InvalidateImage() override { m_w.m_box->update(); }
    // Pending clicks, paints and timer ticks are handled inside the engine's call, so this
    // window's handlers can run, and change the setup, before the call returns to the engine.
    void ProcessEvents() override { QApplication::processEvents(); }
    // Starting a running QTimer restarts it with the new period, so the next tick comes a full ms
    // after this call.
    void RestartTimer(int ms) override { m_w.m_timer->start(ms); }
    void RearrangeAndRedraw() override
    {
        // Monitor and Start have just taken the setup from the page, which
        // may have changed its camera type or channel without telling this
        // window (a type choice, a sequence): the channel list shows the
        // channel and the controls are enabled by the channel rule.
        m_w.m_filling = true;
        m_w.m_channel->setCurrentIndex(m_w.m_engine->setup.channel());
        m_w.m_filling = false;
        m_w.EnableByChannel();
        m_w.ArrangeControls();
        m_w.update();
    }
    void UpdateSpecialPreview(CRmData& data, int pageSlot, int averageIndex) override
    {
        m_w.UpdateSpecialPreview(data, pageSlot, averageIndex);
    }
    void CloseSpecialPreview() override { m_w.CloseSpecialPreview(); }
    void ReadDualWindow(bool& open, int& mode, int& fitting) override
    {
        open = m_w.m_dual->IsOpen();
        mode = m_w.m_dual->mode;
        fitting = m_w.m_dual->fitting;
    }
    void OnMonitorFrame() override
    {
        // The Brightness/Gain window follows the frames only while continuous
        // auto gain sets the gain; otherwise it keeps what the user set there.
        if (m_w.m_engine->continuousAutoGain)
            m_w.OnAutoGain();
        if (m_w.m_roiMonitor->IsOpen())
            m_w.m_roiMonitor->SetStatistics(m_w.FormatRoiStatistics());
    }
    void AddData(std::unique_ptr<CRmData> data) override
    {
        CTarqoDoc& doc = m_w.Doc();
        // The holder is shared so that the message can carry it, while the unique pointer inside
        // still gives the measurement a single owner.
        auto payload = std::make_shared<view::ReceivedData>();
        payload->first = std::move(data);
        view::PrivateMessage m;
        m.message = WM_DATA_RECEIVED;
        m.payload = payload;
        // The measurement goes one way only: to the registered handler, or straight into the
        // document when there is none. Appending after a send as well could add the same data
        // twice.
        if (doc.HasMessageHandler(WM_DATA_RECEIVED))
            doc.Hub().Send(doc.HubId(), m);
        else if (payload->first)
            doc.AppendData(std::move(payload->first));
    }
    void RemoveSavedData() override
    {
        CTarqoDoc& doc = m_w.Doc();
        // The matches are collected first, so that the document's list is not being walked while
        // DestroyData works on it.
        std::vector<CRmData*> saved;
        for (const auto& d : doc.GetDataList())
            if (d->m_state == DATA_STATE_SAVED_GSD)
                saved.push_back(d.get());
        for (CRmData* d : saved) doc.DestroyData(d);
        // The current data is cleared even when nothing was removed, so no measurement stays
        // selected after this call.
        doc.SetCurrentData(nullptr);
    }
    bool DataExists(const CRmData* d) override { return m_w.Doc().IndexOf(d) >= 0; }
    int CountDataWithTitle(const std::string& title) override
    {
        // The comparison is evaluated before the addition, so each matching title adds 1 and the
        // others add 0.
        int n = 0;
        for (const auto& d : m_w.Doc().GetDataList()) n += view::DataFileTitle(d->GetPath()) == title;
        return n;
    }
    // The measurement's whole name, counter included ("x_modify(1)"), as
    // long as no measurement in memory, no name given out before and no
    // section holds it; then the first free "(01)", "(02)" ... after it.
    std::string MakeUniqueMappingName(const std::string&, const std::string& title) override
    {
        // The names to avoid are those given out earlier plus those now in memory. The first kind
        // matters because a name may have been handed out for a measurement that is not in the
        // document yet, or no longer.
        std::vector<std::string> names = m_given;
        for (const auto& d : m_w.Doc().GetDataList()) names.push_back(d->m_info.mappingName);
        std::string name = view::MakeWholeMappingName(title, names);
        m_given.push_back(name);
        // Keeps the list at 2048 names by dropping the oldest. A name that fell out can be given
        // again, unless a measurement in memory still holds it.
        if (m_given.size() > 2048)
            m_given.erase(m_given.begin());
        return name;
    }
    // Runs one step of the sequence on the linked page's values, or on m_ownPage when no page is
    // linked. A negative result marks the end of the sequence and is also handed back to the
    // engine.
    int RunSequenceStep() override
    {
        int r;
        if (!m_w.links.pageModel || !m_w.links.pageModel()) {
            r = m_w.m_sequence.RunStep(*m_w.m_engine, m_ownPage, Today());
        } else {
            // The link is asked again here after the test above, so it has to give the same
            // non-null page on both calls. The step can change the page's values, hence the
            // pageChanged call that follows.
            r = m_w.m_sequence.RunStep(*m_w.m_engine, *m_w.links.pageModel(), Today());
            if (m_w.links.pageChanged)
                m_w.links.pageChanged();
        }
        // The end of a sequence shows what its lines made and saved.
        if (r < 0)
            RefreshMemoryList();
        return r;
    }
    bool SequenceHidesData() override { return m_w.noDisplay; }
    // The main frame's status bar: the window's own line goes on with the
    // engine's progress ("acquired ...") without hiding what was saved.
    void SetStatusBarText(const std::string& s) override { m_w.Doc().ShowStatusText(s); }
    // The memory list (the view's) rebuilds its rows: a saved measurement
    // shows its new origin.
    void RefreshMemoryList() override
    {
        // The signal belongs to the view, so the list is refreshed only when the window's parent
        // is a CTarqoView; with another parent, or none, nothing happens.
        if (auto* view = qobject_cast<CTarqoView*>(m_w.parentWidget()))
            emit view->dataListChanged();
    }
    std::string UserDataFolder() override
    {
        return m_w.links.userDataFolder ? m_w.links.userDataFolder() : std::string();
    }
    bool DataFullMode() override { return CTarqoApp::Instance().m_dataFullMode != 0; }
    int Hx02MemSizeMb() override { return CTarqoApp::Instance().m_hx02MemSize; }
    // Only an exact 4 in the profile gives four inputs. A missing key, or a value such as 3 or 8,
    // gives 2.
    int AnalogInputCount() override { return Profile().GetInt("Tarqo", "HX02AnalogInputs", 2) == 4 ? 4 : 2; }
    // When no data is current the result is false and the three outputs keep what the caller put
    // in them.
    bool CurrentDataGains(std::int32_t& image, std::int32_t& wave, std::int16_t& monitor) override
    {
        const CRmData* d = m_w.Doc().GetCurrentData();
        if (!d)
            return false;
        image = d->m_info.imageGain;
        wave = d->m_info.waveGain;
        monitor = d->m_info.monitorGain;
        return true;
    }
    // The steady clock does not jump when the system time is set, which makes differences between
    // two calls reliable. A single value says nothing about the time of day.
    std::int64_t NowMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::tm LocalTime() override
    {
        const std::time_t t = std::time(nullptr);
        std::tm out{};
        localtime_r(&t, &out);
        return out;
    }

private:
    // Gives the local date as six digits, year first: 5 March 2024 becomes 240305. The buffer of
    // 16 leaves room for these and the closing zero.
    static std::string Today()
    {
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        char buf[16];
        std::strftime(buf, sizeof buf, "%y%m%d", &tm);
        return buf;
    }
    CDlgAcquis& m_w;
    // Names handed out by MakeUniqueMappingName, oldest first, so that erasing the front drops the
    // oldest.
    std::vector<std::string> m_given;
    // Stands in for the page when none is linked. It is a member so that values one sequence step
    // leaves in it are still there for the next step.
    AcqPageModel m_ownPage;
};

CDlgAcquis::CDlgAcquis(CTarqoDoc& doc, QWidget* parent, Hx02Camera& camera)
    : CModelessWindow(doc, parent, AcquisOptions()), m_camera(camera)
{
    setWindowTitle(kAcquisitionTitle);
    // The host has to exist before the engine, which is built with a reference to it.
    m_host = std::make_unique<Host>(*this);
    m_engine = std::make_unique<AcqEngine>(camera, *m_host);
    m_dual = std::make_unique<CDlgDualProc>(doc, this);
    m_histogram = std::make_unique<CDlgAcquisHistgram>(doc, this);
    m_roiMonitor = std::make_unique<CDlgROI_Monitor>(doc, this);
    m_special = std::make_unique<CDlgSpecialPreview>(doc, this);
    // The dual window sends its whole parameter set, but the mode in the engine must survive, so
    // it is saved and put back around the assignment. The alignment is copied into the image
    // settings, where rendering reads it. While monitoring runs, no extra rendering is started
    // from here.
    m_dual->onChanged = [this](const DualParams& p) {
        const std::int16_t mode = m_engine->dual.mode;
        m_engine->dual = p;
        m_engine->dual.mode = mode;
        m_engine->image.alignment = {p.xShift, p.yShift, p.rotation, p.zoomX, p.zoomY};
        if (!m_engine->monitoring)
            Rerender();
    };
    // Settings kept in the profile: the camera offsets of the bars, and each
    // camera's display gain with its display offset (Auto Gain sets the two
    // together; a gain that came back without its offset would show a
    // saturated picture).
    platform::Profile& pr = Profile();
    for (int c = 0; c < 2; ++c) {
        const std::string n = std::to_string(c + 1);
        offset[c] = std::clamp(pr.GetInt("Tarqo", "AqsOffset" + n, 65), 0, 100);
        // Gains are in tenths, so the range runs from 1.0 to 256.0. A missing key yields 1, which
        // the clamp raises to 10, a gain of 1.0. The value is copied to the engine at once so that
        // both places agree from the start.
        gain[c] = std::clamp(pr.GetInt("Tarqo", "AqsGain" + n, 1), 10, kMaxDisplayGain);
        m_engine->image.gain[c] = gain[c];
        m_engine->image.offset[c] =
            std::clamp(pr.GetInt("Tarqo", "AqsDispOffset" + n, 0), -16384, 16384);
    }
    m_engine->autoSave = pr.GetInt("Acqs", "AutoSave", 0) != 0;
    m_engine->readOnly = pr.GetInt("Acqs", "ReadOnly", 0) != 0;
    m_engine->displayOnlyLast = pr.GetInt("Acqs", "LastDisp", 0) != 0;
    m_engine->resizeHr = pr.GetInt("Acqs", "ResizeHR", 0) != 0;
    // Not read from the profile: the preview is on whenever the window object is created, and a
    // later choice lasts as long as the object does.
    m_engine->showPreview = true;
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { m_engine->OnTimer(); });
    // Held in a replaceable function, so the source of the path can be exchanged without touching
    // the Image Save button. An empty string means that the user cancelled.
    askImagePath = [] {
        // The entry chosen last is offered again (one choice for the run).
        static int lastFilter = 0;
        const std::optional<filedialog::Answer> a =
            filedialog::AskSaveFile("bmp", "MonitorImage", kImageSaveFilter, lastFilter);
        if (!a)
            return std::string();
        // FilterIndex gives a negative number for a pattern it does not find; the earlier choice
        // then stays.
        if (const int i = filedialog::FilterIndex(kImageSaveFilter, a->pattern); i >= 0)
            lastFilter = i;
        return a->path;
    };
    BuildControls();
    WindowSlot() = this;
}

CDlgAcquis::~CDlgAcquis()
{
    platform::Profile& pr = Profile();
    // OnClose writes these values too. Writing them here as well covers a window that is destroyed
    // without having been closed.
    WriteGainsAndOffsets();
    pr.WriteInt("Acqs", "AutoSave", m_engine->autoSave);
    pr.WriteInt("Acqs", "ReadOnly", m_engine->readOnly);
    pr.WriteInt("Acqs", "LastDisp", m_engine->displayOnlyLast);
    pr.WriteInt("Acqs", "ResizeHR", m_engine->resizeHr);
    // Another window may have registered itself since; its entry must not be cleared by the end of
    // this one.
    if (WindowSlot() == this)
        WindowSlot() = nullptr;
}

// Creates the widgets, connects them and lays them out; the values come later, in OnInitDialog.
// The two helpers below also enter each widget in m_controls under its id, which is how
// Host::EnableControl and Host::SetControlText find it. Widgets made without a helper have to be
// entered by hand.
void CDlgAcquis::BuildControls()
{
    // "Acquisition(F5)" is the window's default button (drawn as such; the
    // window's keys drop Return).
    auto button = [&](int id, const char* text) {
        QPushButton* b = id == ACQ_START ? dialogs::MakeDefaultButton(this, id, text)
                                         : dialogs::MakeButton(this, id, text);
        m_controls.push_back({id, b});
        return b;
    };
    auto check = [&](int id, const char* text) {
        auto* c = new QCheckBox(text, this);
        m_controls.push_back({id, c});
        return c;
    };
    auto* start = button(ACQ_START, "Acquisition(F5)");
    auto* monitor = button(ACQ_MONITOR, "Monitor(F2)");
    auto* abort = button(ACQ_ABORT, "Abort");
    auto* pause = button(ACQ_PAUSE, "Pause");
    auto* bright = button(1057, "Bright/Gain(F3)");
    auto* autoGain = button(1354, "Auto Gain(F4)");
    auto* ntsc = button(ACQ_NTSC, "NTSC Monitor");
    auto* imageSave = button(ACQ_IMAGE_SAVE, "Image Save");
    auto* large = button(151, "Large");
    connect(start, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(monitor, &QPushButton::clicked, this, [this] { OnMonitor(); });
    connect(abort, &QPushButton::clicked, this, [this] { OnAbort(); });
    connect(pause, &QPushButton::clicked, this, [this] { OnPause(); });
    connect(autoGain, &QPushButton::clicked, this, [this] { OnAutoGain(); });
    connect(imageSave, &QPushButton::clicked, this, [this] {
        // askImagePath may have been set to an empty function, and calling such a function would
        // throw; that case is treated like a cancelled dialog.
        const std::string p = askImagePath ? askImagePath() : std::string();
        if (!p.empty())
            SaveImage(p);
    });
    connect(large, &QPushButton::clicked, this, [this] { OnLarge(); });
    connect(bright, &QPushButton::clicked, this, [this] { OnBrightGain(); });
    connect(ntsc, &QPushButton::clicked, this, [this] { OnNtscMonitor(); });

    auto* left = new QVBoxLayout;
    for (QPushButton* b : {start, monitor, abort, pause, bright, autoGain, ntsc, imageSave, large}) left->addWidget(b);

    auto* bars = new QGridLayout;
    const char* gainLabels[2] = {"Gain1", "Gain2"};
    const char* offsetLabels[2] = {"Offset1", "Offset2"};
    const int gainIds[2] = {10006, 10015}, offsetIds[2] = {10007, 10008};
    for (int c = 0; c < 2; ++c) {
        m_gainBar[c] = new QScrollBar(Qt::Vertical, this);
        // The bar has 56 positions for gains from 10 to 2560 tenths, so a position cannot stand
        // for every gain. GetGainForPos and GetPosForGain convert between the two.
        m_gainBar[c]->setRange(0, 55);
        m_gainBar[c]->setPageStep(10);
        m_gainText[c] = new QLabel(this);
        m_offsetBar[c] = new QScrollBar(Qt::Vertical, this);
        m_offsetBar[c]->setRange(0, 100);
        m_offsetText[c] = new QLabel(this);
        m_dispOffsetText[c] = new QLabel(this);
        m_controls.push_back({gainIds[c], m_gainBar[c]});
        m_controls.push_back({offsetIds[c], m_offsetBar[c]});
        m_gainLabel[c] = new QLabel(gainLabels[c], this);
        m_offsetLabel[c] = new QLabel(offsetLabels[c], this);
        // The camera's group by its ids (enabled together by the channel).
        const std::pair<QWidget*, int> ids[] = {
            {m_gainLabel[c], c == 0 ? 106 : 107},       {m_gainText[c], c == 0 ? 10009 : 10016},
            {m_gainBar[c], gainIds[c]},                 {m_offsetLabel[c], c == 0 ? 109 : 110},
            {m_offsetText[c], c == 0 ? 10010 : 10011},  {m_offsetBar[c], offsetIds[c]},
            {m_dispOffsetText[c], c == 0 ? 1016 : 1017}};
        // The id doubles as the object name, so that these widgets can be looked up by number,
        // including the labels that are not in m_controls.
        for (auto [w, id] : ids) w->setObjectName(QString::number(id));
        bars->addWidget(m_gainLabel[c], 0, c);
        bars->addWidget(m_gainBar[c], 1, c);
        bars->addWidget(m_gainText[c], 2, c);
        bars->addWidget(m_offsetLabel[c], 0, 2 + c);
        bars->addWidget(m_offsetBar[c], 1, 2 + c);
        bars->addWidget(m_offsetText[c], 2, 2 + c);
        bars->addWidget(m_dispOffsetText[c], 3, c);
        // The bars move by the window's own rules, not the scroll bar's:
        // each action's new position replaces the one the bar computed.
        connect(m_gainBar[c], &QAbstractSlider::actionTriggered, this, [this, c](int action) {
            QScrollBar* bar = m_gainBar[c];
            // When this signal comes, the bar has moved its slider position but not yet its value.
            // So value() is still the old position and sliderPosition() the proposed one, and
            // setting the slider position here decides which value the bar takes.
            bar->setSliderPosition(view::control::ScrollVertical(
                view::control::Bar::MonitorGain, bar->value(), view::control::CodeOfAction(action),
                bar->sliderPosition()));
        });
        connect(m_offsetBar[c], &QAbstractSlider::actionTriggered, this, [this, c](int action) {
            QScrollBar* bar = m_offsetBar[c];
            bar->setSliderPosition(
                ScrollOffsetBar(bar->value(), view::control::CodeOfAction(action), bar->sliderPosition()));
        });
        connect(m_gainBar[c], &QScrollBar::valueChanged, this, [this, c](int pos) {
            if (!m_filling)
                SetGain(c, GetGainForPos(pos));
        });
        // A vertical bar has its minimum at the top, so the position is turned round to make up
        // mean more: offset 65 sits at position 35, and the top gives 100. ShowGainTexts applies
        // the same reversal when it sets the bar.
        connect(m_offsetBar[c], &QScrollBar::valueChanged, this, [this, c](int pos) {
            if (!m_filling)
                SetOffset(c, 100 - pos);
        });
    }

    m_box = new QWidget(this);
    m_box->setObjectName("imageBox");
    // The box is a plain QWidget; its paint and mouse events are handled in eventFilter. Mouse
    // tracking is left off, so moves arrive only while a button is held, which OnImageMouse relies
    // on for dragging.
    m_box->installEventFilter(this);
    m_status = new QLabel(kStatusText, this);
    m_status->setObjectName(QString::number(ACQ_STATUS));
    m_status->setAlignment(Qt::AlignRight);
    m_controls.push_back({ACQ_STATUS, m_status});
    m_saturation = new QLabel(this);
    m_saturation->setObjectName("10017");
    m_sizeText = new QLabel(this);
    m_sizeText->setObjectName(QString::number(ACQ_SIZE_TEXT));
    m_controls.push_back({ACQ_SIZE_TEXT, m_sizeText});

    m_channel = new QComboBox(this);
    m_channel->addItems({"Camera1", "Camera2", "Dual"});
    m_controls.push_back({ACQ_CHANNEL, m_channel});
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so this
    // connection needs no test of m_filling. The speed list below works the same way.
    connect(m_channel, &QComboBox::activated, this, [this](int i) { OnChannel(i); });
    m_speed = new QComboBox(this);
    m_speed->addItems({"600 msec", "400 msec", "200 msec"});
    m_controls.push_back({ACQ_SPEED, m_speed});
    connect(m_speed, &QComboBox::activated, this, [this](int i) { OnMonitorSpeed(i); });

    m_vertical = check(1550, "vertical");
    m_x2Gain = check(ACQ_X2GAIN, "x2 gain");
    // Hidden, and left out of the options column further down. The box still takes its state from
    // the setup in OnInitDialog.
    m_x2Gain->hide();
    m_preview = check(1048, "show preview");
    m_preview2Box = check(1051, "show preview2(wave included)");
    connect(m_preview2Box, &QCheckBox::toggled, this, [this](bool on) { if (!m_filling) OnShowPreview2(on); });
    m_dualBox = check(1049, "dual calculation process");
    m_edge = check(1050, "edge detection");
    m_autoGainBox = check(1551, "continuous auto gain");
    m_autoSave = check(1212, "auto save acqusition data");
    m_readOnly = check(1359, "save with  read only mode ");
    m_lastDisp = check(1700, "display only last data");
    m_resizeHr = check(1552, "auto resize of HR camera");
    m_roiBox = check(1211, "ROI Monitor");
    connect(m_roiBox, &QCheckBox::toggled, this, [this](bool on) { if (!m_filling) OnRoiMonitor(on); });
    connect(m_vertical, &QCheckBox::toggled, this, [this](bool on) { if (!m_filling) OnVertical(on); });
    connect(m_x2Gain, &QCheckBox::toggled, this, [this](bool on) { if (!m_filling) OnX2Gain(on); });
    // No test of m_filling is needed here: OnInitDialog sets the box from this same engine field,
    // so the signal only writes back the value already there. The same holds for the other boxes
    // that just store a flag.
    connect(m_preview, &QCheckBox::toggled, this, [this](bool on) { m_engine->showPreview = on; });
    connect(m_dualBox, &QCheckBox::toggled, this, [this](bool on) { if (!m_filling) OnDualCalculation(on); });
    connect(m_edge, &QCheckBox::toggled, this, [this](bool on) { m_engine->image.edgeDetection = on; });
    connect(m_autoGainBox, &QCheckBox::toggled, this, [this](bool on) { m_engine->continuousAutoGain = on; });
    // Read only and last data depend on auto save, so they are enabled along with it. The signal
    // comes only on a change of state, which is why OnInitDialog also sets their enabled state
    // itself.
    connect(m_autoSave, &QCheckBox::toggled, this, [this](bool on) {
        m_engine->autoSave = on;
        m_readOnly->setEnabled(on);
        m_lastDisp->setEnabled(on);
    });
    connect(m_readOnly, &QCheckBox::toggled, this, [this](bool on) { m_engine->readOnly = on; });
    connect(m_lastDisp, &QCheckBox::toggled, this, [this](bool on) { m_engine->displayOnlyLast = on; });
    connect(m_resizeHr, &QCheckBox::toggled, this, [this](bool on) { m_engine->resizeHr = on; });

    auto* options = new QVBoxLayout;
    options->addWidget(new QLabel("Channel", this));
    options->addWidget(m_channel);
    options->addWidget(new QLabel("Monitor Speed", this));
    options->addWidget(m_speed);
    for (QCheckBox* c : {m_vertical, m_preview, m_preview2Box, m_dualBox, m_edge, m_autoGainBox, m_autoSave, m_readOnly,
                         m_lastDisp, m_resizeHr, m_roiBox})
        options->addWidget(c);
    options->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(bars);
    top->addLayout(options);
    // The image and the controls under it sit on one page that scrolls
    // where the screen is lower (or narrower) than the window would be: the
    // large display is taller than a 768-pixel screen.
    m_page = new QWidget;
    auto* all = new QVBoxLayout(m_page);
    all->addWidget(m_box);
    all->addWidget(m_status);
    all->addWidget(m_saturation);
    all->addWidget(m_sizeText);
    all->addLayout(top);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_page);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->addWidget(m_scroll);
}

// Describes how image pixels map to the image box, in the box's own coordinates, hence the origin
// 0, 0. It is computed anew on each call, so it follows a change of box size, setup or
// orientation; a stored copy would go stale.
AcqImageGeometry CDlgAcquis::Geometry() const
{
    AcqImageGeometry g;
    g.x0 = 0;
    g.y0 = 0;
    g.w = m_box->width();
    g.h = m_box->height();
    g.imageW = m_engine->setup.width();
    g.imageH = m_engine->setup.height();
    g.vertical = m_engine->image.vertical;
    return g;
}

// Sizes the image box for the camera type, orientation and small or large display, then fits the
// window around it. The low byte of cameraType is what selects the type, here and in the other
// tests.
void CDlgAcquis::ArrangeControls()
{
    int w, h;
    ImageBoxSize(smallDisplay, m_engine->setup.cameraType() & 0xFF, m_engine->image.vertical, w, h);
    // A shown window whose image box keeps its size stays as it is.
    if (isVisible() && m_box->size() == QSize(w, h))
        return;
    // The box must have its new size before the page is measured, because the page's size hint is
    // built from it.
    m_box->setFixedSize(w, h);
    // The window takes the page's size, as much of it as the screen holds
    // (a bar's room kept for the scroll bar that then comes); the rest
    // scrolls.
    m_page->adjustSize();
    QSize want = m_page->sizeHint();
    if (const QScreen* screen = this->screen()) {
        const QMargins frame = dialogs::FrameMargins(*this);
        const QSize room = screen->availableGeometry().size() -
                           QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // A scroll bar takes room from the other direction, so lacking height adds to the width
        // and the reverse. The second test sees the widened value: with a 16-pixel bar, a page of
        // 990 by 900 in a room of 1000 by 700 grows to 1006 wide, now needs the horizontal bar
        // too, and is cut to 1000 by 700.
        if (want.height() > room.height())
            want.rwidth() += bar;
        if (want.width() > room.width())
            want.rheight() += bar;
        want = want.boundedTo(room);
    }
    // A minimum left over would keep resize from making the window smaller, for example on the way
    // back from the large display.
    setMinimumSize(0, 0);
    resize(want);
    if (isVisible())
        dialogs::PlaceOnScreen(*this);
}

// Writes the window's gains and offsets to the bars and texts, and the gains to the engine as
// well. The flag matters here: many gains share one bar position, so an unguarded setValue could
// call SetGain and replace an exact 437, shown as 43.7, with the gain of that position.
void CDlgAcquis::ShowGainTexts()
{
    m_filling = true;
    for (int c = 0; c < 2; ++c) {
        m_gainBar[c]->setValue(GetPosForGain(gain[c]));
        m_gainText[c]->setText(QString::fromStdString(text::FormatC("%.1f", gain[c] / 10.0)));
        m_offsetBar[c]->setValue(100 - offset[c]);
        m_offsetText[c]->setText(QString::number(offset[c]));
        m_dispOffsetText[c]->setText(QString::number(m_engine->image.offset[c]));
        m_engine->image.gain[c] = gain[c];
    }
    m_filling = false;
}

void CDlgAcquis::OnInitDialog()
{
    // Minimised on its own. Window managers minimise a window that is
    // transient for the main window together with the main window (and
    // bring both back, the main window resized); transient for the
    // program's group instead, it still stays above the main window.
    winId();
    // The window handle exists only once the native window has been created, which the winId()
    // call above forces.
    if (QWindow* handle = windowHandle())
        handle->setTransientParent(nullptr);
    // Its caption, texts and buttons start from the template (the window
    // base), whatever a recording or monitor of the last opening left.
    m_filling = true;
    smallDisplay = true;
    m_engine->image.vertical = false;
    m_vertical->setChecked(false);
    m_preview->setChecked(m_engine->showPreview);
    m_preview2Box->setChecked(m_engine->showPreview2);
    m_edge->setChecked(m_engine->image.edgeDetection);
    // Fetches the setup from the page, or the defaults, before anything below reads the channel,
    // camera type or image size from it.
    m_host->GetAqsSetup(m_engine->setup);
    m_host->GetAqsPulseInfo(m_engine->pulses);
    // These must follow GetAqsSetup, which fills the setup, offsets included. Set earlier, the
    // offsets kept by this window would be overwritten.
    m_engine->setup.setOffset1(std::uint8_t(offset[0]));
    m_engine->setup.setOffset2(std::uint8_t(offset[1]));
    roi.Centre(m_engine->setup.width(), m_engine->setup.height());
    m_x2Gain->setChecked(m_engine->setup.x2Gain() != 0);
    m_channel->setCurrentIndex(m_engine->setup.channel());
    m_autoSave->setChecked(m_engine->autoSave);
    m_readOnly->setChecked(m_engine->readOnly);
    m_lastDisp->setChecked(m_engine->displayOnlyLast);
    m_resizeHr->setChecked(m_engine->resizeHr);
    m_autoGainBox->setChecked(m_engine->continuousAutoGain);
    // Set directly because the auto save box sends no signal when its state has not changed.
    m_readOnly->setEnabled(m_engine->autoSave);
    m_lastDisp->setEnabled(m_engine->autoSave);
    m_speed->setCurrentIndex(monitorSpeed);
    m_filling = false;
    ShowGainTexts();
    EnableByChannel();
    m_host->EnableControl(ACQ_NTSC, (m_engine->setup.cameraType() & 0xFF) != 2);
    // The engine starts this opening without a picture: with noImage set, PaintImage draws an
    // empty frame and Rerender does nothing, so the last opening's image does not come back.
    m_engine->dataSlots.clear();
    m_engine->timerState = 0;
    m_engine->noImage = 1;
    m_engine->fpnState = 0;
    m_engine->image.histogram.fill(0);
    // With no picture and no recording there is nothing yet to save, abort or pause.
    m_host->EnableControl(ACQ_IMAGE_SAVE, false);
    m_host->EnableControl(ACQ_ABORT, false);
    m_host->EnableControl(ACQ_PAUSE, false);
    m_host->SetControlText(ACQ_PAUSE, "Pause");
    ArrangeControls();
    // The points are placed in box pixels, so this has to come after ArrangeControls has given the
    // box its size.
    preview2Points = PlacePreview2Points(Geometry());
    m_draggedPoint = -1;
    m_camera.ApplyReadoutSetup(m_engine->setup);
    // The dual box is not reset above, so its tick survives from the last opening. This call opens
    // the dual window again if the channel is Dual as well, and brings the engine's copies of its
    // state up to date.
    OnDualCalculation(m_dualBox->isChecked());
    // 150 ms at every opening, whatever speed the list shows (kept from the
    // last opening): only a choice in the list sets its own period.
    m_timer->start(MonitorSpeedPeriodMs(0));
}

// The counterpart of the loading in the constructor, with the same keys: camera index 0 is stored
// under the number 1. Gain and display offset are written together because they are only
// meaningful as a pair.
void CDlgAcquis::WriteGainsAndOffsets()
{
    platform::Profile& pr = Profile();
    for (int c = 0; c < 2; ++c) {
        const std::string n = std::to_string(c + 1);
        pr.WriteInt("Tarqo", "AqsOffset" + n, offset[c]);
        pr.WriteInt("Tarqo", "AqsGain" + n, gain[c]);
        pr.WriteInt("Tarqo", "AqsDispOffset" + n, m_engine->image.offset[c]);
    }
}

// Monitoring and the timer are stopped first, so that no further tick works with the helper
// windows while they are being closed. The helper objects themselves live on with this window and
// can be created again.
void CDlgAcquis::OnClose()
{
    m_engine->monitoring = 0;
    m_timer->stop();
    WriteGainsAndOffsets();
    if (m_dual->IsOpen())
        m_dual->DestroyWindow();
    if (m_histogram->IsOpen())
        m_histogram->DestroyWindow();
    if (m_roiMonitor->IsOpen())
        m_roiMonitor->DestroyWindow();
    CloseSpecialPreview();
    m_engine->image.bitmap.Fill(0xFF);
}

// Closes the helper windows as OnClose does, but leaves the profile and the picture alone. The
// IsOpen tests let it run after OnClose without closing anything twice.
void CDlgAcquis::OnDestroyWindow()
{
    m_timer->stop();
    if (m_dual->IsOpen())
        m_dual->DestroyWindow();
    if (m_histogram->IsOpen())
        m_histogram->DestroyWindow();
    if (m_roiMonitor->IsOpen())
        m_roiMonitor->DestroyWindow();
    CloseSpecialPreview();
}

// Derives the enabled state of the controls from the channel and camera type in the engine's
// setup, so it has to be called after either of them changes.
void CDlgAcquis::EnableByChannel()
{
    const int ch = m_engine->setup.channel();
    const bool type2 = (m_engine->setup.cameraType() & 0xFF) == 2;
    // Each camera's whole group: gain label, text and bar, display offset
    // text, and offset label, text and bar (no offsets for camera type 2).
    for (int c = 0; c < 2; ++c) {
        // Channels 0 and 1 use one camera, channel 2 uses both. For channel 1, camera index 0 is
        // disabled and index 1 enabled; for channel 2 both pass.
        const bool inUse = ch == c || ch == 2;
        for (QWidget* w : std::initializer_list<QWidget*>{m_gainLabel[c], m_gainText[c], m_gainBar[c],
                                                          m_dispOffsetText[c]})
            w->setEnabled(inUse);
        for (QWidget* w : std::initializer_list<QWidget*>{m_offsetLabel[c], m_offsetText[c], m_offsetBar[c]})
            w->setEnabled(inUse && !type2);
    }
    m_host->EnableControl(1057, ch != 2);
    m_host->EnableControl(1354, ch != 2);
    m_x2Gain->setEnabled(!type2);
    m_resizeHr->setEnabled((m_engine->setup.cameraType() & 0xFF) == 1);
    m_dualBox->setEnabled(ch == 2);
}

// Takes the gain in tenths and brings the engine, bar, text and dual window into line with it. It
// is usually called from the bar's own signal, so the bar is written under m_filling to keep that
// signal from calling back here.
void CDlgAcquis::SetGain(int camera, int g)
{
    gain[camera] = g;
    m_engine->image.gain[camera] = g;
    m_filling = true;
    m_gainBar[camera]->setValue(GetPosForGain(g));
    m_filling = false;
    m_gainText[camera]->setText(QString::fromStdString(text::FormatC("%.1f", g / 10.0)));
    if (m_dual->IsOpen())
        m_dual->SetGainRatio(gain[0], gain[1]);
}

// Changes the window's value, its text and the setup; nothing is sent to the camera here. The
// engine gets the value from the setup or through Host::CameraOffset. The bar's range keeps it
// between 0 and 100, which fits the setup's single byte.
void CDlgAcquis::SetOffset(int camera, int o)
{
    offset[camera] = o;
    m_offsetText[camera]->setText(QString::number(o));
    if (camera == 0)
        m_engine->setup.setOffset1(std::uint8_t(o));
    else
        m_engine->setup.setOffset2(std::uint8_t(o));
}

// Computes gain and display offset from the histogram of the last rendered picture and applies
// them together. It runs from the button, from F4 and, with continuous auto gain, after each
// monitored frame. For Dual it does nothing, as the channel number then does not name one camera.
void CDlgAcquis::OnAutoGain()
{
    const int ch = m_engine->setup.channel();
    if (ch == 2)
        return;
    const AutoGainResult r = ComputeAutoGain(m_engine->image.histogram.data());
    SetDisplayGain(ch, r.gain, r.displayOffset);
    RefreshHistogramWindow();
}

// Works as a switch: the first call starts the output, the next one stops it. Both ways the flag
// changes before the engine is called, so the engine already sees the new state.
void CDlgAcquis::OnNtscMonitor()
{
    if ((m_engine->setup.cameraType() & 0xFF) == 2)
        return;
    if (!m_engine->ntscOutput) {
        // The button is disabled before the output starts, so that a second click cannot reach the
        // stopping branch while the start is still under way.
        m_host->EnableControl(ACQ_NTSC, false);
        m_engine->ntscOutput = 1;
        m_host->GetAqsSetup(m_engine->setup);
        m_host->GetAqsPulseInfo(m_engine->pulses);
        m_engine->StartNtscOutput();
    } else {
        m_host->SetControlText(ACQ_NTSC, "NTSC Monitor");
        for (const int id : {int(ACQ_START), int(ACQ_MONITOR), int(ACQ_IMAGE_SAVE)})
            m_host->EnableControl(id, true);
        m_engine->ntscOutput = 0;
        m_engine->StopNtscOutput();
    }
}

// Sets gain and display offset as a pair, for Auto Gain and for the histogram window. The exact
// gain is kept in gain[] and in the text, while the bar goes to the position nearest its scale;
// m_filling keeps that position from being read back as a new gain.
void CDlgAcquis::SetDisplayGain(int camera, int tenths, int displayOffset)
{
    m_engine->image.offset[camera] = displayOffset;
    m_dispOffsetText[camera]->setText(QString::number(displayOffset));
    gain[camera] = tenths;
    m_engine->image.gain[camera] = tenths;
    m_filling = true;
    m_gainBar[camera]->setValue(GetPosForGain(tenths));
    m_filling = false;
    m_gainText[camera]->setText(QString::fromStdString(text::FormatC("%.1f", tenths / 10.0)));
}

// Copies the current values into the histogram window's model. The channel is used as an index
// into two-element arrays, so it must be 0 or 1; the callers return for Dual before they come
// here.
void CDlgAcquis::HandHistogram()
{
    const int ch = m_engine->setup.channel();
    AcqHistogramModel& m = m_histogram->model;
    // The count is the model's size, so the engine's histogram must have at least as many bins.
    std::copy_n(m_engine->image.histogram.begin(), m.histogram.size(), m.histogram.begin());
    m.camera = ch;
    m.gain = std::max(gain[ch], 1);
    m.displayOffset = m_engine->image.offset[ch];
}

// Fills the model first, so that a newly created window has its values from the start; a window
// already open is only redrawn. The test for Dual is needed although the button is disabled then,
// because F3 calls this directly.
void CDlgAcquis::OnBrightGain()
{
    if (m_engine->setup.channel() == 2)
        return;
    HandHistogram();
    if (m_histogram->IsOpen()) {
        m_histogram->Redraw();
    } else {
        m_histogram->SetOwner(HubId());
        m_histogram->Create();
    }
}

// Updates the window if it is there but does not open it, so Auto Gain does not make it appear.
void CDlgAcquis::RefreshHistogramWindow()
{
    if (!m_histogram->IsOpen() || m_engine->setup.channel() == 2)
        return;
    HandHistogram();
    m_histogram->Redraw();
}

// Opens or closes the region window to match the box. The region and image size are handed over
// before Create, so the window starts with the values that are drawn on the image.
void CDlgAcquis::OnRoiMonitor(bool on)
{
    if (on && !m_roiMonitor->IsOpen()) {
        m_roiMonitor->roi = roi;
        m_roiMonitor->imageW = m_engine->setup.width();
        m_roiMonitor->imageH = m_engine->setup.height();
        m_roiMonitor->SetOwner(HubId());
        if (m_roiMonitor->Create()) {
            dialogs::MoveFrameTo(*m_roiMonitor,
                                 QPoint(dialogs::FrameRect(*this).right(), dialogs::FrameRect(*this).top()));
            m_roiMonitor->raise();
            m_roiMonitor->SetStatistics(FormatRoiStatistics());
        }
    } else if (!on && m_roiMonitor->IsOpen()) {
        m_roiMonitor->DestroyWindow();
    }
    m_filling = true;
    // The box is set from the real state, not from the request: if Create fails, the tick goes
    // away again.
    m_roiBox->setChecked(m_roiMonitor->IsOpen());
    m_filling = false;
    m_box->update();
}

// Draws the region over the image. Its coordinates are image pixels and are mapped to the box
// here, so it stays on the same part of the picture when the display size or orientation changes.
void CDlgAcquis::PaintRoi(QPainter& p) const
{
    const AcqImageGeometry g = Geometry();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 255, 0), 2));
    std::vector<QPoint> handles;
    int ax, ay, bx, by;
    if (roi.kind == 1) {
        g.PixelToClient(roi.cx - roi.radius, roi.cy - roi.radius, ax, ay);
        g.PixelToClient(roi.cx + roi.radius, roi.cy + roi.radius, bx, by);
        // The mapped corners can come out in either order, depending on orientation and on how the
        // region was dragged; normalized() makes a proper rectangle of them. The rectangle below
        // needs this for the same reason.
        p.drawEllipse(QRect(QPoint(ax, ay), QPoint(bx, by)).normalized());
        int cx, cy;
        g.PixelToClient(roi.cx, roi.cy, cx, cy);
        handles.push_back({cx, cy});
    } else {
        g.PixelToClient(roi.x1, roi.y1, ax, ay);
        g.PixelToClient(roi.x2, roi.y2, bx, by);
        p.drawRect(QRect(QPoint(ax, ay), QPoint(bx, by)).normalized());
        handles.push_back({ax, ay});
        handles.push_back({bx, by});
    }
    p.setPen(QPen(QColor(0, 255, 0), 1));
    // Each handle is a square of 8 pixels around its point: a handle at 100, 50 starts at 96, 46.
    // A circle has one at its centre, a rectangle one at each of its two stored corners.
    for (const QPoint& h : handles) p.drawRect(h.x() - 4, h.y() - 4, 8, 8);
}

// Drags a preview2 point or a region handle across the image. The result true means the event is
// used up; false, when neither points nor region are shown, leaves it to the default handling.
bool CDlgAcquis::OnImageMouse(QEvent* event)
{
    const bool points = m_engine->showPreview2;
    if (!points && !m_roiMonitor->IsOpen())
        return false;
    auto* m = static_cast<QMouseEvent*>(event);
    const QPoint at = m->position().toPoint();
    const AcqImageGeometry g = Geometry();
    if (event->type() == QEvent::MouseButtonPress) {
        // Every press starts without a held item, so a drag whose release never arrived cannot go
        // on. A press with another button, or outside the image, ends here with nothing picked.
        m_draggedPoint = -1;
        m_roiHandle = 0;
        if (m->button() != Qt::LeftButton || !g.Inside(at.x(), at.y()))
            return true;
        // A preview2 point under the cursor is taken first, a region handle
        // otherwise.
        if (points)
            m_draggedPoint = PickPreview2Point(preview2Points, at.x(), at.y());
        if (m_draggedPoint < 0 && m_roiMonitor->IsOpen())
            m_roiHandle = PickRoiHandle(roi, g, at.x(), at.y());
    } else if (event->type() == QEvent::MouseMove) {
        // Moves outside the image are ignored but the item stays held, so it waits at its last
        // place and follows again when the cursor comes back.
        if (!g.Inside(at.x(), at.y()))
            return true;
        if (m_draggedPoint >= 0) {
            // These points are kept in box pixels, unlike the region, which is kept in image
            // pixels.
            preview2Points[std::size_t(m_draggedPoint)] = at;
            m_box->update();
        } else if (m_roiHandle != 0 && m_roiMonitor->IsOpen() && DragRoiHandle(roi, g, m_roiHandle, at.x(), at.y())) {
            m_box->update();
            // DragRoiHandle has changed this window's region; the region window holds its own
            // copy, which has to follow.
            m_roiMonitor->roi = roi;
            m_roiMonitor->ShowRegion();
        }
    } else {
        m_draggedPoint = -1;
        m_roiHandle = 0;
    }
    return true;
}

// Draws the four points in the colours of the same index in PREVIEW2_COLORS, so the order of both
// arrays belongs together. Each mark reaches two pixels to either side: a point at 100, 50 gives a
// square from 98, 48 to 102, 52.
void CDlgAcquis::PaintPreview2Points(QPainter& p) const
{
    p.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < 4; ++i) {
        const Preview2Color c = PREVIEW2_COLORS[i];
        p.setPen(QPen(QColor(c.r, c.g, c.b), 2));
        const QPoint& at = preview2Points[i];
        p.drawRect(QRect(QPoint(at.x() - 2, at.y() - 2), QPoint(at.x() + 2, at.y() + 2)));
    }
}

void CDlgAcquis::OnShowPreview2(bool on)
{
    m_engine->showPreview2 = on;
    m_filling = true;
    m_preview2Box->setChecked(on);
    m_filling = false;
    m_box->update();
    // Preview2 is shown on the horizontal display, so turning it on ends the vertical one. The box
    // is changed under m_filling and OnVertical called explicitly; otherwise the box's signal
    // would make it run twice.
    if (on && m_engine->image.vertical) {
        m_filling = true;
        m_vertical->setChecked(false);
        m_filling = false;
        OnVertical(false);
    }
}

// Shows the given measurement in the preview window, opening it first if need be. Bind comes
// before Create, so the window has its data when it appears, and is repeated on later calls
// because the data, setup, points or geometry may have changed since.
void CDlgAcquis::UpdateSpecialPreview(CRmData& data, int pageSlot, int averageIndex)
{
    if (!m_special->IsOpen()) {
        m_special->Bind(&data, m_engine->setup, preview2Points, Geometry());
        m_special->SetOwner(HubId());
        if (!m_special->Create())
            return;
        // At the right edge of this window, top aligned.
        dialogs::MoveFrameTo(*m_special, QPoint(dialogs::FrameRect(*this).right(), dialogs::FrameRect(*this).top()));
    } else {
        m_special->Bind(&data, m_engine->setup, preview2Points, Geometry());
    }
    m_special->UpdateForPage(pageSlot, averageIndex);
}

void CDlgAcquis::CloseSpecialPreview()
{
    if (m_special->IsOpen())
        m_special->DestroyWindow();
    // Released even when the window is not open, because Bind may have been followed by a Create
    // that failed.
    m_special->Release();
}

// Handles what the helper windows send to this one; other messages go to the base class.
std::intptr_t CDlgAcquis::OnPrivateMessage(const view::PrivateMessage& message)
{
    switch (message.message) {
    case WM_ACQ_HISTOGRAM_APPLY:
        // The message carries the gain in tenths in wParam and the display offset in lParam. The
        // camera comes from the model, and any value other than 0 is taken as 1, which keeps the
        // index within the two cameras.
        SetDisplayGain(m_histogram->model.camera != 0 ? 1 : 0, int(message.wParam),
                       int(message.lParam));
        return 0;
    case WM_ACQ_HISTOGRAM_CLOSED:
        m_histogram->DestroyWindow();
        activateWindow();
        return 0;
    case WM_ROI_MONITOR_CHANGED:
        // The window may have been closed after it sent the message; its region is then no longer
        // taken over.
        if (m_roiMonitor->IsOpen()) {
            const AcqRoi& r = m_roiMonitor->roi;
            roi.kind = r.kind;
            roi.x1 = r.x1;
            roi.y1 = r.y1;
            roi.x2 = r.x2;
            roi.y2 = r.y2;
            roi.cx = r.cx;
            roi.cy = r.cy;
            roi.radius = r.radius;
            m_box->update();
        }
        return 0;
    case WM_SPECIAL_PREVIEW_CLOSED:
        CloseSpecialPreview();
        return 0;
    case WM_ROI_MONITOR_CLOSED:
        m_roiMonitor->DestroyWindow();
        // The window is already gone, so the box is cleared under m_filling to keep OnRoiMonitor
        // from running for it.
        m_filling = true;
        m_roiBox->setChecked(false);
        m_filling = false;
        m_box->update();
        return 0;
    default:
        return CModelessWindow::OnPrivateMessage(message);
    }
}

// Handles a choice the user makes in the list: SetChannel does the work, and the page is told
// afterwards. SetChannel on its own leaves the page uninformed.
void CDlgAcquis::OnChannel(int channel)
{
    SetChannel(channel);
    if (links.setPageChannel)
        links.setPageChannel(channel);
}

void CDlgAcquis::SetChannel(int channel)
{
    // The setup must change first: EnableByChannel and OnDualCalculation below both read the
    // channel from it.
    m_engine->setup.setChannel(std::uint8_t(channel));
    m_filling = true;
    m_channel->setCurrentIndex(channel);
    m_filling = false;
    EnableByChannel();
    // With its box ticked, the dual window opens on a change to Dual and closes on a change away
    // from it.
    OnDualCalculation(m_dualBox->isChecked());
    if ((m_engine->setup.cameraType() & 0xFF) == 2) {
        m_camera.WriteSensorRegister(0, 0xD005);
        m_engine->fpnState = 1;
        m_engine->monitorCounter = 1;
    }
}

// Hides or shows the button, whereas OnInitDialog enables or disables it. The type is compared
// whole here, so the caller has to pass the low byte of the setup's camera type.
void CDlgAcquis::ShowNtscButton(int cameraType)
{
    for (auto& [id, widget] : m_controls)
        if (id == ACQ_NTSC)
            widget->setVisible(cameraType != 2);
}

void CDlgAcquis::EnableX2Gain(bool on) { m_x2Gain->setEnabled(on); }

// Turning the gain off writes a sensor register at once; turning it on only changes the setup.
// Either way the page is told, so that its setup and this one stay alike.
void CDlgAcquis::OnX2Gain(bool on)
{
    m_engine->setup.setX2Gain(on ? 1 : 0);
    if (!on)
        m_camera.WriteSensorRegister(0, 0x5000);
    if (links.setPageX2Gain)
        links.setPageX2Gain(on ? 1 : 0);
}

// The choice is remembered so that the list shows it again at the next opening. The new period
// holds from this moment.
void CDlgAcquis::OnMonitorSpeed(int index)
{
    monitorSpeed = index;
    m_timer->start(MonitorSpeedPeriodMs(index));
}

// Renders again after a change of settings, so that a still picture shows it without waiting for a
// new frame. Without a picture there is nothing to render.
void CDlgAcquis::Rerender()
{
    if (m_engine->noImage)
        return;
    m_engine->RenderLive();
    m_box->update();
}

// The orientation has to be set first: both the size of the box and the rendering depend on it.
// The box is then resized before the picture is made again.
void CDlgAcquis::OnVertical(bool on)
{
    m_engine->image.vertical = on;
    ArrangeControls();
    Rerender();
    update();
}

void CDlgAcquis::OnLarge()
{
    smallDisplay = !smallDisplay;
    ArrangeControls();
    update();
}

// Keeps one rule: the dual window is open exactly when the channel is Dual and its box is ticked.
// It may be called at any time with the box's state; if the window already matches, it is left
// alone.
void CDlgAcquis::OnDualCalculation(bool on)
{
    const bool dual = m_engine->setup.channel() == 2;
    if (dual && on && !m_dual->IsOpen()) {
        m_dual->params = m_engine->dual;
        m_dual->imageWidth = m_engine->setup.width();
        m_dual->imageHeight = m_engine->setup.height();
        m_dual->Create();
        dialogs::MoveFrameTo(*m_dual,
                             QPoint(dialogs::FrameRect(*this).right(), dialogs::FrameRect(*this).bottom() - 200));
        m_dual->SetGainRatio(gain[0], gain[1]);
    } else if ((!dual || !on) && m_dual->IsOpen()) {
        m_dual->DestroyWindow();
    }
    // Copied to the engine on every call, also when nothing was opened or closed. The state is
    // read from the window itself, so a failed Create counts as closed.
    m_engine->dualWindowOpen = m_dual->IsOpen();
    m_engine->image.dualWindowOpen = m_dual->IsOpen();
    m_engine->dualWindowMode = m_dual->mode;
    m_engine->dualWindowFitting = m_dual->fitting;
}

// The size passed is that of the box as shown now, so the small or large display makes a
// difference to the call.
void CDlgAcquis::SaveImage(const std::string& path)
{
    m_engine->SaveMonitorImage(path, m_box->width(), m_box->height());
}

// The leading :: in the call is needed, since the member of the same name would otherwise hide the
// free function.
std::string CDlgAcquis::FormatRoiStatistics() const
{
    // The rendered camera's display values are always in the first buffer:
    // Camera1 and Camera2 render their one camera there, Dual camera 1.
    return ::FormatRoiStatistics(m_engine->image.display[0].data(), m_engine->setup.width(),
                                 m_engine->setup.height(), roi);
}

// Called from the event filter while the box is being painted. The picture is drawn first, so that
// the preview2 points and the region lie on top of it.
void CDlgAcquis::PaintImage(QWidget* box)
{
    QPainter p(box);
    const AcqImageGeometry g = Geometry();
    if (m_engine->noImage || m_engine->image.bitmap.Empty()) {
        p.fillRect(box->rect(), palette().window());
        // An outline one pixel wide is drawn one pixel beyond the rectangle's size at the right
        // and bottom, so the rectangle is made smaller by one to keep those edges inside the box.
        p.drawRect(box->rect().adjusted(0, 0, -1, -1));
        if (m_engine->showPreview2)
            PaintPreview2Points(p);
        return;
    }
    p.drawImage(QRect(0, 0, g.DisplayedW(), g.DisplayedH()), m_engine->image.bitmap.ToQImage());
    if (m_engine->showPreview2)
        PaintPreview2Points(p);
    if (m_roiMonitor->IsOpen())
        PaintRoi(p);
    // The text changes only while monitoring and then keeps its last values. Dividing by 163 makes
    // a whole percentage and drops the fraction: 8150 gives 50, 16300 gives 100.
    if (m_engine->monitoring)
        m_saturation->setText(QString::fromStdString(
            text::FormatC("Saturation ave:%3d %% max:%3d %%", m_engine->image.satAverage / 163,
                          m_engine->image.satMaximum / 163)));
}

// Shared by keyPressEvent and eventFilter, so it accepts events of any type and returns true only
// for a key it used. The handlers are called directly, not through the buttons, so a disabled
// button does not stop its key; the handlers have to test the state themselves.
bool CDlgAcquis::HandleKey(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // F2 monitor, F3 bright/gain, F4 auto gain, F5 start; consumed.
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_F2:
        OnMonitor();
        activateWindow();
        return true;
    case Qt::Key_F3:
        OnBrightGain();
        return true;
    case Qt::Key_F4:
        OnAutoGain();
        return true;
    case Qt::Key_F5:
        OnStart();
        return true;
    default:
        return false;
    }
}

void CDlgAcquis::keyPressEvent(QKeyEvent* event)
{
    if (!HandleKey(event))
        CModelessWindow::keyPressEvent(event);
}

void CDlgAcquis::changeEvent(QEvent* event)
{
    CModelessWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const bool minimised = isMinimized();
    for (CModelessWindow* w : {static_cast<CModelessWindow*>(m_dual.get()),
                               static_cast<CModelessWindow*>(m_special.get()),
                               static_cast<CModelessWindow*>(m_roiMonitor.get())})
        if (w->IsOpen())
            w->setVisible(!minimised);
    // Minimised, the window keeps its place: window systems take a minimised
    // window off the screen, and moving it there would bring it back at once.
    // Restored, the Acquisition page is shown.
    const bool wasMinimised =
        static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
    // Without a parent there is no main window to search. The earlier state is checked as well,
    // because this event also comes for other changes, such as maximising, which must not switch
    // the page.
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    if (main && !minimised && wasMinimised)
        if (CInfoSheet* sheet = CInfoSheet::Find(main))
            sheet->ShowPage(CInfoSheet::AcquisitionPage);
}

// Keys are tried first, whichever object they were sent to. After that, only events of the image
// box are handled here.
bool CDlgAcquis::eventFilter(QObject* watched, QEvent* event)
{
    if (HandleKey(event))
        return true;
    if (watched == m_box && event->type() == QEvent::Paint) {
        PaintImage(m_box);
        // Returning true stops the box's own paint handling. Painting on another widget is
        // possible here because its paint event is just being delivered.
        return true;
    }
    if (watched == m_box && (event->type() == QEvent::MouseButtonPress ||
                             event->type() == QEvent::MouseMove ||
                             event->type() == QEvent::MouseButtonRelease))
        return OnImageMouse(event);
    return CModelessWindow::eventFilter(watched, event);
}

// Takes over the list of commands; the steps then run one at a time through Host::RunSequenceStep.
// The callback is stored before Start, so that it is in place however soon the sequence ends.
void CDlgAcquis::StartSequence(std::vector<std::string> commands, std::function<void()> onEnd)
{
    m_sequence.onEnd = std::move(onEnd);
    m_sequence.Start(std::move(commands), *m_engine);
}
