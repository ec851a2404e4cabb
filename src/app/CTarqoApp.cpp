// Start-up, exit and the settings setters of the application object.
#include "app/CTarqoApp.h"

#include "app/CAppLinks.h"
#include "canvas/CanvasSize.h"
#include "data/DataSettings.h"
#include "platform/FileDialogs.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "app/CanvasSizes.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {
constexpr const char* kTarqo = "Tarqo";

// The first "*.wav" of a folder (by name, so every start finds the same one).
std::string FirstWaveFile(const fs::path& folder)
{
    std::error_code ec;
    std::vector<fs::path> found;
    // A folder that is missing or cannot be read ends the loop without an exception, and the files
    // found so far are used.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        // The comparison is case-sensitive: "a.WAV" is passed over.
        if (p.extension() == ".wav" && it->is_regular_file(ec))
            found.push_back(p);
    }
    if (found.empty())
        return {};
    return std::min_element(found.begin(), found.end())->string();
}
}  // namespace

std::filesystem::path CTarqoApp::HelpFileFor(std::int32_t engMode)
{
    return folders::SetupFolder() / "help" / (engMode == 1 ? "Falvora_e.html" : "Falvora.html");
}

bool CTarqoApp::InitSettings()
{
    platform::Profile& profile = GetProfile();

    // Operating-system language of the tab pages and the help, asked once.
    m_engMode = profile.GetInt(kTarqo, "EngMode", 9);
    // 9 stands for not yet chosen. The answer is stored as 1 or 0, so the question does not come
    // again at the next start.
    if (m_engMode == 9 && m_hooks.askOsLanguage) {
        m_engMode = m_hooks.askOsLanguage() == 1 ? 1 : 0;
        profile.WriteInt(kTarqo, "EngMode", m_engMode);
    }
    m_helpEngMode = profile.GetInt(kTarqo, "EngMode", 9);

    // Without a camera system StartCamera() is not called, so "OffLine" is not read either.
    m_cameraOnline = m_cameraSystemPresent && StartCamera() == 1 ? 1 : 0;

    // The current user, the user list and his settings file.
    m_currentUser = profile.GetString(kTarqo, "CurrentUser", DEFAULT_USER);
    m_userListOk = CheckUserList();
    if (m_userListOk)
        m_userListOk = CreateDefaultUserSettings();
    // A user whose settings cannot be read is replaced by the default user, in the profile as
    // well, so the next start begins with that one. When the user list or the default settings
    // failed, no settings file is read here.
    if (m_userListOk && !ReadUserSettings(m_currentUser)) {
        m_currentUser = DEFAULT_USER;
        profile.WriteString(kTarqo, "CurrentUser", m_currentUser);
        ReadUserSettings(m_currentUser);
    }

    // Colour table and movie sound from the installation's "setup" folder.
    ColorTableStore& colors = ColorTables();
    colors.SetDefaultFile((folders::SetupFolder() / "color.csv").string());
    colors.LoadAtStartup();
    m_soundFile = FirstWaveFile(folders::SetupFolder());

    const SavedCanvas saved = ReadSavedCanvas(profile, GetCanvasSize(), m_canvasPages);
    canvas::SetCanvasSize(saved.size);
    m_canvasPages = saved.pages;

    // Calls the data layer directly, as SetMaxMemSize() would write the value just read back into
    // the profile.
    SetMaxMemSizeMb(profile.GetInt(kTarqo, "MaxMemSize", 256));
    m_doubleDimm = profile.GetInt(kTarqo, "DoubleDIMM", 0);
    SetDoubleDimm(m_doubleDimm);
    m_hx02MemSize = profile.GetInt(kTarqo, "HX02MemSize", 512);

    if (m_cameraOnline) {
        // Values outside 0 to 3 fall back to 0. The mode is added to the command's base, so mode 2
        // is sent as 0x7A02.
        int io = profile.GetInt(kTarqo, "HX02-IO", 0);
        if (io < 0 || io > 3)
            io = 0;
        if (m_hooks.sendCameraCommand)
            m_hooks.sendCameraCommand(std::uint16_t(0x7A00 + io));
    }
    // Must follow the loading of the colour table, which is read and handed over in this call.
    PublishDataSettings();
    profile.Sync();
    return true;
}

