// The Acquisition page's files byte for byte, their readers, the page's
// start, close and user switch, and the operation log.
#include "acquisition/AcqSettingsFiles.h"

#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <iterator>

namespace {

// Compares the settings, cardiac and log files with exact bytes, then feeds files to the readers
// and looks at the page or structure they fill. Setup files go through an AcqPageModel and cardiac
// files through a CardiacSetup, while starting, switching and closing the page write the user's
// own file under a temporary data root. The settings files end their lines with CR CR LF, so files
// are opened in binary mode here to keep those bytes visible.
std::string Bytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the file's contents. The stream is a temporary that closes at the end of the statement,
// so the text is on file before a reader opens it.
void WriteText(const std::filesystem::path& p, const std::string& s)
{
    std::ofstream(p, std::ios::binary) << s;
}

}  // namespace

TEST(AcqSettingsFiles, FirstStartWritesTheUsersFile)
{
    testenv::ScopedDataRoot root;
    AcqPageModel page;
    StartAcquisitionPage(page, "ZQ", "161213");
    const std::string bytes = Bytes(UserSettingsFile("ZQ", "_acqini.txt"));
    EXPECT_EQ(bytes.rfind("Camera Type =0\r\r\n#Camera Type = High Speed\r\r\nCamera Size =96 x 64\r\r\n", 0), 0u);
    // The line ends on both sides make these whole-line matches, so a longer value or a key with
    // something before it would not pass.
    for (const char* line : {"\r\r\nSampling =0.00\r\r\n", "\r\r\nSE_mode =0,0,1\r\r\n", "\r\r\nDG1_Use = 1\r\r\n",
                             "\r\r\nDGWidth1 =0.1\r\r\n", "\r\r\nheader=ANA\r\r\nlast date=\r\r\nnext No=1\r\r\n"})
        EXPECT_NE(bytes.find(line), std::string::npos) << line;
    // The reader takes a CardiacMode line as on even when its value is 0, as ReaderCases shows, so
    // off has to be written as no line.
    EXPECT_EQ(bytes.find("CardiacMode"), std::string::npos);
    EXPECT_EQ(page.header, "ANA");
}

TEST(AcqSettingsFiles, RoundTripKeepsTheControls)
{
    testenv::ScopedDataRoot root;
    testenv::TempDir dir;
    // A German locale changes nothing: numbers keep their dots.
    const char* old = std::setlocale(LC_ALL, "de_DE.UTF-8");
    AcqPageModel a;
    a.InitFromMasters("someone");
    // The handlers come before the plain fields: the type decides which sizes there are, and
    // choosing a size can cut the frame count set further down.
    a.OnCameraType(1);
    a.OnSize(3);
    a.setup.channel = 2;
    a.setup.mirror1 = 3;
    a.setup.mirror2 = 1;
    a.setup.frameNum = "700";
    a.setup.sampling = "7.5";
    a.setup.trigger = 4;
    a.setup.pageMode = 2;
    a.setup.pageNum = "5";
    a.setup.average = "3";
    a.setup.interval = "9";
    a.setup.shutterDelay = "120";
    a.setup.hbin = true;
    a.setup.x2Gain = true;
    a.setup.seMode = true;
    a.setup.seSampleIndex = 2;
    a.setup.seInterval = "40";
    a.setup.seDelay = "6";
    a.setup.average8 = false;
    a.pulses.ch1Use = false;
    a.pulses.ch1Delay = "33";
    a.pulses.ch2Width = "2.5";
    a.pulses.ch2Number = "4";
    a.pulses.unitSec = true;
    a.pulses.ds3 = "12.5";
    a.pulses.delayInFrames = true;
    a.header = "HEAD";
    a.nextNo = "17";
    a.cardiacUse = 1;
    const auto path = dir / "x.set";
    ASSERT_EQ(WriteSetupFile(a, path), 1);
    EXPECT_NE(Bytes(path).find("Sampling =7.50\r"), std::string::npos);
    std::setlocale(LC_ALL, old ? old : "C");

    AcqPageModel b;
    // A different user gives this page a different header to begin with, so HEAD can only have
    // come from the file.
    b.InitFromMasters("other");
    ASSERT_EQ(ReadSetupFile(b, path, "161213"), 1);
    AqsSetup sa, sb;
    // The pages are compared by parsed values, not by their texts, because the file holds 7.5 as
    // 7.50.
    AqsPulseInfo pa = a.masterPulses, pb = b.masterPulses;
    ASSERT_EQ(a.GetAqsSetup(sa), 1);
    ASSERT_EQ(b.GetAqsSetup(sb), 1);
    ASSERT_EQ(a.GetAqsPulseInfo(pa), 1);
    ASSERT_EQ(b.GetAqsPulseInfo(pb), 1);
    EXPECT_EQ(sa, sb);
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(b.header, "HEAD");
    EXPECT_EQ(b.cardiacUse, 1);
    EXPECT_EQ(b.nextNo, "1");  // the number is not read back
}

