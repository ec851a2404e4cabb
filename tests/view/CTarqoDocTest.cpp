/*
 * Exercises a document that takes measurements, texts and lines as unique_ptr and hands back raw
 * pointers to them. Those pointers then serve as keys for selection, lookup and deletion, so the
 * tests check that current and marked items, registry ids and merge partners are cleared once
 * their object goes. The last test covers messages routed through the document's hub.
 */
#include "view/CTarqoDoc.h"

#include "app/CTarqoApp.h"
#include "canvas/CRmLine.h"
#include "canvas/CRmText.h"
#include "data/CRmData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Sets mappingName explicitly because the removal callback below reads the name from there.
std::unique_ptr<CRmData> Named(const std::string& path)
{
    auto d = std::make_unique<CRmData>(path);
    d->m_info.mappingName = path;
    return d;
}

TEST(CTarqoDocTest, RemovalIsAnnouncedOnceWhileTheMeasurementLives)
{
    CTarqoDoc doc;
    CRmData* a = doc.AppendData(Named("a"));
    CRmData* b = doc.AppendData(Named("b"));
    // The id is taken before the removal so the callback can compare it with the one it receives,
    // even though it no longer resolves by then.
    const view::DataId ia = doc.Registry().IdOf(a);
    doc.SetCurrentData(a);
    doc.SetMarkedData(a);
    view::DataRef ref(doc.Registry(), a);

    std::vector<std::string> heard;
    auto removal = doc.OnDataRemoval([&](CRmData* d, view::DataId id) {
        // The measurement still exists; its id no longer resolves.
        heard.push_back(d->m_info.mappingName + (id == ia ? "=a" : "=?") +
                        (doc.Registry().Find(id) ? " live" : " gone"));
    });
    // The result is empty because no other measurement uses a as its merge partner. From here on a
    // dangles, so the checks go through b, the document and ref.
    EXPECT_TRUE(doc.DestroyData(a).empty());
    EXPECT_EQ(heard, (std::vector<std::string>{"a=a gone"}));
    EXPECT_EQ(doc.GetDataList().size(), 1u);
    // b moves up from index 1 to 0.
    EXPECT_EQ(doc.IndexOf(b), 0);
    EXPECT_EQ(doc.GetCurrentData(), nullptr);
    EXPECT_EQ(doc.GetMarkedData(), nullptr);
    EXPECT_FALSE(ref);

    // Not in the list: nothing is announced or deleted.
    CRmData outside;
    // This object lives on the stack, so deleting it would be undefined behaviour.
    EXPECT_TRUE(doc.DestroyData(&outside).empty());
    EXPECT_EQ(heard.size(), 1u);
}

TEST(CTarqoDocTest, AMergeDisplayLetsGoOfItsPartner)
{
    CTarqoDoc doc;
    CRmData* partner = doc.AppendData(Named("p"));
    CRmData* user = doc.AppendData(Named("u"));
    user->m_info.mergePartner = partner;
    user->m_info.mergeOn = 1;
    user->m_info.imageSource = 1;
    // The lookup runs from partner to user only, so asking for the user itself finds nothing.
    EXPECT_EQ(doc.FindMergeUser(partner), user);
    EXPECT_EQ(doc.FindMergeUser(user), nullptr);

    // The returned list names the measurements that lost their partner. They stay in the document
    // with the pointer, mergeOn and imageSource reset.
    EXPECT_EQ(doc.DestroyData(partner), (std::vector<CRmData*>{user}));
    EXPECT_EQ(user->m_info.mergePartner, nullptr);
    EXPECT_EQ(user->m_info.mergeOn, 0);
    EXPECT_EQ(user->m_info.imageSource, 0);
}

TEST(CTarqoDocTest, SelectionFollowsTheLists)
{
    CTarqoDoc doc;
    CRmData* a = doc.AppendData(Named("a"));
    CRmData outside;
    doc.SetCurrentData(&outside);  // not on the canvas: none
    EXPECT_EQ(doc.GetCurrentData(), nullptr);
    doc.SetCurrentData(a);
    EXPECT_EQ(doc.GetCurrentData(), a);
    ASSERT_TRUE(doc.GetCurrentDataProbe());
    EXPECT_EQ(doc.GetCurrentDataProbe()->frameCursor1, a->m_info.frameCursors[0]);

    CRmText* t1 = doc.AppendText(std::make_unique<CRmText>());
    CRmText* t2 = doc.AppendText(std::make_unique<CRmText>());
    CRmLine* l1 = doc.AppendLine(std::make_unique<CRmLine>());
    // The selected set and the current text are separate state, so both are set to t2 and both
    // must be cleared by the deletion.
    doc.SelectedTexts() = {t2};
    doc.SetCurrentText(t2);
    std::vector<CRmText*> removed;
    // The callback only records the pointer; it is later compared by address and not dereferenced.
    doc.DeleteSelectedTexts([&](CRmText* t) { removed.push_back(t); });
    EXPECT_EQ(removed, (std::vector<CRmText*>{t2}));
    EXPECT_EQ(doc.GetTextList().size(), 1u);
    EXPECT_EQ(doc.IndexOfText(t1), 0);
    EXPECT_EQ(doc.GetCurrentText(), nullptr);
    EXPECT_TRUE(doc.SelectedTexts().empty());
    EXPECT_EQ(doc.IndexOfLine(l1), 0);

    doc.DeleteAllObjects();
    EXPECT_TRUE(doc.GetDataList().empty());
    EXPECT_TRUE(doc.GetTextList().empty());
    EXPECT_TRUE(doc.GetLineList().empty());
    EXPECT_EQ(doc.GetCurrentData(), nullptr);
    EXPECT_FALSE(doc.GetCurrentDataProbe());
}

TEST(CTarqoDocTest, MessagesToTheDocumentReachTheirHandler)
{
    CTarqoDoc doc;
    std::intptr_t seen = 0;
    doc.SetMessageHandler(0x700, [&](const view::PrivateMessage& m) {
        seen = m.wParam;
        return std::intptr_t(42);
    });
    EXPECT_TRUE(doc.HasMessageHandler(0x700));
    EXPECT_EQ(doc.Hub().Send(doc.HubId(), {0x700, 7, 0, nullptr}), std::intptr_t(42));
    EXPECT_EQ(seen, 7);
    // A message number without a handler yields 0.
    EXPECT_EQ(doc.Hub().Send(doc.HubId(), {0x701, 1, 0, nullptr}), std::intptr_t(0));
    // Setting an empty function removes the handler.
    doc.SetMessageHandler(0x700, {});
    EXPECT_FALSE(doc.HasMessageHandler(0x700));
}

}  // namespace
