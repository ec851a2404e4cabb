// The size and time change of a measurement, in place, by its size-change
// record (m_resizeSettings): a new image size resampled from the old image,
// and a new frame count or sampling time interpolated or integrated in time.
//
// Both changes are made as one transaction: the new frame store is created
// under a fresh mapping name and filled from the old store, which stays
// mapped and untouched until the new one is complete; only then is the old
// store released and the new name taken. A failure therefore leaves the
// measurement as it was, and a section that another program still maps is
// never created again under its old name.
#include "data/CRmData.h"

#include "data/CheckedStore.h"
#include "data/DataSettings.h"
#include "platform/HugePages.h"
#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"
#include "platform/SharedSection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

using platform::SharedSection;

constexpr std::size_t kMaxNameLength = 79;

std::string CutUtf8(const std::string& s, std::size_t n)
{
    if (s.size() <= n)
        return s;
    std::size_t end = n;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

// A mapping name of the same stem whose two sections do not exist: the stem
// (the name without a "~<number>" it got from an earlier change) followed by
// "~1", "~2", ...
std::string FreshMappingName(const std::string& current)
{
    std::string stem = current;
    const auto tilde = stem.rfind('~');
    if (tilde != std::string::npos && tilde + 1 < stem.size() &&
        std::all_of(stem.begin() + std::ptrdiff_t(tilde) + 1, stem.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
        stem.resize(tilde);
    for (int n = 1; n < 100000; ++n) {
        const std::string suffix = "~" + std::to_string(n);
        const std::string name = CutUtf8(stem, kMaxNameLength - suffix.size()) + suffix;
        if (!SharedSection::Exists(name) && !SharedSection::Exists(name + "back"))
            return name;
    }
    return {};
}

// Texts of the section failures of one operation.
struct StoreMessages {
    const char* backCreate;  // followed by the mapping name
    const char* backMap;
    const char* framesCreate;  // followed by the mapping name
    const char* framesMap;
};

constexpr StoreMessages kImageMessages{
    "Error[RM 0316]:Shared Memory can not create for BcakImage!\n ",
    "Error[RM 0317]:Shared Memory can not Mappinng for BcakImage!",
    "Error[RM 0318]:Shared Memory can not create for DiffData!\n",
    "Error[RM 0319]:Shared Memory can not Mappinng for DiffData!"};
constexpr StoreMessages kTimeMessages{
    "Error[RM 0316]:Shared Memory can not create for BcakImage!\n ",
    "Error[RM 0317]:Shared Memory can not Mappinng for BcakImage!",
    "Error[RM 0321]:Shared Memory can not create for DiffData!\n ",
    "Error[RM 0322]:Shared Memory can not Mappinng for DiffData!"};

// A new frame store (both sections, zero-filled, not yet published) under a
// fresh name.
struct NewStore {
    std::string name;
    std::unique_ptr<SharedSection> back, frames;
    std::int16_t* Back() { return reinterpret_cast<std::int16_t*>(back->WritableData()); }
    std::int16_t* Frames() { return reinterpret_cast<std::int16_t*>(frames->WritableData()); }
};

bool CreateStore(const std::string& currentName, std::uint64_t backBytes, std::uint64_t frameBytes,
                 const StoreMessages& texts, NewStore& out)
{
    out.name = FreshMappingName(currentName);
    const std::string& shown = out.name.empty() ? currentName : out.name;
    SharedSection::Error err = SharedSection::Error::None;
    // Each section is addressed with a 32-bit size.
    const bool fits = frameBytes > 0 && frameBytes <= std::numeric_limits<std::uint32_t>::max();
    if (!fits) {
        msg::Report(texts.framesCreate + shown);
        return false;
    }
    // The memory limit of every new frame store (CRmData::AllocateFrames):
    // a change recorded in a file may ask for any size, and the dialog's
    // changes are made in stores that are held to it.
    const std::uint64_t limit = std::uint64_t(std::max(0, GetMaxMemSizeMb())) * 1048576u;
    if (backBytes + frameBytes > limit) {
        msg::Report("Error[RM 0280]: Memory Size Error!\n" + currentName + "\nGo [utility]-[memory control]");
        return false;
    }
    if (!out.name.empty())
        out.back = SharedSection::Reserve(out.name + "back", std::size_t(backBytes), &err);
    if (!out.back) {
        msg::Report(err == SharedSection::Error::MapFailed ? std::string(texts.backMap)
                                                           : texts.backCreate + shown);
        return false;
    }
    out.frames = SharedSection::Reserve(out.name, std::size_t(frameBytes), &err);
    if (!out.frames) {
        out.back.reset();
        msg::Report(err == SharedSection::Error::MapFailed ? std::string(texts.framesMap)
                                                           : texts.framesCreate + shown);
        return false;
    }
    return true;
}

bool PositiveFinite(float v)
{
    return std::isfinite(v) && v > 0;
}

// Time-integration plan: what each new frame (or analog sample) is made of.
struct Part {
    std::int32_t old;  // old frame or sample
    float weight;      // < 0: the whole old value is added
};

// The integration over time with r old frames per new frame (r > 1): new
// frame j gets the rest of a partly used old frame, then whole old frames,
// then a fraction of the next; the plan stops when the old frames run out.
std::vector<std::vector<Part>> IntegrationPlan(std::int32_t oldCount, std::int32_t newCount,
                                               float r)
{
    std::vector<std::vector<Part>> plan(std::size_t(std::max(0, newCount)));
    std::int32_t p = 0;
    float q = 0;
    for (std::int32_t j = 0; j < newCount; ++j) {
        auto& parts = plan[std::size_t(j)];
        float rest = r;
        if (q != 0) {
            parts.push_back({p, q});
            ++p;
            rest = r - q;
        }
        if (p >= oldCount)
            break;
        const auto whole = std::int32_t(rest);
        for (std::int32_t k = 0; k < whole && p < oldCount; ++k) parts.push_back({p++, -1.0f});
        if (p >= oldCount)
            break;
        const float phi = rest - float(whole);
        q = 0;
        if (phi != 0) {
            parts.push_back({p, phi});
            q = 1 - phi;
        }
    }
    return plan;
}

inline std::int16_t AddPart(std::int16_t acc, std::int16_t v, float weight)
{
    const std::int32_t add = weight < 0 ? std::int32_t(v) : std::int32_t(float(v) * weight);
    return rm::Wrap16(std::int32_t(acc) + add);
}

// AddPart over a whole frame in vector lanes. The first part of a new frame
// adds to 0 and so writes the fresh frame without reading it first.
void AddPartFrame(std::int16_t* out, const std::int16_t* a, std::uint64_t n, float weight,
                  bool first)
{
    if (weight < 0) {
        if (first) {
            std::copy(a, a + n, out);
            return;
        }
#pragma omp simd
        for (std::uint64_t p = 0; p < n; ++p) out[p] = rm::Wrap16(std::int32_t(out[p]) + a[p]);
        return;
    }
    // |v x weight| < 32769 for a weight below 1: the conversion is exact.
    if (first) {
#pragma omp simd
        for (std::uint64_t p = 0; p < n; ++p)
            out[p] = rm::Wrap16(std::int32_t(float(a[p]) * weight));
        return;
    }
#pragma omp simd
    for (std::uint64_t p = 0; p < n; ++p)
        out[p] = rm::Wrap16(std::int32_t(out[p]) + std::int32_t(float(a[p]) * weight));
}

}  // namespace

const char* const CRmData::kSizeChangeRefusal =
    "Error[RM 0325]: Data size modify: the size, frame count or sampling time is not valid";

// ---- image size -------------------------------------------------------------

std::int32_t CRmData::ApplyImageSizeChange()
{
    RmGeometry& g = m_geometry;
    const RmResizeSettings& s = m_resizeSettings;
    const std::int32_t tw = s.sizeMode == 1 ? g.origRoiWidth : s.width;
    const std::int32_t th = s.sizeMode == 1 ? g.origRoiHeight : s.height;
    // "As loaded" needs the as-loaded size; a reader that records none keeps
    // the size it read.
    // An empty region has nothing to resample from: it keeps its size.
    if ((tw == g.roiWidth && th == g.roiHeight) ||
        (s.sizeMode == 1 && (g.origRoiWidth <= 0 || g.origRoiHeight <= 0)) || g.roiWidth <= 0 ||
        g.roiHeight <= 0)
        return 1;
    const bool replicate = s.method == 3;
    if (tw <= 0 || th <= 0 || !m_frames || g.roiX < 0 || g.roiY < 0 ||
        g.roiX + g.roiWidth > g.width || g.roiY + g.roiHeight > g.height ||
        (replicate && (tw < g.roiWidth || th < g.roiHeight))) {
        msg::Report(kSizeChangeRefusal);
        return 0;
    }

    const std::uint64_t image = std::uint64_t(tw) * std::uint64_t(th);
    NewStore store;
    if (!CreateStore(m_info.mappingName, image * 2, image * 2 * g.frameCount, kImageMessages,
                     store))
        return 0;

    const float fx = float(tw) / float(g.roiWidth), fy = float(th) / float(g.roiHeight);
    switch (s.method) {
        case 0:
            StretchFromBuffers(tw, th, m_background, m_frames, fx, fy, store.Back(),
                               store.Frames());
            break;
        case 1:
        case 2: {
            const float k = s.method == 1 ? std::max(fx, fy) : std::min(fx, fy);
            FitFromBuffers(tw, th, m_background, m_frames, k, k, store.Back(), store.Frames());
            break;
        }
        default:
            ReplicateFromBuffers(tw, th, m_background, m_frames, store.Back(), store.Frames());
            break;
    }

    ReleaseFrames();
    m_backgroundMapping = std::move(store.back);
    m_frameMapping = std::move(store.frames);
    m_frames = reinterpret_cast<std::int16_t*>(m_frameMapping->WritableData());
    m_background = reinterpret_cast<std::int16_t*>(m_backgroundMapping->WritableData());
    m_info.mappingName = store.name;
    m_frameBytes = std::uint32_t(image * 2 * g.frameCount);
    g.width = g.roiWidth = std::int16_t(tw);
    g.height = g.roiHeight = std::int16_t(th);
    g.roiX = g.roiY = 0;
    m_info.pointScale = 1;
    RebindCanvasObjects();
    return 1;
}

// ---- frame count and sampling time -----------------------------------------

std::int32_t CRmData::ApplyFrameTimeChange()
{
    RmGeometry& g = m_geometry;
    const RmResizeSettings& s = m_resizeSettings;
    const std::int32_t F = g.frameCount;
    const float d = g.samplingTime;
    if ((s.timeMode == 1 && F == g.origFrameCount) || (s.timeMode == 0 && F == s.frameCount) ||
        (s.timeMode == 2 && d == s.samplingTime) ||
        (s.timeMode == 1 && (g.origFrameCount == 0 || !PositiveFinite(g.origSamplingTime))))
        return 1;

    std::int64_t n = 0;
    float b = 0;
    if (s.timeMode == 0) {
        n = s.frameCount;
        b = n > 0 ? float(F) * d / float(n) : 0;
    } else if (s.timeMode == 1) {
        n = g.origFrameCount;
        b = g.origSamplingTime;
    } else if (s.timeMode == 2) {
        b = s.samplingTime;
        const float q = PositiveFinite(b) ? float(F) * d / b : 0;
        n = std::isfinite(q) && q < 65536.0f ? std::int64_t(q) : 0;
    }
    // The size-change dialog makes 1 to 65535 frames over the same time as
    // the F it starts from, so the frames it makes are at most 65535 times
    // longer or shorter than the old ones; a recorded change beyond that (a
    // canvas or file may carry any as-loaded values) is refused like any
    // other change the dialog cannot make.
    constexpr double kMaxRatio = 65535.0;
    const double ratio = PositiveFinite(b) && PositiveFinite(d) ? double(b) / double(d) : 0.0;
    if (n <= 0 || n > 65535 || F <= 0 || !(ratio >= 1.0 / kMaxRatio && ratio <= kMaxRatio) ||
        !m_frames) {
        msg::Report(kSizeChangeRefusal);
        return 0;
    }
    const auto N = std::int32_t(n);

    // The analog data first: its buffers are ordinary memory.
    const std::int32_t C = std::max<std::int32_t>(0, m_analogLayout.channelCount);
    const std::int32_t S = std::max<std::int32_t>(0, m_analogLayout.samplesPerFrame);
    const std::int32_t Fa = m_analogLayout.frameCount;
    std::vector<std::int16_t> oldAnalog, newAnalog;
    try {
        oldAnalog = m_analogData;
    } catch (const std::bad_alloc&) {
        msg::Report("Error[RM 0323]: Memory Error for Data size modify");
        return 0;
    }
    try {
        newAnalog.assign(std::size_t(C) * std::size_t(N) * std::size_t(S), 0);
    } catch (const std::bad_alloc&) {
        msg::Report("Error[RM 0324]: Memory Error for Aux-Data");
        return 0;
    }

    const std::uint64_t image = std::uint64_t(g.width) * std::uint64_t(g.height);
    NewStore store;
    if (!CreateStore(m_info.mappingName, image * 2, image * 2 * std::uint64_t(N), kTimeMessages,
                     store))
        return 0;
    std::copy(m_background, m_background + image, store.Back());
    std::int16_t* dst = store.Frames();
    const std::int16_t* old = m_frames;
    const float r = b / d;
    // New frames in runs that fill whole huge pages of the new store.
    const std::int64_t run = std::int64_t(platform::ItemsPerHugePage(image * 2));

    if (b <= d) {
        // Interpolation: new frame i lies at i x b ms between two old frames.
        struct Source {
            std::int32_t e;
            float f;
        };
        std::vector<Source> src;
        for (std::int32_t i = 0; i < N; ++i) {
            const float t = float(i) * b;
            const auto e = std::int32_t(t / d);
            const float f = (t - float(e) * d) / d;
            if (e >= F)
                break;
            src.push_back({e, (f == 0 || e + 1 >= F) ? 0.0f : f});
            if (e + 1 >= F)
                break;  // later new frames stay 0
        }
        const std::ptrdiff_t count = std::ptrdiff_t(src.size());
#pragma omp parallel for schedule(dynamic, run) if (platform::ParallelPays(count, double(image) * platform::kNsPerSampleFiltered))
        for (std::ptrdiff_t i = 0; i < count; ++i) {
            const Source sc = src[std::size_t(i)];
            const std::int16_t* a = old + std::size_t(sc.e) * image;
            std::int16_t* out = dst + std::size_t(i) * image;
            if (sc.f == 0) {
                std::copy(a, a + image, out);
                continue;
            }
            const std::int16_t* c = a + image;
            const float f = sc.f, gf = 1 - sc.f;
            // |a x (1 - f) + c x f| < 32769: the truncation needs no range check.
#pragma omp simd
            for (std::uint64_t p = 0; p < image; ++p)
                out[p] = std::int16_t(std::int32_t(float(a[p]) * gf + float(c[p]) * f));
        }
    } else {
        const auto plan = IntegrationPlan(F, N, r);
#pragma omp parallel for schedule(dynamic, run) if (platform::ParallelPays(N, double(image) * platform::kNsPerSampleFiltered))
        for (std::int32_t j = 0; j < N; ++j) {
            std::int16_t* out = dst + std::size_t(j) * image;
            bool first = true;
            for (const Part& part : plan[std::size_t(j)]) {
                AddPartFrame(out, old + std::size_t(part.old) * image, image, part.weight, first);
                first = false;
            }
        }
    }

    // Analog channels: one sequence of Fa x S samples per channel, spaced
    // d / S ms, becomes N x S samples spaced b / S ms.
    if (C > 0 && S > 0 && Fa > 0) {
        const std::int64_t oldLen = std::int64_t(Fa) * S, newLen = std::int64_t(N) * S;
        for (std::int32_t ch = 0; ch < C; ++ch) {
            const std::size_t oBase = std::size_t(ch) * std::size_t(oldLen);
            if (oBase + std::size_t(oldLen) > oldAnalog.size())
                break;
            const std::int16_t* o = oldAnalog.data() + oBase;
            std::int16_t* nv = newAnalog.data() + std::size_t(ch) * std::size_t(newLen);
            if (b <= d) {
                const float ds = d / float(S);
                for (std::int64_t j = 0; j < newLen; ++j) {
                    const float t = float(j) * b / float(S);
                    const auto m = std::int64_t(t / ds);
                    if (m >= oldLen)
                        break;
                    if (m + 1 >= oldLen) {
                        nv[j] = o[m];
                        break;  // the rest of the channel stays 0
                    }
                    const float gq = (t - float(m) * ds) / ds;
                    nv[j] = gq == 0 ? o[m]
                                    : rm::StoreInt16(float(o[m]) * (1 - gq) + float(o[m + 1]) * gq);
                }
            } else {
                const auto plan = IntegrationPlan(std::int32_t(oldLen), std::int32_t(newLen), r);
                for (std::int64_t j = 0; j < newLen; ++j)
                    for (const Part& part : plan[std::size_t(j)])
                        nv[j] = AddPart(nv[j], o[part.old], part.weight);
            }
        }
    }

    ReleaseFrames();
    m_backgroundMapping = std::move(store.back);
    m_frameMapping = std::move(store.frames);
    m_background = reinterpret_cast<std::int16_t*>(m_backgroundMapping->WritableData());
    m_frames = reinterpret_cast<std::int16_t*>(m_frameMapping->WritableData());
    m_info.mappingName = store.name;
    m_frameBytes = std::uint32_t(image * 2 * std::uint64_t(N));
    m_analogData = std::move(newAnalog);

    if (b > d)
        g.averaging *= r;
    g.frameCount = std::uint16_t(N);
    g.samplingTime = b;
    m_analogLayout.frameCount = std::uint16_t(N);
    m_info.endFrame = std::uint16_t(N - 1);
    // A start frame past the new end would point the displays beyond the store.
    m_info.startFrame = std::min<std::uint16_t>(m_info.startFrame, m_info.endFrame);
    for (auto& cursor : m_info.frameCursors) {
        if (cursor < 0)
            break;
        if (cursor >= N)
            cursor = N - 1;
    }
    RebindCanvasObjects();
    return 1;
}

std::int32_t CRmData::ApplySavedSizeChange()
{
    if (ApplyImageSizeChange() == 0)
        return 0;
    return ApplyFrameTimeChange() == 0 ? 0 : 1;
}