TEST(AcqSettingsFiles, ReaderCases)
{
    testenv::TempDir dir;
    const auto path = dir / "r.set";
    AcqPageModel m;
    m.InitFromMasters("ZQ");
    // An old day and number, put here to show that reading replaces them with the day passed in
    // and 1.
    m.masterName.lastDate = "161212";
    m.masterName.nextNo = 9;
    WriteText(path,
              "#Camera Type = 2\n   Camera Size =384 x 256\r\nDGTimeStep =sec \r\nCardiacMode =0\r\r\n"
              "xx FrameNum =256  \nDGInterval1 =3.5\nInterval =7\nCamera Type =9\n");
    // A key may follow other text on its line, as in "xx FrameNum =256", but the line starting
    // with # does not set the type. Both LF and CR LF line ends are read.
    ASSERT_EQ(ReadSetupFile(m, path, "161213"), 1);
    EXPECT_EQ(m.setup.sizeEntry, "384 x 256");  // type 0 rows without a type line
    EXPECT_EQ(m.activePixels, "376 x 252");
    EXPECT_FALSE(m.pulses.unitSec);
    // The line itself switches cardiac mode on; its value of 0 is not looked at.
    EXPECT_EQ(m.cardiacUse, 1);
    EXPECT_EQ(m.setup.frameNum, "256");
    EXPECT_EQ(m.pulses.ch1Interval, "3.5");
    // DGInterval1 and Interval share a word but stay apart: 3.5 goes to the pulse and 7 to the
    // page.
    EXPECT_EQ(m.setup.interval, "7");
    EXPECT_EQ(m.setup.cameraTypeEntry, " 0:High Speed");  // type 9 ignored
    EXPECT_EQ(m.masterName.lastDate, "161213");
    EXPECT_EQ(m.masterName.nextNo, 1);
    // SE off reads back as off with interval 0 and delay 1.
    WriteText(path, "SE_mode =0,0,1\n");
    // Switched on first, so that the off below must come from the file.
    m.setup.seMode = true;
    ReadSetupFile(m, path, "161213");
    EXPECT_FALSE(m.setup.seMode);
    EXPECT_EQ(m.setup.seInterval, "0");
    EXPECT_EQ(m.setup.seDelay, "1");
    EXPECT_EQ(ReadSetupFile(m, dir / "none.set", "161213"), 0);
}

TEST(AcqSettingsFiles, CardiacFile)
{
    testenv::TempDir dir;
    msg::ScopedMessageCapture cap;
    CardiacSetup c;
    c.plsWidth = 25;
    c.trgOffset = -505;
    const auto path = dir / "c.cad";
    ASSERT_EQ(WriteCardiacFile(path, c), 1);
    const std::string bytes = Bytes(path);
    // The width is kept in 0.01 ms and the S1 time and trigger offset in 0.1 ms: 25 is written as
    // 0.25 and -505 as -50.5.
    EXPECT_EQ(bytes.rfind("PlsWidth =0.25\r\r\nS1 =110.0\r\r\nS1ON =1\r\r\n", 0), 0u);
    EXPECT_NE(bytes.find("\r\r\nTrgOffset =-50.5\r\r\n"), std::string::npos);
    std::size_t lines = 0;
    for (std::size_t at = bytes.find("\r\r\n"); at != std::string::npos; at = bytes.find("\r\r\n", at + 1)) ++lines;
    EXPECT_EQ(lines, 18u);
    CardiacSetup back;
    // Set to something else, so that 25 shows the file was read.
    back.plsWidth = 1;
    ASSERT_EQ(ReadCardiacFile(path, back), 1);
    EXPECT_EQ(back.plsWidth, 25);
    EXPECT_EQ(back.trgOffset, -505);
    // The key must start the line (after blanks).
    WriteText(path, "   NumS1 =9\nx Pause =7\n");
    CardiacSetup d;
    ReadCardiacFile(path, d);
    EXPECT_EQ(d.numS1, 9);
    // "x Pause =7" is passed over, and the pause keeps its default of 1000. Setup files are looser
    // and accept text before a key.
    EXPECT_EQ(d.pause, 1000);
    EXPECT_EQ(ReadCardiacFile(dir / "none.cad", d), 0);
    // The folder "no" does not exist, so the file cannot be created. The result is 0 and a message
    // names the path.
    EXPECT_EQ(WriteCardiacFile(dir / "no" / "x.cad", c), 0);
    EXPECT_EQ(cap.Messages(),
              (std::vector<std::string>{"Error[AQS 0016]:cannnot open Cardiac file: " + (dir / "none.cad").string(),
                                        "Error[AQS 0015]:cannnot save Cardiac file: " + (dir / "no" / "x.cad").string()}));
}

