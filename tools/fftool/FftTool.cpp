// fftool: the frequency-analysis cores on raw arrays, driven by a JSON file.
//
//   fftool fft <settings.json> <out.bin>
//       FftRadix2 of "re"/"im" (float64 files of 2^log2N values) in
//       "direction" (1 or -1): writes re then im (float64).
//   fftool window <settings.json> <out.bin>
//       MakeWindowFunction("type", "n"): float64 values.
//   fftool spectra <settings.json> <out.bin>
//       The FFT window's spectra of "waves" canvas waves ("values": float64,
//       waves x frameCount) over the range from "start", window "windowType",
//       T "samplingTime", then the band filter "bands" ([[lower, upper], ...],
//       "notch"): writes per wave re, im and the filtered real part (N float64
//       each); prints {"n", "dominant": [Hz ...], "peak"}.
//   fftool filter-pixels <settings.json> <out.bin>
//       A filtered copy of "frames" (int16, width x height x frameCount):
//       "mode" "fft" (N from "rangeFrames", frames x window, "bands", "notch")
//       or "pulse" (N the power of two not below the frame count, low-pass to
//       "cutoff" Hz); the ROI "rect" [x, y, w, h] is filtered, the rest
//       copied; "threads". Writes the int16 frames; prints {"n"}.
//   fftool autocorr <settings.json> <out.bin>
//       Autocorrelation of "values" (float64) over "n" lags: float64.
#include "analysis/frequency/Autocorrelation.h"
#include "analysis/frequency/FftBandMask.h"
#include "analysis/frequency/FftFilteredData.h"
#include "analysis/frequency/FftRadix2.h"
#include "analysis/frequency/FftSpectra.h"
#include "platform/GuardedMain.h"

#include "../common/ToolIo.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstring>
#include <string>
#include <vector>

