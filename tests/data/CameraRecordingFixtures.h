// Small camera recordings written by the tests from the documented layouts,
// and a measurement loader that answers "Read condensed data" like a user.
#pragma once

#include "data/CRmData.h"
#include "data/DataDialogs.h"
#include "data/DataSettings.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace camfix {

namespace fs = std::filesystem;

constexpr int kW = 128, kH = 100;
constexpr std::size_t kFrameValues = std::size_t(kW) * kH;
constexpr std::size_t kFrameBytes = kFrameValues * 2;

inline void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    testenv::WriteFile(path, bytes);
}

inline void PutI16(std::vector<std::uint8_t>& b, std::size_t at, std::int16_t v)
{
    b[at] = std::uint8_t(std::uint16_t(v) & 0xFF);
    b[at + 1] = std::uint8_t(std::uint16_t(v) >> 8);
}

inline void WriteInt16(const fs::path& path, const std::vector<std::int16_t>& values)
{
    std::vector<std::uint8_t> b(values.size() * 2);
    for (std::size_t i = 0; i < values.size(); ++i) PutI16(b, 2 * i, values[i]);
    WriteBytes(path, b);
}

// A frame file of `frames` Sarnex frames (frame slots for dual files) that is
// all zero except the first two values of each slot: file id and slot index.
// The file is sparse, so even hundreds of them cost little.
inline void WriteTaggedRsd(const fs::path& path, int frames, int fileId, int firstTag = 0)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0)
        return;
    (void)!::ftruncate(fd, off_t(frames) * off_t(kFrameBytes));
    for (int p = 0; p < frames; ++p) {
        std::vector<std::uint8_t> tag(4);
        PutI16(tag, 0, std::int16_t(fileId));
        PutI16(tag, 2, std::int16_t(firstTag + p));
        (void)!::pwrite(fd, tag.data(), 4, off_t(p) * off_t(kFrameBytes));
    }
    ::close(fd);
}

// A header with the given key lines and list; lines end in CR LF.
inline fs::path WriteRsh(const fs::path& folder, const std::string& name,
                         const std::vector<std::string>& keys,
                         const std::optional<std::string>& rsm, const std::vector<std::string>& rsd)
{
    std::string text;
    for (const auto& k : keys) text += k + "\r\n";
    if (rsm) {
        text += "Data-File-List\r\n" + *rsm + "\r\n";
        for (const auto& r : rsd) text += r + "\r\n";
    }
    const fs::path p = folder / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

// The unique shared-memory name of the next measurement.
inline std::string NextMappingName()
{
    static std::atomic<int> counter{0};
    return "camtest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Answers "Read condensed data" with a fixed span (or cancels) and counts.
class AnswerDialogs : public DataDialogs {
public:
    std::optional<CondensedReadRequest> answer;
    int asked = 0;
    CondensedReadRequest seen;
    bool AskCondensedRead(CondensedReadRequest& r) override
    {
        ++asked;
        seen = r;
        if (!answer)
            return false;
        r.startFrame = answer->startFrame;
        r.endFrame = answer->endFrame;
        r.step = answer->step;
        return true;
    }
    bool AskFrameRange(FrameRangeRequest&) override { return false; }
};

// Installs the dialogs, a memory limit and "Data full mode" while alive.
class ScopedLoadSettings {
public:
    explicit ScopedLoadSettings(int maxMemMb = 256, bool fullMode = false)
        : m_oldMem(GetMaxMemSizeMb()), m_oldFull(GetDataFullMode())
    {
        SetMaxMemSizeMb(maxMemMb);
        SetDataFullMode(fullMode);
        m_oldDialogs = SetDataDialogs(&dialogs);
    }
    ~ScopedLoadSettings()
    {
        SetDataDialogs(m_oldDialogs);
        SetMaxMemSizeMb(m_oldMem);
        SetDataFullMode(m_oldFull);
    }
    AnswerDialogs dialogs;

private:
    int m_oldMem;
    bool m_oldFull;
    DataDialogs* m_oldDialogs = nullptr;
};

// A measurement for the path with a unique mapping name, loaded.
struct Loaded {
    std::unique_ptr<CRmData> data;
    std::int32_t result = 0;
    std::vector<std::string> messages;
};

inline Loaded Load(const fs::path& path, int camera = 0, bool limit2048 = false)
{
    msg::ScopedMessageCapture capture;
    Loaded l;
    l.data = std::make_unique<CRmData>(path.string());
    l.data->m_info.mappingName = NextMappingName();
    l.data->m_limit2048 = limit2048 ? 1 : 0;
    l.result = l.data->Load(camera);
    l.messages = capture.Messages();
    return l;
}

inline const std::int16_t* Frame(const CRmData& d, int k)
{
    return d.m_frames + std::size_t(k) * std::size_t(d.m_geometry.width) * d.m_geometry.height;
}

}  // namespace camfix
