// The application object of Falvora: the settings that more than one part of
// the program reads (profile, current user and his display defaults, folders,
// colour table, canvas size, memory limits, camera state, export-folder rule)
// and the start-up, exit, user and program-link operations.
//
// There is one object per process, reached with TheApp(). Everything other
// parts of the program read (the accessors below and the public members) is
// defined in this header, so the measurement, the canvas objects and the
// analysis windows use it without linking the application library; start-up,
// the user files and the program links live in CTarqoApp*.cpp.
//
// Everything runs on the GUI thread, except that the pipe receivers read the
// memory limit, the colour table and the display defaults while they build a
// measurement (the GUI thread does not change those meanwhile).
#pragma once

#include "data/ColorTable.h"
#include "canvas/ColorTableFile.h"
#include "data/RmRecords.h"
#include "platform/LinkPorts.h"
#include "platform/Profile.h"

#include <QPoint>
#include <QSize>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CAppLinks;
class CMsg;

// The current user's default view: what a newly opened measurement shows.
// Each of the first six switches is on exactly when it is 1.
struct DefaultViewSetup {
    std::int16_t analogWaveCh1 = 0;  // analog wave of channel 1
    std::int16_t analogWaveCh2 = 0;  // analog wave of channel 2
    std::int16_t dataPoint1 = 0;     // point wave 1 at the remembered default point
    std::int16_t dataPoint2 = 0;     // point wave 2
    std::int16_t defaultFrame1 = 0;  // frame cursor 1 from the remembered default frame
    std::int16_t defaultFrame2 = 0;  // frame cursor 2
    std::int16_t useGainAB = 0;      // non-zero: apply the per-camera gains below
    std::int16_t monGainA = 1;       // monitor gain x 10, camera a (index 0)
    std::int16_t monGainB = 1;       // camera b (index 1)
    std::int16_t imgGainA = 1;
    std::int16_t imgGainB = 1;
    std::int16_t waveGainA = 1;
    std::int16_t waveGainB = 1;

    bool operator==(const DefaultViewSetup&) const = default;
};

// What the canvas view tells the application about its current measurement
// (for the default points and frames handed to the next measurement opened).
struct CurrentDataProbe {
    struct Wave {
        bool analog = false;  // an analog wave has no point: (-1, -1)
        QPoint point{-1, -1};
    };
    std::vector<Wave> waves;  // in the measurement's wave order
    std::int32_t frameCursor1 = -1;
    std::int32_t frameCursor2 = -1;
};

// Default ports of the two links (profile settings, platform/LinkPorts.h).
using platform::TILE_PANEL_PORT;
using platform::USER_APP_PORT;

class CTarqoApp {
public:
    // ---- seams to subsystems that come with their own parts ----
    struct Hooks {
        // The operating-system language question (1 non-Japanese, 0 Japanese).
        // Without it "EngMode" stays 9 and nothing is written.
        std::function<int()> askOsLanguage;
        // The camera (only with m_cameraSystemPresent): OpenCamera (1 open,
        // -1 not), ConfigureFpgas (0 = configured), SendCameraCommand,
        // CloseCamera.
        std::function<int()> openCamera;
        std::function<int()> configureFpgas;
        std::function<int(std::uint16_t)> sendCameraCommand;
        std::function<void()> closeCamera;
        // Stops and joins the pipe receivers at exit.
        std::function<void()> stopPipeReceivers;
        // The canvas view's current measurement; nullopt when there is none.
        std::function<std::optional<CurrentDataProbe>()> currentData;
        // After a user switch: the File List shows the user's data folder;
        // the acquisition page changes its per-user file (camera online).
        std::function<void(const std::string& folder)> showUserFolder;
        std::function<void(const std::string& oldUser, const std::string& newUser)>
            changeAcquisitionUser;
    };

    CTarqoApp() = default;
    CTarqoApp(const CTarqoApp&) = delete;
    CTarqoApp& operator=(const CTarqoApp&) = delete;

    // The process's application object (see TheApp()).
    static CTarqoApp& Instance()
    {
        static CTarqoApp app;
        CTarqoApp* redirected = InstanceSlot();
        return redirected ? *redirected : app;
    }
    // Tests point TheApp() at their own object (null restores the default).
    static void SetInstanceForTesting(CTarqoApp* app) { InstanceSlot() = app; }

