/*
 * Drives the HX02 camera by 16-bit command words sent over a USB transport, with two status words
 * read back. A session opens the transport, loads both FPGAs, sets up readout and offsets, arms
 * one of three recording kinds, polls until finished and then reads frames. Two pieces of shared
 * state tie the steps together: the readout size, set by the readout configuration and used for
 * every frame transfer, and the recording state, set by the start calls and advanced by polling.
 * The handshake bits of the first status word pace the steps that must wait for the device.
 */
#include "acquisition/Hx02Camera.h"

#include "acquisition/AcqRecords.h"
#include "acquisition/UsbTransport.h"
#include "data/RmRecords.h"
#include "platform/RawFile.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr int kFpgaFileMax = 262144;
constexpr int kFpgaPolls = 5000;
// A condition first met after more than 4900 failed polls still counts as a failure, although the
// loop runs to 5000.
constexpr int kFpgaFailLimit = 4900;

}  // namespace

const std::vector<ReadoutRow>& ReadoutTable()
{
    // Built once and never changed, so the row pointers handed out by FindReadoutRow stay valid
    // until the program ends.
    static const std::vector<ReadoutRow> table = {
        {0, 48, 32, 70, 318, 31, 55, 3, 7, 96, 32, 66, 3, 66},
        {0, 96, 64, 100, 252, 63, 67, 4, 3, 96, 64, 35, 3, 35},
        {0, 192, 128, 180, 220, 127, 33, 2, 1, 192, 128, 18, 1, 18},
        {0, 384, 256, 330, 206, 255, 16, 1, 0, 384, 256, 10, 0, 10},
        {1, 48, 32, 130, 650, 31, 79, 4, 7, 96, 32, 140, 7, 140},
        {1, 96, 64, 220, 520, 63, 75, 4, 7, 96, 64, 77, 7, 77},
        {1, 192, 128, 370, 460, 127, 25, 1, 3, 192, 128, 38, 3, 38},
        {1, 384, 256, 700, 430, 255, 24, 1, 1, 384, 256, 24, 1, 24},
        {2, 192, 160, 120, 100, 80, 17, 1, 7, 192, 160, 2, 0, 2},
        {2, 96, 80, 60, 100, 40, 17, 1, 7, 192, 80, 2, 0, 2},
        {2, 192, 80, 60, 100, 40, 17, 1, 7, 192, 80, 2, 0, 2},
        {2, 96, 40, 30, 100, 20, 17, 1, 7, 192, 80, 1, 0, 1},
        {2, 96, 24, 20, 100, 12, 17, 1, 7, 192, 80, 1, 0, 1},
    };
    return table;
}

// Type, width and height must all match; there is no nearest size. Null means the camera type does
// not offer that size, and callers have to test for it.
const ReadoutRow* FindReadoutRow(int cameraType, int width, int height)
{
    for (const ReadoutRow& r : ReadoutTable())
        if (r.type == cameraType && r.width == width && r.height == height)
            return &r;
    return nullptr;
}

