// Phase maps by the Hilbert transform: the analytic signal of a pixel's wave
// (what FFT, weights 1, 2 .. 2, 1, 0 .. 0 and inverse FFT give: the wave
// itself as the real part, its Hilbert transform as the imaginary part, made
// by FftAnalyticSignal on real-input transforms), the instantaneous phase
// atan2(Re, Im) of every active pixel at every sample as a palette index, the
// frame pictures and the AVI movie of all frames. No widgets.
#pragma once

#include "data/FrameCopy.h"

#include <cstdint>
#include <string>
#include <vector>

class DibBuffer;
struct ColorTable;
namespace exporting {
struct AviCompression;
}
struct RmGeometry;
struct RmInfoBlock;

// N of a display range S..E: the smallest power of two not below E - S + 1
// (100 frames: 128); 1 for one frame, 0 for none.
int PhaseMapFftSize(int startFrame, int endFrame);

// The analytic signal of n = 2^log2N real samples (input zero-padded or cut
// to n): re is the input itself, im its Hilbert transform, with the
// arithmetic of the map (FftAnalyticSignal), so the clicked pixel's wave and
// the map agree.
void AnalyticSignal(const std::vector<double>& input, int log2N, std::vector<double>& re,
                    std::vector<double>& im);

// The clicked pixel: input[i] = values[S + i] while S + i < E, else 0; the
// analytic signal and the plot scale d (the largest of 0 and the largest
// input value, or the magnitude of the smallest when larger).
struct PixelPhase {
    std::vector<double> re, im;
    double plotScale = 0;
};
PixelPhase ComputePixelPhase(const std::vector<double>& values, int startFrame, int endFrame, int n);

// The display block the phase windows compute their waves with: the
// measurement's, with the time-scale, "zero", frame-line, amplitude-label and
// pointer-line switches off, the threshold line on and the dF/F flags 0.
RmInfoBlock PhaseBlock(const RmInfoBlock& info);

// The palette index of a phase: trunc((phase + 3.14159265) x 255 / 6.2831853 + 0.5).
std::uint8_t PhaseIndex(double phase);

// index[k x step] = PhaseIndex(atan2(re[k], im[k])) for k = 0 .. n - 1,
// exactly, with most angles from a faster evaluation than the library's.
void PhaseIndexRow(const double* re, const double* im, int n, std::uint8_t* index,
                   std::size_t step);

// Every pixel's phase per frame, stored as palette indices (n x H x W) with
// the active mask (H x W).
struct PhaseCube {
    int n = 0, width = 0, height = 0;
    // (k x H + row) x W + column; sized without zeroing, every index is
    // written by the computation (by all threads).
    std::vector<std::uint8_t, rm::DefaultInitAllocator<std::uint8_t>> index;
    std::vector<std::uint8_t> active;
    // The phases of one frame when asked for (csvFrame), row-major; others absent.
    std::vector<double> framePhases;
    // The pixels' waves of the last computation, reused by the next one.
    std::vector<double> waves;
};

// The map of all pixels. A pixel is active when its level trunc(f v[k] / 32)
// reaches +-c for some frame S <= k < E, with c = trunc(threshold x G /
// imageGain) and f = trunc(G), negated unless the invert switch is on (G: the
// clicked wave's vertical scale; threshold, image gain, switch: `info`). An
// active pixel's input is v[k] for k < E from frame 0, else 0. Waves are
// computed with `block`. An image gain of 0 leaves every pixel inactive.
// Parallel, the same as serial.
void ComputePhaseCube(const std::int16_t* frames, const std::int16_t* background,
                      const RmGeometry& geometry, const RmInfoBlock& block, const RmInfoBlock& info,
                      double verticalScale, PhaseCube& cube, int csvFrame = -1);

// Frame k: active pixels in their palette entry, others black; ROI row 0 at
// the top of the W x H picture.
void RenderPhaseFrame(const PhaseCube& cube, int k, const ColorTable& palette, DibBuffer& image);

// All frames as a 24-bit AVI at 10 frames per second, uncompressed unless an
// encoder is named. The error messages VIEW 160 to 164 are shown on failure.
bool WritePhaseAvi(const PhaseCube& cube, const ColorTable& palette, const std::string& path,
                   const std::string& encoder = "");
// The same with the user's compressor choice.
bool WritePhaseAvi(const PhaseCube& cube, const ColorTable& palette, const std::string& path,
                   const exporting::AviCompression& compression);
