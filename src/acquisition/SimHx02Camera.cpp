/*
 * Plays the device end of a USB link. Bytes written by the host become 16-bit words, and OnWord
 * turns each into a register change, a status word queued for the interrupt read, or a frame
 * queued for the bulk read. No thread runs: arming a recording only stamps a page with a new
 * serial and sets start and end times, and UpdateRecording works out from the clock, when asked,
 * how many frames have passed. Pixels are not stored while recording; MakeFrame computes them from
 * the page when a frame is requested. Registers must therefore be written before the command word
 * that reads them.
 */
#include "acquisition/SimHx02Camera.h"

#include "acquisition/UsbTransport.h"
#include "platform/AtomicFile.h"
#include "platform/RawFile.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

class SimTransport : public UsbTransport {
public:
    explicit SimTransport(std::shared_ptr<SimHx02Camera> cam) : m_cam(std::move(cam)) {}
    bool WriteBulk(std::span<const std::uint8_t> bytes) override
    {
        return m_cam->OnWrite(bytes.data(), bytes.size());
    }
    long ReadInterrupt(std::span<std::uint8_t> out) override
    {
        return m_cam->OnReadInterrupt(out.data(), out.size());
    }
    long ReadBulk(std::span<std::uint8_t> out) override
    {
        return m_cam->OnReadBulk(out.data(), out.size());
    }
    std::int64_t NowMicros() override { return m_cam->ClockMicros(); }

private:
    std::shared_ptr<SimHx02Camera> m_cam;
};

// Low byte first, as OnWrite also takes words apart: 0x0140 is queued as 0x40, 0x01.
void PushWord(std::vector<std::uint8_t>& q, std::uint16_t w)
{
    q.push_back(std::uint8_t(w & 0xFF));
    q.push_back(std::uint8_t(w >> 8));
}

}  // namespace

std::shared_ptr<SimHx02Camera> SimHx02Camera::Create()
{
    // The constructor is private, so make_shared cannot be used. A shared_ptr must own the camera
    // before MakeTransport calls shared_from_this.
    std::shared_ptr<SimHx02Camera> cam(new SimHx02Camera());
    if (const char* log = std::getenv("QUORIVANTEL_SIM_CAMERA_LOG"); log && *log)
        cam->m_logPath = log;
    return cam;
}

SimHx02Camera::~SimHx02Camera()
{
    if (m_log)
        m_log->Commit();
}

std::unique_ptr<UsbTransport> SimHx02Camera::MakeTransport()
{
    return std::make_unique<SimTransport>(shared_from_this());
}

void SimHx02Camera::ClearLog()
{
    m_words.clear();
    m_transfers.clear();
}

// An unreadable file leaves the words loaded earlier in place. A file of fewer than two bytes
// empties them and returns false, which puts MakeFrame back on the built-in picture. An odd last
// byte is dropped.
bool SimHx02Camera::LoadRawFile(const std::filesystem::path& file)
{
    const auto read = RawFile::ReadAll(file);
    if (!read)
        return false;
    const std::vector<std::uint8_t>& bytes = *read;
    m_raw.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < m_raw.size(); ++i)
        m_raw[i] = std::int16_t(std::uint16_t(std::uint8_t(bytes[2 * i]) |
                                              (std::uint8_t(bytes[2 * i + 1]) << 8)));
    return !m_raw.empty();
}

namespace {

// The frame's beat: the same for every pixel of one frame. Each recording
// (serial) starts at another phase, so that the monitor, which shows frame 1
// of a recording of its own each time, shows the preparation beating.
long FrameWave(int serial, int frame)
{
    constexpr double kPi = 3.14159265358979;
    // One beat lasts 50 frames and each serial shifts it by 13. Frame 1 of serial 1 is at 14/50 of
    // the beat and gives 589; frame 1 of serial 2 is at 27/50 and gives -149.
    return std::lround(600 * std::sin(2 * kPi * (frame + 13 * serial) / 50.0));
}

// The picture of one camera word without beat, camera, stimulus and noise:
// a ground from 2000 (left) to 4500 (right) plus 1000 down the rows, and a
// disc of radius 2/5 of the smaller side in the middle, up to 7000 brighter
// at its centre.
int PictureValue(int rawX, int y, int cols, int rows)
{
    const int w = std::max(cols, 1), h = std::max(rows, 1);
    const int ground = 2000 + 2500 * rawX / w + 1000 * y / h;
    const int r = std::max(std::min(w, h) * 2 / 5, 1);
    // The products need long long: a side of 4080 gives r = 1632, and 7000 * r2 is then about
    // 1.9e10. Since r is at least 1, the division below never meets zero. In an 80 x 80 picture
    // the centre gets 3750 of ground plus 7000.
    const long long r2 = (long long)r * r;
    const long long dx = rawX - w / 2, dy = y - h / 2;
    const long long d2 = dx * dx + dy * dy;
    return ground + (d2 < r2 ? int(7000 * (r2 - d2) / r2) : 0);
}

}  // namespace

