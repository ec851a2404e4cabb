#include "view/PrivateMessages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

TEST(PrivateMessages, TableIsInOrderOfValueWithUniqueNames)
{
    std::set<std::string_view> names;
    std::set<std::pair<std::uint32_t, std::string_view>> receivers;
    for (std::size_t i = 0; i < PRIVATE_MESSAGES.size(); ++i) {
        const PrivateMessageInfo& m = PRIVATE_MESSAGES[i];
        if (i > 0)
            EXPECT_LE(PRIVATE_MESSAGES[i - 1].value, m.value) << m.name;
        EXPECT_TRUE(names.insert(m.name).second) << m.name;
        EXPECT_TRUE(m.name.substr(0, 3) == "WM_") << m.name;
        EXPECT_GE(m.value, 0x400u) << m.name;
        // A value used twice serves two different receivers.
        EXPECT_TRUE(receivers.insert({m.value, m.receiver}).second) << m.name;
    }
    EXPECT_EQ(PRIVATE_MESSAGES.size(), 78u);
}

TEST(PrivateMessages, NamesValuesAndDelivery)
{
    struct Case {
        std::uint32_t constant;
        std::uint32_t value;
        const char* name;
        const char* receiver;
        MessageDelivery delivery;
    };
    const Case cases[] = {
        {WM_3D_VIEW_CLOSED, 0x464, "WM_3D_VIEW_CLOSED", "CTarqoView", MessageDelivery::Posted},
        {WM_DF_MAP_CLOSED, 0x46C, "WM_DF_MAP_CLOSED", "CTarqoView", MessageDelivery::Sent},
        {WM_CANVAS_MAP_CLOSED, 0x475, "WM_CANVAS_MAP_CLOSED", "CTarqoView", MessageDelivery::Sent},
        {WM_STRIPE_POINT_MOVED, 0x4CB, "WM_STRIPE_POINT_MOVED", "CDlgStripeMain",
         MessageDelivery::Sent},
        {WM_WAVE_SIZE_FIX_CLOSED, 0x4D6, "WM_WAVE_SIZE_FIX_CLOSED", "CTarqoView",
         MessageDelivery::Posted},
        {WM_ACTIVATION_GRAPH_CLOSED, 0x4D6, "WM_ACTIVATION_GRAPH_CLOSED", "CDlgActivationMap",
         MessageDelivery::Sent},
        {WM_AVERAGING_REFRESH, 0x4D7, "WM_AVERAGING_REFRESH", "CDlgAveraging",
         MessageDelivery::Posted},
        {WM_MERGE_EXIT, 0x4FA, "WM_MERGE_EXIT", "CTarqoView", MessageDelivery::Posted},
        {WM_MERGE_PARAMS_CHANGED, 0x4FB, "WM_MERGE_PARAMS_CHANGED", "CTarqoView",
         MessageDelivery::Posted},
        {WM_FFT_DATA_CHANGED, 0x5FC, "WM_FFT_DATA_CHANGED", "CTarqoView", MessageDelivery::Sent},
        {WM_FFT_CLOSED, 0x5FD, "WM_FFT_CLOSED", "CTarqoView", MessageDelivery::Sent},
        {WM_COLOR_TABLE_APPLIED, 0x604, "WM_COLOR_TABLE_APPLIED", "CTarqoView",
         MessageDelivery::Posted},
        {WM_AUTOCORRELATION_CLOSED, 0x607, "WM_AUTOCORRELATION_CLOSED", "CTarqoView",
         MessageDelivery::Sent},
        {WM_ACQ_HISTOGRAM_CLOSED, 0x607, "WM_ACQ_HISTOGRAM_CLOSED", "CDlgAcquis",
         MessageDelivery::Posted},
        {WM_STATISTIC_CLOSED, 0x721, "WM_STATISTIC_CLOSED", "CTarqoView", MessageDelivery::Sent},
        {WM_CONTROL_OPTION_CHANGED, 0x721, "WM_CONTROL_OPTION_CHANGED", "CControlView",
         MessageDelivery::Sent},
        {WM_EXTRACTION_TARGET_CHANGED, 0x72D, "WM_EXTRACTION_TARGET_CHANGED", "CTarqoView",
         MessageDelivery::Sent},
        {WM_EXTRACT_BY_INTENSITY_CLOSED, 0x752, "WM_EXTRACT_BY_INTENSITY_CLOSED", "CTarqoView",
         MessageDelivery::Sent},
        {WM_CONTROL_OPTION_CLOSED, 0x752, "WM_CONTROL_OPTION_CLOSED", "CControlView",
         MessageDelivery::Sent},
        {WM_EXTRACT_ROI_DFF_CREATE, 0x772, "WM_EXTRACT_ROI_DFF_CREATE", "CTarqoView",
         MessageDelivery::Sent},
        {WM_DATA_RECEIVED, 0x7E7, "WM_DATA_RECEIVED", "CTarqoView", MessageDelivery::Sent},
        {WM_SHEET_PLACE_PAGE, 0x8001, "WM_SHEET_PLACE_PAGE", "CInfoSheet", MessageDelivery::Posted},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.constant, c.value) << c.name;
        const PrivateMessageInfo* m = FindPrivateMessage(c.value, c.receiver);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->name, c.name);
        EXPECT_EQ(m->delivery, c.delivery) << c.name;
    }
}

TEST(PrivateMessages, ReceiverHandlesOnlyItsOwn)
{
    EXPECT_EQ(FindPrivateMessage(WM_ROI_MONITOR_CLOSED, "CTarqoView"), nullptr);
    EXPECT_EQ(FindPrivateMessage(0x7FF, "CTarqoView"), nullptr);
    // Posted to its owner, handled by no window.
    const PrivateMessageInfo* m = FindPrivateMessage(WM_APD2_MAP_CLOSED, "");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->sender, "CDlgAPD2Map");
}

}  // namespace