// Marks every switching moment of both channels in a table of 65536 time slots, then walks the
// table and turns the marks into levels, channel 1 in bit 0 and channel 2 in bit 1. Channel 1 with
// delay 10 and width 5 marks slots 100 and 105, giving edges (0, 0), (100, 1), (105, 0) and
// (65535, 0).
std::vector<StimulatorEdge> BuildStimulatorEdges(const AqsSetup& setup, const AqsPulseInfo& p)
{
    constexpr long kSlots = 65536;
    std::vector<int> line(kSlots, 0);
    // Marks beyond the table are dropped. Channel 1 overwrites its slot with 1, whereas channel 2
    // adds 2, so channel 1 has to be marked first or it would wipe out channel 2's marks.
    auto mark = [&](long t, int add, bool set) {
        if (t < 0 || t >= kSlots)
            return;
        if (set)
            line[std::size_t(t)] = 1;
        else
            line[std::size_t(t)] += add;
    };
    // Channel 1 with the delayed pulses.
    {
        const long width = std::int16_t(p.duration(1));
        long t = 0;
        if (p.used(1) && width >= 1) {
            // A delay in frames is converted through the sampling time: sampling 100 and delay 20
            // give slot 200. Otherwise the delay counts 10 slots per unit.
            t = p.delayInFrames() == 1 ? long(setup.sampling()) * p.delay(1) / 10 : long(p.delay(1)) * 10;
            mark(t, 1, true);
            t += width;
            mark(t, 1, true);
            for (int i = 1; i < int(p.count(1)); ++i) {
                t += p.pulseInterval(1);
                mark(t, 1, true);
                t += width;
                mark(t, 1, true);
            }
        }
        // Each extra delay counts from the end of the previous pulse, as t carries on from the
        // train above; it is still 0 when channel 1 is off. A zero delay adds no pulse.
        for (int k = 0; k < 3; ++k) {
            const long v = p.delayedStim(k);
            if (t < kSlots - width && v != 0) {
                t += v;
                mark(t, 1, true);
                t += width;
                mark(t, 1, true);
            }
        }
    }
    // Channel 2.
    {
        const long width = std::int16_t(p.duration(2));
        if (p.used(2) && width >= 1) {
            long t = p.delayInFrames() == 1 ? long(setup.sampling()) * p.delay(2) / 10
                                            : long(p.delay(2)) * 10;
            mark(t, 2, false);
            t += width;
            mark(t, 2, false);
            for (int i = 1; i < int(p.count(2)); ++i) {
                t += p.pulseInterval(2);
                mark(t, 2, false);
                t += width;
                mark(t, 2, false);
            }
        }
    }
    std::vector<StimulatorEdge> edges{{0, 0}};
    int level = 0, toggle1 = 0, toggle2 = 0;
    // The size limit counts the opening edge, so the closing edge below can make the list 513
    // long.
    for (long s = 0; s < kSlots && edges.size() < 512; ++s) {
        const int v = line[std::size_t(s)];
        if (v == 0)
            continue;
        if (v & 1) {
            toggle1 ^= 1;
            level = (level & 2) | toggle1;
        }
        if (v & 2) {
            toggle2 ^= 1;
            level = (level & 1) | (toggle2 << 1);
        }
        edges.push_back({std::uint16_t(s), std::uint8_t(level)});
    }
    // Brings both lines low at the last slot, also when a pulse's end fell outside the table.
    edges.push_back({0xFFFF, 0});
    return edges;
}

Hx02Camera::Hx02Camera()
{
    // The ids are read when the device is opened, not here, so a profile changed in between still
    // counts. Missing ids or ids beyond 16 bits yield no transport, which OpenCamera reports as a
    // device not found.
    m_opener = [] {
        platform::Profile profile("Falvora");
        const int vid = profile.GetInt("Tarqo", "HX02UsbVendor", -1);
        const int pid = profile.GetInt("Tarqo", "HX02UsbProduct", -1);
        if (vid < 0 || vid > 0xFFFF || pid < 0 || pid > 0xFFFF)
            return std::unique_ptr<UsbTransport>();
        return OpenLibusbTransport(std::uint16_t(vid), std::uint16_t(pid));
    };
}

// Delegating keeps the profile opener in place: once the given transport has been closed, the next
// open goes through the opener.
Hx02Camera::Hx02Camera(std::unique_ptr<UsbTransport> transport) : Hx02Camera()
{
    m_transport = std::move(transport);
}

Hx02Camera::~Hx02Camera() = default;

void Hx02Camera::SetTransport(std::unique_ptr<UsbTransport> transport)
{
    m_transport = std::move(transport);
}

int Hx02Camera::OpenCamera()
{
    if (OpenUsbDevice())
        return 1;
    msg::Report("ERROR : can not find USB Device using ZQ_HX02_USB");
    return -1;
}

int Hx02Camera::OpenUsbDevice()
{
    // A transport already held is kept, so opening twice does not reopen the device.
    if (!m_transport && m_opener)
        m_transport = m_opener();
    return m_transport ? 1 : 0;
}

void Hx02Camera::CloseCamera() { CloseUsbDevice(); }

int Hx02Camera::CloseUsbDevice()
{
    const bool was = m_transport != nullptr;
    m_transport.reset();
    return was ? 1 : 0;
}

// The low byte travels first. Callers put the register in the high byte and its value in the low
// one, so 16-bit quantities take two words.
int Hx02Camera::WriteCommandWord(std::uint16_t word)
{
    if (!m_transport)
        return -1;
    const std::uint8_t bytes[2] = {std::uint8_t(word & 0xFF), std::uint8_t(word >> 8)};
    return m_transport->WriteBulk(bytes) ? 0 : -1;
}