void CTarqoApp::PublishDataSettings()
{
    // The palette and the full mode are handed over as they are now, so their setters must do so
    // again after a change. The functions below ask TheApp() each time they are called and so
    // follow a change of user by themselves.
    SetAppPalette(GetColorTable());
    SetDataFullMode(m_dataFullMode != 0);
    SetUserDisplayDefaults([](RmInfoBlock& info) { TheApp().ApplyUserDisplayDefaults(info); });
    // Until a file dialog has been used, dialogs open in the user's data folder.
    filedialog::SetDefaultFolder([] { return TheApp().GetUserDataFolder(); });
    SetCameraDefaultGains([](std::int32_t camera, CameraDefaultGains& gains) {
        const DefaultViewSetup& v = TheApp().m_defaultView;
        // False leaves `gains` untouched. Otherwise camera 0 takes the gains of a, and any other
        // index those of b.
        if (!v.useGainAB)
            return false;
        gains.monitorGain = camera == 0 ? v.monGainA : v.monGainB;
        gains.imageGain = camera == 0 ? v.imgGainA : v.imgGainB;
        gains.waveGain = camera == 0 ? v.waveGainA : v.waveGainB;
        return true;
    });
}

void CTarqoApp::LoadColorTable(const std::string& path)
{
    ColorTables().LoadColorTable(path);
    SetAppPalette(GetColorTable());
}

std::string CTarqoApp::SaveColorTable(const ColorTable& table)
{
    // The status is kept while the palette is set again, which happens whatever the status says.
    std::string status = ColorTables().SaveColorTable(table);
    SetAppPalette(GetColorTable());
    return status;
}

void CTarqoApp::SetColorTableFile(const std::string& path)
{
    ColorTables().SetColorTableFile(path);
    SetAppPalette(GetColorTable());
}

void CTarqoApp::ToggleDataFullMode()
{
    m_dataFullMode = m_dataFullMode ? 0 : 1;
    SetDataFullMode(m_dataFullMode != 0);
}

int CTarqoApp::StartCamera()
{
    m_offLine = std::int16_t(GetProfile().GetInt(kTarqo, "OffLine", 0));
    // Only the value 1 skips the camera; the hooks are then not called at all.
    if (m_offLine == 1)
        return 0;
    if (!m_hooks.openCamera || !m_hooks.configureFpgas)
        return 0;  // no camera layer in this program
    if (m_hooks.openCamera() == -1)
        return 0;
    if (m_hooks.configureFpgas() == 0)
        return 1;
    // Declining, or a second failure, returns 0, and the program goes on in stand-alone mode.
    if (msg::Show("Do you want to try again? (NO: You can use stand-alone mode)",
                  msg::Buttons::YesNo) != msg::Answer::Yes)
        return 0;
    if (m_hooks.configureFpgas() == 0)
        return 1;
    msg::ReportError("System is not working. ");
    return 0;
}

void CTarqoApp::ExitInstance()
{
    // The links go first, so that what they have buffered is sent before the rest shuts down.
    // After the reset a second call finds no links to close.
    if (m_links) {
        m_links->CloseAll();
        m_links.reset();
    }
    if (m_cameraOnline && m_cameraSystemPresent && m_hooks.closeCamera)
        m_hooks.closeCamera();
    if (m_hooks.stopPipeReceivers)
        m_hooks.stopPipeReceivers();
    if (m_profile)
        m_profile->Sync();
}

int CTarqoApp::GetMaxMemSize() const
{
    return GetMaxMemSizeMb();
}

void CTarqoApp::SetMaxMemSize(int mb)
{
    SetMaxMemSizeMb(mb);
    GetProfile().WriteInt(kTarqo, "MaxMemSize", mb);
}

void CTarqoApp::SetDoubleDimm(int value)
{
    m_doubleDimm = value;
    if (!m_cameraOnline)
        return;
    // Only 1 selects 0x7801; any other value sends 0x7800.
    if (m_hooks.sendCameraCommand)
        m_hooks.sendCameraCommand(value == 1 ? 0x7801 : 0x7800);
    GetProfile().WriteInt(kTarqo, "DoubleDIMM", value);
}

void CTarqoApp::SetHx02MemSize(int mb)
{
    m_hx02MemSize = mb;
    GetProfile().WriteInt(kTarqo, "HX02MemSize", mb);
}

QSize CTarqoApp::GetCanvasSize() const
{
    return canvas::GetCanvasSize();
}

void CTarqoApp::SetCanvasSize(QSize size)
{
    canvas::SetCanvasSize(size);
}

void CTarqoApp::ApplyCanvasSizeChoice(int sizeIndex, int pageChoice)
{
    // An index out of range leaves the canvas, the pages and the profile as they were.
    if (sizeIndex < 0 || sizeIndex >= int(CANVAS_WIDTHS.size()) || pageChoice < 0 || pageChoice > 9)
        return;
    m_canvasSizeIndex = sizeIndex;
    // The choice counts from 0, so choice 2 means three pages and a canvas three page heights
    // high.
    m_canvasPages = pageChoice + 1;
    const QSize size(CANVAS_WIDTHS[std::size_t(sizeIndex)],
                     m_canvasPages * PAGE_HEIGHTS[std::size_t(sizeIndex)]);
    canvas::SetCanvasSize(size);
    WriteSavedCanvas(GetProfile(), SavedCanvas{size, m_canvasPages});
}