    // ---- start-up and exit (CTarqoApp.cpp) ----
    // The settings part of the start-up, in this order: "EngMode" (asking
    // once), the camera (stand-alone without a camera system), the current
    // user with the user list and his settings file, the colour table, the
    // movie sound, the canvas size, the memory settings and the camera's
    // input/output mode. The windows are created by the caller afterwards.
    // Returns true (nothing here ends the program).
    bool InitSettings();
    // Closes both links, shuts the camera down when online and stops the
    // pipe receivers.
    void ExitInstance();

    // 1 = online, 0 = stand-alone ("OffLine", OpenCamera, ConfigureFpgas with
    // one retry offered).
    int StartCamera();

    // ---- profile ----
    platform::Profile& GetProfile()
    {
        if (!m_profile)
            m_profile = std::make_shared<platform::Profile>("Falvora");
        return *m_profile;
    }
    // Tests use a profile of their own.
    void SetProfile(std::shared_ptr<platform::Profile> profile)
    {
        m_colorTables.reset();  // it writes "ColorName" into the profile
        m_profile = std::move(profile);
    }

    // ---- accessors ----
    std::string GetCurrentUser() const { return m_currentUser; }
    std::string GetUserDataFolder() const { return m_userDataFolder; }
    // The memory limit and the canvas size are kept once, where the lower
    // layers read them (data/DataSettings.h, canvas/CanvasSize.h).
    int GetMaxMemSize() const;
    void SetMaxMemSize(int mb);
    int IsCameraOnline() const { return m_cameraOnline; }
    void SetDoubleDimm(int value);
    void SetHx02MemSize(int mb);
    QSize GetCanvasSize() const;
    // Width and height only (a canvas file was read): no profile, no pages.
    void SetCanvasSize(QSize size);
    // The Canvas Size command after OK: size index 0..3, page choice 0..9.
    // Sets width, height and pages and writes section "Canvas".
    void ApplyCanvasSizeChoice(int sizeIndex, int pageChoice);
    int GetCanvasSizeIndex() const { return m_canvasSizeIndex; }
    void ToggleDataFullMode();

    // Hands the settings a measurement reads to the data layer's settings
    // (data/DataSettings.h): memory limit, colour table, data full mode, and
    // the user's display defaults and per-camera gains, which are read from
    // TheApp() whenever a measurement is made. InitSettings and the setters
    // call it.
    void PublishDataSettings();

    // Colour table (kept by the colour-table store of the canvas objects).
    const ColorTable& GetColorTable() const
    {
        static const ColorTable kNone{};
        return m_colorTables ? m_colorTables->Table() : kNone;
    }
    std::string GetColorTableFile() const
    {
        return m_colorTables ? m_colorTables->CurrentFile() : std::string();
    }
    std::string GetDefaultColorTableFile() const
    {
        return m_colorTables ? m_colorTables->DefaultFile() : std::string();
    }
    // Colour-table operations (the store of the canvas objects does the
    // work); each hands the new table on to the measurements' settings.
    void LoadColorTable(const std::string& path);
    std::string SaveColorTable(const ColorTable& table);
    void SetColorTableFile(const std::string& path);

    // Colour-table files of the map windows (section "Tarqo", default empty).
    std::string GetTimeMapColorFile()
    {
        return GetProfile().GetString("Tarqo", "TimeMapColor", "");
    }
    void SetTimeMapColorFile(const std::string& f)
    {
        GetProfile().WriteString("Tarqo", "TimeMapColor", f);
    }
    std::string GetActivationMapColorFile()
    {
        return GetProfile().GetString("Tarqo", "ActivationMapColor", "");
    }
    void SetActivationMapColorFile(const std::string& f)
    {
        GetProfile().WriteString("Tarqo", "ActivationMapColor", f);
    }
    std::string GetApdMapColorFile() { return GetProfile().GetString("Tarqo", "ApdMapColor", ""); }
    void SetApdMapColorFile(const std::string& f)
    {
        GetProfile().WriteString("Tarqo", "ApdMapColor", f);
    }
    std::string GetDfMapColorFile() { return GetProfile().GetString("Tarqo", "DFMapColor", ""); }
    void SetDfMapColorFile(const std::string& f)
    {
        GetProfile().WriteString("Tarqo", "DFMapColor", f);
    }
    std::string GetPhaseMapColorFile()
    {
        return GetProfile().GetString("Tarqo", "PhaseMapColor", "");
    }
    void SetPhaseMapColorFile(const std::string& f)
    {
        GetProfile().WriteString("Tarqo", "PhaseMapColor", f);
    }

