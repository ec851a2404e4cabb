// The derived-data creators installed into the acquisition engine: every
// hook is bound, and a dual recording on the simulated camera comes out
// fitted and combined by them, as the open dual window chose at F5.
#include "falvora/gui/AcquisitionCreators.h"

#include "../../acquisition/AcqTestHost.h"
#include "acquisition/gui/CDlgAcquis.h"
#include "acquisition/gui/CDlgDualProc.h"
#include "app/CTarqoApp.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

AqsSetup DualSetup()
{
    AqsSetup s = DefaultAqsSetup();
    s.setWidth(96);
    s.setHeight(64);
    s.setSampling(100);
    s.setFramesPerPage(4);
    s.setShutterDelay(0);
    s.setReferenceAverageOff(1);
    s.setReserved32(1);
    s.setChannel(2);
    s.setPageMode(0);
    s.setPageCount(1);
    return s;
}

// The acquisition window on the simulated camera in channel Dual, with the
// program's derived-data creators installed, for the time of one test case.
struct DualAcquisition {
    // The application with its profile in the test's data root, the
    // instance from before the window is made until after it is gone.
    struct AppInstance {
        CTarqoApp app;
        explicit AppInstance(const std::filesystem::path& root)
        {
            app.SetProfile(std::make_shared<platform::Profile>(platform::Profile::AtFile(root / "Falvora.ini")));
            CTarqoApp::SetInstanceForTesting(&app);
        }
        ~AppInstance() { CTarqoApp::SetInstanceForTesting(nullptr); }
    };

    testenv::ScopedDataRoot root;
    AppInstance instance{root.Root()};
    std::shared_ptr<SimHx02Camera> sim = SimHx02Camera::Create();
    Hx02Camera cam{sim->MakeTransport()};
    CTarqoDoc doc;
    CDlgAcquis window{doc, nullptr, cam};

    DualAcquisition()
    {
        InstallAcqDerivedOps(window.Engine());
        window.links.getAqsSetup = [](AqsSetup& s) {
            s = DualSetup();
            return 1;
        };
    }
    ~DualAcquisition() { window.close(); }

    void Tick(const std::vector<std::string>& boxes)
    {
        for (QCheckBox* b : window.findChildren<QCheckBox*>())
            if (std::find(boxes.begin(), boxes.end(), b->text().toStdString()) != boxes.end())
                b->click();
    }

    // F5, then the engine's timer until the recording has ended.
    bool Record()
    {
        QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        QApplication::sendEvent(&window, &f5);
        for (int i = 0; i < 100000 && window.Engine().timerState != 0; ++i) window.Engine().OnTimer();
        return window.Engine().timerState == 0;
    }
};

}  // namespace

TEST(AcquisitionCreators, EveryHookIsBound)
{
    const AcqDerivedOps ops = MakeAcqDerivedOps();
    EXPECT_TRUE(ops.createRotated);
    EXPECT_TRUE(ops.createFitted);
    EXPECT_TRUE(ops.resampleFrom);
    EXPECT_TRUE(ops.createAddSub);
    EXPECT_TRUE(ops.createDivision);
}

