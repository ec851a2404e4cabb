// The window set as the hub of the canvas: windows that follow the current
// measurement take it only while open; closed messages shared by several
// windows destroy the window their w names; a handler the canvas installed
// first is kept.
#include "view/gui/CWindowSet.h"

#include "data/CRmData.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CModelessWindow.h"

#include <gtest/gtest.h>

#include <memory>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace windowhubtest {

namespace {

constexpr std::uint32_t kShared = 0x7B0;
constexpr std::uint32_t kOwn = 0x7B1;

class FakeWindow : public CModelessWindow {
public:
    FakeWindow(CTarqoDoc& doc, std::uint32_t closed, std::intptr_t w)
        : CModelessWindow(doc, nullptr, Make(closed, w))
    {
    }
    int inits = 0;

protected:
    static Options Make(std::uint32_t closed, std::intptr_t w)
    {
        Options o;
        o.closedMessage = closed;
        o.closedW = w;
        o.sendClosed = true;
        return o;
    }
    void OnInitDialog() override { ++inits; }
};

std::unique_ptr<CRmData> Named(const char* name)
{
    auto d = std::make_unique<CRmData>(name);
    d->m_info.mappingName = name;
    return d;
}

TEST(WindowHubTest, FollowersTakeTheCurrentMeasurementOnlyWhileOpen)
{
    CTarqoDoc doc;
    CRmData* a = doc.AppendData(Named("a"));
    CRmData* b = doc.AppendData(Named("b"));
    CWindowSet windows(doc);
    auto& map = windows.Add(std::make_unique<FakeWindow>(doc, kShared, 0));
    auto& other = windows.Add(std::make_unique<FakeWindow>(doc, kShared, 1));
    int refills = 0;
    windows.Follow(FollowGroup::MapWindows, map);
    windows.Follow(FollowGroup::ExtractionWindows, other, [&](CRmData* d) {
        other.SetData(d);
        ++refills;
    });

    doc.SetCurrentData(a);
    ASSERT_TRUE(windows.OpenOnCurrent(map));
    doc.SetCurrentData(b);
    EXPECT_EQ(windows.PassCurrent(FollowGroup::ExtractionWindows), 0);  // not open
    EXPECT_EQ(refills, 0);
    EXPECT_EQ(windows.PassCurrent(FollowGroup::MapWindows), 1);
    EXPECT_EQ(map.GetData(), b);
    EXPECT_EQ(map.inits, 1);  // taken, not opened again

    ASSERT_TRUE(windows.OpenOnCurrent(other));
    doc.SetCurrentData(a);
    EXPECT_EQ(windows.PassCurrent(FollowGroup::ExtractionWindows), 1);
    EXPECT_EQ(other.GetData(), a);
    EXPECT_EQ(refills, 1);

    // Without a current measurement the map windows take none, the other
    // groups keep theirs.
    doc.SetCurrentData(nullptr);
    EXPECT_EQ(windows.PassCurrent(FollowGroup::ExtractionWindows), 0);
    EXPECT_EQ(other.GetData(), a);
    EXPECT_EQ(windows.PassCurrent(FollowGroup::MapWindows), 1);
    EXPECT_EQ(map.GetData(), nullptr);
    EXPECT_TRUE(map.IsOpen());

    // A deleted measurement is let go of.
    doc.SetCurrentData(b);
    EXPECT_EQ(windows.PassCurrent(FollowGroup::MapWindows), 1);
    doc.DestroyData(b);
    EXPECT_FALSE(map.IsOpen());
    EXPECT_EQ(map.GetData(), nullptr);
}

TEST(WindowHubTest, SharedClosedMessageDestroysTheWindowOfItsW)
{
    CTarqoDoc doc;
    CRmData* a = doc.AppendData(Named("a"));
    doc.SetCurrentData(a);
    CWindowSet windows(doc);
    auto& w0 = windows.Add(std::make_unique<FakeWindow>(doc, kShared, 0));
    auto& w1 = windows.Add(std::make_unique<FakeWindow>(doc, kShared, 1));
    // The canvas handles kShared itself: by w.
    doc.SetMessageHandler(kShared, [&windows](const view::PrivateMessage& m) {
        windows.DestroyByClosedMessage(kShared, m.wParam);
        return std::intptr_t(0);
    });
    auto& own = windows.Add(std::make_unique<FakeWindow>(doc, kOwn, 0));
    int ownHandled = 0;
    doc.SetMessageHandler(kOwn, [&](const view::PrivateMessage&) {
        ++ownHandled;
        return std::intptr_t(0);
    });
    auto& later = windows.Add(std::make_unique<FakeWindow>(doc, kOwn, 0));  // keeps it
    (void)later;

    windows.OpenOnCurrent(w0);
    windows.OpenOnCurrent(w1);
    doc.Hub().Send(doc.HubId(), {kShared, 3, 0, nullptr});
    EXPECT_TRUE(w0.IsOpen());
    EXPECT_TRUE(w1.IsOpen());
    w0.OnCloseButton();
    EXPECT_FALSE(w0.IsOpen());
    EXPECT_TRUE(w1.IsOpen());

    windows.OpenOnCurrent(own);
    own.OnCloseButton();
    EXPECT_EQ(ownHandled, 1);
}

}  // namespace

}  // namespace windowhubtest
