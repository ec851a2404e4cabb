#include "acquisition/CameraStartup.h"

#include "acquisition/Hx02Camera.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/UsbTransport.h"
#include "platform/Folders.h"
#include "platform/Profile.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <cstring>
#include <memory>

namespace {

// A private folder made for this process when the runtime folder cannot be
// used (it is open to others, or not ours), removed when the process ends.
struct PrivateFolder {
    std::filesystem::path path;
    ~PrivateFolder()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

// Where the simulated camera's configuration files go: the runtime folder
// (private to the user), else a private folder of this process; never the
// working folder. Empty when neither can be made.
std::filesystem::path SimulatorFolder()
{
    if (const auto runtime = folders::RuntimeFolder(); !runtime.empty()) {
        const auto folder = runtime / "hx02-sim";
        return folders::EnsureFolder(folder) ? folder : std::filesystem::path();
    }
    static PrivateFolder own;
    if (own.path.empty()) {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "quorivantel-hx02-sim-XXXXXX").string();
        if (!ec && ::mkdtemp(pattern.data()))  // mode 0700
            own.path = pattern;
    }
    return own.path;
}

}  // namespace

CameraStartup PrepareCamera(const platform::Profile& profile)
{
    CameraStartup s;
    const char* env = std::getenv("QUORIVANTEL_SIM_CAMERA");
    s.simulated = (env && std::strcmp(env, "1") == 0) || profile.GetInt("Tarqo", "SimulatedCamera", 0) == 1;
    s.systemPresent = s.simulated || profile.Contains("Tarqo", "HX02UsbVendor");
    if (s.simulated) {
        // The simulated camera runs on the real clock and brings its own
        // configuration files.
        static std::shared_ptr<SimHx02Camera> sim = SimHx02Camera::Create();
        sim->statusReadMicros = 0;
        TheCamera().SetTransportOpener([] { return sim->MakeTransport(); });
        const auto folder = SimulatorFolder();
        if (!folder.empty() && SimHx02Camera::WriteSyntheticBitFiles(folder))
            TheCamera().SetFpgaFolder(folder);
    }
    s.openCamera = [] { return TheCamera().OpenCamera(); };
    s.configureFpgas = [] { return TheCamera().ConfigureFpgas(); };
    s.sendCameraCommand = [](std::uint16_t w) { return TheCamera().SendCameraCommand(w); };
    s.closeCamera = [] { TheCamera().CloseCamera(); };
    return s;
}