int Hx02Camera::WriteCommandWords(const std::uint16_t* words, int count)
{
    if (!m_transport || count < 0)
        return -1;
    std::vector<std::uint8_t> bytes(std::size_t(count) * 2);
    for (int i = 0; i < count; ++i) {
        bytes[2 * std::size_t(i)] = std::uint8_t(words[i] & 0xFF);
        bytes[2 * std::size_t(i) + 1] = std::uint8_t(words[i] >> 8);
    }
    return m_transport->WriteBulk(bytes) ? 0 : -1;
}

namespace {
// A failed request or a short answer returns 0, which looks the same as a status with all bits
// clear. Callers therefore wait for bits to appear or change and rely on their own limits to give
// up.
std::uint16_t ReadStatus(Hx02Camera& cam, UsbTransport* t, std::uint16_t request)
{
    if (!t || cam.WriteCommandWord(request) != 0)
        return 0;
    std::uint8_t b[2] = {0, 0};
    if (t->ReadInterrupt(b) != 2)
        return 0;
    return std::uint16_t(b[0] | (b[1] << 8));
}
}  // namespace

std::uint16_t Hx02Camera::ReadStatusA() { return ReadStatus(*this, m_transport.get(), 0x4800); }
std::uint16_t Hx02Camera::ReadStatusB() { return ReadStatus(*this, m_transport.get(), 0x4900); }

int Hx02Camera::WaitStatusEdge(std::int16_t budget)
{
    // The budget is n x 50 status reads, each taken as lasting at least one
    // read time on the device's clock: a device that answers faster than the
    // USB camera (the simulator on the real clock) waits as long for its
    // handshake instead of giving up within a frame.
    if (!m_transport)
        return -1;
    // A budget of 10000 allows 500000 reads. A budget of 0 or less gives up at once.
    const long reads = long(budget) * 50;
    const std::int64_t limitUs = std::int64_t(std::max(reads, 0L)) * kStatusReadMicros;
    // Any change of the two handshake bits against this first reading counts as the edge,
    // whichever direction it takes.
    const int first = ReadStatusA() & 0x140;
    const std::int64_t start = m_transport->NowMicros();
    for (long i = 0;; ++i) {
        if (i >= reads && m_transport->NowMicros() - start >= limitUs)
            return -1;
        if ((ReadStatusA() & 0x140) != first)
            return 0;
    }
}

// ---- FPGAs -----------------------------------------------------------------

int Hx02Camera::LoadFpgaBitstream(const std::filesystem::path& file, int unit)
{
    // Results are 2 for loaded, -1 for an unreadable file, 1 for a file without a usable
    // bitstream, 100 for a failed write, 102 and 103 for a device that does not get ready, and 104
    // when it does not signal completion. ConfigureFpgaPair retries on 104 only.
    const auto head = RawFile::ReadHead(file, kFpgaFileMax);
    if (!head)
        return -1;
    const std::vector<std::uint8_t>& buf = *head;

    // The bitstream follows a zero byte and the letter 'e', searched for in the first 200 bytes,
    // and a length of four bytes, highest first: 00 00 80 00 means 32768.
    long at = -1;
    for (std::size_t i = 0; i < 200 && i + 1 < buf.size(); ++i)
        if (buf[i] == 0 && buf[i + 1] == 'e') {
            at = long(i);
            break;
        }
    if (at < 0 || at > 198)
        return 1;
    // The length field and the bitstream must lie inside the bytes read.
    const std::size_t lenAt = std::size_t(at) + 2;
    if (lenAt + 4 > buf.size())
        return 1;
    const std::uint32_t length = (std::uint32_t(buf[lenAt]) << 24) |
                                 (std::uint32_t(buf[lenAt + 1]) << 16) |
                                 (std::uint32_t(buf[lenAt + 2]) << 8) | buf[lenAt + 3];
    const std::size_t start = lenAt + 4;
    // Comparing against the remaining bytes avoids adding a length from the file to an offset,
    // which could wrap. start is at most the buffer size here, so the subtraction cannot go below
    // 0.
    if (length > buf.size() - start)
        return 1;

    // The unit number is added to the high byte, so unit 1 answers to 0x4D00, 0x4100 and 0x4500
    // where unit 0 has 0x4C00, 0x4000 and 0x4400.
    const std::uint16_t u = std::uint16_t(unit * 0x100);
    if (WriteCommandWord(0x4C00 + u) != 0 || WriteCommandWord(0x4000 + u) != 0)
        return 100;

    auto poll = [&](auto ok) {
        int failed = 0;
        for (int i = 0; i < kFpgaPolls; ++i) {
            if (ok(ReadStatusA()))
                break;
            ++failed;
        }
        return failed <= kFpgaFailLimit;
    };
    auto ready = [](std::uint16_t a) { return (a & 0x100) && !(a & 0x80); };
    if (!poll(ready))
        return 103;
    if ((ReadStatusA() & 0x140) == 0 && !poll([](std::uint16_t a) { return (a & 0x140) != 0; }))
        return 102;
    if (!poll(ready))
        return 103;

    std::uint16_t words[256];
    int n = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        // Every bitstream byte becomes a command word of its own. They are sent in blocks of 256
        // to save transfers, and the rest follows after the loop.
        words[n++] = std::uint16_t(0x4400 + u + buf[start + i]);
        if (n == 256) {
            WriteCommandWords(words, n);
            n = 0;
        }
    }
    WriteCommandWords(words, n);

    // Success is judged by the device, which has to raise both 0x100 and 0x80 after the last byte.
    return poll([](std::uint16_t a) { return (a & 0x180) == 0x180; }) ? 2 : 104;
}

