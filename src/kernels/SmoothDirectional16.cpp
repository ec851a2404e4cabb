#include "kernels/SmoothDirectional16.h"

#include <algorithm>
#include <cstring>

// Within [-8192, 8191] every pair sum, every difference from twice the
// centre and the winning sum fit 16 bits, so the row form's rule (the
// smallest |sum - 3a| below 1000, the lowest index among equals, else the
// first sum; the sum / 3 truncated toward zero) runs in 16-bit lanes.
// One pixel per 16-bit lane of V at a time.
namespace {

using Lanes16 = std::int16_t __attribute__((vector_size(32)));
using Lanes32 = std::int16_t __attribute__((vector_size(64)));

template <typename V>
inline __attribute__((always_inline)) bool SmoothRow16(const std::int16_t* up, const std::int16_t* mid,
                                                       const std::int16_t* down, int n, std::int16_t* out)
{
    constexpr int kLanes = int(sizeof(V) / 2);
#define QV_LOAD16(v, p) \
    V v;                \
    std::memcpy(&v, (p), sizeof v)
    // x + 8192 (wrapping) has neither of its two top bits set exactly when x
    // lies in [-8192, 8191]. The pieces' loads at k - 1 cover every column
    // but the last two, which are checked apart.
    V outside = {};
    for (const std::int16_t* r : {up, mid, down})
        outside[0] |= std::int16_t(r[n - 2] + 8192) | std::int16_t(r[n - 1] + 8192);
    out[0] = mid[0];
    out[n - 1] = mid[n - 1];
    // The last piece overlaps the one before it (it ends at column n - 2).
    for (int k = 1;; k += kLanes) {
        k = std::min(k, n - 1 - kLanes);
        QV_LOAD16(a, mid + k);
        QV_LOAD16(n00, up + k - 1);
        QV_LOAD16(n01, up + k);
        QV_LOAD16(n02, up + k + 1);
        QV_LOAD16(n10, mid + k - 1);
        QV_LOAD16(n12, mid + k + 1);
        QV_LOAD16(n20, down + k - 1);
        QV_LOAD16(n21, down + k);
        QV_LOAD16(n22, down + k + 1);
        outside |= (n00 + std::int16_t(8192)) | (n10 + std::int16_t(8192)) | (n20 + std::int16_t(8192));
        const V a2 = a + a;
        auto distance = [&](V pair) {
            const V d = pair - a2;
            return d < 0 ? -d : d;
        };
        // The first sum is also the one taken when none is near enough, so
        // it only sets the distance to beat; the last one needs no distance
        // kept after it.
        V chosen = n00 + n22, best = {};
        best += std::int16_t(1000);
        best = distance(chosen) < best ? distance(chosen) : best;
#define QV_CONSIDER(pairSum)                    \
    {                                           \
        const V pair = (pairSum);               \
        const V ad = distance(pair);            \
        const V take = ad < best;               \
        best = take ? ad : best;                \
        chosen = take ? pair : chosen;          \
    }
        QV_CONSIDER(n10 + n12)
        QV_CONSIDER(n02 + n20)
        QV_CONSIDER(n01 + n21)
        QV_CONSIDER(n01 + n10)
        QV_CONSIDER(n21 + n10)
        QV_CONSIDER(n01 + n12)
#undef QV_CONSIDER
        {
            const V pair = n21 + n12;
            chosen = distance(pair) < best ? pair : chosen;
        }
        const V smoothed = (chosen + a) / 3;
        std::memcpy(out + k, &smoothed, sizeof smoothed);
        if (k == n - 1 - kLanes)
            break;
    }
    std::int16_t any = 0;
    for (int l = 0; l < kLanes; ++l) any |= outside[l];
    return (any & std::int16_t(0xC000)) == 0;
#undef QV_LOAD16
}

}  // namespace

// Thirty-two pixels at a time where the row is long enough (one instruction
// each where the processor has 64-byte vectors), else sixteen.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"), flatten)) bool SmoothDirectional3x3Row16(
    const std::int16_t* up, const std::int16_t* mid, const std::int16_t* down, int n, std::int16_t* out)
{
    if (n - 2 >= 32)
        return SmoothRow16<Lanes32>(up, mid, down, n, out);
    if (n - 2 >= 16)
        return SmoothRow16<Lanes16>(up, mid, down, n, out);
    return false;
}

