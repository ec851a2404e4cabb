// The three USB endpoints of the HX02 camera: command words go out on the
// bulk OUT endpoint, status words come in on the interrupt IN endpoint and
// frames on the bulk IN endpoint. Implemented over libusb-1.0 for a real
// camera (LibusbTransport.cpp) and by the simulated camera (SimHx02Camera.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

class UsbTransport {
public:
    virtual ~UsbTransport() = default;
    // One bulk OUT transfer (possibly empty); true when every byte was written.
    virtual bool WriteBulk(std::span<const std::uint8_t> bytes) = 0;
    // One interrupt IN transfer; the bytes received, or -1.
    virtual long ReadInterrupt(std::span<std::uint8_t> out) = 0;
    // One bulk IN transfer; the bytes received, or -1.
    virtual long ReadBulk(std::span<std::uint8_t> out) = 0;
    // The device's clock in microseconds, which bounds the status waits: the
    // steady clock for a real camera, the simulator's own clock (virtual or
    // real) for the simulated one.
    virtual std::int64_t NowMicros()
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

// Opens the first USB device with these ids that has a bulk IN, a bulk OUT
// and an interrupt IN endpoint (all three required) and claims its interface
// 0; null when there is none. Every transfer has a finite time-out (frames
// 1000 ms, command and status words 1000 ms).
std::unique_ptr<UsbTransport> OpenLibusbTransport(std::uint16_t vendorId, std::uint16_t productId);