    // Points of the first two point waves for a newly opened measurement:
    // taken from the current measurement's waves (and remembered), else the
    // remembered ones.
    void GetDefaultDataPoints(QPoint& p1, QPoint& p2)
    {
        p1 = m_defaultPoint1;
        p2 = m_defaultPoint2;
        const std::optional<CurrentDataProbe> cur =
            m_hooks.currentData ? m_hooks.currentData() : std::nullopt;
        if (!cur || cur->waves.empty())
            return;
        const auto& waves = cur->waves;
        auto pointOf = [](const CurrentDataProbe::Wave& w) {
            return w.analog ? QPoint(-1, -1) : w.point;
        };
        std::size_t i = 0;
        while (i + 1 < waves.size() && waves[i].analog) ++i;
        p1 = m_defaultPoint1 = pointOf(waves[i]);
        if (i + 1 >= waves.size())
            return;
        ++i;
        while (i + 1 < waves.size() && waves[i].analog) ++i;
        p2 = m_defaultPoint2 = pointOf(waves[i]);
    }
    // Frames of cursors 1 and 2 for a newly opened measurement.
    void GetDefaultFrames(std::int32_t& f1, std::int32_t& f2)
    {
        f1 = m_defaultFrame1;
        f2 = m_defaultFrame2;
        if (const auto cur = m_hooks.currentData ? m_hooks.currentData() : std::nullopt) {
            f1 = m_defaultFrame1 = cur->frameCursor1;
            f2 = m_defaultFrame2 = cur->frameCursor2;
        }
    }

    // ---- users and per-user settings (CTarqoAppUsers.cpp) ----
    static constexpr const char* DEFAULT_USER = "ZQ";
    // The help page in the language "EngMode" names: English for 1, Japanese
    // for any other value, in the setup folder's "help".
    static std::filesystem::path HelpFileFor(std::int32_t engMode);
    // The help page chosen at start-up (InitSettings): a change of "EngMode"
    // during the run takes effect at the next start.
    std::filesystem::path HelpFile() const { return HelpFileFor(m_helpEngMode); }
    static std::filesystem::path UserIniFolder();
    static std::filesystem::path DefaultDataFolder();
    static std::filesystem::path UserListFile();
    static std::filesystem::path UserSettingsFile(const std::string& user);

    // Empty when `name` may name a user (it becomes part of file names): any
    // name but an empty one, one beginning with "." (so also "." and ".."),
    // and one holding "/", "\\" or a control character; else the reason,
    // for the messages below.
    static std::string UserNameProblem(std::string_view name);

    int CheckUserList();
    int CreateUserList();
    int CreateDefaultUserSettings();
    int ReadUserSettings(const std::string& user);
    // From `info` (or m_defaultInfo when null), m_defaultView, the folder and
    // the rule (non-zero = "current"). 1 written, 0 not.
    int WriteUserSettings(const std::string& user, const RmInfoBlock* info,
                          const std::string& dataFolder, int exportRule);
    // The display defaults into a new measurement's block; returns 1.
    int ApplyUserDisplayDefaults(RmInfoBlock& info) const
    {
        CopyUserDisplayDefaults(m_defaultInfo, info);
        return 1;
    }

    // "User Select" after OK with the chosen user: profile, the old user's
    // file from `currentInfo` (null when no measurement is current), the new
    // user's file. Returns 1, or 0 when the name is refused (nothing changes).
    int SelectUser(const std::string& newUser, const RmInfoBlock* currentInfo);
    // "User Setup Save": asks, writes and reads back the current user's file.
    // 1 saved, 0 declined or failed (message shown).
    int SaveUserSetup(const RmInfoBlock* currentInfo);