// Loads the memory unit before the processing unit. If the processing unit does not complete, both
// are loaded again in the same order, once. Returns 0 when both are loaded, else the code of the
// load that failed.
int Hx02Camera::ConfigureFpgaPair(const std::filesystem::path& processingFile,
                                  const std::filesystem::path& memoryFile)
{
    // The same start words that LoadFpgaBitstream sends, here for both units before either is
    // loaded.
    for (std::uint16_t w : {0x4C00, 0x4000, 0x4D00, 0x4100})
        if (WriteCommandWord(w) != 0)
            return 100;
    int r = LoadFpgaBitstream(memoryFile, 1);
    if (r == 104)
        r = LoadFpgaBitstream(memoryFile, 1);
    if (r != 2)
        return r;
    r = LoadFpgaBitstream(processingFile, 0);
    if (r == 104) {
        r = LoadFpgaBitstream(memoryFile, 1);
        if (r == 2)
            r = LoadFpgaBitstream(processingFile, 0);
    }
    WriteCommandWord(0x0000);
    WriteCommandWord(0x0000);
    return r == 2 ? 0 : r;
}

int Hx02Camera::ConfigureFpgas()
{
    // The simulator sets its own folder; otherwise the files are expected beside the program.
    const std::filesystem::path folder =
        m_fpgaFolder.empty() ? folders::ProgramFolder() : m_fpgaFolder;
    const int r = ConfigureFpgaPair(folder / "07hx2prc.bit", folder / "06hx2mem.bit");
    if (r == 0)
        return 0;
    if (r == 100)
        msg::ReportError("Power / Connection\nError in during Configure FPGA");
    if (r == 104)
        msg::ReportError("Done is Low\nError in ending Configure FPGA");
    else
        msg::ReportError("Power / No bit file / Connection\nError in starting Configure FPGA");
    return -2;
}

// ---- sensor and readout ----------------------------------------------------

int Hx02Camera::WriteSensorRegister(int channel, std::uint16_t word)
{
    // One register write takes three words in a fixed order: the channel, the low byte and then
    // the high byte. Word 0xD001 for channel 0 goes out as 0x5000, 0x0001, 0x01D0. The result is
    // that of the last word.
    WriteCommandWord(std::uint16_t(0x5000 + (channel & 3)));
    WriteCommandWord(std::uint16_t(0x0000 + (word & 0xFF)));
    return WriteCommandWord(std::uint16_t(0x0100 + (word >> 8)));
}

int Hx02Camera::WriteOffsetRegister(int channel, int offset)
{
    return WriteSensorRegister(channel, std::uint16_t(0x4000 + (offset & 0xFFF)));
}

// The parameters come as r2, r1, r3, r0 and not in register order, so check the positions when
// changing a call.
int Hx02Camera::WriteSensorTiming(int r2, int r1, int r3, int r0, int r6, int r7)
{
    auto reg = [&](int n, int v) {
        // The register number fills the top 4 bits and the value the lower 12: register 2 with 330
        // is 0x214A.
        return WriteSensorRegister(0, std::uint16_t((n << 12) | (v & 0xFFF)));
    };
    for (int i = 0; i < 4; ++i) reg(0, r0);
    reg(1, r1);
    reg(2, r2);
    reg(3, r3);
    reg(0, r0);
    reg(6, r6);
    return reg(7, r7);
}