TEST(AcquisitionCreators, DualRecordingIsFittedAndCombined)
{
    msg::ScopedMessageCapture capture;
    for (const int mode : {1, 2}) {
        AcqRig rig;
        InstallAcqDerivedOps(rig.engine);
        rig.host.setup = DualSetup();
        rig.engine.dualWindowOpen = true;
        rig.engine.dualWindowMode = mode;
        rig.engine.dualWindowFitting = 1;  // camera B fitted, combined at the identity
        rig.engine.dual.gain = 1.0;
        rig.engine.OnStart();
        ASSERT_TRUE(rig.RunToIdle());
        ASSERT_EQ(rig.host.added.size(), 3u) << mode;
        const CRmData& a = *rig.host.added[0];
        const CRmData& b = *rig.host.added[1];
        const CRmData& r = *rig.host.added[2];
        EXPECT_EQ(r.m_dualMode, mode);
        const RmGeometry& g = a.m_geometry;
        ASSERT_EQ(r.m_geometry.width, g.width);
        const std::size_t image = std::size_t(g.width) * std::size_t(g.height);
        for (int k = 0; k < g.frameCount; ++k)
            for (int y = g.roiY; y < g.roiY + g.roiHeight; ++y)
                for (int x = g.roiX; x < g.roiX + g.roiWidth; ++x) {
                    const std::size_t i = k * image + std::size_t(y) * g.width + std::size_t(x);
                    if (mode == 1) {
                        // Add/Sub with gain -1: A - B.
                        ASSERT_EQ(r.m_frames[i], std::int16_t(a.m_frames[i] - b.m_frames[i]))
                            << k << " " << x << " " << y;
                    } else if (k == 0) {
                        ASSERT_EQ(r.m_frames[i], 0);  // Division clears frame 0
                    }
                }
    }
}