std::int16_t SimHx02Camera::WaveValue(int camera, int serial, int frame, bool stim, int rawX, int y,
                                      int cols, int rows)
{
    constexpr double kPi = 3.14159265358979;
    if (rawX == 0 || rawX == 2) {
        // Analog inputs: rows 2j and 2j + 1 carry channels 0 and 1 (column 0)
        // or 2 and 3 (column 2), sample j of the frame.
        const int ch = (rawX == 2 ? 2 : 0) + (y & 1);
        // Row 5 of column 2 is channel 3, sample 2. Each frame moves the sine on by 20 samples, so
        // with 40 rows it continues without a jump into the next frame; the channel number is a
        // phase in radians.
        const int j = y / 2;
        return std::int16_t(2000 + std::lround(1000 * std::sin(2 * kPi * (frame * 20 + j) / 400.0 + ch)));
    }
    // Computed, not random, so equal arguments give equal words. MakeFrame steps through the same
    // formula on its own, so a change here must be made there too.
    const int noise = (serial * 31 + frame * 7 + rawX * 3 + y * 5) % 23;
    return std::int16_t(PictureValue(rawX, y, cols, rows) + 400 * camera + noise + (stim ? 250 : 0) +
                        FrameWave(serial, frame));
}

bool SimHx02Camera::WriteSyntheticBitFiles(const std::filesystem::path& folder)
{
    for (const char* name : {"06hx2mem.bit", "07hx2prc.bit"}) {
        std::vector<std::uint8_t> bytes = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F,
                                           0xF0, 0x00, 0x00, 0x01, 'a', 0x00, 0x05, 's', 'i', 'm',
                                           '.', 0x00, 'e'};
        const std::uint32_t len = 600;
        // The length goes out high byte first: 600 becomes 00 00 02 58.
        for (int s = 24; s >= 0; s -= 8) bytes.push_back(std::uint8_t(len >> s));
        // name[1] is '6' or '7', so the two payloads differ by one in every byte (modulo 256).
        for (std::uint32_t i = 0; i < len; ++i) bytes.push_back(std::uint8_t(i * 37 + name[1]));
        platform::AtomicFile out(folder / name);
        if (!out.Write(bytes.data(), bytes.size()) || !out.Commit())
            return false;
    }
    return true;
}

// On the virtual clock, time stands still between status requests, so a wait that never asks for
// status never ends. The real clock counts from the first call.
std::int64_t SimHx02Camera::Now()
{
    if (statusReadMicros > 0)
        return m_virtualUs;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    if (m_realStart < 0)
        m_realStart = us;
    return us - m_realStart;
}

std::int64_t SimHx02Camera::ClockMicros() { return Now(); }

// The lower limit of 1 keeps the divisions by this period valid while the register is still 0. The
// register is read afresh at each call, so it must stay unchanged while a recording runs. A value
// of 10 gives 1000 microseconds.
std::int64_t SimHx02Camera::FramePeriod() const
{
    // Sensor register 0 holds the exposure in 0.1 ms.
    const int d = m_sensorReg[0][0];
    return std::int64_t(std::max(d, 1)) * 100;
}

bool SimHx02Camera::OnWrite(const std::uint8_t* bytes, std::size_t n)
{
    // A failed write leaves no trace: nothing is logged and no register changes.
    if (faults.writeFails)
        return false;
    m_transfers.push_back(n / 2);
    // An odd last byte is ignored: 5 bytes count as a transfer of two words.
    for (std::size_t i = 0; i + 1 < n; i += 2) OnWord(std::uint16_t(bytes[i] | (bytes[i + 1] << 8)));
    return true;
}