// The values are added without a mask, so each must stay below 0x100 or it would change the
// register number. 256 rows make 16 units.
int Hx02Camera::WriteReadoutWindow(int rows16, int columns16, int a, int b, int c)
{
    WriteCommandWord(std::uint16_t(0x7200 + columns16));
    WriteCommandWord(std::uint16_t(0x7300 + rows16));
    WriteCommandWord(std::uint16_t(0x7100 + a));
    WriteCommandWord(std::uint16_t(0x1700 + b));
    return WriteCommandWord(std::uint16_t(0x7600 + c));
}

// Has to succeed before any ReadFrame, as it stores the raw frame size the transfer is computed
// from. An unsupported size returns -1 before anything is sent, and the previous size stays in
// force.
int Hx02Camera::ConfigureReadout(const AqsSetup& setup)
{
    const ReadoutRow* row = FindReadoutRow(setup.cameraType() & 0xFF, setup.width(), setup.height());
    if (!row)
        return -1;
    // The sampling time divided by 10 goes into sensor register 0, limited to 2047: sampling 100
    // gives 10.
    const int d = std::min(setup.sampling() / 10, 2047);
    WriteCommandWord(0x7900);
    if (row->type == 2) {
        WriteCommandWord(0x7901);
        WriteSensorRegister(0, 0xD001);
        WriteSensorRegister(0, row->width == 192 && row->height == 160 ? 0x8006 : 0x8005);
    }
    WriteSensorTiming(row->r2, row->r1, row->r3, d, row->r6, setup.hbin() ? row->binCode : 0);
    ReadoutRows = row->rawRows;
    ReadoutColumns = row->rawColumns;
    ReadoutMinSampling = row->minSampling;
    WriteReadoutWindow(row->rawRows / 16, row->rawColumns / 16, row->w71, row->w17, row->w76);
    return 0;
}

int Hx02Camera::ApplyReadoutSetup(const AqsSetup& setup)
{
    if (ConfigureReadout(setup) != 0)
        return -1;
    WriteSensorRegister(0, setup.x2Gain() ? 0x5008 : 0x5000);
    return 0;
}

int Hx02Camera::ApplyOffsets(const AqsSetup& setup)
{
    // Offset 0 gives 500 and offset 100 gives 1800. The register keeps 12 bits, so offsets above
    // 276 would wrap.
    const int first = WriteOffsetRegister(1, setup.offset1() * 13 + 500);
    WriteOffsetRegister(2, setup.offset2() * 13 + 500);
    return first;
}

// ---- recording -------------------------------------------------------------

int Hx02Camera::SetRecordCounts(unsigned frames, unsigned secondCount)
{
    // Both counts are limited to what two 8-bit registers can hold. 512 frames are sent as 0x2000
    // and 0x2102.
    frames = std::min(frames, 0xFFFFu);
    secondCount = std::min(secondCount, 0xFFFEu);
    // Takes back the 0x2701 with which the start calls arm a recording, before the counts change.
    WriteCommandWord(0x2700);
    WriteCommandWord(std::uint16_t(0x2000 + (frames & 0xFF)));
    WriteCommandWord(std::uint16_t(0x2100 + (frames >> 8)));
    WriteCommandWord(std::uint16_t(0x2200 + (secondCount & 0xFF)));
    return WriteCommandWord(std::uint16_t(0x2300 + (secondCount >> 8)));
}

int Hx02Camera::SetSeMode(int samples, int interval, int delay)
{
    if (samples == 0) {
        for (std::uint16_t w : {0x2C00, 0x2D00, 0x2F00, 0x2E00}) WriteCommandWord(w);
        return 0;
    }
    // Interval and delay are stored less one, so both must be at least 1. Samples 4, interval 10
    // and delay 1 give 0x2C05, 0x2D09, 0x2F00 and 0x2E00.
    WriteCommandWord(std::uint16_t(0x2C00 + ((delay + samples) & 0xFF)));
    WriteCommandWord(std::uint16_t(0x2D00 + ((interval - 1) & 0xFF)));
    WriteCommandWord(std::uint16_t(0x2F00 + (((interval - 1) >> 8) & 0xFF)));
    return WriteCommandWord(std::uint16_t(0x2E00 + ((delay - 1) & 0xFF)));
}

