// What the frequency windows' tests share: the common canvas-window fixture
// with the folder's windows, captured file dialogs, and measurements of 1 ms
// per frame made in memory.
#pragma once

#include "analysis/frequency/gui/FrequencyWindows.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "data/gui/FileDialogs.h"
#include "support/CanvasWindowFixture.h"
#include "support/GuiWait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace freqtest {

class WindowFixture : public guitest::CanvasWindowFixture {
protected:
    WindowFixture() : CanvasWindowFixture(&RegisterFrequencyWindows) {}

    void SetUp() override
    {
        CanvasWindowFixture::SetUp();
        SetFileDialogHandler([this](const FileDialogRequest& r) -> std::optional<std::string> {
            requests.push_back(r);
            if (answer.empty())
                return std::nullopt;
            return answer;
        });
    }
    void TearDown() override
    {
        SetFileDialogHandler({});
        CanvasWindowFixture::TearDown();
    }

    // A measurement of w x h pixels and n frames, 1 ms per frame, whose pixel
    // (x, y) of frame k is value(k, x, y); added to the canvas and current.
    CRmData* AddData(const std::string& stem, int w, int h, int n,
                     const std::function<int(int, int, int)>& value)
    {
        auto d = NewData(Title("fq", "_" + stem), w, h, n, 1.0f);
        d->m_info.waveFilterTime = 1;
        d->m_info.spatialRadius = 0;
        d->m_info.imageOffset = 0;
        d->m_info.waveGain = 100;
        for (int k = 0; k < n; ++k)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) At(*d, k, x, y) = std::int16_t(value(k, x, y));
        return Add(std::move(d));
    }

    std::vector<FileDialogRequest> requests;
    std::string answer;  // the file dialogs' answer; empty: cancelled
};

}  // namespace freqtest