void SimHx02Camera::OnWord(std::uint16_t word)
{
    m_words.push_back(word);
    if (!m_logPath.empty()) {
        // Opened once, with the first word; a log that cannot be written
        // (read-only, a file of an open recording) stays as it is.
        if (!m_log)
            m_log = std::make_unique<platform::AtomicFile>(m_logPath, platform::WriteRules{true, {}});
        char line[8];
        const int n = std::snprintf(line, sizeof line, "%04X\n", word);
        if (m_log->Ok())
            m_log->Write(line, std::size_t(n));
    }
    // Register in the high byte, value in the low byte: 0x2701 writes 1 to register 0x27.
    const int reg = word >> 8;
    const int val = word & 0xFF;
    switch (reg) {
    case 0x00:
    case 0x01:
        // After a finished load, the first zero word ends the configuration and does not reach the
        // sensor. In any other state it is the low half of a sensor word.
        if (m_fpga == Fpga::Done && reg == 0 && val == 0) {
            m_fpga = Fpga::Configured;
            break;
        }
        if (reg == 0)
            m_sensorLow = val;
        else {
            // The high half completes the write, so the low half must come first. The top four
            // bits choose the sensor register, the other twelve are its value: 0x0034 then 0x0112
            // make 0x1234, which puts 0x234 into register 1 of the selected channel.
            const int w = m_sensorLow | (val << 8);
            m_sensorReg[m_sensorChannel][(w >> 12) & 15] = w & 0xFFF;
        }
        break;
    case 0x50:
        m_sensorChannel = val & 3;
        break;
    case 0x4C:
    case 0x4D:
        m_fpga = Fpga::Reset;
        m_readyShown = false;
        m_lostReady = false;
        break;
    case 0x44:
    case 0x45:
        // Whether the load succeeds is decided by the next status word A, which also moves the
        // state on.
        m_fpga = Fpga::Loading;
        m_loadingUnit = reg - 0x44;
        break;
    case 0x48:
        // The status is taken at the request, not at the read; several requests queue their words
        // in order.
        PushWord(m_interrupt, StatusA());
        break;
    case 0x49:
        PushWord(m_interrupt, StatusB());
        break;
    case 0x27:
        // Brings the old recording's page up to date before the register changes or a new
        // recording replaces its times.
        UpdateRecording();
        if (val == 0 && m_rec != Rec::Idle) {
            // Stopping early moves the end to now, so the second update counts just the frames
            // completed so far.
            m_endUs = std::min(m_endUs, Now());
            UpdateRecording();
            m_rec = Rec::Idle;
        }
        m_reg[reg] = std::uint8_t(val);
        // Without register 0x25 set, the 1 is merely stored, and the recording waits for value 2
        // in register 0x26.
        if (val == 1 && m_reg[0x25] == 1) {
            const std::int64_t p = FramePeriod();
            const std::int64_t now = Now();
            m_frames = m_reg[0x20] | (m_reg[0x21] << 8);
            m_recPage = m_reg[0x37];
            Page& page = m_pages[m_recPage];
            // The new serial shifts the beat and appears in the frame header, so frames of two
            // recordings on one page can be told apart.
            page = Page{++m_serial, m_reg[0x3F] == 1, m_reg[0x24] == 1, m_frames, 0, 0};
            m_armUs = now;
            if (m_reg[0x24] == 1) {
                // With 100 frames, 40 after the trigger and the default lead, the trigger comes
                // after 137 periods and the end after 177. The page then holds absolute frames 77
                // to 176.
                m_rec = Rec::PreTrigger;
                const int post = m_reg[0x22] | (m_reg[0x23] << 8);
                const int pre = preTriggerFrames >= 0 ? preTriggerFrames : m_frames + 37;
                m_startUs = now;
                m_trigUs = now + pre * p;
                m_endUs = m_trigUs + post * p;
            } else {
                m_rec = Rec::Triggered;
                m_trigUs = now + triggerAfterFrames * p;
                m_startUs = m_trigUs;
                m_endUs = m_startUs + m_frames * p;
            }
        }
        break;
    case 0x26:
        m_reg[reg] = std::uint8_t(val);
        // Register 0x27 must already be 1, and both trigger modes off. Registers 0x22 and 0x23,
        // the post-trigger count in ring mode, are here a delay in frames before the first one.
        if (val == 2 && m_reg[0x27] == 1 && m_reg[0x25] == 0 && m_reg[0x24] == 0) {
            const std::int64_t p = FramePeriod();
            const std::int64_t now = Now();
            m_frames = m_reg[0x20] | (m_reg[0x21] << 8);
            const int delay = m_reg[0x22] | (m_reg[0x23] << 8);
            m_recPage = m_reg[0x37];
            m_pages[m_recPage] = Page{++m_serial, m_reg[0x3F] == 1, false, m_frames, 0, 0};
            m_rec = Rec::Internal;
            m_armUs = now;
            m_startUs = now + std::int64_t(delay) * p;
            m_endUs = m_startUs + std::int64_t(m_frames) * p;
        }
        break;
    case 0x28:
        m_reg[reg] = std::uint8_t(val);
        if (val == 1) {
            // The latch must see the current count. For a finished ring it holds the slot of the
            // oldest frame (77 in the example above), otherwise the number of frames recorded,
            // capped at 65535. StatusB returns it for as long as this register stays 1.
            UpdateRecording();
            const Page& page = m_pages[m_recPage];
            if (page.ring && m_rec == Rec::Idle && page.frames > 0)
                m_latched = std::uint16_t(page.ringBase % page.frames);
            else
                m_latched = std::uint16_t(std::min<long>(page.recorded, 0xFFFF));
        }
        break;
    case 0x85: {
        std::vector<std::int16_t>& frame = m_frame;
        // The page comes from register 0x37 as it stands now, which need not be the page last
        // recorded. The new frame replaces one not yet read.
        MakeFrame(m_reg[0x77] & 1, m_reg[0x74] | (m_reg[0x75] << 8), frame);
        if (keepServedFrames)
            servedFrames[m_reg[0x77] & 1].push_back(frame);
        // The words little endian on the bulk endpoint.
        m_bulk.resize(2 * frame.size());
        for (std::size_t i = 0; i < frame.size(); ++i) {
            m_bulk[2 * i] = std::uint8_t(std::uint16_t(frame[i]) & 0xFF);
            m_bulk[2 * i + 1] = std::uint8_t(std::uint16_t(frame[i]) >> 8);
        }
        break;
    }
    default:
        m_reg[reg] = std::uint8_t(val);
        break;
    }
}

