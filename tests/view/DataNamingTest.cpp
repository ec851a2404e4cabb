#include "view/DataNaming.h"

#include "platform/SharedSection.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <string>
#include <vector>

namespace {

using view::DataFileTitle;
using view::MakeUniqueDataName;

TEST(DataNaming, FileTitle)
{
    struct Case {
        const char* path;
        const char* title;
    };
    const Case cases[] = {
        {"C:\\Quorivantel\\data\\rec.rsh", "rec"},
        {"/home/u/Quorivantel/rec.gsd", "rec"},
        {"rec.tif", "rec"},
        {"rec", "rec"},
        {"a.b.c.gsd", "a.b.c"},
        {"/data/.hidden", ".hidden"},  // a leading dot is kept
        {"/data.d/rec", "rec"},        // dots of folders do not count
        {"C:\\x.y\\rec", "rec"},
        {"/data/rec.", "rec"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DataFileTitle(c.path), c.title) << c.path;
}

// No shared sections anywhere.
bool NoSections(const std::string&)
{
    return false;
}

TEST(DataNaming, NumbersFollowTheMeasurementsOfTheSameTitle)
{
    struct Case {
        const char* what;
        const char* path;
        std::vector<std::string> otherPaths;
        std::vector<std::string> names;
        const char* expected;
    };
    const Case cases[] = {
        {"first", "/d/rec.rsh", {}, {}, "rec"},
        {"second", "/d/rec.rsh", {"/d/rec.rsh"}, {"rec"}, "rec(01)"},
        {"third", "/d/rec.rsh", {"/d/rec.rsh", "/d/rec.rsh"}, {"rec", "rec(01)"}, "rec(02)"},
        // The extension and the folder are not part of the comparison.
        {"three extensions",
         "/e/rec.tif",
         {"/d/rec.rsh", "/d/rec.gsd"},
         {"rec", "rec(01)"},
         "rec(02)"},
        // Titles are compared case-sensitively.
        {"other case", "/d/Rec.rsh", {"/d/rec.rsh"}, {"rec"}, "Rec"},
        {"other titles", "/d/rec.rsh", {"/d/a.rsh", "/d/b.gsd"}, {"a", "b"}, "rec"},
        // After deleting the first of two: the number of the survivor is taken,
        // the next one is free.
        {"after a deletion", "/d/rec.rsh", {"/d/rec.rsh"}, {"rec(01)"}, "rec(02)"},
        // A measurement made elsewhere may carry the plain title.
        {"name held by another title", "/d/rec.rsh", {"/d/x.gsd"}, {"rec"}, "rec(01)"},
        {"numbers above 99",
         "/d/rec.rsh",
         std::vector<std::string>(100, "/d/rec.rsh"),
         {},
         "rec(100)"},
        // Received names: the name also names files and sections, so it is
        // never a dot-only component or empty.
        {"received x/..", "x/...rsh", {}, {}, "__"},
        {"dot title", "x/..", {}, {}, "_"},
        {"folder only", "dir/", {}, {}, "_"},
        {"second dot-only", "y/...rsh", {"x/...rsh"}, {"__"}, "__(01)"},
        {"control character", "/d/a\tb.gsd", {}, {}, "a_b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeUniqueDataName(c.path, c.otherPaths, c.names, NoSections), c.expected)
            << c.what;
}

TEST(DataNaming, SectionsThatStillExistAreSkipped)
{
    // Sections left by deleted measurements (another program may hold them).
    const std::set<std::string> existing = {"rec", "rec(01)back", "rec(02)"};
    auto exists = [&](const std::string& name) { return existing.count(name) != 0; };
    EXPECT_EQ(MakeUniqueDataName("/d/rec.rsh", {}, {}, exists), "rec(03)");
    EXPECT_EQ(MakeUniqueDataName("/d/other.rsh", {}, {}, exists), "other");
}

TEST(DataNaming, NameIsNeverTakenAfterDeletionsInAnyOrder)
{
    // Open, delete and reopen in a pattern; every new name is free.
    std::vector<std::string> paths, names;
    auto open = [&] {
        const std::string name = MakeUniqueDataName("/d/rec.gsd", paths, names, NoSections);
        for (const std::string& n : names) EXPECT_NE(n, name);
        paths.push_back("/d/rec.gsd");
        names.push_back(name);
    };
    auto remove = [&](std::size_t i) {
        paths.erase(paths.begin() + long(i));
        names.erase(names.begin() + long(i));
    };
    for (int i = 0; i < 4; ++i) open();
    remove(0);
    open();
    remove(2);
    remove(0);
    open();
    open();
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

TEST(DataNaming, LongTitlesFitAMappingName)
{
    const std::string title(120, 'x');
    const std::string first = MakeUniqueDataName("/d/" + title + ".gsd", {}, {}, NoSections);
    EXPECT_EQ(first, std::string(79, 'x'));
    const std::string second =
        MakeUniqueDataName("/d/" + title + ".gsd", {"/d/" + title + ".gsd"}, {first}, NoSections);
    EXPECT_EQ(second, std::string(75, 'x') + "(01)");
    // A different long title with the same first 79 characters is still unique.
    const std::string third =
        MakeUniqueDataName("/d/" + title + "y.gsd", {"/d/" + title + ".gsd"}, {first}, NoSections);
    EXPECT_EQ(third, std::string(75, 'x') + "(01)");
    EXPECT_NE(third, first);
    // A multi-byte character is never cut in half.
    std::string utf8(78, 'a');
    utf8 += "\xC3\xA9";  // e acute, bytes 79 and 80
    EXPECT_EQ(MakeUniqueDataName("/d/" + utf8 + ".gsd", {}, {}, NoSections), std::string(78, 'a'));
}

// A name taken whole as the mapping name (a filtered copy "x_FFT_Filter(1)")
// stays whole while it is free; a taken one gets the first free number; a
// name that cannot name a section is made a safe single name and cut to fit.
TEST(DataNaming, WholeMappingNames)
{
    using view::MakeWholeMappingName;
    EXPECT_EQ(MakeWholeMappingName("x_FFT_Filter(1)", {"x_FFT_Filter"}, NoSections), "x_FFT_Filter(1)");
    EXPECT_EQ(MakeWholeMappingName("x_FFT_Filter(1)", {"x_FFT_Filter(1)", "x_FFT_Filter(1)(01)"}, NoSections),
              "x_FFT_Filter(1)(02)");
    auto backHeld = [](const std::string& n) { return n == "x_FFT_Filterback"; };
    EXPECT_EQ(MakeWholeMappingName("x_FFT_Filter", {}, backHeld), "x_FFT_Filter(01)");
    EXPECT_EQ(MakeWholeMappingName("a/b_FFT_Filter", {}, NoSections), "a_b_FFT_Filter");
    EXPECT_EQ(MakeWholeMappingName(std::string(90, 'x'), {}, NoSections), std::string(79, 'x'));
}

TEST(DataNaming, ExportBasesCutBeforeTheLastDot)
{
    EXPECT_EQ(view::PathBeforeLastDot("/run/heart.old.rsh"), "/run/heart.old");
    EXPECT_EQ(view::PathBeforeLastDot("heart_Binning"), "");
    EXPECT_EQ(view::ExportBaseNameBeforeDot("heart(01)", "heart_Binning", true), "heart(01)");
    EXPECT_EQ(view::ExportBaseNameBeforeDot("heart(01)", "heart_Binning", false), "");
    EXPECT_EQ(view::ExportBaseNameBeforeDot("heart(01)", "/run/heart.rsh", false), "/run/heart");
}

TEST(DataNaming, RealSharedSectionsAreConsulted)
{
    testenv::ScopedDataRoot root;
    const std::string name = "qvtest-naming-" + std::to_string(::getpid());
    auto held = platform::SharedSection::Create(name, 64);
    ASSERT_TRUE(held);
    auto heldBack = platform::SharedSection::Create(name + "(01)back", 64);
    ASSERT_TRUE(heldBack);
    EXPECT_EQ(MakeUniqueDataName("/d/" + name + ".gsd", {}, {}), name + "(02)");
    held.reset();
    heldBack.reset();
    EXPECT_EQ(MakeUniqueDataName("/d/" + name + ".gsd", {}, {}), name);
}

}  // namespace
