// Start-up of the application settings, the user list and the per-user
// settings files.
#include "app/CTarqoApp.h"

#include "data/DataSettings.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "platform/TilePanelLink.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testenv::ReadFile;
using testenv::WriteFile;

namespace {

fs::path DataRoot()
{
    // Asked anew at each call, because every test works under a data root of its own.
    return folders::DataRoot();
}

std::string Join(const std::vector<std::string>& lines, const std::string& end)
{
    std::string s;
    // The line end follows the last line too, so the expected bytes finish with it.
    for (const auto& l : lines) s += l + end;
    return s;
}

// The default settings file of a fresh data root, written out by hand.
std::string DefaultSettingsBytes(const fs::path& dataFolder, const std::string& rule = "original")
{
    // The expected text is spelled out in full rather than produced by the application's writer,
    // so a change in the order, spelling or line ends of the file fails the comparison. Only the
    // data folder and the export rule vary.
    return Join(
        {
            "// Image&&Wave Apperance Control",
            "MonGain=50",
            "MonOfst=0",
            "ImgGain=50",
            "ImgOfst=0",
            "WaveGain=50",
            "AnaGain=1",
            "Threshold20",
            "Filter-Pixel=0",
            "Filter-Tcnst=1",
            "Filter-soft cubic=0",
            "Filter-circle=0",
            "Gain-neg=0",
            "zero=0",
            "Ps-Color=1",
            "Real=0",
            "Eliminate neg=0",
            "interpolation=0",
            "ImageZoom=2",
            "Filter-Transparent mode=2",
            "WaveSize=400",
            "x-scale=1",
            "x-scale(Lower)=0",
            "y-scale=1",
            "frame line=1",
            "threshold line=0",
            "time line=1",
            "pointer line=1",
            "bar=0",
            "// Time&&Movie Control",
            "ImgNo=1",
            "FrameNo=1",
            "t0 frm=0",
            "Start Frm=0",
            "End Frm=511",
            "Slowly=0",
            "movie step=1",
            "div=0",
            "divValue=0.250",
            "divTime=0.000",
            "DispVal=1",
            "// Default view set ( =0:Off, =1:On)",
            "analog-wave-ch1=0",
            "analog-wave-ch2=0",
            "data-point1=0",
            "data-point2=0",
            "default-frame1=0",
            "default-frame2=0",
            "use_gain_ab=0",
            "mon_gain_a=1",
            "img_gain_a=1",
            "wave_gain_a=1",
            "mon_gain_b=1",
            "img_gain_b=1",
            "wave_gain_b=1",
            "// Default data folder",
            "save folder=" + dataFolder.string(),
            "// Export data folder setting",
            "export folder=" + rule,
        },
        "\r\r\n");
}

// A fresh application object started on the current data root and profile.
struct Started {
    CTarqoApp app;
    explicit Started(bool init = true)
    {
        // Passing false leaves the application constructed but not started. Tests that install
        // hooks need this, since InitSettings is what calls them.
        if (init)
            app.InitSettings();
    }
};

}  // namespace