void SimHx02Camera::UpdateRecording()
{
    if (m_rec == Rec::Idle)
        return;
    const std::int64_t p = FramePeriod();
    // Clipping to the end keeps a late call from counting frames past it. Only whole periods
    // count: 250 microseconds at a period of 100 are 2 frames.
    const std::int64_t now = std::min(Now(), m_endUs);
    Page& page = m_pages[m_recPage];
    const long done = now > m_startUs ? long((now - m_startUs) / p) : 0;
    if (m_rec == Rec::PreTrigger) {
        // A ring's count is not capped by the page size, because the oldest kept frame is derived
        // from it: 177 recorded in a page of 100 gives ringBase 77.
        page.recorded = done;
        page.ringBase = std::max<long>(0, done - page.frames);
    } else {
        page.recorded = std::min<long>(done, page.frames);
    }
    // Set last, after the counts are final: case 0x28 takes a ring page with an idle recorder as
    // complete.
    if (Now() >= m_endUs)
        m_rec = Rec::Idle;
}

std::uint16_t SimHx02Camera::StatusA()
{
    if (statusReadMicros > 0)
        m_virtualUs += statusReadMicros;
    // The handshake bit changes once per frame of the free-running sensor,
    // on whichever clock the camera runs.
    const std::uint16_t beat = std::uint16_t(!faults.noEdge && (Now() / FramePeriod()) % 2 ? 0x40 : 0);
    switch (m_fpga) {
    case Fpga::Reset:
        if (faults.fpgaNeverReady || m_lostReady)
            return 0;
        // Ready is shown once, then 0 is returned until the next reset clears both flags.
        if (faults.fpgaLoseReady && m_readyShown) {
            m_lostReady = true;
            return 0;
        }
        m_readyShown = true;
        return std::uint16_t(0x100 | beat);
    case Fpga::Loading:
        // m_doneLowLeft counts the failures already used and is not cleared by a reset: with
        // fpgaDoneLow = 2 the first two matching loads fail and the third succeeds. Loads of
        // another unit neither fail nor count. DoneLow lasts until a new reset or load.
        if (faults.fpgaDoneLow > m_doneLowLeft &&
            (faults.fpgaDoneLowUnit < 0 || faults.fpgaDoneLowUnit == m_loadingUnit)) {
            ++m_doneLowLeft;
            m_fpga = Fpga::DoneLow;
            return std::uint16_t(0x100 | beat);
        }
        m_fpga = Fpga::Done;
        return std::uint16_t(0x180 | beat);
    case Fpga::DoneLow:
        return std::uint16_t(0x100 | beat);
    default:
        return std::uint16_t(0x180 | beat);
    }
}