int Hx02Camera::SelectMemoryPage(int page) { return WriteCommandWord(std::uint16_t(0x3700 + (page & 0xFF))); }
int Hx02Camera::SetStimulatorOutput(int on) { return WriteCommandWord(std::uint16_t(0x3F00 + (on & 0xFF))); }
int Hx02Camera::SetStimulatorTimeUnit(int code) { return WriteCommandWord(std::uint16_t(0x3E00 + (code & 0xFF))); }
int Hx02Camera::SetIntervalRegister(int value) { return WriteCommandWord(std::uint16_t(0x3100 + (value & 0xFF))); }

// Arms a recording paced by the camera itself. The interval and the 0x2601 word go out for the
// first page only; later pages send just 0x2602. Without a handshake nothing is sent and the
// recording state stays as it was.
int Hx02Camera::StartInternalRecording(int firstPageDone, int interval)
{
    if (WaitStatusEdge(10000) != 0)
        return -1;
    WriteCommandWord(0x2400);
    WriteCommandWord(0x2500);
    WriteCommandWord(0x2701);
    if (firstPageDone == 0) {
        WriteCommandWord(std::uint16_t(0x3100 + (interval & 0xFF)));
        WriteCommandWord(0x2601);
    }
    WriteCommandWord(0x2602);
    // The state tells PollRecordingStatus which kind of recording it follows: 15 here, 20 for a
    // trigger, 30 for a pre-trigger.
    CameraRecordingState = 15;
    return 0;
}

int Hx02Camera::StartTriggeredRecording()
{
    if (WaitStatusEdge(10000) != 0)
        return -1;
    for (std::uint16_t w : {0x2400, 0x2501, 0x2600, 0x2701}) WriteCommandWord(w);
    CameraRecordingState = 20;
    return 0;
}

int Hx02Camera::StartPreTriggerRecording(int postTriggerFrames)
{
    // Goes into the same registers as the second count of SetRecordCounts and replaces it, so call
    // this method after that one. A negative count becomes 0.
    const unsigned n = std::min(unsigned(std::max(postTriggerFrames, 0)), 0xFFFEu);
    WriteCommandWord(0x2700);
    WriteCommandWord(std::uint16_t(0x2200 + (n & 0xFF)));
    WriteCommandWord(std::uint16_t(0x2300 + (n >> 8)));
    if (WaitStatusEdge(10000) != 0)
        return -1;
    for (std::uint16_t w : {0x2401, 0x2501, 0x2600, 0x2701}) WriteCommandWord(w);
    CameraRecordingState = 30;
    return 0;
}

int Hx02Camera::StopRecording()
{
    // Disarms and clears the start word; state 0 then makes the next poll report "ready".
    WriteCommandWord(0x2700);
    WriteCommandWord(0x2600);
    CameraRecordingState = 0;
    return 0;
}

// 0x2801 makes the second status word carry the frame count in place of the flags, and 0x2800
// switches it back. Leaving out the last word would make later polls read a count as flags. The
// two waits let the switch take effect before the read.
std::uint16_t Hx02Camera::ReadFrameCounter()
{
    WriteCommandWord(0x2801);
    WaitStatusEdge(10000);
    WriteCommandWord(0x2801);
    WaitStatusEdge(10000);
    const std::uint16_t v = ReadStatusB();
    WriteCommandWord(0x2800);
    return v;
}

std::uint16_t Hx02Camera::ReadTriggerPosition(const AqsSetup& setup)
{
    WriteCommandWord(0x2801);
    // The sampling time serves as the wait budget, so longer frames get a longer wait: sampling
    // 100 allows 5000 reads.
    WaitStatusEdge(setup.sampling());
    const std::uint16_t v = ReadStatusB();
    WaitStatusEdge(setup.sampling());
    WriteCommandWord(0x2800);
    WaitStatusEdge(setup.sampling());
    return v;
}