    // The user dialog's file operations.
    static std::vector<std::string> ReadUserList();
    static std::string ReadUserDataFolder(const std::string& user);
    static int ReadUserExportRule(const std::string& user);
    // "Add New User": 1 added, 0 refused (message shown).
    int AddNewUser(const std::string& name, const std::string& dataFolder, int exportRule);
    // "Apply" for the user shown: rewrites the data folder and export rule
    // lines of his file (keeping every other line). 1 done or nothing to do,
    // 0 refused or failed.
    int ApplyUserFolderSettings(const std::string& user, const std::string& dataFolder,
                                int exportRule);
    // Every "(old)" of a window title becomes "(new)".
    static std::string ReplaceUserInTitle(std::string title, const std::string& oldUser,
                                          const std::string& newUser);

    // The lines of a user settings file, exactly as written.
    std::vector<std::string> UserSettingsLines(const RmInfoBlock& info,
                                               const std::string& dataFolder, int exportRule) const;
    static RmInfoBlock BuiltInDisplayDefaults();
    static void CopyUserDisplayDefaults(const RmInfoBlock& from, RmInfoBlock& to);

    // ---- program links (CTarqoAppLinks.cpp) ----
    int GetTilePanelPort();
    int GetUserAppPort();
    // Falvora's own command-line arguments (behind the program name), as the
    // program was started with them: Tovrelle is started with them followed
    // by "-ana".
    void SetProgramArguments(std::vector<std::string> args) { m_programArguments = std::move(args); }
    const std::vector<std::string>& ProgramArguments() const { return m_programArguments; }
    // Makes sure Tovrelle runs and its link is open or being built (retried
    // every second until it answers or StopConnecting is called). 1 = ready
    // or under way, 0 = failed (message shown).
    int ConnectTilePanel();
    // ConnectTilePanel, then the message goes out (at once, or as soon as
    // the link is open). 1 sent or queued, 0 failed (message shown).
    int SendToTilePanel(const CMsg& msg);
    void CloseTilePanelLink();
    bool IsTilePanelConnected() const;
    bool IsTilePanelConnecting() const;
    // The user program link: when it is closed, `chooseProgram` picks the
    // program (empty = cancelled), which is started and connected to; after
    // every four failed attempts the user is asked to start it.
    int ConnectUserApp(const std::function<std::string()>& chooseProgram);
    int SendToUserApp(const CMsg& msg, const std::function<std::string()>& chooseProgram);
    void CloseUserAppLink();
    bool IsUserAppConnected() const;
    bool IsUserAppConnecting() const;
    // Gives up building both links (queued messages are dropped).
    void StopConnecting();
    // The programs of the "UserApp" folder beside "setup", by name.
    static std::filesystem::path UserAppFolder();
    static std::vector<std::string> ListUserApps();
    // Pexmora / Glimsett: brought to the front when running, else started on
    // `folder`. 1 = running or started, 0 = failed (message shown).
    int OpenThumbnailBrowser(const std::string& folder);
    int OpenDataViewer(const std::string& folder);
    CAppLinks& Links();

    // ---- members other parts read or write directly ----
    Hooks m_hooks;
    std::int32_t m_autoReference = 0;
    std::int32_t m_cameraOnline = 0;
    std::int32_t m_doubleDimm = 0;
    std::int32_t m_hx02MemSize = 512;
    std::string m_soundFile;
    bool m_cameraSystemPresent = false;
    std::int32_t m_dataFullMode = 0;
    std::int16_t m_offLine = 0;
    std::int32_t m_engMode = 9;
    // "EngMode" as start-up read it for the help page.
    std::int32_t m_helpEngMode = 9;
    std::int32_t m_sarnexReceiverOn = 0;
    std::int32_t m_hx02ReceiverOn = 0;
    std::int32_t m_hx05ReceiverOn = 0;
    std::string m_currentUser = DEFAULT_USER;
    std::int32_t m_userListOk = 0;
    DefaultViewSetup m_defaultView;
    QPoint m_defaultPoint1{-1, -1};
    QPoint m_defaultPoint2{-1, -1};
    std::int32_t m_defaultFrame1 = -1;
    std::int32_t m_defaultFrame2 = -1;
    RmInfoBlock m_defaultInfo = BuiltInDisplayDefaults();
    std::string m_userDataFolder;
    std::int32_t m_exportToCurrentFolder = 0;
    std::int32_t m_canvasPages = 3;

private:
    ColorTableStore& ColorTables()
    {
        if (!m_colorTables)
            m_colorTables = std::make_unique<ColorTableStore>(&GetProfile());
        return *m_colorTables;
    }
    static CTarqoApp*& InstanceSlot()
    {
        static CTarqoApp* slot = nullptr;
        return slot;
    }
    int StartProgram(int which, const std::vector<std::string>& args);