std::uint16_t SimHx02Camera::StatusB()
{
    if (statusReadMicros > 0)
        m_virtualUs += statusReadMicros;
    // A held latch hides the recording flags; writing another value to register 0x28 brings them
    // back.
    if (m_reg[0x28] == 1)
        return m_latched;
    const std::int64_t now = Now();
    // May turn the recorder idle, so that no flag is set once the end has passed. A ring recording
    // reads 0x10 while running, 0x18 after its trigger, then 0. An internal one shows 0x04 during
    // its delay too, a triggered one only from its trigger.
    UpdateRecording();
    std::uint16_t b = 0;
    switch (m_rec) {
    case Rec::Internal:
        if (now >= m_armUs && now < m_endUs)
            b |= 0x04;
        break;
    case Rec::Triggered:
        if (now >= m_startUs && now < m_endUs)
            b |= 0x04;
        break;
    case Rec::PreTrigger:
        if (now >= m_trigUs)
            b |= 0x08;
        if (now < m_endUs)
            b |= 0x10;
        break;
    default:
        break;
    }
    return b;
}

void SimHx02Camera::MakeFrame(int camera, int frame, std::vector<std::int16_t>& out)
{
    // Sizes are in units of 16: a register value of 5 means 80.
    const int rows = m_reg[0x73] * 16, cols = m_reg[0x72] * 16;
    const int header = m_reg[0x79] == 1 ? 5 : 3;
    out.assign(std::size_t(std::max(rows * cols - (faults.shortFrame ? 1 : 0), 0)), 0);
    const Page& page = m_pages[m_reg[0x37]];
    long abs = frame;
    // Adding page.frames before the last modulo keeps the offset from being negative. With
    // ringBase 77 and 100 frames, slot 77 is frame 77, slot 0 is frame 100 and slot 76 is frame
    // 176.
    if (page.ring && page.frames > 0) {
        // The frame of the last window whose ring slot is this one.
        abs = page.ringBase + ((frame - page.ringBase % page.frames) % page.frames + page.frames) %
                                  page.frames;
    }
    for (int i = 0; i < header && i < int(out.size()); ++i)
        out[std::size_t(i)] = std::int16_t(i == 0 ? abs & 0x7FFF : i == 1 ? camera : page.serial);
    const std::size_t frameWords = std::size_t(rows) * std::size_t(cols);
    // The file repeats: with 5 frames in it, frame 7 shows its frame 2. Both cameras get the same
    // words, and a file shorter than one frame is filled up with 0. The header moves the image
    // along, so its last words fall off the end of the frame.
    if (!m_raw.empty()) {
        const std::size_t fileFrames = std::max<std::size_t>(m_raw.size() / std::max<std::size_t>(frameWords, 1), 1);
        for (std::size_t i = std::size_t(header); i < out.size(); ++i) {
            const std::size_t at = (std::size_t(abs) % fileFrames) * frameWords + (i - std::size_t(header));
            out[i] = at < m_raw.size() ? m_raw[at] : 0;
        }
        return;
    }
    // WaveValue row by row: the frame's beat and the analog samples once per
    // frame, the noise stepped along the row (the same values, much cheaper).
    const int f = int(abs);
    const long constant = 400L * camera + (page.stim ? 250 : 0) + FrameWave(page.serial, f);
    std::size_t i = std::size_t(header);
    for (int y = 0; i < out.size(); ++y) {
        const int noiseRow = (page.serial * 31 + f * 7 + y * 5) % 23;
        // (noiseRow + 3 x) % 23 stepped along the row.
        int noise = noiseRow;
        // x counts image columns after the header, not positions in out. The check on i ends the
        // last row early, since the header takes up room.
        for (int x = 0; x < cols && i < out.size(); ++x, ++i) {
            if (x == 0 || x == 2)
                out[i] = WaveValue(camera, page.serial, f, page.stim, x, y, cols, rows);
            else
                out[i] = std::int16_t(PictureValue(x, y, cols, rows) + constant + noise);
            noise += 3;
            // noise is at most 25 here, so one subtraction replaces the modulo.
            if (noise >= 23)
                noise -= 23;
        }
    }
}

long SimHx02Camera::OnReadInterrupt(std::uint8_t* out, std::size_t n)
{
    // One word per call, however large the buffer; later words stay queued. With nothing queued
    // the result is -1.
    if (m_interrupt.size() < 2 || n < 2)
        return -1;
    out[0] = m_interrupt[0];
    out[1] = m_interrupt[1];
    m_interrupt.erase(m_interrupt.begin(), m_interrupt.begin() + 2);
    return 2;
}

long SimHx02Camera::OnReadBulk(std::uint8_t* out, std::size_t n)
{
    if (faults.frameReadFails || m_bulk.empty())
        return -1;
    const std::size_t k = std::min(n, m_bulk.size());
    std::copy(m_bulk.begin(), m_bulk.begin() + long(k), out);
    // One read uses up the whole frame: whatever exceeds n is dropped, and the next read returns
    // -1 until another frame is requested. A read failed by the fault switch leaves the frame
    // queued.
    m_bulk.clear();
    return long(k);
}
