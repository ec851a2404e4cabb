// The derivation sequence: derived names and their counters, the path, the
// copied records, the derived state, and that a failed creator leaves nothing
// behind and the source untouched.
#include "derive/Creators.h"
#include "derive/Derivation.h"

#include "DeriveFixture.h"
#include "data/DataSettings.h"
#include "platform/MessageReport.h"
#include "platform/SharedSection.h"
#include "view/DataNaming.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using derivefx::Make;
using derivefx::DataShape;

// A data list of measurements kept alive by the test.
struct DataList {
    std::vector<std::unique_ptr<CRmData>> items;
    derive::DataListInfo Info() const
    {
        std::vector<const CRmData*> raw;
        for (const auto& d : items) raw.push_back(d.get());
        return derive::DescribeDataList(raw);
    }
};

}  // namespace

TEST(DerivedName, CounterFollowsTheDataListAndSkipsNamesInUse)
{
    msg::ScopedMessageCapture cap;
    DataList list;
    list.items.push_back(Make(DataShape{}));
    const CRmData& src = *list.items[0];

    // Binning X twice, delete the first, bin again: the count says 1, but
    // X_Binning(1) is shown already, so the next name is X_Binning(2).
    const char* expected[] = {"X_Binning", "X_Binning(1)"};
    for (const char* name : expected) {
        auto made = derive::RunDerivation(src, "X_Binning", list.Info(), derive::CreateBinning2x2);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->m_info.displayName, name);
        EXPECT_EQ(made->m_info.title, name);
        EXPECT_EQ(made->m_info.mappingName, name);
        EXPECT_EQ(made->GetPath(), "X_Binning.gsd");
        list.items.push_back(std::move(made));
    }
    list.items.erase(list.items.begin() + 1);
    auto third = derive::RunDerivation(src, "X_Binning", list.Info(), derive::CreateBinning2x2);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->m_info.displayName, "X_Binning(2)");
    EXPECT_EQ(third->m_info.mappingName, "X_Binning(2)");
    EXPECT_TRUE(cap.Messages().empty());

    // Mapping names stay unique among the list and the existing sections.
    EXPECT_NE(third->m_info.mappingName, list.items[1]->m_info.mappingName);
    EXPECT_FALSE(third->m_info.mappingName.empty());
}

TEST(DerivedName, BaseIsCutTo74BytesAtACharacterBoundary)
{
    const std::string ascii(79, 'a');
    EXPECT_EQ(view::CutDerivedBase(ascii).size(), 74u);
    // 73 ASCII bytes and a two-byte character straddling byte 74 lose the whole character.
    const std::string mixed = std::string(73, 'b') + "\xC3\xA9" + "cc";
    EXPECT_EQ(view::CutDerivedBase(mixed), std::string(73, 'b'));
    EXPECT_EQ(view::MakeDerivedName(ascii, {}, {}), std::string(74, 'a'));
    EXPECT_EQ(view::MakeDerivedName(ascii, {"/x/" + std::string(74, 'a') + ".gsd"}, {}),
              std::string(74, 'a') + "(1)");
    EXPECT_EQ(view::CountDataWithTitle("X_Binning", {"X_Binning", "a/X_Binning.rsh",
                                                     "x_binning.gsd", "X_Binning(1).gsd"}),
              2);
}

TEST(DerivationSequence, RecordsAreCopiedAndStateIsDerived)
{
    DataShape s;
    s.roiX = 1;
    s.roiY = 1;
    s.roiWidth = 7;
    s.roiHeight = 5;
    s.channels = 2;
    auto src = Make(s);
    src->m_info.comment = "kept";
    src->m_info.imageGain = 77;
    src->m_geometry.personalMarkFrame = 3;
    auto made = derive::NewDerivedData(*src, "X_Extract2", {});
    RmInfoBlock expectedInfo = src->m_info;
    expectedInfo.title = expectedInfo.displayName = "X_Extract2";
    expectedInfo.mappingName = made->m_info.mappingName;
    EXPECT_EQ(made->m_info, expectedInfo);
    EXPECT_EQ(made->m_geometry, src->m_geometry);
    EXPECT_EQ(made->m_analogLayout, src->m_analogLayout);
    EXPECT_EQ(made->m_state, DATA_STATE_DERIVED);
    EXPECT_EQ(made->GetPath(), "X_Extract2.gsd");
    EXPECT_FALSE(made->HasFrameStore());

    // A measurement that was itself derived has no extension: the base alone.
    made->m_extension.clear();
    auto again = derive::NewDerivedData(*made, "X_Extract2_Binning", {});
    EXPECT_EQ(again->GetPath(), "X_Extract2_Binning");

    // Every creator but the size change names the source's file as header source.
    ASSERT_EQ(derive::CreateExtractByStep(*made, *src, 0, 3, 2), 1);
    EXPECT_EQ(made->m_sourcePath, src->GetPath());
}

TEST(DerivationSequence, FailedCreatorLeavesNothingAndSourceUnchanged)
{
    auto src = Make(DataShape{});
    const std::vector<std::int16_t> before(src->m_frames, src->m_frames + src->m_frameBytes / 2);
    const int oldLimit = GetMaxMemSizeMb();
    SetMaxMemSizeMb(0);  // every new frame store is refused
    msg::ScopedMessageCapture cap;
    std::string mapping;
    auto made = derive::RunDerivation(*src, "X_Together2", {}, [&](CRmData& m, const CRmData& s) {
        mapping = m.m_info.mappingName;
        return derive::CreateTogetherByStep(m, s, 0, 3, 2, 0);
    });
    SetMaxMemSizeMb(oldLimit);
    EXPECT_FALSE(made);
    ASSERT_EQ(cap.Messages().size(), 2u);
    EXPECT_EQ(cap.Messages()[1], "Error[RM 0366]: Create Together by Step num Memory Error!");
    EXPECT_FALSE(platform::SharedSection::Exists(mapping));
    EXPECT_FALSE(platform::SharedSection::Exists(mapping + "back"));
    EXPECT_EQ(std::vector<std::int16_t>(src->m_frames, src->m_frames + src->m_frameBytes / 2),
              before);
}

TEST(DerivationSequence, AddHookTakesTheResult)
{
    std::unique_ptr<CRmData> taken;
    EXPECT_FALSE(derive::AddToCanvas(Make(DataShape{})));  // no hook: destroyed
    derive::SetAddDataHook([&](std::unique_ptr<CRmData> d) { taken = std::move(d); });
    EXPECT_TRUE(derive::AddToCanvas(Make(DataShape{})));
    EXPECT_TRUE(taken);
    derive::SetAddDataHook(nullptr);
}
