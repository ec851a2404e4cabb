// The text header of a Sarnex recording: keys, sample modes and the file list.
#include "data/SarnexHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The key in "x sample_time=" shows that text may stand before a key. Trimming takes the blanks at
// both ends of a value and leaves the one inside "a comment".
TEST(SarnexHeader, KeysAreFoundAnywhereInALineWithTheirValueTrimmed)
{
    const auto h = SarnexHeader::Parse({
        "  acquisition_date= 2016/04/20 12:34:56.789  ",
        "x sample_time=\t0.5msec",
        "page_frames=1000",
        "average= 4",
        "cmnt=  a comment  ",
        "//Holvex Gen",
        "//HX05 SarnexAcq",
    });
    // The value has 23 characters after trimming, so the cut drops ".789".
    EXPECT_EQ(h.acquisitionDate, "2016/04/20 12:34:56");  // cut to 19 characters
    EXPECT_FLOAT_EQ(h.samplingTime, 0.5f);
    EXPECT_EQ(h.pageFrames, 1000);
    EXPECT_EQ(h.average, 4);
    EXPECT_EQ(h.comment, "a comment");
    EXPECT_TRUE(h.commentSeen);
    EXPECT_TRUE(h.holvexGen);
    EXPECT_TRUE(h.hx05Marker);
    EXPECT_FALSE(h.hasFileList);
    EXPECT_EQ(h.isDifferenceData, 1);  // no sample mode: difference data
}

// One line without the other keys shows their defaults. The comment has 100 characters and is cut
// to 79.
TEST(SarnexHeader, DefaultsAndLongComment)
{
    const auto h = SarnexHeader::Parse({"cmnt=" + std::string(100, 'c')});
    EXPECT_FLOAT_EQ(h.samplingTime, 1.0f);
    EXPECT_EQ(h.average, 1);
    EXPECT_EQ(h.pageFrames, 0);
    EXPECT_EQ(h.acquisitionDate, "");
    EXPECT_EQ(h.comment, std::string(79, 'c'));
}

