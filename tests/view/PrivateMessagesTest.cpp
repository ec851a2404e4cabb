/*
 * Checks the table PRIVATE_MESSAGES and the lookup FindPrivateMessage, which takes a message value
 * together with the name of a receiver. One test walks the whole table for the rules its entries
 * keep; the others query it, for pairs that must give an entry and for pairs that must give null.
 * The value alone does not identify an entry, because two receivers may use the same number, so
 * value plus receiver is treated as the key throughout.
 */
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
        if (i > 0) {
            // Less-or-equal, not less: neighbours may share a value when their receivers differ.
            EXPECT_LE(PRIVATE_MESSAGES[i - 1].value, m.value) << m.name;
        }
        // insert reports false in its second member when the name is already in the set, so a
        // duplicate fails here under its own name.
        EXPECT_TRUE(names.insert(m.name).second) << m.name;
        EXPECT_TRUE(m.name.substr(0, 3) == "WM_") << m.name;
        // Win32 leaves the numbers from 0x400 (WM_USER) up to applications; a lower value could
        // collide with a system message.
        EXPECT_GE(m.value, 0x400u) << m.name;
        // A value used twice serves two different receivers.
        EXPECT_TRUE(receivers.insert({m.value, m.receiver}).second) << m.name;
    }
}

TEST(PrivateMessages, ReceiverLookupGivesNameAndDelivery)
{
    // Messages that share a value reach their own receiver's entry.
    struct Case {
        std::uint32_t constant;
        const char* name;
        const char* receiver;
        MessageDelivery delivery;
    };
    const Case cases[] = {
        {WM_3D_VIEW_CLOSED, "WM_3D_VIEW_CLOSED", "CTarqoView", MessageDelivery::Posted},
        {WM_DF_MAP_CLOSED, "WM_DF_MAP_CLOSED", "CTarqoView", MessageDelivery::Sent},
        {WM_CANVAS_MAP_CLOSED, "WM_CANVAS_MAP_CLOSED", "CTarqoView", MessageDelivery::Sent},
        {WM_STRIPE_POINT_MOVED, "WM_STRIPE_POINT_MOVED", "CDlgStripeMain", MessageDelivery::Sent},
        {WM_WAVE_SIZE_FIX_CLOSED, "WM_WAVE_SIZE_FIX_CLOSED", "CTarqoView", MessageDelivery::Posted},
        {WM_ACTIVATION_GRAPH_CLOSED, "WM_ACTIVATION_GRAPH_CLOSED", "CDlgActivationMap",
         MessageDelivery::Sent},
        {WM_AVERAGING_REFRESH, "WM_AVERAGING_REFRESH", "CDlgAveraging", MessageDelivery::Posted},
        {WM_MERGE_EXIT, "WM_MERGE_EXIT", "CTarqoView", MessageDelivery::Posted},
        {WM_MERGE_PARAMS_CHANGED, "WM_MERGE_PARAMS_CHANGED", "CTarqoView", MessageDelivery::Posted},
        {WM_FFT_DATA_CHANGED, "WM_FFT_DATA_CHANGED", "CTarqoView", MessageDelivery::Sent},
        {WM_FFT_CLOSED, "WM_FFT_CLOSED", "CTarqoView", MessageDelivery::Sent},
        {WM_COLOR_TABLE_APPLIED, "WM_COLOR_TABLE_APPLIED", "CTarqoView", MessageDelivery::Posted},
        {WM_AUTOCORRELATION_CLOSED, "WM_AUTOCORRELATION_CLOSED", "CTarqoView",
         MessageDelivery::Sent},
        {WM_ACQ_HISTOGRAM_CLOSED, "WM_ACQ_HISTOGRAM_CLOSED", "CDlgAcquis", MessageDelivery::Posted},
        {WM_STATISTIC_CLOSED, "WM_STATISTIC_CLOSED", "CTarqoView", MessageDelivery::Sent},
        {WM_CONTROL_OPTION_CHANGED, "WM_CONTROL_OPTION_CHANGED", "CControlView",
         MessageDelivery::Sent},
        {WM_EXTRACTION_TARGET_CHANGED, "WM_EXTRACTION_TARGET_CHANGED", "CTarqoView",
         MessageDelivery::Sent},
        {WM_EXTRACT_BY_INTENSITY_CLOSED, "WM_EXTRACT_BY_INTENSITY_CLOSED", "CTarqoView",
         MessageDelivery::Sent},
        {WM_CONTROL_OPTION_CLOSED, "WM_CONTROL_OPTION_CLOSED", "CControlView",
         MessageDelivery::Sent},
        {WM_EXTRACT_ROI_DFF_CREATE, "WM_EXTRACT_ROI_DFF_CREATE", "CTarqoView",
         MessageDelivery::Sent},
        {WM_DATA_RECEIVED, "WM_DATA_RECEIVED", "CTarqoView", MessageDelivery::Sent},
        {WM_SHEET_PLACE_PAGE, "WM_SHEET_PLACE_PAGE", "CInfoSheet", MessageDelivery::Posted},
    };
    for (const Case& c : cases) {
        const PrivateMessageInfo* m = FindPrivateMessage(c.constant, c.receiver);
        // ASSERT rather than EXPECT, since the next lines read through the pointer.
        ASSERT_NE(m, nullptr) << c.name;
        // Where a value is shared, the name shows that the receiver picked the right entry; value
        // and delivery could agree by chance.
        EXPECT_EQ(m->name, c.name);
        EXPECT_EQ(m->delivery, c.delivery) << c.name;
    }
}

TEST(PrivateMessages, ReceiverHandlesOnlyItsOwn)
{
    // The constant is asked with a receiver that is not its own, then a number is asked that has
    // no entry for this receiver. Both give null, so a caller has to test the result before using
    // it.
    EXPECT_EQ(FindPrivateMessage(WM_ROI_MONITOR_CLOSED, "CTarqoView"), nullptr);
    EXPECT_EQ(FindPrivateMessage(0x7FF, "CTarqoView"), nullptr);
    // Posted to its owner, handled by no window.
    const PrivateMessageInfo* m = FindPrivateMessage(WM_APD2_MAP_CLOSED, "");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->sender, "CDlgAPD2Map");
}

}  // namespace