// Covers a full round trip: the first start finds nothing and writes the user list and the
// settings file, and the second start reads an edited settings file back.
TEST(AppStartup, EmptyDataRootCreatesDefaultUserAndReadsItBack)
{
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture capture;
    const fs::path ini = DataRoot() / "ini";
    {
        // The scope ends the first application before its files are examined and before a second
        // one starts on the same root.
        Started s;
        EXPECT_EQ(s.app.m_userListOk, 1);
        EXPECT_EQ(s.app.GetCurrentUser(), "ZQ");
        EXPECT_EQ(s.app.GetUserDataFolder(), (DataRoot() / "data").string());
        EXPECT_EQ(s.app.m_exportToCurrentFolder, 0);
        EXPECT_TRUE(fs::is_directory(DataRoot() / "data"));
        // Defaults of the rest of the start-up.
        EXPECT_EQ(s.app.GetMaxMemSize(), 256);
        // No profile value was written, so these are the built-in defaults; ProfileValuesAreRead
        // changes the same settings through the profile.
        EXPECT_EQ(s.app.m_hx02MemSize, 512);
        EXPECT_EQ(s.app.m_doubleDimm, 0);
        EXPECT_EQ(s.app.GetCanvasSize(), QSize(1024, 2400));
        EXPECT_EQ(s.app.m_canvasPages, 3);
        EXPECT_EQ(s.app.IsCameraOnline(), 0);
        EXPECT_EQ(s.app.m_engMode, 9);  // nobody to ask here
        // The tile panel link is the user's own local socket, no privileged port.
        EXPECT_EQ(s.app.GetTilePanelPort(), 0);
        EXPECT_EQ(platform::TilePanelLinkEnd(s.app.GetProfile()).socket,
                  folders::RuntimeFolder() / "Tovrelle.sock");
        EXPECT_EQ(s.app.GetUserAppPort(), 705);
        s.app.ExitInstance();
    }
    // The user list ends its line with CR LF, while the settings file has CR CR LF; both are
    // compared byte for byte.
    EXPECT_EQ(ReadFile(ini / "UserName.lst"), "ZQ\r\n");
    EXPECT_EQ(ReadFile(ini / "ZQ_anaini.txt"), DefaultSettingsBytes(DataRoot() / "data"));

    // A second start reads the file back: a changed value is taken.
    std::string bytes = ReadFile(ini / "ZQ_anaini.txt");
    // The new text has the same 10 characters in length. If the key were missing, find would give
    // npos and replace would throw, so the test cannot pass without the edit.
    bytes.replace(bytes.find("ImgGain=50"), 10, "ImgGain=77");
    WriteFile(ini / "ZQ_anaini.txt", bytes);
    Started second;
    EXPECT_EQ(second.app.m_defaultInfo.imageGain, 77);
    EXPECT_EQ(second.app.GetCurrentUser(), "ZQ");
    EXPECT_EQ(ReadFile(ini / "ZQ_anaini.txt"), bytes);  // reading changes nothing
    // The only colour-table message: the shipped file is not in a test's setup folder.
    for (const auto& m : capture.Messages())
        EXPECT_NE(m.find("Color table"), std::string::npos) << m;
}

TEST(AppStartup, WithoutDataRootNothingIsCreatedAndUserCommandsStayOff)
{
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture capture;
    // Built before the variable is changed, since DataRoot() is to follow the variable afterwards.
    const fs::path missing = DataRoot() / "not-there";
    setenv("QUORIVANTEL_ROOT", missing.c_str(), 1);
    Started s;
    EXPECT_EQ(s.app.m_userListOk, 0);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(s.app.GetCurrentUser(), "ZQ");
    EXPECT_EQ(s.app.m_defaultInfo, CTarqoApp::BuiltInDisplayDefaults());
    // With no user list, writing reports 0. The folder is checked again below because a writer
    // that created its target path on the way would bring the missing root into being.
    EXPECT_EQ(s.app.WriteUserSettings("ZQ", nullptr, "/tmp", 0), 0);
    EXPECT_FALSE(fs::exists(missing));
}

TEST(AppStartup, ProfileValuesAreRead)
{
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture capture;
    {
        // The values are synced and this profile object is gone before the application opens the
        // same profile, so the start reads them from storage.
        platform::Profile p("Falvora");
        p.WriteInt("Canvas", "Width", 1600);
        p.WriteInt("Canvas", "Height", 6000);
        p.WriteInt("Canvas", "Page", 5);
        p.WriteInt("Tarqo", "MaxMemSize", 1024);
        p.WriteInt("Tarqo", "HX02MemSize", 256);
        p.WriteInt("Tarqo", "DoubleDIMM", 1);
        p.WriteInt("Tarqo", "EngMode", 1);
        p.WriteInt("Tarqo", "TilePanelPort", 17000);
        p.WriteInt("Tarqo", "UserAppPort", 70000);  // not a port: the default stays
        p.Sync();
    }
    Started s;
    EXPECT_EQ(s.app.GetCanvasSize(), QSize(1600, 6000));
    EXPECT_EQ(s.app.m_canvasPages, 5);
    EXPECT_EQ(s.app.GetMaxMemSize(), 1024);
    EXPECT_EQ(s.app.m_hx02MemSize, 256);
    EXPECT_EQ(s.app.m_doubleDimm, 1);
    EXPECT_EQ(s.app.m_engMode, 1);
    EXPECT_EQ(s.app.GetTilePanelPort(), 17000);
    // A port other than 0 turns the link into a TCP one; with the default 0 the first test got a
    // local socket.
    EXPECT_TRUE(platform::TilePanelLinkEnd(s.app.GetProfile()).IsTcp());
    // 70000 is above 65535, the highest port number, so the result is the same 705 as with an
    // empty profile.
    EXPECT_EQ(s.app.GetUserAppPort(), 705);
}

