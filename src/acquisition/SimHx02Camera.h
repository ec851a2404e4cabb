// A simulated HX02 camera: a register model driven by the command words,
// status words A and B, recordings into memory pages on a virtual or real
// clock, and frames from a built-in wave (analog inputs in raw columns 0 and
// 2) or from a raw file. Tests, acqtool and Falvora (profile "Tarqo"
// "SimulatedCamera" = 1 or QUORIVANTEL_SIM_CAMERA=1) use it in place of the
// USB device. Every word is logged (and appended to the file named by
// QUORIVANTEL_SIM_CAMERA_LOG when set).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class UsbTransport;
namespace platform {
class AtomicFile;
}

class SimHx02Camera : public std::enable_shared_from_this<SimHx02Camera> {
public:
    struct Faults {
        bool writeFails = false;      // every bulk OUT transfer fails
        bool noEdge = false;          // status A bits 0x140 never change
        bool frameReadFails = false;  // bulk IN transfers fail
        bool shortFrame = false;      // frames come one word short
        bool fpgaNeverReady = false;  // after a reset the ready bits never come
        bool fpgaLoseReady = false;   // ready once, then status A reads 0
        int fpgaDoneLow = 0;          // this many bitstreams end without done
        int fpgaDoneLowUnit = -1;     // ... of this unit only (-1: any)
    };

    static std::shared_ptr<SimHx02Camera> Create();
    ~SimHx02Camera();
    // A transport over this camera (the camera stays alive while it exists).
    std::unique_ptr<UsbTransport> MakeTransport();

    Faults faults;
    // Virtual clock: each status read advances time by this many microseconds
    // (0: the real steady clock). The handshake bit of status word A changes
    // once per frame period on that clock.
    std::int64_t statusReadMicros = 100;
    // The camera's clock in microseconds (virtual or real).
    std::int64_t ClockMicros();
    // Frames recorded before the trigger of a triggered or pre-trigger recording.
    int triggerAfterFrames = 5;
    // Frames a pre-trigger recording runs before its trigger (-1: the page's
    // frame count + 37, so that the ring has wrapped).
    int preTriggerFrames = -1;
    // Frames from a raw file (int16 little endian, raw image words of one
    // frame after another) instead of the built-in wave.
    bool LoadRawFile(const std::filesystem::path& file);

    // The words written so far, and the size in words of every transfer.
    const std::vector<std::uint16_t>& Words() const { return m_words; }
    const std::vector<std::size_t>& Transfers() const { return m_transfers; }
    void ClearLog();
    // Every raw frame served on the bulk IN endpoint, per camera (when on).
    bool keepServedFrames = false;
    std::vector<std::vector<std::int16_t>> servedFrames[2];

    // The raw image word (after the header words) of a frame as the built-in
    // picture makes it: camera, recording serial, absolute frame, stimulator
    // output, raw column, row, and the raw frame's columns and rows. Raw
    // columns 0 and 2 carry the analog inputs; the image is a bright disc
    // (the preparation) on a darker ground that rises from left to right,
    // the whole beating with the frame, so that the live monitor shows a
    // picture at gain 1.0 and display offset 0 (levels of about 30 to 190).
    static std::int16_t WaveValue(int camera, int serial, int frame, bool stim, int rawX, int y,
                                  int cols, int rows);

    // Writes the two synthetic configuration files "06hx2mem.bit" and
    // "07hx2prc.bit" into a folder; false when it cannot.
    static bool WriteSyntheticBitFiles(const std::filesystem::path& folder);

    // ---- the transport side ----
    bool OnWrite(const std::uint8_t* bytes, std::size_t n);
    long OnReadInterrupt(std::uint8_t* out, std::size_t n);
    long OnReadBulk(std::uint8_t* out, std::size_t n);

private:
    SimHx02Camera() = default;
    void OnWord(std::uint16_t word);
    std::int64_t Now();
    std::int64_t FramePeriod() const;
    std::uint16_t StatusA();
    std::uint16_t StatusB();
    void UpdateRecording();
    void MakeFrame(int camera, int frame, std::vector<std::int16_t>& out);

    std::vector<std::uint16_t> m_words;
    std::vector<std::size_t> m_transfers;
    std::uint8_t m_reg[256]{};
    int m_sensorChannel = 0;
    int m_sensorLow = 0;
    int m_sensorReg[4][16]{};
    std::vector<std::uint8_t> m_interrupt;
    std::vector<std::uint8_t> m_bulk;
    std::vector<std::int16_t> m_frame;  // the frame being served
    std::int64_t m_virtualUs = 0;
    std::int64_t m_realStart = -1;

    // FPGA configuration.
    enum class Fpga { Configured, Reset, Loading, Done, DoneLow } m_fpga = Fpga::Configured;
    bool m_lostReady = false;
    bool m_readyShown = false;
    int m_doneLowLeft = 0;
    int m_loadingUnit = 0;

    // Recording.
    enum class Rec { Idle, Internal, Triggered, PreTrigger } m_rec = Rec::Idle;
    std::int64_t m_armUs = 0;     // when the recording was armed
    std::int64_t m_startUs = 0;   // first frame
    std::int64_t m_endUs = 0;     // after the last frame
    std::int64_t m_trigUs = 0;    // trigger (triggered and pre-trigger)
    int m_frames = 0;
    struct Page {
        int serial = 0;
        bool stim = false;
        bool ring = false;
        int frames = 0;
        long recorded = 0;   // frames recorded (ring: absolute count)
        long ringBase = 0;   // absolute index of ring slot 0's frame window
    };
    Page m_pages[256];
    int m_recPage = 0;
    int m_serial = 0;
    std::uint16_t m_latched = 0;
    std::vector<std::int16_t> m_raw;  // raw file words
    std::string m_logPath;
    std::unique_ptr<platform::AtomicFile> m_log;  // the word log, appended to in place
};
