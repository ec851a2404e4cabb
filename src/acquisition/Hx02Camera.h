// The command layer of the HX02 camera: the only code that talks to it. The
// process has one camera record (TheCamera()); tests and tools make their
// own over a simulated transport. Every call is synchronous. Functions return
// 0 on success and -1 on failure unless said otherwise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class UsbTransport;
struct AqsSetup;
struct AqsPulseInfo;
struct CardiacSetup;

inline constexpr std::uint16_t CAM_CMD_DOUBLE_DIMM = 0x7800;
inline constexpr std::uint16_t CAM_CMD_DIGITAL_IO = 0x7A00;

// The time one status read takes at the least (microseconds); the status
// waits count their budget of reads in this unit of time as well.
inline constexpr std::int64_t kStatusReadMicros = 100;

// The largest raw frame of the readout table (384 x 256 words).
inline constexpr int kMaxRawFrameWords = 384 * 256;

// One row of the readout table: camera type and image size, what the sensor
// and the readout window get, the raw frame shape and the shortest sampling.
struct ReadoutRow {
    int type, width, height;
    int minSampling;  // 0.01 ms
    int r1, r2, r3, r6, binCode;
    int rawColumns, rawRows;
    int w71, w17, w76;
};
// The row for a camera type and image size, or null when there is none.
const ReadoutRow* FindReadoutRow(int cameraType, int width, int height);
const std::vector<ReadoutRow>& ReadoutTable();

// One entry of the pulse stimulator's edge list.
struct StimulatorEdge {
    std::uint16_t time;
    std::uint8_t level;
    bool operator==(const StimulatorEdge&) const = default;
};
// The edge list of the pulse stimulator for the two channels (entry 0 is
// (0, 0); at most 512 edges, then (0xFFFF, 0)).
std::vector<StimulatorEdge> BuildStimulatorEdges(const AqsSetup& setup, const AqsPulseInfo& pulses);

class Hx02Camera {
public:
    using TransportOpener = std::function<std::unique_ptr<UsbTransport>()>;

    Hx02Camera();
    explicit Hx02Camera(std::unique_ptr<UsbTransport> transport);
    ~Hx02Camera();
    Hx02Camera(const Hx02Camera&) = delete;
    Hx02Camera& operator=(const Hx02Camera&) = delete;

    // How OpenUsbDevice finds the device (the real camera by default).
    void SetTransportOpener(TransportOpener opener) { m_opener = std::move(opener); }
    void SetTransport(std::unique_ptr<UsbTransport> transport);
    bool IsOpen() const { return m_transport != nullptr; }
    // The folder of "06hx2mem.bit" and "07hx2prc.bit" (the program's by default).
    void SetFpgaFolder(const std::filesystem::path& folder) { m_fpgaFolder = folder; }

    // ---- device ----
    int OpenCamera();      // 1, or -1 after "ERROR : can not find USB Device using ZQ_HX02_USB"
    int OpenUsbDevice();   // nonzero on success
    void CloseCamera();
    int CloseUsbDevice();

    // ---- words ----
    int WriteCommandWord(std::uint16_t word);
    int SendCameraCommand(std::uint16_t word) { return WriteCommandWord(word); }
    int WriteCommandWords(const std::uint16_t* words, int count);
    std::uint16_t ReadStatusA();
    std::uint16_t ReadStatusB();
    // 0 when status word A bits 0x140 changed; -1 once n x 50 reads were
    // made and n x 50 read times (kStatusReadMicros) have passed.
    int WaitStatusEdge(std::int16_t budget);

    // ---- FPGAs ----
    int ConfigureFpgas();
    int ConfigureFpgaPair(const std::filesystem::path& processingFile,
                          const std::filesystem::path& memoryFile);
    int LoadFpgaBitstream(const std::filesystem::path& file, int unit);

    // ---- sensor and readout ----
    int WriteSensorRegister(int channel, std::uint16_t word);
    int WriteOffsetRegister(int channel, int offset);
    int WriteSensorTiming(int r2, int r1, int r3, int r0, int r6, int r7);
    int WriteReadoutWindow(int rows16, int columns16, int a, int b, int c);
    // 0, or -1 (nothing sent) for a camera type and size outside the table.
    int ConfigureReadout(const AqsSetup& setup);
    int ApplyReadoutSetup(const AqsSetup& setup);
    int ApplyOffsets(const AqsSetup& setup);

    // ---- recording ----
    int SetRecordCounts(unsigned frames, unsigned secondCount);
    int SetSeMode(int samples, int interval, int delay);
    int SelectMemoryPage(int page);
    int SetStimulatorOutput(int on);
    int SetStimulatorTimeUnit(int code);
    int SetIntervalRegister(int value);
    int StartInternalRecording(int firstPageDone, int interval);
    int StartTriggeredRecording();
    int StartPreTriggerRecording(int postTriggerFrames);
    int StopRecording();
    std::uint16_t ReadFrameCounter();
    std::uint16_t ReadTriggerPosition(const AqsSetup& setup);
    // Words read (ReadoutRows x ReadoutColumns) into buffer (at least
    // kMaxRawFrameWords), or -1.
    int ReadFrame(std::int16_t* buffer, std::uint16_t frame, int camera);
    // One polling step: the new recording state; text := the status text.
    // -1 (state and text unchanged) when the camera gave no handshake
    // within the wait: it no longer answers.
    int PollRecordingStatus(std::string& text, const AqsSetup& setup);
    void WriteStimulatorTimeline(const AqsSetup& setup, const AqsPulseInfo& pulses);
    // 0 when the DAQ delay fits after the shutter delay, 1 when not (and
    // when sampling is 0: nothing is sent then).
    int WriteCardiacRegisters(const CardiacSetup& cardiac, int use, int sampling, int shutterDelay,
                              int frames);

    int ReadoutRows = 0;
    int ReadoutColumns = 0;
    int ReadoutMinSampling = 0;
    int CameraRecordingState = 0;

private:
    std::unique_ptr<UsbTransport> m_transport;
    TransportOpener m_opener;
    std::filesystem::path m_fpgaFolder;
    std::vector<std::uint8_t> m_frameBytes;
};

// The process's camera.
Hx02Camera& TheCamera();
