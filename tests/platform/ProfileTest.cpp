/*
 * Checks settings stored by section and key in one ini file per program name. Values are written
 * through one object and read back through a second, so they must have passed through the file.
 * Reads of absent or unusable values give the caller's default.
 */
#include "platform/Profile.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

using platform::Profile;

TEST(Profile, ValuesSurviveAReopen)
{
    testenv::ScopedDataRoot root;
    {
        Profile p("Falvora");
        EXPECT_EQ(p.GetInt("Tarqo", "MaxMemSize", 256), 256);
        EXPECT_EQ(p.GetString("Tarqo", "CurrentUser", "ZQ"), "ZQ");
        // Binary reads take no default; a missing value is an empty optional instead.
        EXPECT_FALSE(p.GetBinary("Settings", "Placement"));
        EXPECT_TRUE(p.WriteInt("Tarqo", "MaxMemSize", 512));
        EXPECT_TRUE(p.WriteInt("Tarqo", "HX02-IO", -3));
        EXPECT_TRUE(p.WriteString("Tarqo", "CurrentUser", "Anna B"));
        EXPECT_TRUE(p.WriteBinary("Settings", "Placement", {0, 1, 0xFF, 0x7F}));
        // Brings the written values to the file before its path is checked and a second object
        // reads it.
        p.Sync();
        EXPECT_EQ(p.FilePath(), root.Root() / "config" / "Quorivantel" / "Falvora.ini");
    }
    Profile p("Falvora");
    EXPECT_EQ(p.GetInt("Tarqo", "MaxMemSize", 256), 512);
    EXPECT_EQ(p.GetInt("Tarqo", "HX02-IO", 0), -3);
    EXPECT_EQ(p.GetString("Tarqo", "CurrentUser", ""), "Anna B");
    EXPECT_EQ(p.GetBinary("Settings", "Placement").value(), (std::vector<std::uint8_t>{0, 1, 0xFF, 0x7F}));
    EXPECT_TRUE(p.Contains("Tarqo", "MaxMemSize"));
    EXPECT_FALSE(p.Contains("Canvas", "Width"));
    // Programs keep separate profiles.
    EXPECT_EQ(Profile("Tovrelle").GetInt("Tarqo", "MaxMemSize", 7), 7);
}

TEST(Profile, NonNumericValueGivesTheDefault)
{
    testenv::TempDir dir;
    auto p = Profile::AtFile(dir / "p.ini");
    p.WriteString("Canvas", "Width", "wide");
    // Text that is no number gives the caller's 1600, not zero.
    EXPECT_EQ(p.GetInt("Canvas", "Width", 1600), 1600);
}