// In these rows the number counts as it stands, whatever unit follows: "0.5 usec" gives 0.5 just
// as "0.5msec" does. Text without a number gives 0, not the default of 1.
TEST(SarnexHeader, SamplingTimeConvertsOnlyMsec)
{
    struct Case {
        const char* line;
        float ms;
    } cases[] = {{"sample_time=0.5msec", 0.5f},
                 {"sample_time=0.5 usec", 0.5f},
                 {"sample_time=2", 2.0f},
                 {"sample_time= 1.25 msec", 1.25f},
                 {"sample_time=abc", 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SarnexHeader::Parse({c.line}).samplingTime, c.ms) << c.line;
}

// Names match in either case, and a number stands for the same mode as its name. In each row
// unitGains is the opposite of difference, and only mode 2 sets the FPN flag, not SFPN. An unknown
// name falls back to mode 0, which is not difference data, unlike a header without any sample
// mode.
TEST(SarnexHeader, SampleModesByNumberOrName)
{
    struct Case {
        const char* value;
        int mode, difference, fpn;
        bool unitGains;
    } cases[] = {
        {"NORMAL", 0, 0, 0, true},
        {"cds", 1, 0, 0, true},
        {"FPN", 2, 0, 1, true},
        {"2", 2, 0, 1, true},
        {"dif", 3, 1, 0, false},
        {"3", 3, 1, 0, false},
        {"AC-FAST", 4, 1, 0, false},
        {"ac-slow", 5, 1, 0, false},
        {"SFPN", 6, 0, 0, true},
        {"SDIF", 7, 1, 0, false},
        {"WCDS", 8, 0, 0, true},
        {"DEF", 9, 1, 0, false},
        {"nonsense", 0, 0, 0, true},
        {"0", 0, 0, 0, true},
        // A number outside the table: difference data, gains left alone.
        {"12", 12, 1, 0, false},
    };
    for (const auto& c : cases) {
        const auto h = SarnexHeader::Parse({std::string("sample_mode=") + c.value});
        EXPECT_EQ(h.sampleMode, c.mode) << c.value;
        EXPECT_EQ(h.isDifferenceData, c.difference) << c.value;
        EXPECT_EQ(h.isFpnMode, c.fpn) << c.value;
        EXPECT_EQ(h.unitGains, c.unitGains) << c.value;
    }
}

// The order of the lines matters: a dual value is dropped unless a mode of 3 or more was read
// before it. Mode 2 is the largest that still drops them. For the 16-bit case, 65537 is 0x10001,
// whose low 16 bits are 1.
TEST(SarnexHeader, DualValuesCountOnlyAfterADualModeAboveTwo)
{
    const auto h = SarnexHeader::Parse({"dualcam_adjx=5", "dualcam_mode=3", "dualcam_adjy=1.5",
                                        "dualcam_adjgain=2", "dualcam_rotation=-0.25",
                                        "dualcam_distortion=0.125", "dualcam_nonlin=7"});
    EXPECT_EQ(h.dualMode, 3);
    EXPECT_FALSE(h.dualAdjXSeen);  // came before the mode
    EXPECT_TRUE(h.dualAdjYSeen);
    EXPECT_DOUBLE_EQ(h.dualAdjY, 1.5);
    EXPECT_DOUBLE_EQ(h.dualGain, 2);
    EXPECT_DOUBLE_EQ(h.dualRotation, -0.25);
    EXPECT_DOUBLE_EQ(h.dualDistortion, 0.125);
    EXPECT_DOUBLE_EQ(h.dualNonlin, 7);

    const auto low = SarnexHeader::Parse({"dualcam_mode=2", "dualcam_adjx=5"});
    EXPECT_EQ(low.dualMode, 2);
    EXPECT_FALSE(low.dualAdjXSeen);
    // The mode is kept in 16 bits.
    EXPECT_EQ(SarnexHeader::Parse({"dualcam_mode=65537"}).dualMode, 1);
}

// The first line after the marker is the rsm name and all later ones are rsd names. A trailing
// carriage return is removed, but an empty line keeps its place, so the positions in the list do
// not shift.
TEST(SarnexHeader, FileListFollowsItsMarkerAndKeepsEmptyLines)
{
    const auto h = SarnexHeader::Parse(
        {"sample_mode=DIF", "Data-File-List", "rec.rsm\r", "a.rsd\r", "", "b.rsd", "cmnt=x"});
    EXPECT_TRUE(h.hasFileList);
    EXPECT_EQ(h.rsmLine, "rec.rsm");
    EXPECT_EQ(h.rsdLines, (std::vector<std::string>{"a.rsd", "", "b.rsd", "cmnt=x"}));
    EXPECT_FALSE(h.commentSeen);  // lines of the list are names, not keys

    // A list that ends after its first name is accepted and leaves no rsd names.
    const auto only = SarnexHeader::Parse({"Data-File-List", "rec.rsm"});
    EXPECT_EQ(only.rsmLine, "rec.rsm");
    EXPECT_TRUE(only.rsdLines.empty());
}

// Only the last part of a listed name is joined to the folder, so "sub\a.rsd" is looked up beside
// the header. Rooted names, drive letters (even "c:a.rsd"), a ".." part and names without a last
// part give an empty path. Two dots count only as a whole part, so "..a.rsd" is an ordinary name.
TEST(SarnexHeader, ListedNamesStayInsideTheFolder)
{
    struct Case {
        const char* line;
        const char* path;  // "" = refused
    } cases[] = {
        {"a.rsd", "/data/rec/a.rsd"},
        {"sub\\a.rsd", "/data/rec/a.rsd"},
        {"sub/a.rsd", "/data/rec/a.rsd"},
        {"", ""},
        {"/etc/passwd", ""},
        {"\\\\server\\share\\a.rsd", ""},
        {"C:\\data\\a.rsd", ""},
        {"c:a.rsd", ""},
        {"..\\a.rsd", ""},
        {"sub/../../a.rsd", ""},
        {"..", ""},
        {".", ""},
        {"sub\\", ""},
        {"..a.rsd", "/data/rec/..a.rsd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SarnexListedFilePath("/data/rec", c.line), c.path) << c.line;
    EXPECT_EQ(SarnexFolderOf("/data/rec/x.rsh"), "/data/rec");
    // A bare file name has an empty folder, and joining to that adds no slash; otherwise a
    // relative "a.rsd" would turn into "/a.rsd".
    EXPECT_EQ(SarnexFolderOf("x.rsh"), "");
    EXPECT_EQ(SarnexListedFilePath("", "a.rsd"), "a.rsd");
}
