// A measurement made in memory for the main window's tests and put onto the
// canvas, where it becomes current.
#pragma once

#include "analysis/activation/ActivationFixture.h"
#include "data/CRmData.h"
#include "view/gui/CTarqoView.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace apptest {

// A W x H x F measurement titled prefix + process id + "_" + stem (its path
// /tmp/<prefix>/<title>.gsd), value(k, p) at frame k and pixel p (row by
// row); returns the canvas's current measurement after adding it.
inline CRmData* AddMeasurement(CTarqoView& view, const std::string& prefix, const std::string& stem, int W,
                               int H, int F, const std::function<std::int16_t(int, int)>& value)
{
    const std::string title = prefix + std::to_string(::getpid()) + "_" + stem;
    auto d = std::make_unique<CRmData>("/tmp/" + prefix + "/" + title + ".gsd");
    d->m_extension = ".gsd";
    RmGeometry& g = d->m_geometry;
    g.width = g.roiWidth = std::int16_t(W);
    g.height = g.roiHeight = std::int16_t(H);
    g.frameCount = std::uint16_t(F);
    g.averaging = 1;
    g.valueScale = 1;
    g.samplingTime = 1;
    d->m_info.endFrame = std::uint16_t(F - 1);
    d->m_info.mappingName = title;
    EXPECT_EQ(d->AllocateFrames(W, H, F), 1);
    for (int k = 0; k < F; ++k)
        for (int p = 0; p < W * H; ++p)
            d->m_frames[std::size_t(k) * std::size_t(W * H) + std::size_t(p)] = value(k, p);
    view.AddData(std::move(d));
    return view.GetCurrentData();
}

// A 40 x 30 x 120 measurement shown upright: a drift rising to 300 (tau 20
// frames) under a slow beat, over a background of 1000; the windows that
// fit, remove or pick points on a wave have something to work on.
inline CRmData* AddDriftUnderBeat(CTarqoView& view, const std::string& prefix, const std::string& stem)
{
    CRmData* data = AddMeasurement(view, prefix, stem, 40, 30, 120, [](int k, int p) {
        return std::int16_t(std::lround(300 * (1 - std::exp(-k / 20.0)) + 40 * std::sin(2 * M_PI * k / 40.0) + p % 7));
    });
    if (!data)
        return nullptr;
    data->m_info.inverse = 1;
    std::fill(data->m_background, data->m_background + 40 * 30, std::int16_t(1000));
    return data;
}

// Beats for the APD windows, added and made current: 24 x 20 pixels over 60
// frames, each pixel's action potential rising a little later from left to
// right.
inline CRmData* AddBeats(CTarqoView& view)
{
    std::unique_ptr<CRmData> beats = actfix::Make(24, 20, 60, [](int k, int x, int y) {
        const int on = 5 + x / 3, fall = 25 + (x + y) % 6;
        return 20 + (k < on ? 0 : k < fall ? 300 : std::max(0, 300 - 40 * (k - fall + 1)));
    });
    actfix::SetApdWindowInfo(beats->m_info);
    view.AddData(std::move(beats));
    return view.GetCurrentData();
}

}  // namespace apptest