// Returns the number of words stored, or -1 with the buffer untouched. The buffer must hold
// ReadoutRows times ReadoutColumns words, the raw size from ConfigureReadout, which can differ
// from the image size.
int Hx02Camera::ReadFrame(std::int16_t* buffer, std::uint16_t frame, int camera)
{
    WriteCommandWord(std::uint16_t(0x7700 + (camera & 0xFF)));
    WriteCommandWord(std::uint16_t(0x7400 + (frame & 0xFF)));
    WriteCommandWord(std::uint16_t(0x7500 + (frame >> 8)));
    WriteCommandWord(0x8500);
    const long words = long(ReadoutRows) * ReadoutColumns;
    if (!m_transport || words <= 0 || words > kMaxRawFrameWords)
        return -1;
    m_frameBytes.resize(std::size_t(words) * 2);
    // A short transfer counts as a failure; no partial frame is passed on.
    if (m_transport->ReadBulk(m_frameBytes) != words * 2)
        return -1;
    // The camera sends the low byte first, so a little-endian machine can copy the bytes as they
    // are.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(buffer, m_frameBytes.data(), std::size_t(words) * 2);
    } else {
        for (long i = 0; i < words; ++i)
            buffer[i] = std::int16_t(std::uint16_t(m_frameBytes[2 * std::size_t(i)] |
                                                   (m_frameBytes[2 * std::size_t(i) + 1] << 8)));
    }
    return int(words);
}

// Advances the recording state by one step per call and describes it in text. Internal recordings
// go from 15 over 12 to 1, triggered ones from 20 or 21 over 22 to 1, pre-trigger ones from 30 or
// 31 to 1, passing 33 when the trigger is seen. State 1 means finished and lasts until a recording
// is started or stopped. Returns the state, or -1 when the camera does not answer.
int Hx02Camera::PollRecordingStatus(std::string& text, const AqsSetup& setup)
{
    // No handshake within the whole wait: the camera no longer answers, and
    // nothing it would say can be read.
    if (WaitStatusEdge(10000) != 0)
        return -1;
    // The flags are read once, so all the decisions below rest on the same moment, even where
    // later calls switch the status word to the frame count.
    const std::uint16_t b = ReadStatusB();
    int& st = CameraRecordingState;
    if (st == 12 || st == 15) {
        if (b & 0x04) {
            text = "recording";
            st = 12;
            WriteCommandWord(0x2600);
        } else if (st == 12) {
            // Recording was seen earlier and its flag is now gone, so the page is complete.
            st = 1;
        } else if (setup.framesPerPage() > 0 && ReadFrameCounter() == setup.framesPerPage()) {
            // The whole recording ran while nobody polled (the program was
            // not scheduled between two polls): "recording" was never seen,
            // but the frame counter, which starts again with every armed
            // recording (the external start ends on it as well), holds the
            // page's frames.
            st = 1;
        } else {
            text = text::FormatC("wating interval:%d", ReadStatusB() >> 9);
        }
    } else if (st >= 20 && st <= 22) {
        // States 20 and 21 alternate from poll to poll, which makes the waiting text blink. 30 and
        // 31 do the same below.
        if (st == 20) {
            text = "waiting trigger";
            st = 21;
        } else if (st == 21) {
            text.clear();
            st = 20;
        }
        if (b & 0x20)
            text = "cardiac pulse start";
        // Tested after the pulse flag so that "recording" replaces its text.
        if (b & 0x04) {
            text = "recording";
            st = 22;
            WriteCommandWord(0xA101);
        } else if (st > 21) {
            st = 1;
        }
        // Catches a recording that began and ended between two polls, when the recording flag was
        // never seen.
        if (ReadFrameCounter() == setup.framesPerPage())
            st = 1;
    } else if (st == 30 || st == 31 || st == 33) {
        if (st == 30) {
            text = "recoding to trigger";
            st = 31;
        } else if (st == 31) {
            text.clear();
            st = 30;
        }
        if (b & 0x08) {
            text = "triggerd";
            st = 33;
        }
        // The end is decided after the trigger test, so a recording that has stopped is finished
        // even if the trigger flag is still set.
        if (!(b & 0x10))
            st = 1;
        if (b & 0x20)
            text = "cardiac pulse start";
    }
    if (st == 1 || st == 0) {
        text = st == 1 ? "finished" : "ready";
        // Takes back the 0xA101 sent while a triggered recording ran.
        WriteCommandWord(0xA100);
    }
    // The frame count is appended only in these states, for example "recording(123)".
    if (st == 12 || st == 22 || st == 31 || st == 33) {
        WriteCommandWord(0x2801);
        WaitStatusEdge(10000);
        const std::uint16_t count = ReadStatusB();
        WriteCommandWord(0x2800);
        WaitStatusEdge(10000);
        text += text::FormatC("(%d)", int(count));
    }
    return st;
}

