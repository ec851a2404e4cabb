// What the spatial windows' tests share: the common canvas-window fixture
// with the folder's windows, captured file dialogs, measurements of 1 ms per
// frame made in memory, and the open window of a kind.
#pragma once

#include "analysis/spatial/gui/SpatialWindows.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/gui/FileDialogs.h"
#include "support/CanvasWindowFixture.h"
#include "support/GuiWait.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace spatialtest {

class WindowFixture : public guitest::CanvasWindowFixture {
protected:
    WindowFixture() : CanvasWindowFixture(&RegisterSpatialWindows) {}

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

    // A measurement of w x h pixels and n frames whose pixel (x, y) of frame
    // k is value(k, x, y) and whose background is bg(x, y); added and current.
    CRmData* AddData(const std::string& stem, int w, int h, int n,
                     const std::function<int(int, int, int)>& value,
                     const std::function<int(int, int)>& bg = {})
    {
        auto d = NewData(Title("sp", "_" + stem), w, h, n, 1.0f);
        d->m_info.waveFilterTime = 1;
        d->m_info.spatialRadius = 0;
        d->m_info.imageOffset = 0;
        d->m_info.waveGain = 100;
        d->m_info.zoom = 1;
        for (int k = 0; k < n; ++k)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) At(*d, k, x, y) = std::int16_t(value(k, x, y));
        if (bg && d->m_background)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    d->m_background[std::size_t(y) * w + x] = std::int16_t(bg(x, y));
        return Add(std::move(d));
    }

    std::vector<FileDialogRequest> requests;
    std::string answer;  // the file dialogs' answer; empty: cancelled
};

template <class T>
T* OpenWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<T*>(w); a && a->IsOpen())
            return a;
    return nullptr;
}

}  // namespace spatialtest