    std::shared_ptr<platform::Profile> m_profile;
    std::unique_ptr<ColorTableStore> m_colorTables;
    std::shared_ptr<CAppLinks> m_links;
    std::vector<std::string> m_programArguments;
    int m_canvasSizeIndex = 0;  // remembered for the run
};

// The application object of this process.
inline CTarqoApp& TheApp()
{
    return CTarqoApp::Instance();
}

// ---- inline definitions the measurement needs without the application library ----

inline RmInfoBlock CTarqoApp::BuiltInDisplayDefaults()
{
    RmInfoBlock d;
    d.monitorGain = 50;
    d.monitorOffset = 0;
    d.imageGain = 50;
    d.imageOffset = 0;
    d.waveGain = 50;
    d.analogGain = 1;
    d.threshold = 20;
    d.spatialRadius = 0;
    d.waveFilterTime = 1;
    d.softCubic = 0;
    d.circle = 0;
    d.inverse = 0;
    d.zero = 0;
    d.pseudoColor = 1;
    d.real = 0;
    d.eliminateNeg = 0;
    d.interpolation = 0;
    d.zoom = 2;
    d.filterMode = 2;
    d.waveSize = 400;
    d.xScale = 1;
    d.xScaleLower = 0;
    d.yScale = 1;
    d.frameLine = 1;
    d.thresholdLine = 0;
    d.timeLine = 1;
    d.pointerLine = 1;
    d.showColorBar = 0;
    d.cursorCount = 1;
    d.frameCursors = {1, -1, -1, -1, -1, -1, -1, -1};
    d.t0Frame = 0;
    d.startFrame = 0;
    d.endFrame = 511;
    d.movieSpeed = 0;
    d.movieStep = 1;
    d.divFlags = 0;
    d.divValue = 0.25f;
    d.divTime = 0;
    d.dispVal = 1;
    return d;
}

inline void CTarqoApp::CopyUserDisplayDefaults(const RmInfoBlock& from, RmInfoBlock& to)
{
    to.monitorGain = from.monitorGain;
    to.oldMonitorGain = from.oldMonitorGain;
    to.monitorOffset = from.monitorOffset;
    to.imageGain = from.imageGain;
    to.imageOffset = from.imageOffset;
    to.waveGain = from.waveGain;
    to.analogGain = from.analogGain;
    to.threshold = from.threshold;
    to.spatialRadius = from.spatialRadius;
    to.waveFilterTime = from.waveFilterTime;
    to.softCubic = from.softCubic;
    to.circle = from.circle;
    to.inverse = from.inverse;
    to.zero = from.zero;
    to.pseudoColor = from.pseudoColor;
    to.real = from.real;
    to.eliminateNeg = from.eliminateNeg;
    to.interpolation = from.interpolation;
    to.zoom = from.zoom;
    to.filterMode = from.filterMode;
    to.waveSize = from.waveSize;
    to.xScale = from.xScale;
    to.xScaleLower = from.xScaleLower;
    to.yScale = from.yScale;
    to.frameLine = from.frameLine;
    to.thresholdLine = from.thresholdLine;
    to.timeLine = from.timeLine;
    to.pointerLine = from.pointerLine;
    to.showColorBar = from.showColorBar;
    to.t0Frame = from.t0Frame;
    to.startFrame = from.startFrame;
    to.endFrame = from.endFrame;
    to.movieSpeed = from.movieSpeed;
    to.movieStep = from.movieStep;
    to.divFlags = from.divFlags;
    to.divValue = from.divValue;
    to.divTime = from.divTime;
    to.dispVal = from.dispVal;
    to.cursorCount = 1;
}