void Hx02Camera::WriteStimulatorTimeline(const AqsSetup& setup, const AqsPulseInfo& pulses)
{
    WriteCommandWord(std::uint16_t(0x3E00 + (pulses.timeUnit() & 0xFF)));
    const std::vector<StimulatorEdge> edges = BuildStimulatorEdges(setup, pulses);
    // The output is switched off while the timeline is rewritten and comes on again with the last
    // word, 0x3F01.
    WriteCommandWord(0x3F00);
    WriteCommandWord(0x3D00);
    // All 512 entries are set to level 0 first, so nothing of a longer earlier timeline remains
    // behind the new one.
    for (int i = 0; i < 512; ++i) {
        WriteCommandWord(0x3A00);
        WriteCommandWord(0x3C00);
    }
    WriteCommandWord(0x3D00);
    const std::size_t n = std::min<std::size_t>(edges.size(), 506);
    for (std::size_t i = 0; i < n; ++i) {
        // Time 0x1234 with level 1 is sent as 0x3834, 0x3912, 0x3A01, and 0x3C00 closes the entry.
        WriteCommandWord(std::uint16_t(0x3800 + (edges[i].time & 0xFF)));
        WriteCommandWord(std::uint16_t(0x3900 + (edges[i].time >> 8)));
        WriteCommandWord(std::uint16_t(0x3A00 + edges[i].level));
        WriteCommandWord(0x3C00);
    }
    for (std::uint16_t w : {0x3A00, 0x38FF, 0x39FF, 0x3F01}) WriteCommandWord(w);
}

// Returns 0 when the wanted delay could be kept, and 1 when it was too short for the shutter or
// when nothing was sent.
int Hx02Camera::WriteCardiacRegisters(const CardiacSetup& c, int use, int sampling, int shutterDelay,
                                      int frames)
{
    // Without a sampling time no delay can be computed: nothing is sent.
    if (sampling == 0)
        return 1;
    // Shutter delay 300 at sampling 100 gives 303. A delay of 400 then leaves 97, while 200 is too
    // short and, with 512 frames, becomes 200 + 128 + 3 = 331.
    const int l = shutterDelay * 100 / sampling + 3;
    int result = 0, delayWord = 0;
    if (c.daqDelay > l) {
        delayWord = c.daqDelay - l;
    } else {
        delayWord = c.daqDelay + frames / 4 + 3;
        result = 1;
    }
    const int values[8] = {c.s1, c.numS1, c.s2, c.s3, c.s4, delayWord, c.plsWidth, c.pause};
    // Each value takes a register pair from 0x90 on, low byte first. The delay is the sixth value,
    // so 97 goes out as 0x9A61 and 0x9B00.
    for (int i = 0; i < 8; ++i) {
        const int reg = 0x90 + 2 * i;
        WriteCommandWord(std::uint16_t((reg << 8) | (values[i] & 0xFF)));
        WriteCommandWord(std::uint16_t(((reg + 1) << 8) | ((values[i] / 256) & 0xFF)));
    }
    // A trigger source other than 1 is the external one.
    const int trgSrc = c.trgSrc == 1 ? 1 : 2;
    // Each stimulus counts only if the one before it is on, so s4On has no effect without s3On.
    // Continuous mode 1 with s2On, use 1 and trigger source 1 gives 1 + 4 + 128 = 133, sent as
    // 0xA085. use must be 0 or 1, or the sum would spill into the register number.
    int mode = c.contMode + 4 * c.s2On;
    if (c.s2On) {
        mode += 8 * c.s3On;
        if (c.s3On)
            mode += 16 * c.s4On;
    }
    mode += 64 * (2 * use + trgSrc - 1);
    WriteCommandWord(std::uint16_t(0xA000 + std::int16_t(mode)));
    WriteCommandWord(0xA100);
    return result;
}

// The one camera of the process, built on the first call. PrepareCamera sets its transport opener,
// which has to happen before OpenCamera. No method here takes a lock, so command sequences must
// not be interleaved by their callers.
Hx02Camera& TheCamera()
{
    static Hx02Camera camera;
    return camera;
}