namespace {

using toolio::Fail;
using toolio::WriteAll;

std::vector<double> ReadDoubles(const QString& path, std::size_t n)
{
    const QByteArray bytes = toolio::ReadAll(path, n * 8);
    if (std::size_t(bytes.size()) < n * 8)
        Fail("file too short: " + path.toStdString());
    std::vector<double> out(n);
    std::memcpy(out.data(), bytes.constData(), n * 8);  // the tests run little endian
    return out;
}

void WriteDoubles(const QString& path, const std::vector<double>& v)
{
    WriteAll(path, v.data(), v.size() * sizeof(double));
}

std::vector<FftBand> ReadBands(const QJsonObject& o)
{
    std::vector<FftBand> bands;
    for (const auto& b : o["bands"].toArray()) {
        const QJsonArray e = b.toArray();
        bands.push_back({float(e[0].toDouble()), float(e[1].toDouble())});
    }
    return bands;
}

void Fft(const QJsonObject& o, const QString& out)
{
    const int log2N = o["log2N"].toInt();
    if (log2N < 1 || log2N > 24)
        Fail("log2N out of range");
    const std::size_t n = std::size_t(1) << log2N;
    auto re = ReadDoubles(o["re"].toString(), n), im = ReadDoubles(o["im"].toString(), n);
    FftScratch scratch;
    FftRadix2(scratch, re.data(), im.data(), log2N, o["direction"].toInt(1));
    re.insert(re.end(), im.begin(), im.end());
    WriteDoubles(out, re);
}

void Window(const QJsonObject& o, const QString& out)
{
    const int n = o["n"].toInt();
    if (n < 2)
        Fail("n below 2");
    std::vector<double> w(static_cast<std::size_t>(n));
    MakeWindowFunction(o["type"].toInt(), n, w.data());
    WriteDoubles(out, w);
}

void Spectra(const QJsonObject& o, const QString& out)
{
    const int waves = o["waves"].toInt(1), frames = o["frameCount"].toInt();
    const int start = o["start"].toInt(0), end = o["end"].toInt(frames - 1);
    const auto all = ReadDoubles(o["values"].toString(), std::size_t(waves) * frames);
    FftSpectra s;
    s.SetWindowType(o["windowType"].toInt(0));
    s.Allocate(std::int64_t(end) - start + 1, waves, o["samplingTime"].toDouble(1.0));
    if (!s.Allocated())
        Fail("fewer than 2 samples");
    QJsonArray dominant;
    for (int w = 0; w < waves; ++w) {
        const std::vector<double> v(all.begin() + std::ptrdiff_t(w) * frames,
                                    all.begin() + std::ptrdiff_t(w + 1) * frames);
        s.ComputeCanvasWave(w, v, frames, start);
        dominant.append(s.DominantHz(w));
    }
    s.ApplyBands(ReadBands(o), o["notch"].toBool(false));
    std::vector<double> data;
    for (int w = 0; w < waves; ++w)
        for (const auto* a : {&s.Re(w), &s.Im(w), &s.FilteredRe(w)})
            data.insert(data.end(), a->begin(), a->end());
    WriteDoubles(out, data);
    toolio::PrintJson({{"n", s.N()}, {"dominant", dominant}, {"peak", s.PeakAmplitude()}});
}

void FilterPixels(const QJsonObject& o, const QString& out)
{
    const int w = o["width"].toInt(), h = o["height"].toInt(), frames = o["frameCount"].toInt();
    if (w <= 0 || h <= 0 || frames <= 0)
        Fail("bad size");
    const auto src = toolio::ReadWords(o["frames"].toString(), std::size_t(w) * h * frames,
                                       "frames file too short");
    auto dst = src;
    const QJsonArray r = o["rect"].toArray();
    const FftPixelRect rect{r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()};
    if (rect.x < 0 || rect.y < 0 || rect.x + rect.width > w || rect.y + rect.height > h)
        Fail("rect outside the frames");
    const double t = o["samplingTime"].toDouble(1.0);
    int n = 0, in = 0, outLen = 0;
    std::vector<double> window;
    std::vector<std::int16_t> mask;
    if (o["mode"].toString() == "pulse") {
        n = 1 << std::max(1, FftLog2Ceil(frames));
        in = outLen = frames;
        mask.resize(std::size_t(n));
        BuildBandMask(n, t, {{0.0f, float(o["cutoff"].toDouble())}}, false, mask.data());
    } else {
        n = FftSpectra::SizeForSamples(o["rangeFrames"].toInt(frames));
        if (n < 2)
            Fail("fewer than 2 samples");
        in = outLen = n;
        window.resize(std::size_t(n));
        MakeWindowFunction(o["windowType"].toInt(0), n, window.data());
        mask.resize(std::size_t(n));
        BuildBandMask(n, t, ReadBands(o), o["notch"].toBool(false), mask.data());
    }
    FilterPixelsByMask(src.data(), dst.data(), w, h, rect, n, in, outLen,
                       window.empty() ? nullptr : window.data(), mask.data(),
                       o["threads"].toInt(0));
    WriteAll(out, dst.data(), dst.size() * 2);
    toolio::PrintJson({{"n", n}});
}

void Autocorr(const QJsonObject& o, const QString& out)
{
    const int n = o["n"].toInt();
    const auto x = ReadDoubles(o["values"].toString(), std::size_t(o["count"].toInt(n)));
    WriteDoubles(out, Autocorrelation(x, n));
}

}  // namespace

static int Run(int argc, char** argv)
{
    toolio::toolName = "fftool";
    if (argc != 4)
        Fail("usage: fftool fft|window|spectra|filter-pixels|autocorr <settings.json> <out.bin>");
    const std::string cmd = argv[1];
    const QJsonObject o = toolio::ReadSettings(QString::fromLocal8Bit(argv[2]));
    const QString out = QString::fromLocal8Bit(argv[3]);
    if (cmd == "fft")
        Fft(o, out);
    else if (cmd == "window")
        Window(o, out);
    else if (cmd == "spectra")
        Spectra(o, out);
    else if (cmd == "filter-pixels")
        FilterPixels(o, out);
    else if (cmd == "autocorr")
        Autocorr(o, out);
    else
        Fail("unknown command " + cmd);
    return 0;
}

int main(int argc, char** argv)
{
    return platform::RunGuardedMain("fftool", [&] { return Run(argc, argv); });
}
