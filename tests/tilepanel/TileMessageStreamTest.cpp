// Reception of CMsg records on one connection: records in any pieces, several
// in one write, the closing record, and strings too long to accept.
#include "tilepanel/TileMessageStream.h"

#include "platform/ByteRecord.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the stored golden file into unsigned bytes, the element type Feed takes; the path starts
// at the source folder, so the working directory does not matter.
std::vector<std::uint8_t> Golden()
{
    const std::string s = testenv::ReadFile(testenv::SourceDir() / "tests/tilepanel/data/cmsg_golden.bin");
    return {s.begin(), s.end()};
}

// Serialises a record that differs from a default one only in its data path and mapping name. The
// mapping name is what the tests later read back to tell the records apart.
std::vector<std::uint8_t> Record(const std::string& mapping, const std::string& path)
{
    CMsg m;
    m.m_dataPath = path;
    m.m_info1.mappingName = mapping;
    m.m_info2 = m.m_info1;
    return m.Serialize();
}

}  // namespace

TEST(CMsgStream, GoldenBytesOneAtATimeGiveRecordsInOrderThenClose)
{
    const std::vector<std::uint8_t> bytes = Golden();
    // Stops here on a short or empty read, so a bad data file is not mistaken for a fault of the
    // stream.
    ASSERT_GT(bytes.size(), 2000u);
    CMsgStream stream;
    std::vector<CMsgStream::Item> items;
    // One byte per Feed splits every field and string prefix, so the stream must keep its partial
    // state between calls. Items are gathered across the calls, which makes their order in the
    // vector the order of completion.
    for (std::uint8_t b : bytes) {
        auto got = stream.Feed(std::span<const std::uint8_t>(&b, 1));
        for (auto& i : got) items.push_back(std::move(i));
    }
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, CMsgStream::Kind::Record);
    EXPECT_EQ(items[0].msg.m_dataPath, "/data/heart.gsd");
    EXPECT_EQ(items[0].msg.m_colorTablePath, "/setup/color.csv");
    EXPECT_EQ(items[0].msg.m_info1.mappingName, "heart_map");
    EXPECT_EQ(items[0].msg.m_info1.imageGain, 50);
    EXPECT_EQ(items[0].msg.m_geometry1.roiWidth, 8);
    EXPECT_EQ(items[0].msg.m_geometry1.frameCount, 10);
    EXPECT_FLOAT_EQ(items[0].msg.m_geometry1.samplingTime, 0.5f);
    EXPECT_EQ(items[1].kind, CMsgStream::Kind::Record);
    EXPECT_EQ(items[1].msg.m_info1.title, "atrium");
    EXPECT_EQ(items[1].msg.m_info1.endFrame, 5);
    EXPECT_EQ(items[1].msg.m_overlayPicturePath, "/pics/a.bmp");
    EXPECT_EQ(items[2].kind, CMsgStream::Kind::Close);
    EXPECT_TRUE(stream.Ended());
}

TEST(CMsgStream, TwoRecordsInOneWriteAndNothingAfterClose)
{
    std::vector<std::uint8_t> bytes = Record("a", "/x/a.gsd");
    const auto second = Record("b", "/x/b.gsd");
    bytes.insert(bytes.end(), second.begin(), second.end());
    // Half of a third record stays buffered.
    const auto third = Record("c", "/x/c.gsd");
    // The cut at byte 100 falls inside the third record, so this write holds two whole records and
    // a fragment.
    bytes.insert(bytes.end(), third.begin(), third.begin() + 100);
    CMsgStream stream;
    auto items = stream.Feed(bytes);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].msg.m_info1.mappingName, "a");
    EXPECT_EQ(items[1].msg.m_info1.mappingName, "b");
    // Exactly 100 bytes left means both finished records were taken out of the buffer and nothing
    // of the fragment was lost.
    EXPECT_EQ(stream.Buffered(), 100u);
    items = stream.Feed(std::span<const std::uint8_t>(third).subspan(100));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].msg.m_info1.mappingName, "c");
    EXPECT_EQ(stream.Buffered(), 0u);

    CMsg closing;
    closing.m_close = 1;
    std::vector<std::uint8_t> tail = closing.Serialize();
    // A whole valid record follows the closing one in the same write. It must give no item, and
    // neither may a later Feed, as the last check shows.
    tail.insert(tail.end(), second.begin(), second.end());
    items = stream.Feed(tail);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, CMsgStream::Kind::Close);
    EXPECT_TRUE(stream.Feed(second).empty());
}

TEST(CMsgStream, OverlongStringIsRefusedAtItsPrefix)
{
    struct Case {
        const char* what;
        std::size_t length;
        bool refused;
    };
    // 4096 is the longest length accepted and 4097 the first refused; 70000 also covers the longer
    // form of the length prefix.
    const Case cases[] = {{"at the limit", 4096, false}, {"one above", 4097, true},
                          {"70,000 bytes", 70000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMsg m;
        m.m_colorTablePath = std::string(c.length, 'x');
        const std::vector<std::uint8_t> bytes = m.Serialize();
        CMsgStream stream;
        // Only the fixed part, the empty data path and the long string's
        // prefix (7 bytes for the 70,000-byte string, 3 for the others).
        const std::size_t head = 10 + 1 + (c.length >= 0xFFFE ? 7 : 3);
        // The head is 10 + 1 + 3 = 14 bytes for the first two cases and 10 + 1 + 7 = 18 for the
        // last. It holds none of the string's characters, so a refusal can rest on the announced
        // length alone.
        auto items = stream.Feed(std::span<const std::uint8_t>(bytes).first(head));
        if (c.refused) {
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0].kind, CMsgStream::Kind::Error);
            EXPECT_TRUE(stream.Ended());
            EXPECT_EQ(stream.Buffered(), 0u);
        } else {
            // An accepted length gives nothing yet: the record comes out once its characters and
            // the fields after them have arrived.
            EXPECT_TRUE(items.empty());
            items = stream.Feed(std::span<const std::uint8_t>(bytes).subspan(head));
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0].kind, CMsgStream::Kind::Record);
            EXPECT_EQ(items[0].msg.m_colorTablePath.size(), c.length);
        }
    }
}