// A setup or cardiac file padded with zeros to 2 GiB (a hole, no room on
// disk) reads its keys within a data memory far below the file's size.
TEST(AcqSettingsFiles, FilesOfGigabytesReadTheirKeys)
{
    testenv::TempDir dir;
    const auto set = dir / "a.set", cad = dir / "a.cad";
    // Ordinary CR LF ends here and the CR CR LF of written files in the cardiac one, so both kinds
    // are read from a padded file.
    WriteText(set, "FrameNum =256\r\nInterval =7\r\n");
    WriteText(cad, "PlsWidth =0.25\r\r\nNumS1 =9\r\r\n");
    for (const auto& path : {set, cad})
        std::filesystem::resize_file(path, std::uintmax_t(2) << 30);
    AcqPageModel m;
    m.InitFromMasters("ZQ");
    CardiacSetup c;
    {
        const testenv::ScopedDataLimit limit(std::uint64_t(1) << 30);
        ASSERT_EQ(ReadSetupFile(m, set, "161213"), 1);
        ASSERT_EQ(ReadCardiacFile(cad, c), 1);
    }
    EXPECT_EQ(m.setup.frameNum, "256");
    EXPECT_EQ(c.plsWidth, 25);
    EXPECT_EQ(c.numS1, 9);
}

TEST(AcqSettingsFiles, LogAndFailedSave)
{
    testenv::TempDir dir;
    msg::ScopedMessageCapture cap;
    AcqOperationLog log;
    log.Write("ignored while off");
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 116 and 11 mean December 2016.
    t.tm_year = 116, t.tm_mon = 11, t.tm_mday = 13, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 7;
    const std::string name = AcqOperationLog::ProposedName(t);
    EXPECT_EQ(name, "20161213_090507.log");
    log.Start(dir / name, name);
    AcqPageModel page;
    page.InitFromMasters("ZQ");
    page.setup.sampling = "1";
    const auto bad = dir / "no" / "s.set";
    EXPECT_EQ(WriteSetupFile(page, bad), 0);
    log.Write("save_setup = " + bad.string());
    log.LogAcquisitionStart(1);
    CardiacSetup c;
    // With S4 off, its time is left out of the list, and the log line has three values instead of
    // four.
    c.s4On = 0;
    log.LogCardiacSetup(c);
    log.Stop();
    log.Write("after");
    // Entries end with a semicolon and a single CR LF, unlike the settings files. An acquisition
    // start logs both acqs and save_data, and what was written before Start or after Stop is
    // absent.
    EXPECT_EQ(Bytes(dir / name),
              "##20161213_090507.log Log Start...;\r\nsave_setup = " + bad.string() +
                  ";\r\nacqs;\r\nsave_data;\r\ncardiac_pulse_width = 0.10;\r\n"
                  "cardiac_s1_s2_s3_s4 = 110.0, 80.0, 80.0;\r\ncardiac_s1_num =5;\r\ncardiac_pause = 1000;\r\n"
                  "cardiac_continue_mode =1;\r\ncardiac_trigger_src = 1;\r\ncardiac_trigger_sel = 0;\r\n"
                  "cardiac_trigger_ofset = -50.0;\r\n## Log End;\r\n");
    EXPECT_EQ(cap.Messages(), std::vector<std::string>{"Error[AQS 0013]:cannnot save setup file: " + bad.string()});
}

TEST(AcqSettingsFiles, UserSwitch)
{
    testenv::ScopedDataRoot root;
    AcqPageModel page;
    StartAcquisitionPage(page, "ZQ", "161213");
    page.setup.sampling = "2.5";
    page.nextNo = "4";
    // The leaving user's settings are saved under the old name, then the new user's are set up. A
    // user without a file gets one, with a header from the first four letters of the name and
    // numbers from 1.
    ChangeAcquisitionUser(page, "ZQ", "newbie", "161213");
    EXPECT_EQ(page.header, "newb");
    EXPECT_EQ(page.nextNo, "1");
    EXPECT_TRUE(std::filesystem::exists(UserSettingsFile("newbie", "_acqini.txt")));
    EXPECT_NE(Bytes(UserSettingsFile("ZQ", "_acqini.txt")).find("Sampling =2.50"), std::string::npos);
    page.setup.sampling = "3";
    // Closing saves under the user named here, so the sampling of 3 lands in newbie's file.
    CloseAcquisitionPage(page, "newbie");
    EXPECT_NE(Bytes(UserSettingsFile("newbie", "_acqini.txt")).find("Sampling =3.00"), std::string::npos);
}
