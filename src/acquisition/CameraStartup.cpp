#include "acquisition/CameraStartup.h"

#include "acquisition/Hx02Camera.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/UsbTransport.h"
#include "platform/Folders.h"
#include "platform/Profile.h"

#include <cstdlib>
#include <cstring>
#include <memory>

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
        const auto folder = folders::RuntimeFolder() / "hx02-sim";
        if (folders::EnsureFolder(folder) && SimHx02Camera::WriteSyntheticBitFiles(folder))
            TheCamera().SetFpgaFolder(folder);
    }
    s.openCamera = [] { return TheCamera().OpenCamera(); };
    s.configureFpgas = [] { return TheCamera().ConfigureFpgas(); };
    s.sendCameraCommand = [](std::uint16_t w) { return TheCamera().SendCameraCommand(w); };
    s.closeCamera = [] { TheCamera().CloseCamera(); };
    return s;
}
