// The per-user settings file, the user list and the user commands.
#include "app/CTarqoApp.h"
#include "data/DataSettings.h"

#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace usersettingstest {

namespace fs = std::filesystem;
using testenv::ReadFile;
using testenv::WriteFile;

namespace {

fs::path DataRoot()
{
    // Asked anew on each call, because the tests set up data roots of their own.
    return folders::DataRoot();
}

// Needs the whole message to match; where only the beginning of a text is known, use
// ShownStartingWith.
bool Shown(const msg::ScopedMessageCapture& c, const std::string& text)
{
    const auto m = c.Messages();
    return std::find(m.begin(), m.end(), text) != m.end();
}

bool ShownStartingWith(const msg::ScopedMessageCapture& c, const std::string& prefix)
{
    // With a start position of 0, rfind can match only at the beginning of the message, so this is
    // a plain prefix test.
    for (const auto& m : c.Messages())
        if (m.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// A data root with a started application (default user "ZQ").
struct Fixture {
    // The order of these members matters. The data root and the message capture are built before
    // the application and destroyed after it, so the application has both for its whole life.
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture capture;
    CTarqoApp app;
    fs::path ini;

    Fixture()
    {
        app.InitSettings();
        ini = DataRoot() / "ini";
        // Drops the messages of the start, so that a test sees only those it causes itself.
        capture.Clear();
    }
    fs::path Folder(const std::string& name)
    {
        // The folder is really created, since the application asks about or refuses data folders
        // that do not exist.
        const fs::path p = DataRoot() / name;
        fs::create_directories(p);
        return p;
    }
    // Reads a settings file of the given lines for user "ZQ".
    int ReadLines(const std::vector<std::string>& lines, const std::string& end = "\r\r\n")
    {
        // Replaces the whole file, so settings from an earlier call do not stay in it. The result
        // is that of ReadUserSettings: 1 when the file was read, 0 when there is none. The default
        // line end is the one the application itself writes.
        std::string bytes;
        for (const auto& l : lines) bytes += l + end;
        WriteFile(ini / "ZQ_anaini.txt", bytes);
        return app.ReadUserSettings("ZQ");
    }
};

}  // namespace

TEST(UserSettingsFile, ReadingRules)
{
    Fixture f;
    const RmInfoBlock builtIn = CTarqoApp::BuiltInDisplayDefaults();
    // Starts at 7 so that the 0 expected after the reading shows a real reset.
    f.app.m_defaultInfo.oldMonitorGain = 7;
    ASSERT_EQ(f.ReadLines({
                  "ImgGain= 75",
                  "Ps-Color=2",  // a switch is on only when exactly 1
                  "no key in this line",
                  "//WaveGain=99",  // comments are skipped even with a key
                  "Threshold=30",   // the number must follow the key directly
                  "divValue=0.5",
                  "MonGain=-12abc",
                  "ImgNo=3",
                  "FrameNo=42",     // into cursor 3
                  "End Frm=70000",  // stored with the field's width
                  "Filter-circle=1",
                  "x-scale(Lower)=1",
                  "x-scale=0",
                  "use_gain_ab=1",
                  "wave_gain_b=9",
                  "export folder=  current ",
              }),
              1);
    const RmInfoBlock& d = f.app.m_defaultInfo;
    EXPECT_EQ(d.imageGain, 75);
    // The line holds 2, which is not exactly 1, so the switch is off.
    EXPECT_EQ(d.pseudoColor, 0);
    EXPECT_EQ(d.waveGain, builtIn.waveGain);
    EXPECT_EQ(d.threshold, 0);
    EXPECT_FLOAT_EQ(d.divValue, 0.5f);
    // The number ends at the first character that does not belong to it: "-12abc" gives -12.
    EXPECT_EQ(d.monitorGain, -12);
    EXPECT_EQ(d.oldMonitorGain, 0);
    EXPECT_EQ(d.cursorCount, 3);
    // ImgNo counts from 1, so ImgNo=3 sends the following FrameNo to index 2. The first cursor
    // keeps its 1.
    EXPECT_EQ(d.frameCursors[2], 42);
    EXPECT_EQ(d.frameCursors[0], 1);
    // The field has 16 bits, so 70000 is stored as 70000 - 65536 = 4464.
    EXPECT_EQ(d.endFrame, std::uint16_t(70000));
    EXPECT_EQ(d.circle, 1);
    EXPECT_EQ(d.xScaleLower, 1);
    // "x-scale(Lower)" and "x-scale" must be told apart as keys: the first line sets only the
    // lower switch, the second only this one.
    EXPECT_EQ(d.xScale, 0);
    EXPECT_EQ(f.app.m_defaultView.useGainAB, 1);
    EXPECT_EQ(f.app.m_defaultView.waveGainB, 9);
    // The blanks around "current" do not count.
    EXPECT_EQ(f.app.m_exportToCurrentFolder, 1);
    EXPECT_TRUE(f.capture.Messages().empty());

    // A cursor count outside the eight cursors leaves them alone.
    const auto cursors = f.app.m_defaultInfo.frameCursors;
    // The count 9 is one above the eight cursors, so the 5 of FrameNo must not land in the array.
    ASSERT_EQ(f.ReadLines({"ImgNo=9", "FrameNo=5"}), 1);
    EXPECT_EQ(f.app.m_defaultInfo.frameCursors, cursors);
    // A missing export rule reads as "original"; lines ending in CR LF read the same.
    ASSERT_EQ(f.ReadLines({"ImgGain=33"}, "\r\n"), 1);
    EXPECT_EQ(f.app.m_defaultInfo.imageGain, 33);
    // The first reading left this at 1, so the 0 shows that a file without the rule resets it and
    // does not just leave it alone.
    EXPECT_EQ(f.app.m_exportToCurrentFolder, 0);
    // A missing file changes nothing.
    f.app.m_defaultInfo.imageGain = 5;
    // The gain of 5 differs from the 33 read before, so a reading that used old or default values
    // would show below.
    EXPECT_EQ(f.app.ReadUserSettings("Nobody"), 0);
    EXPECT_EQ(f.app.m_defaultInfo.imageGain, 5);
}

TEST(UserSettingsFile, EveryKeyRoundTrips)
{
    Fixture f;
    RmInfoBlock info = CTarqoApp::BuiltInDisplayDefaults();
    // Values unlike every default, so a key read into the wrong field shows.
    int v = 100;
    // The running number gives each field its own value: the 32-bit fields take 100 to 111 and the
    // 16-bit ones go on from 112 to 118.
    for (std::int32_t* p : {&info.monitorOffset, &info.imageGain, &info.imageOffset, &info.waveGain,
                            &info.threshold, &info.spatialRadius, &info.waveFilterTime, &info.real,
                            &info.interpolation, &info.zoom, &info.t0Frame, &info.movieSpeed})
        *p = v++;
    for (std::int16_t* p : {&info.monitorGain, &info.analogGain, &info.filterMode, &info.waveSize,
                            &info.movieStep, &info.divFlags, &info.dispVal})
        *p = std::int16_t(v++);
    // The fields the reading brings into their ranges: other values inside them.
    info.spatialRadius = 21;
    info.waveFilterTime = 7;
    info.zoom = -3;
    info.movieSpeed = 9;
    info.waveSize = 150;
    info.movieStep = 6;
    info.startFrame = 7;
    info.endFrame = 4000;
    // Switches cannot carry running numbers, since only 1 reads as on. They are therefore split
    // into a group that is on and a group that is off.
    for (std::uint8_t* p :
         {&info.softCubic, &info.circle, &info.inverse, &info.zero, &info.eliminateNeg,
          &info.xScaleLower, &info.thresholdLine, &info.showColorBar})
        *p = 1;
    for (std::uint8_t* p : {&info.pseudoColor, &info.xScale, &info.yScale, &info.frameLine,
                            &info.timeLine, &info.pointerLine})
        *p = 0;
    // The file holds a single cursor, the one the count points to. With a count of 2 that is index
    // 1.
    info.cursorCount = 2;
    info.frameCursors[1] = 321;
    info.divValue = 1.125f;
    info.divTime = 2.5f;
    DefaultViewSetup view;
    int w = 1;
    // The remainder alternates, so these seven fields become 1, 0, 1, 0, 1, 0, 1. The counter then
    // stands at 8, and the gains below get 18 to 23.
    for (std::int16_t* p :
         {&view.analogWaveCh1, &view.analogWaveCh2, &view.dataPoint1, &view.dataPoint2,
          &view.defaultFrame1, &view.defaultFrame2, &view.useGainAB})
        *p = std::int16_t(w++ % 2);
    for (std::int16_t* p : {&view.monGainA, &view.monGainB, &view.imgGainA, &view.imgGainB,
                            &view.waveGainA, &view.waveGainB})
        *p = std::int16_t(10 + w++);
    // WriteUserSettings has no parameter for the view setup, so the values must be in the
    // application before the call. The display values are passed in instead.
    f.app.m_defaultView = view;
    // Must exist before the file is read back, or the reading would ask whether to create it.
    const fs::path folder = f.Folder("own data");
    ASSERT_EQ(f.app.WriteUserSettings("ZQ", &info, folder.string(), 1), 1);

    // A second application reads the file, so nothing can pass the test just because the writer
    // still has it in memory. InitSettings is not run on it, so the user list flag is set by hand.
    CTarqoApp other;
    other.m_userListOk = 1;
    ASSERT_EQ(other.ReadUserSettings("ZQ"), 1);
    RmInfoBlock expected = CTarqoApp::BuiltInDisplayDefaults();
    // The expected block takes the same way as the user defaults: built-in values with the copied
    // display fields on top. The one cursor held in the file is then added by hand.
    CTarqoApp::CopyUserDisplayDefaults(info, expected);
    expected.cursorCount = 2;
    expected.frameCursors[1] = 321;
    EXPECT_EQ(other.m_defaultInfo, expected);
    EXPECT_EQ(other.m_defaultView, view);
    EXPECT_EQ(other.GetUserDataFolder(), folder.string());
    EXPECT_EQ(other.m_exportToCurrentFolder, 1);
    const std::string bytes = ReadFile(f.ini / "ZQ_anaini.txt");
    // Floating values are written with three decimals. 1.125 and 2.5 are exact in binary and fit
    // into three decimals, so they come back equal.
    EXPECT_NE(bytes.find("\r\r\ndivValue=1.125\r\r\ndivTime=2.500\r\r\n"), std::string::npos);
    // ImgNo has to stand before FrameNo, because the reader uses the count to choose the cursor.
    EXPECT_NE(bytes.find("\r\r\nImgNo=2\r\r\nFrameNo=321\r\r\n"), std::string::npos);
}

TEST(UserSettingsFile, DataFolderOfTheFile)
{
    Fixture f;
    const std::string before = f.app.GetUserDataFolder();
    // A folder whose name holds an earlier key is taken by that key.
    const fs::path odd = f.Folder("bar=1");
    // A key is found inside the line and not only at its start. Here "bar=" in the path wins over
    // "save folder=", so the 1 behind it switches the colour bar on and the data folder stays as
    // it was.
    ASSERT_EQ(f.ReadLines({"save folder=" + odd.string()}), 1);
    EXPECT_EQ(f.app.GetUserDataFolder(), before);
    EXPECT_EQ(f.app.m_defaultInfo.showColorBar, 1);
    // Surrounding blanks go; an empty value keeps the folder.
    const fs::path good = f.Folder("good");
    ASSERT_EQ(f.ReadLines({"save folder=  " + good.string() + " "}), 1);
    EXPECT_EQ(f.app.GetUserDataFolder(), good.string());
    // Still returns 1: a folder line without a value is no error.
    ASSERT_EQ(f.ReadLines({"save folder=   "}), 1);
    EXPECT_EQ(f.app.GetUserDataFolder(), good.string());
    // A Windows path is mapped under the data root.
    ASSERT_EQ(f.ReadLines({"save folder=C:\\Quorivantel\\data"}), 1);
    // The drive and the first folder of the Windows path fall away, and the remaining "data" is
    // placed under the data root.
    EXPECT_EQ(f.app.GetUserDataFolder(), (DataRoot() / "data").string());

    // A missing folder: the user is asked; No keeps the old folder.
    const fs::path missing = DataRoot() / "new" / "deep";
    // The answer must be queued before the reading, because the question comes up during it.
    f.capture.QueueAnswer(msg::Answer::No);
    // Declining the folder does not fail the reading, so the result is 1 and only the folder
    // setting is left unchanged.
    ASSERT_EQ(f.ReadLines({"save folder=" + missing.string()}), 1);
    EXPECT_TRUE(Shown(f.capture, "The specified storage folder(" + missing.string() +
                                     ") does not exist. create?"));
    EXPECT_TRUE(Shown(f.capture,
                      "Choose the [File]-[User select] from the main menu,please edit "
                      "the [Data folder of Current User] field."));
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(f.app.GetUserDataFolder(), (DataRoot() / "data").string());
    // Yes creates it with its parents.
    f.capture.QueueAnswer(msg::Answer::Yes);
    ASSERT_EQ(f.ReadLines({"save folder=" + missing.string()}), 1);
    EXPECT_TRUE(fs::is_directory(missing));
    EXPECT_EQ(f.app.GetUserDataFolder(), missing.string());
}

TEST(UserSettingsFile, DisplayDefaultsGoIntoAMeasurement)
{
    Fixture f;
    f.app.m_defaultInfo.imageGain = 61;
    f.app.m_defaultInfo.monitorGain = 71;
    f.app.m_defaultInfo.oldMonitorGain = 0;
    f.app.m_defaultInfo.endFrame = 99;
    f.app.m_defaultInfo.divTime = 3.5f;
    // The count and the cursors differ from those of the measurement, so a cursor copied by
    // mistake would show as 9.
    f.app.m_defaultInfo.cursorCount = 4;
    f.app.m_defaultInfo.frameCursors = {9, 9, 9, 9, 9, 9, 9, 9};
    RmInfoBlock info;
    info.title = "keep";
    info.frameCursors = {5, 6, -1, -1, -1, -1, -1, -1};
    info.oldMonitorGain = 3;
    info.waveOffset = 12;
    info.cursorCount = 2;
    EXPECT_EQ(f.app.ApplyUserDisplayDefaults(info), 1);
    EXPECT_EQ(info.imageGain, 61);
    EXPECT_EQ(info.monitorGain, 71);
    EXPECT_EQ(info.oldMonitorGain, 0);
    EXPECT_EQ(info.endFrame, 99);
    EXPECT_FLOAT_EQ(info.divTime, 3.5f);
    // Neither the 4 of the defaults nor the measurement's own 2: applying the defaults sets the
    // count back to 1, while the cursor positions stay.
    EXPECT_EQ(info.cursorCount, 1);
    EXPECT_EQ(info.frameCursors[0], 5);  // cursors are the measurement's own
    EXPECT_EQ(info.frameCursors[1], 6);
    EXPECT_EQ(info.title, "keep");
    EXPECT_EQ(info.waveOffset, 12);  // no key, not copied
}

// UserNameProblem returns an empty text for a usable name and a description otherwise. Dots are
// refused at the start only, so "a..b" and "x." pass while ".hidden" does not. Bytes above 0x7F,
// as in the names written with escapes, pass too, but 0x7F itself and control characters are
// refused.
TEST(Users, UserNames)
{
    // Every name a file in the ini folder can carry is taken.
    for (const char* ok : {"ZQ", "Anna B", "x_y-z.1", "a.b", "J\xC3\xBCrgen", "\xE5\xB1\xB1\xE7\x94\xB0",
                           "Dr K (lab)", "a@b", "a..b", "semi;colon", "star*", "50%", "x."})
        EXPECT_EQ(CTarqoApp::UserNameProblem(ok), "") << ok;
    // Refused: what would leave the folder, hide the file or break a line.
    for (const char* bad : {"", ".", "..", ".hidden", "../evil", "a/b", "a\\b", "tab\tname",
                            "new\nline", "del\x7F"})
        EXPECT_NE(CTarqoApp::UserNameProblem(bad), "") << bad;
}

// A user from the profile is taken only if the name is in the list and also valid. Bert is not
// listed and is replaced by ZQ without the refusal message. "../Anna" is listed, but the name
// itself is refused, so ZQ is used and the message appears.
TEST(Users, CurrentUserMustBeListedAndValid)
{
    struct Case {
        const char* profileUser;
        const char* expected;
        bool refusedMessage;
    };
    for (const Case& c :
         {Case{"Anna", "Anna", false}, Case{"Bert", "ZQ", false}, Case{"../Anna", "ZQ", true}}) {
        SCOPED_TRACE(c.profileUser);
        // Created anew for each case, so the profile, files and messages of one case cannot decide
        // the next.
        testenv::ScopedDataRoot root;
        msg::ScopedMessageCapture capture;
        WriteFile(DataRoot() / "ini" / "UserName.lst", "ZQ\r\nAnna\r\n../Anna\r\n");
        WriteFile(DataRoot() / "ini" / "Anna_anaini.txt", "ImgGain=12\r\r\n");
        {
            // The profile is written, synced and closed in its own block before the application
            // starts, since InitSettings reads the current user from it.
            platform::Profile p("Falvora");
            p.WriteString("Tarqo", "CurrentUser", c.profileUser);
            p.Sync();
        }
        CTarqoApp app;
        app.InitSettings();
        EXPECT_EQ(app.GetCurrentUser(), c.expected);
        // The 12 can only come from Anna's file; when ZQ is chosen the gain is 50. This shows that
        // the settings belong to the user who was selected.
        EXPECT_EQ(app.m_defaultInfo.imageGain, std::string(c.expected) == "Anna" ? 12 : 50);
        EXPECT_EQ(ShownStartingWith(capture, "Error[APP 0130]: The user name \"../Anna\""),
                  c.refusedMessage);
    }
}

// Anna is listed and valid here but has no settings file, so the name alone is not enough to make
// her current.
TEST(Users, MissingSettingsFileFallsBackToZqAndRewritesTheProfile)
{
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture capture;
    WriteFile(DataRoot() / "ini" / "UserName.lst", "ZQ\r\nAnna\r\n");
    {
        platform::Profile p("Falvora");
        p.WriteString("Tarqo", "CurrentUser", "Anna");
        p.Sync();
    }
    CTarqoApp app;
    app.InitSettings();
    EXPECT_EQ(app.GetCurrentUser(), "ZQ");
    // Brings the application's change to disk before a separate profile object reads it. The empty
    // default there keeps a missing entry from passing as "ZQ".
    app.GetProfile().Sync();
    EXPECT_EQ(platform::Profile("Falvora").GetString("Tarqo", "CurrentUser", ""), "ZQ");
}

TEST(Users, AddNewUserRefusals)
{
    Fixture f;
    const fs::path folder = f.Folder("anna");
    struct Case {
        std::string name, folder, message;
    };
    // The checks have an order: an empty name is also an invalid one, yet it gets the message
    // asking for a name and not the one for unusable names.
    const Case cases[] = {
        {"", folder.string(), "Error[DLG 0590]: Please, Input new user name!"},
        {"ZQ", folder.string(), "Error[DLG 0591]: same user name exist!"},
        {"Anna", "", "Error[DLG 0592]: Please, Input user folder name for data!"},
        {"Anna", (DataRoot() / "none").string(),
         "Error[DLG 0593]: folder not exit! :" + (DataRoot() / "none").string()},
        {"../Anna", folder.string(), "Error[DLG 0585]: The user name \"../Anna\" cannot be used"},
        {"An/na", folder.string(), "Error[DLG 0585]: The user name \"An/na\" cannot be used"},
    };
    const std::string list = ReadFile(f.ini / "UserName.lst");
    // The cases share one application and one data root, so each refusal must leave both as it
    // found them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " | " + c.folder);
        f.capture.Clear();
        EXPECT_EQ(f.app.AddNewUser(c.name, c.folder, 0), 0);
        // Exactly one message is required, and the assertion also guards the access to the first
        // message below.
        ASSERT_EQ(f.capture.Messages().size(), 1u);
        EXPECT_EQ(f.capture.Messages()[0].rfind(c.message, 0), 0u) << f.capture.Messages()[0];
        EXPECT_EQ(ReadFile(f.ini / "UserName.lst"), list);
    }
    // The two entries are the user list and ZQ's settings file. A leftover of any refused addition
    // would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.ini), fs::directory_iterator()), 2);
    EXPECT_FALSE(fs::exists(f.ini / "Anna_anaini.txt"));
}

TEST(Users, AddAndSelectUser)
{
    Fixture f;
    const fs::path annaData = f.Folder("anna data");
    f.app.m_defaultInfo.imageGain = 66;  // the new user starts with the loaded defaults
    // The last argument is the export rule: 1 is written as "current" and 0 as "original".
    ASSERT_EQ(f.app.AddNewUser("Anna B", annaData.string(), 1), 1);
    EXPECT_EQ(ReadFile(f.ini / "UserName.lst"), "ZQ\r\nAnna B\r\n");
    EXPECT_EQ(CTarqoApp::ReadUserList(), (std::vector<std::string>{"ZQ", "Anna B"}));
    const std::string annaFile = ReadFile(f.ini / "Anna B_anaini.txt");
    EXPECT_NE(annaFile.find("\r\r\nImgGain=66\r\r\n"), std::string::npos);
    EXPECT_NE(annaFile.find("\r\r\nsave folder=" + annaData.string() + "\r\r\n"),
              std::string::npos);
    // The last line has 14 characters for the key with its equals sign, 7 for "current" and 3 for
    // the line end, 24 together.
    EXPECT_EQ(annaFile.substr(annaFile.size() - 24), "export folder=current\r\r\n");
    EXPECT_EQ(CTarqoApp::ReadUserDataFolder("Anna B"), annaData.string());
    EXPECT_EQ(CTarqoApp::ReadUserExportRule("Anna B"), 1);
    EXPECT_EQ(CTarqoApp::ReadUserExportRule("ZQ"), 0);
    // Adding a user does not select it.
    EXPECT_EQ(f.app.GetCurrentUser(), "ZQ");

    // Switch while a measurement is current: ZQ keeps its display settings.
    std::string shownFolder;
    f.app.m_hooks.showUserFolder = [&](const std::string& folder) { shownFolder = folder; };
    // The gain of 99 differs from the 66 in the loaded defaults, so the file shows which of the
    // two was saved for ZQ.
    RmInfoBlock current = CTarqoApp::BuiltInDisplayDefaults();
    current.imageGain = 99;
    // The old user's settings are saved from the given measurement, and the new user's file is
    // loaded. The defaults must therefore hold Anna B's 66 afterwards, not the 99 that went into
    // ZQ's file.
    ASSERT_EQ(f.app.SelectUser("Anna B", &current), 1);
    EXPECT_EQ(f.app.GetCurrentUser(), "Anna B");
    EXPECT_EQ(f.app.GetUserDataFolder(), annaData.string());
    EXPECT_EQ(f.app.m_exportToCurrentFolder, 1);
    EXPECT_EQ(f.app.m_defaultInfo.imageGain, 66);
    EXPECT_EQ(shownFolder, annaData.string());
    EXPECT_NE(ReadFile(f.ini / "ZQ_anaini.txt").find("\r\r\nImgGain=99\r\r\n"), std::string::npos);
    // Both places in the title are changed, the canvas and the program part.
    EXPECT_EQ(CTarqoApp::ReplaceUserInTitle("Canvas1 (ZQ) - Falvora (ZQ)", "ZQ", "Anna B"),
              "Canvas1 (Anna B) - Falvora (Anna B)");

    // A refused name changes nothing.
    EXPECT_EQ(f.app.SelectUser("../ZQ", nullptr), 0);
    EXPECT_EQ(f.app.GetCurrentUser(), "Anna B");

    // The next start comes up as Anna B with her settings.
    f.app.GetProfile().Sync();
    CTarqoApp next;
    next.InitSettings();
    EXPECT_EQ(next.GetCurrentUser(), "Anna B");
    EXPECT_EQ(next.GetUserDataFolder(), annaData.string());
    EXPECT_EQ(next.m_defaultInfo.imageGain, 66);
}

TEST(Users, AddedNameStaysOnItsOwnLine)
{
    Fixture f;
    // Without a line end added first, the new name would run into the old one as "BertCarl".
    WriteFile(f.ini / "UserName.lst", "ZQ\r\nBert");  // no line end after the last name
    ASSERT_EQ(f.app.AddNewUser("Carl", f.Folder("c").string(), 0), 1);
    EXPECT_EQ(ReadFile(f.ini / "UserName.lst"), "ZQ\r\nBert\r\nCarl\r\n");
}

TEST(Users, ApplyUserFolderSettingsRewritesOnlyTheFolderLines)
{
    Fixture f;
    const fs::path other = f.Folder("other");
    const std::string zq = ReadFile(f.ini / "ZQ_anaini.txt");
    // Same folder and rule: the file is not touched.
    EXPECT_EQ(f.app.ApplyUserFolderSettings("ZQ", (DataRoot() / "data").string(), 0), 1);
    EXPECT_EQ(ReadFile(f.ini / "ZQ_anaini.txt"), zq);

    // Built from the real bytes with just the two values exchanged, so a change to any other line
    // makes the comparison fail.
    std::string expected = zq;
    const std::string oldFolder = "save folder=" + (DataRoot() / "data").string();
    expected.replace(expected.find(oldFolder), oldFolder.size(), "save folder=" + other.string());
    // 22 is the length of "export folder=original": 14 characters for the key and 8 for the value.
    expected.replace(expected.find("export folder=original"), 22, "export folder=current");
    // The blanks around the folder are removed before it is checked and written.
    EXPECT_EQ(f.app.ApplyUserFolderSettings("ZQ", "  " + other.string() + " ", 1), 1);
    EXPECT_EQ(ReadFile(f.ini / "ZQ_anaini.txt"), expected);
    EXPECT_FALSE(fs::exists(f.ini / "ZQ_anaini.bak"));

    // Lines beginning with "#" are dropped; missing folder lines are appended.
    WriteFile(f.ini / "ZQ_anaini.txt", "# note\r\nImgGain=5\r\r\n");
    // The kept gain line retains its line end, and each appended setting gets a comment line above
    // it.
    EXPECT_EQ(f.app.ApplyUserFolderSettings("ZQ", other.string(), 0), 1);
    EXPECT_EQ(ReadFile(f.ini / "ZQ_anaini.txt"),
              "ImgGain=5\r\r\n// Default data folder\r\r\nsave folder=" + other.string() +
                  "\r\r\n// export data folder\r\r\nexport folder=original\r\r\n");

    // A folder that does not exist is refused.
    const std::string now = ReadFile(f.ini / "ZQ_anaini.txt");
    const std::string none = (DataRoot() / "none").string();
    EXPECT_EQ(f.app.ApplyUserFolderSettings("ZQ", none, 0), 0);
    EXPECT_TRUE(Shown(f.capture, "Error[DLG 0596]: folder not exit! :" + none));
    // An empty user name is refused although the folder exists. The comparison below covers this
    // refusal and the one before it.
    EXPECT_EQ(f.app.ApplyUserFolderSettings("", other.string(), 0), 0);
    EXPECT_TRUE(Shown(f.capture, "Error[DLG 595]: Please, Input new user name!"));
    EXPECT_EQ(ReadFile(f.ini / "ZQ_anaini.txt"), now);

    // A read-only settings file (mode 0444, which root could still write)
    // is not replaced: the rewrite fails with its message and leaves no
    // ".bak" file behind.
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(f.ini / "ZQ_anaini.txt", readOnly);
    // Folder and rule both differ from the file here, so a rewrite is really attempted.
    EXPECT_EQ(f.app.ApplyUserFolderSettings("ZQ", (DataRoot() / "data").string(), 1), 0);
    EXPECT_TRUE(Shown(f.capture, "Error[DLG 0586]: can not replace user file! " + (f.ini / "ZQ_anaini.txt").string()));
    EXPECT_EQ(ReadFile(f.ini / "ZQ_anaini.txt"), now);
    // The failed rewrite must not change the permissions either. The mask limits the comparison to
    // the permission bits.
    EXPECT_EQ(fs::status(f.ini / "ZQ_anaini.txt").permissions() & fs::perms::all, readOnly);
    EXPECT_FALSE(fs::exists(f.ini / "ZQ_anaini.bak"));
    // Gives the owner write access again, so the file is not left read-only.
    fs::permissions(f.ini / "ZQ_anaini.txt", fs::perms::owner_write, fs::perm_options::add);
}

TEST(Users, UserSetupSave)
{
    Fixture f;
    RmInfoBlock current = CTarqoApp::BuiltInDisplayDefaults();
    current.waveGain = 123;
    const std::string before = ReadFile(f.ini / "ZQ_anaini.txt");
    // With No the save must stop after the question: result 0, an unchanged file and no second
    // message.
    f.capture.QueueAnswer(msg::Answer::No);
    EXPECT_EQ(f.app.SaveUserSetup(&current), 0);
    EXPECT_EQ(ReadFile(f.ini / "ZQ_anaini.txt"), before);
    EXPECT_EQ(f.capture.Messages(),
              std::vector<std::string>{"Current setting is going to be saved as [ZQ]. "});

    f.capture.Clear();
    // No answer is queued this time, and the save goes ahead.
    EXPECT_EQ(f.app.SaveUserSetup(&current), 1);
    EXPECT_EQ(f.app.m_defaultInfo.waveGain, 123);  // written and read back
    EXPECT_NE(ReadFile(f.ini / "ZQ_anaini.txt").find("\r\r\nWaveGain=123\r\r\n"),
              std::string::npos);
    EXPECT_EQ(f.capture.Messages(),
              (std::vector<std::string>{"Current setting is going to be saved as [ZQ]. ",
                                        " save setup : username =ZQ"}));
}

// Each point search uses up the waves as far as the first one that is not analog, and the second
// point continues behind the first. If no waves are left to search, the point keeps its old value.
// If waves are left but all are analog, it becomes (-1, -1). So a point followed by an analog wave
// clears the second point, while analog waves alone clear the first and leave the second.
TEST(DefaultView, PointsAndFramesForTheNextMeasurement)
{
    using W = CurrentDataProbe::Wave;
    struct Case {
        const char* name;
        std::vector<W> waves;
        QPoint p1, p2;
    };
    // The kept value is put into both remembered points before each case, so it shows where the
    // search left a point alone.
    const QPoint none(-1, -1), kept(3, 4);
    const Case cases[] = {
        {"analog then two points", {{true, {}}, {false, {5, 6}}, {false, {7, 8}}}, {5, 6}, {7, 8}},
        {"one optical wave", {{false, {5, 6}}}, {5, 6}, kept},
        {"only analog waves", {{true, {}}, {true, {}}}, none, kept},
        {"point, analog, point", {{false, {1, 2}}, {true, {}}, {false, {9, 9}}}, {1, 2}, {9, 9}},
        {"point then analog", {{false, {1, 2}}, {true, {}}}, {1, 2}, none},
        {"no waves", {}, kept, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTarqoApp app;
        app.m_defaultPoint1 = kept;
        app.m_defaultPoint2 = kept;
        app.m_hooks.currentData = [&] {
            CurrentDataProbe p;
            p.waves = c.waves;
            return std::optional<CurrentDataProbe>(p);
        };
        QPoint p1, p2;
        app.GetDefaultDataPoints(p1, p2);
        EXPECT_EQ(p1, c.p1);
        EXPECT_EQ(p2, c.p2);
        // Remembered for openings without a current measurement.
        app.m_hooks.currentData = [] { return std::optional<CurrentDataProbe>(); };
        QPoint q1, q2;
        app.GetDefaultDataPoints(q1, q2);
        EXPECT_EQ(q1, c.p1);
        EXPECT_EQ(q2, c.p2);
    }

    CTarqoApp app;
    // Starting at 0 shows that the call really writes -1 when no frames are known yet.
    std::int32_t f1 = 0, f2 = 0;
    app.GetDefaultFrames(f1, f2);
    EXPECT_EQ(f1, -1);
    EXPECT_EQ(f2, -1);
    // The hook holds this by reference, so changing it later takes the measurement away without a
    // new hook.
    bool current = true;
    app.m_hooks.currentData = [&] {
        if (!current)
            return std::optional<CurrentDataProbe>();
        CurrentDataProbe p;
        p.frameCursor1 = 10;
        p.frameCursor2 = 40;
        return std::optional<CurrentDataProbe>(p);
    };
    app.GetDefaultFrames(f1, f2);
    EXPECT_EQ(f1, 10);
    EXPECT_EQ(f2, 40);
    current = false;  // every measurement removed
    app.GetDefaultFrames(f1, f2);
    EXPECT_EQ(f1, 10);
    EXPECT_EQ(f2, 40);
}

TEST(App, TheAppCanBeRedirected)
{
    // Taken before the redirection, so it refers to the real application and can be compared after
    // the reset.
    CTarqoApp& global = TheApp();
    CTarqoApp mine;
    mine.m_hx02MemSize = 17;
    CTarqoApp::SetInstanceForTesting(&mine);
    EXPECT_EQ(TheApp().m_hx02MemSize, 17);
    // Must happen before the local object ends, or TheApp() would refer to a destroyed
    // application.
    CTarqoApp::SetInstanceForTesting(nullptr);
    EXPECT_EQ(&TheApp(), &global);
    EXPECT_EQ(TheApp().m_hx02MemSize, 512);
    // The memory limit is kept once, where a measurement reads it.
    SetMaxMemSizeMb(64);
    // Neither object was given the limit directly; both report the one shared value.
    EXPECT_EQ(mine.GetMaxMemSize(), 64);
    EXPECT_EQ(global.GetMaxMemSize(), 64);
    // The limit does not belong to the local object and outlives this test, so the small value is
    // replaced for tests that run later.
    SetMaxMemSizeMb(256);
}

}  // namespace usersettingstest
