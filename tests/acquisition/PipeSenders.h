// Recordings as the cameras' acquisition programs send them, and a sender
// that connects to a receiver's sockets: the fixtures of the receiver tests.
// Byte layouts: docs/FORMATS.md ("Recordings handed to the receivers").
#pragma once

#include "acquisition/PipeRecordings.h"
#include "data/RmRecords.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace pipefx {

using acq::kReceivedNameBytes;
using acq::kSarnexBlockBytes;

using Bytes = std::vector<std::uint8_t>;
inline constexpr std::size_t kBlockValues = kSarnexBlockBytes / 2;

struct MemorySource : acq::ByteSource {
    Bytes bytes;
    std::size_t at = 0;
    bool Read(void* out, std::size_t n) override
    {
        if (bytes.size() - at < n)
            return false;
        std::memcpy(out, bytes.data() + at, n);
        at += n;
        return true;
    }
};

inline void PutI32(Bytes& b, std::size_t at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}

inline void AppendI16(Bytes& b, const std::vector<std::int16_t>& v)
{
    for (std::int16_t x : v) {
        b.push_back(std::uint8_t(std::uint16_t(x) & 0xff));
        b.push_back(std::uint8_t(std::uint16_t(x) >> 8));
    }
}

// A Sarnex block whose values all tell its number.
inline std::vector<std::int16_t> Block(int tag) { return std::vector<std::int16_t>(kBlockValues, std::int16_t(tag)); }

// The sampling time in 0.1 ms (5: 0.5 ms); `average` acquisitions a frame.
inline Bytes SarnexInfo(const std::string& name, std::int32_t mode, std::int32_t pageFrames,
                 std::int32_t dual = 0, std::int32_t sampleTime = 5, std::int32_t average = 3)
{
    Bytes b(SarnexAcqInfo::kSize, 0);
    PutI32(b, 0, sampleTime);
    PutI32(b, 4, mode);
    PutI32(b, 16, pageFrames);
    PutI32(b, 20, average);
    PutI32(b, 84, dual);
    std::memcpy(b.data() + 156, name.data(), name.size());
    const std::string date = "2026/12/14 10:11:12 and more";
    std::memcpy(b.data() + 692, date.data(), 20);  // no terminator in the field
    return b;
}

// Reference tag 100, frame k tag k + 1.
inline Bytes SarnexSingle(const std::string& name, std::int32_t mode, std::int32_t n,
                          std::int32_t sampleTime = 5, std::int32_t average = 3)
{
    Bytes b = SarnexInfo(name, mode, n, 0, sampleTime, average);
    AppendI16(b, Block(100));
    for (int k = 0; k < n; ++k) AppendI16(b, Block(k + 1));
    return b;
}

// First block 99; camera A frame k tag 10 + k, camera B 50 + k.
inline Bytes SarnexDual(const std::string& name, std::int32_t mode, std::int32_t pageFrames,
                        std::int32_t sampleTime = 5, std::int32_t average = 3)
{
    Bytes b = SarnexInfo(name, mode, pageFrames, 3, sampleTime, average);
    AppendI16(b, Block(99));
    for (int k = 0; k < pageFrames / 2; ++k) {
        AppendI16(b, Block(10 + k));
        AppendI16(b, Block(50 + k));
    }
    return b;
}

// A data body of a w x h image with f frames and c analog channels of s
// samples, its frames `sampling` ms apart, each the sum of `averaging`
// acquisitions.
inline Bytes Body(std::int16_t w, std::int16_t h, std::uint16_t f, std::int16_t c, std::int16_t s,
           std::int16_t unsignedDisplay = 0, std::int16_t roiW = -1, float sampling = 1.0f,
           float averaging = 1.0f)
{
    RmGeometry g;
    g.samplingTime = g.origSamplingTime = sampling;
    g.averaging = averaging;
    g.width = w;
    g.height = h;
    g.roiWidth = roiW < 0 ? w : roiW;
    g.roiHeight = h;
    g.frameCount = g.origFrameCount = f;
    g.valueScale = 1;
    RmAnalogLayout a;
    a.channelCount = c;
    a.samplesPerFrame = s;
    RmInfoBlock info;
    info.title = "sent title";
    info.displayName = "sent display";
    info.unsignedDisplay = unsignedDisplay;
    Bytes b(RmGeometry::kSize + RmAnalogLayout::kSize + RmInfoBlock::kSize);
    g.Pack(std::span(b).subspan(0, RmGeometry::kSize));
    a.Pack(std::span(b).subspan(RmGeometry::kSize, RmAnalogLayout::kSize));
    info.Pack(std::span(b).subspan(RmGeometry::kSize + RmAnalogLayout::kSize));
    const std::size_t image = std::size_t(w > 0 ? w : 0) * std::size_t(h > 0 ? h : 0);
    std::vector<std::int16_t> v(image * (1 + f) + std::size_t(f) * std::size_t(s) * std::size_t(c));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::int16_t(i % 1000 - 500);
    AppendI16(b, v);
    return b;
}

// A body that claims 32,000 channels of 32,000 samples a frame (4 GB), without them.
inline Bytes HugeAnalog()
{
    Bytes b = Body(8, 6, 2, 0, 0);
    b[RmGeometry::kSize + 0] = b[RmGeometry::kSize + 2] = 0x00;
    b[RmGeometry::kSize + 1] = b[RmGeometry::kSize + 3] = 0x7d;  // 32,000
    return b;
}

inline Bytes HxRecording(bool hx05, const std::vector<std::pair<std::string, Bytes>>& items)
{
    Bytes b(hx05 ? 1172 + 1068 : 152 + 534, 0);
    b[0] = 7;  // a recognisable first header byte
    Bytes n(4, 0);
    PutI32(n, 0, std::int32_t(items.size()));
    b.insert(b.end(), n.begin(), n.end());
    for (const auto& [name, body] : items) {
        Bytes field(kReceivedNameBytes, 0);
        std::memcpy(field.data(), name.data(), name.size());
        b.insert(b.end(), field.begin(), field.end());
        b.insert(b.end(), body.begin(), body.end());
    }
    return b;
}

inline int Connect(int type, const std::filesystem::path& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const int fd = ::socket(AF_UNIX, type, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Sender {
    int stream = -1;
    int event = -1;
    Sender(const std::filesystem::path& streamPath, const std::filesystem::path& eventPath)
        : stream(Connect(SOCK_STREAM, streamPath)), event(Connect(SOCK_DGRAM, eventPath))
    {
    }
    ~Sender()
    {
        ::close(stream);
        ::close(event);
    }
    void Send(const Bytes& recording)
    {
        ASSERT_EQ(::send(event, "!", 1, 0), 1);
        std::size_t at = 0;
        while (at < recording.size()) {
            const ssize_t w = ::send(stream, recording.data() + at, recording.size() - at, MSG_NOSIGNAL);
            ASSERT_GT(w, 0);
            at += std::size_t(w);
        }
    }
};

}  // namespace pipefx
