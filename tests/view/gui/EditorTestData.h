// A small measurement with frames in its own shared sections, the document
// that holds it, a stand-in for the owner of a window, and the mouse and
// links of the colour-editor window tests.
#pragma once

#include "data/ColorTable.h"
#include "data/CRmData.h"
#include "support/GuiInput.h"
#include "view/CTarqoDoc.h"
#include "view/MessageHub.h"
#include "view/gui/ColorEditorLinks.h"

#include <QApplication>
#include <QWidget>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

namespace editortest {

using guitest::Mouse;

// Stands in for the owner of a window: records the private messages it gets.
class OwnerProbe : public view::PrivateMessageReceiver {
public:
    explicit OwnerProbe(CTarqoDoc& doc) : m_registration(doc.Hub(), this) {}
    view::ReceiverId Id() const { return m_registration.Id(); }
    std::intptr_t OnPrivateMessage(const view::PrivateMessage& m) override
    {
        messages.push_back(m);
        return 0;
    }
    // How many `message` arrived, once the posted messages are delivered.
    int Count(std::uint32_t message)
    {
        QCoreApplication::sendPostedEvents();
        int n = 0;
        for (const auto& m : messages) n += m.message == message ? 1 : 0;
        return n;
    }
    std::vector<view::PrivateMessage> messages;

private:
    view::ReceiverRegistration m_registration;
};

// Links with one function set.
inline ColorEditorLinks OnApply(std::function<void(const ColorTable&)> f)
{
    ColorEditorLinks l;
    l.apply = std::move(f);
    return l;
}
inline ColorEditorLinks OnStatus(std::function<void(const std::string&)> f)
{
    ColorEditorLinks l;
    l.statusText = std::move(f);
    return l;
}

inline ColorTable RampTable()
{
    ColorTable t{};
    for (int i = 0; i < 256; ++i)
        t.SetRgb(i, std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t((i * 7) & 0xFF));
    return t;
}

// 16 x 12 pixels (ROI the full image), two frames of a horizontal ramp.
inline std::unique_ptr<CRmData> MakeData(const std::string& tag)
{
    auto d = std::make_unique<CRmData>("/tmp/editortest/" + tag + ".gsd");
    static int serial = 0;
    d->m_info.mappingName =
        "qvtest_editor_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
    RmGeometry& g = d->m_geometry;
    g.width = 16;
    g.height = 12;
    g.roiWidth = 16;
    g.roiHeight = 12;
    g.frameCount = 2;
    g.valueScale = 1;
    g.averaging = 1;
    g.samplingTime = 1;
    if (d->AllocateFrames(16, 12, 2) != 1)
        return nullptr;
    for (int f = 0; f < 2; ++f)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                d->m_frames[(f * 12 + y) * 16 + x] = std::int16_t(x * 40 - 300 + y * 5);
    for (int k = 0; k < 16 * 12; ++k) d->m_background[k] = 1000;
    d->m_palette = RampTable();
    d->m_info.zoom = 1;
    d->m_info.interpolation = 0;
    d->m_info.filterMode = 1;  // no blending: the pixels are table colours
    d->m_info.cursorCount = 1;
    d->m_info.frameCursors[0] = 1;
    return d;
}

}  // namespace editortest