TEST(AppStartup, LanguageIsAskedOnceAndKept)
{
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture capture;
    int asked = 0;
    // Each run has a new application object, so the answer can only reach the second run through
    // what the first one stored.
    for (int run = 0; run < 2; ++run) {
        Started s(false);
        // The comma expression counts the question and then answers 1, which is the value expected
        // in m_engMode.
        s.app.m_hooks.askOsLanguage = [&] { return ++asked, 1; };
        s.app.InitSettings();
        EXPECT_EQ(s.app.m_engMode, 1);
        s.app.ExitInstance();
    }
    EXPECT_EQ(asked, 1);
}

TEST(AppStartup, CameraStartAndCommandWords)
{
    // The first three numbers go into the profile, the next three are what the camera hooks
    // return, and retryAnswer is the reply to the question after a failed configuration. The last
    // two members are the expected online state and the command words sent during the start.
    struct Case {
        const char* name;
        int offLine, hx02io, doubleDimm;
        int openResult, configureResult, configureRetry;
        msg::Answer retryAnswer;
        int online;
        std::vector<std::uint16_t> words;
    };
    // In the expected words, the first is 0x7800 plus the DoubleDIMM option and the second 0x7A00
    // plus the HX02-IO value. Option 0 with io 2 gives 0x7800 and 0x7A02; an io value of 7 or -1
    // is sent as 0. A start that does not end online sends nothing.
    const Case cases[] = {
        {"online io 2", 0, 2, 0, 1, 0, 0, msg::Answer::Yes, 1, {0x7800, 0x7A02}},
        {"online io 7 counts as 0", 0, 7, 1, 1, 0, 0, msg::Answer::Yes, 1, {0x7801, 0x7A00}},
        {"online io -1 counts as 0", 0, -1, 0, 1, 0, 0, msg::Answer::Yes, 1, {0x7800, 0x7A00}},
        {"off line", 1, 2, 1, 1, 0, 0, msg::Answer::Yes, 0, {}},
        {"camera not found", 0, 2, 0, -1, 0, 0, msg::Answer::Yes, 0, {}},
        {"retry succeeds", 0, 0, 0, 1, -2, 0, msg::Answer::Yes, 1, {0x7800, 0x7A00}},
        {"retry declined", 0, 0, 0, 1, -2, 0, msg::Answer::No, 0, {}},
        {"retry fails", 0, 0, 0, 1, -2, -2, msg::Answer::Yes, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::ScopedDataRoot root;
        msg::ScopedMessageCapture capture;
        // Queued before the start because the question comes up inside InitSettings, where the
        // test cannot step in. Cases that never ask leave the answer unused.
        capture.QueueAnswer(c.retryAnswer);
        {
            platform::Profile p("Falvora");
            p.WriteInt("Tarqo", "OffLine", c.offLine);
            p.WriteInt("Tarqo", "HX02-IO", c.hx02io);
            p.WriteInt("Tarqo", "DoubleDIMM", c.doubleDimm);
            p.Sync();
        }
        std::vector<std::uint16_t> words;
        int configureCalls = 0;
        Started s(false);
        // The presence flag and all hooks must be in place before InitSettings below, which opens
        // the camera, configures it and sends the first words.
        s.app.m_cameraSystemPresent = true;
        s.app.m_hooks.openCamera = [&] { return c.openResult; };
        s.app.m_hooks.configureFpgas = [&] {
            // The first call gives the first result and later calls the retry's, so "retry
            // succeeds" sees -2 and then 0.
            return configureCalls++ == 0 ? c.configureResult : c.configureRetry;
        };
        s.app.m_hooks.sendCameraCommand = [&](std::uint16_t w) {
            words.push_back(w);
            return 0;
        };
        bool closed = false;
        s.app.m_hooks.closeCamera = [&] { closed = true; };
        s.app.InitSettings();
        EXPECT_EQ(s.app.IsCameraOnline(), c.online);
        EXPECT_EQ(s.app.m_offLine, c.offLine);
        EXPECT_EQ(words, c.words);
        const auto shown = capture.Messages();
        const bool asked = std::find(shown.begin(), shown.end(),
                                     "Do you want to try again? (NO: You can use stand-alone "
                                     "mode)") != shown.end();
        // The question needs a camera that was opened and then failed to configure. Working off
        // line or finding no camera skips it.
        EXPECT_EQ(asked, c.offLine != 1 && c.openResult == 1 && c.configureResult != 0);
        const bool notWorking =
            std::find(shown.begin(), shown.end(), "System is not working. ") != shown.end();
        // This message follows only a retry that was accepted and failed again; answering No leads
        // to stand-alone mode without it.
        EXPECT_EQ(notWorking, asked && c.retryAnswer == msg::Answer::Yes && c.configureRetry != 0);
        // Memory Control: the option reaches the camera and the profile only online.
        words.clear();
        // The option is flipped, so a case that started with 1 sends 0x7800 and one that started
        // with 0 sends 0x7801. The words were cleared first, which leaves just this call's word to
        // compare.
        s.app.SetDoubleDimm(1 - c.doubleDimm);
        EXPECT_EQ(words, c.online ? std::vector<std::uint16_t>{std::uint16_t(c.doubleDimm ? 0x7800
                                                                                          : 0x7801)}
                                  : std::vector<std::uint16_t>{});
        s.app.GetProfile().Sync();
        // A separate profile object reads the stored value after the sync. Off line, the value
        // written at the top of the case must still be there.
        EXPECT_EQ(platform::Profile("Falvora").GetInt("Tarqo", "DoubleDIMM", -1),
                  c.online ? 1 - c.doubleDimm : c.doubleDimm);
        s.app.ExitInstance();
        // The close hook is expected exactly in the cases whose start ended online.
        EXPECT_EQ(closed, c.online == 1);
    }
}

TEST(AppStartup, CanvasSizeChoiceAndCanvasFileSize)
{
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture capture;
    Started s;
    // Both arguments are list indexes: 2 picks the page size and 4 means five pages. The canvas
    // height covers all pages, 1200 x 5 = 6000.
    s.app.ApplyCanvasSizeChoice(2, 4);  // "1600 x 1200", 5 pages
    EXPECT_EQ(s.app.GetCanvasSize(), QSize(1600, 6000));
    EXPECT_EQ(s.app.m_canvasPages, 5);
    EXPECT_EQ(s.app.GetCanvasSizeIndex(), 2);
    s.app.GetProfile().Sync();
    {
        platform::Profile p("Falvora");
        EXPECT_EQ(p.GetInt("Canvas", "Width", 0), 1600);
        EXPECT_EQ(p.GetInt("Canvas", "Height", 0), 6000);
        EXPECT_EQ(p.GetInt("Canvas", "Page", 0), 5);
    }
    // A canvas file sets width and height only.
    s.app.SetCanvasSize(QSize(2048, 3200));
    EXPECT_EQ(s.app.GetCanvasSize(), QSize(2048, 3200));
    EXPECT_EQ(s.app.m_canvasPages, 5);
    s.app.GetProfile().Sync();
    // SetCanvasSize changes the running application but not the profile, so the next start comes
    // up with the size chosen by the user and not with that of the last canvas file.
    EXPECT_EQ(platform::Profile("Falvora").GetInt("Canvas", "Width", 0), 1600);
}

TEST(AppStartup, MemorySettersWriteTheProfile)
{
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture capture;
    Started s;
    s.app.SetMaxMemSize(50);
    s.app.SetHx02MemSize(1024);
    s.app.SetDoubleDimm(1);  // stand-alone: stored, not written
    EXPECT_EQ(s.app.GetMaxMemSize(), 50);
    EXPECT_EQ(s.app.m_doubleDimm, 1);
    s.app.GetProfile().Sync();
    platform::Profile p("Falvora");
    EXPECT_EQ(p.GetInt("Tarqo", "MaxMemSize", 0), 50);
    EXPECT_EQ(p.GetInt("Tarqo", "HX02MemSize", 0), 1024);
    // Contains is asked rather than GetInt, because a default value could not be told from a
    // stored one.
    EXPECT_FALSE(p.Contains("Tarqo", "DoubleDIMM"));
}

TEST(AppStartup, SoundFileIsTheFirstWaveOfTheSetupFolder)
{
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture capture;
    testenv::ScopedInstallFolder install;
    {
        Started s;
        // Without a wave file in the setup folder the name stays empty.
        EXPECT_EQ(s.app.m_soundFile, "");
        EXPECT_EQ(s.app.GetDefaultColorTableFile(),
                  (install.Path() / "setup" / "color.csv").string());
    }
    // The files are made in an order that is not alphabetical, and "0.txt" sorts before both
    // waves. Getting "a.wav" therefore shows that the choice goes by name and by extension.
    WriteFile(install.Path() / "setup" / "b.wav", "x");
    WriteFile(install.Path() / "setup" / "a.wav", "x");
    WriteFile(install.Path() / "setup" / "0.txt", "x");
    {
        Started s;
        EXPECT_EQ(s.app.m_soundFile, (install.Path() / "setup" / "a.wav").string());
    }
}

TEST(AppStartup, ColorTableComesFromTheSetupFolder)
{
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture capture;
    testenv::ScopedInstallFolder install;
    std::string csv;
    // Red repeats the row number and blue is always 7, so the checks at row 200 would notice a
    // shifted row or swapped columns.
    for (int i = 0; i < 256; ++i) csv += std::to_string(i) + ",0,7\r\n";
    WriteFile(install.Path() / "setup" / "color.csv", csv);
    Started s;
    // With the colour table in place, the start shows no message at all, unlike the first test,
    // where its absence is reported.
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_EQ(s.app.GetColorTableFile(), (install.Path() / "setup" / "color.csv").string());
    EXPECT_EQ(s.app.GetColorTable().Red(200), 200);
    EXPECT_EQ(s.app.GetColorTable().Blue(200), 7);
}

TEST(AppStartup, MeasurementsSeeTheApplicationsSettings)
{
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture capture;
    testenv::ScopedInstallFolder install;
    WriteFile(install.Path() / "setup" / "color.csv", "10,20,30\r\n");
    CTarqoApp app;
    // The free functions used below take no application argument, so the object under test has to
    // be made the current instance first.
    CTarqoApp::SetInstanceForTesting(&app);
    app.InitSettings();
    EXPECT_EQ(GetMaxMemSizeMb(), 256);
    app.SetMaxMemSize(64);
    EXPECT_EQ(GetMaxMemSizeMb(), 64);
    EXPECT_EQ(GetAppPalette(), app.GetColorTable());
    EXPECT_EQ(GetAppPalette().Red(0), 10);
    // A colour-table change reaches new measurements.
    WriteFile(install.Path() / "other.csv", "1,2,3\r\n");
    // The palette is read again through the free function, so the change must go beyond the
    // application's own copy.
    app.SetColorTableFile((install.Path() / "other.csv").string());
    EXPECT_EQ(GetAppPalette().Blue(0), 3);
    app.ToggleDataFullMode();
    EXPECT_TRUE(GetDataFullMode());
    // Toggled a second time so that full mode is off again when the test ends.
    app.ToggleDataFullMode();
    EXPECT_FALSE(GetDataFullMode());

    app.m_defaultInfo.imageGain = 44;
    RmInfoBlock info;
    ApplyUserDisplayDefaults(info);
    EXPECT_EQ(info.imageGain, 44);
    EXPECT_EQ(info.cursorCount, 1);

    CameraDefaultGains gains;
    // The gains A and B are off by default, so the call reports false and no gains apply.
    EXPECT_FALSE(GetCameraDefaultGains(0, gains));
    app.m_defaultView.useGainAB = 1;
    app.m_defaultView.monGainB = 30;
    app.m_defaultView.imgGainB = 31;
    app.m_defaultView.waveGainB = 32;
    // Index 1 selects the B set. Its three values all differ, so a mix-up between monitor, image
    // and wave gain would show.
    ASSERT_TRUE(GetCameraDefaultGains(1, gains));
    EXPECT_EQ(gains.monitorGain, 30);
    EXPECT_EQ(gains.imageGain, 31);
    EXPECT_EQ(gains.waveGain, 32);
    // The application is a local object, so it is taken out as the instance before it is
    // destroyed; otherwise later tests would reach a dead object.
    CTarqoApp::SetInstanceForTesting(nullptr);
    // Puts back the default of 256, since this test had set the size to 64 and the value is not
    // tied to the local object.
    SetMaxMemSizeMb(256);
}
