// How Falvora reaches its camera at start-up: the simulated HX02 (profile
// "Tarqo" "SimulatedCamera" = 1, or QUORIVANTEL_SIM_CAMERA=1 in the
// environment) or a real one over USB (the installation sets "HX02UsbVendor"
// and "HX02UsbProduct" in section "Tarqo"). Without either the camera system
// is absent and Falvora runs stand-alone.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {
class Profile;
}

struct CameraStartup {
    bool systemPresent = false;
    bool simulated = false;
    std::function<int()> openCamera;       // 1 open, -1 not
    std::function<int()> configureFpgas;   // 0 configured
    std::function<int(std::uint16_t)> sendCameraCommand;
    std::function<void()> closeCamera;
};

// Points the process's camera (TheCamera()) at the simulated or the real
// device and returns the start-up calls.
CameraStartup PrepareCamera(const platform::Profile& profile);