// Channel Dual with the "dual calculation process" window open: the kind of
// combination and the fitting switch that window shows when F5 is pressed
// make the recording, whatever it showed when it opened.
TEST(AcquisitionCreators, TheDualWindowsChoicesAtStartMakeTheRecording)
{
    struct Case {
        const char* what;
        std::vector<const char*> radios;  // clicked in this order
        bool untickFitting;
        const char* combined;  // the end of the combination's title; null: none
    } cases[] = {
        {"Sub clicked", {"Sub"}, false, "A-B"},
        {"Division clicked, fitting off", {"Division"}, true, "A(div)B"},
        {"Sub, then NONE", {"Sub", "NONE"}, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        msg::ScopedMessageCapture capture;
        {
            DualAcquisition acq;
            ASSERT_TRUE(acq.window.Create());
            acq.Tick({"dual calculation process"});
            CDlgDualProc* dual = acq.window.DualWindow();
            ASSERT_TRUE(dual && dual->IsOpen());
            for (const char* radio : c.radios)
                for (QRadioButton* r : dual->findChildren<QRadioButton*>())
                    if (r->text() == radio)
                        r->click();
            if (c.untickFitting)
                dual->fittingBox->click();
            ASSERT_TRUE(acq.Record());

            std::vector<std::string> titles;
            for (const auto& d : acq.doc.GetDataList()) titles.push_back(d->m_title);
            auto endsWith = [](const std::string& t, const std::string& end) {
                return t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0;
            };
            const auto count = [&](const std::string& end) {
                return std::count_if(titles.begin(), titles.end(), [&](const std::string& t) { return endsWith(t, end); });
            };
            std::string all;
            for (const std::string& t : titles) all += t + " ";
            ASSERT_EQ(titles.size(), c.combined ? 3u : 2u) << all;
            if (c.combined)
                EXPECT_EQ(count(c.combined), 1) << all;
            // Camera B is replaced by its fitted version only with the switch on.
            EXPECT_EQ(count("_dualFitting"), c.untickFitting ? 0 : 1) << all;
            EXPECT_TRUE(capture.Messages().empty());
        }
    }
}

// Channel Dual, "dual calculation process" with Sub and auto save on: the
// combination is saved beside camera A and camera B, in the user's data
// folder, never in the folder the program was started from.
TEST(AcquisitionCreators, TheDualCombinationIsSavedBesideItsHalves)
{
    testenv::TempDir data;
    msg::ScopedMessageCapture capture;
    {
        DualAcquisition acq;
        acq.window.links.userDataFolder = [&data] { return data.Path().string(); };
        ASSERT_TRUE(acq.window.Create());
        acq.Tick({"dual calculation process", "auto save acqusition data"});
        ASSERT_TRUE(acq.window.Engine().autoSave);
        CDlgDualProc* dual = acq.window.DualWindow();
        ASSERT_TRUE(dual && dual->IsOpen());
        dual->subRadio->click();
        dual->fittingBox->click();  // camera B as recorded
        ASSERT_TRUE(acq.Record());

        const auto& list = acq.doc.GetDataList();
        ASSERT_EQ(list.size(), 3u);
        for (const auto& d : list) {
            SCOPED_TRACE(d->m_title);
            const std::filesystem::path saved = d->GetPath();
            EXPECT_EQ(saved.parent_path(), data.Path());
            EXPECT_EQ(saved.filename(), d->m_title + ".gsd");
            EXPECT_TRUE(std::filesystem::is_regular_file(saved));
            EXPECT_TRUE(std::filesystem::is_regular_file(data / (d->m_title + ".gsh")));
        }
        const std::string combined = list[2]->m_title;
        EXPECT_EQ(combined.substr(combined.size() - 3), "A-B");
        EXPECT_FALSE(std::filesystem::exists(combined + ".gsd"));  // not in the working folder
        EXPECT_TRUE(capture.Messages().empty());
    }
}

// Two dual recordings of one name with "auto resize of HR camera" on, the
// user's data folder changed between them: the second stretched halves and
// the second combination carry their whole counted names ("...A_modify(1)",
// "...A-B(1)") as the names of their memories too, also while a file of the
// combination's title is open under a memory name of its own.
TEST(AcquisitionCreators, CountedMeasurementsNameTheirMemoryByTheirWholeName)
{
    testenv::TempDir first, second;
    msg::ScopedMessageCapture capture;
    DualAcquisition acq;
    acq.window.links.getAqsSetup = [](AqsSetup& s) {
        s = DualSetup();
        s.setCameraType(1);   // the HR camera
        s.setSampling(250);  // 2.5 ms, its fastest at 96 x 64 being 2.2 ms
        return 1;
    };
    acq.window.links.getDataName = [] {
        AcqDataName n;
        n.header = "hr";
        return n;
    };
    acq.window.links.setNextNumber = [](int) {};
    const testenv::TempDir* folder = &first;
    acq.window.links.userDataFolder = [&folder] { return folder->Path().string(); };
    ASSERT_TRUE(acq.window.Create());
    acq.Tick({"dual calculation process", "auto resize of HR camera"});
    ASSERT_TRUE(acq.window.Engine().resizeHr);
    CDlgDualProc* dual = acq.window.DualWindow();
    ASSERT_TRUE(dual && dual->IsOpen());
    dual->subRadio->click();
    dual->fittingBox->click();  // camera B as recorded
    ASSERT_TRUE(acq.Record());

    const auto& list = acq.doc.GetDataList();
    ASSERT_EQ(list.size(), 3u);
    std::vector<std::string> names;
    for (const auto& d : list) {
        EXPECT_EQ(d->m_info.mappingName, d->m_title);
        names.push_back(d->m_title);
    }
    const std::string stem = names[0].substr(0, names[0].size() - std::string("A_modify").size());
    ASSERT_EQ(names, (std::vector<std::string>{stem + "A_modify", stem + "B_modify", stem + "A-B"}));
    auto open = std::make_unique<CRmData>((first.Path() / (stem + "A-B(1).gsd")).string());
    open->m_info.mappingName = stem + "A-B(1)_opened";
    acq.doc.AppendData(std::move(open));

    folder = &second;
    ASSERT_TRUE(acq.Record());
    ASSERT_EQ(list.size(), 7u);
    const std::string counted[] = {stem + "A_modify(1)", stem + "B_modify(1)", stem + "A-B(1)"};
    for (int i = 0; i < 3; ++i) {
        const CRmData& d = *list[std::size_t(4 + i)];
        SCOPED_TRACE(counted[i]);
        EXPECT_EQ(d.m_title, counted[i]);
        EXPECT_EQ(d.GetName(), counted[i]);
        EXPECT_EQ(d.m_info.mappingName, counted[i]);
    }
    EXPECT_TRUE(capture.Messages().empty());
}
