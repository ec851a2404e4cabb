// Sequences: lines and values, the test against the page with its messages,
// the expansion of loops, the ".sqn" file, and a run on the simulated camera.
#include "AcqTestHost.h"

#include "acquisition/AcqPageModel.h"
#include "acquisition/AcqSequence.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

using V = std::vector<std::string>;

}  // namespace

// Takes sequences from text to a finished run. Text is split into lines, loops are unrolled by
// ExpandSequence, TestSequence tries the lines on a page and reports errors, and a runner started
// with the expanded lines carries out a step when the engine's timer asks its host for one. The
// runner, page and engine are tied together by the host, so its pointers must be set before the
// timer runs. Messages go to a capture that has to exist before the call under test.
TEST(AcqSequence, LinesValuesAndExpansion)
{
    // A blank line ends the sequence, so c=3 after it is dropped.
    EXPECT_EQ(SequenceLines("a=1\r\nb=2\r\n\r\nc=3\r\n"), (V{"a=1", "b=2"}));
    EXPECT_EQ(SequenceValue("wait=5;"), "5");
    EXPECT_EQ(SequenceValue("WAIT = 5 ; comment"), "5");
    EXPECT_EQ(SequenceKeywords().size(), 50u);
    struct Case {
        V lines, want;
    } cases[] = {
        {{"loop_start=3", "acqs=Run1", "save_data=/D/x", "loop_end"},
         {"acqs=run1", "save_data=/D/x", "acqs=run1", "save_data=/D/x", "acqs=run1", "save_data=/D/x"}},
        {{"loop_start=1", "acqs", "loop_end"}, {"acqs"}},
        {{"loop_start=0", "acqs", "loop_end"}, {"acqs"}},
        // Loops do not nest: the lines before the inner start run once, and
        // each loop_end repeats the last buffer.
        {{"loop_start=2", "a", "loop_start=2", "b", "loop_end", "loop_end"}, {"a", "b", "b", "b"}},
        {{"loop_start=3", "a"}, {"a"}},
        {{"# note", "  SAMPLING=1.5"}, {"sampling=1.5"}},
    };
    // Expansion also tidies the lines: blanks in front and # lines go, and text turns to lower
    // case, except that the path of save_data keeps its capitals. A loop count of 0 runs the body
    // once, as does a loop that is never closed.
    for (const Case& c : cases) EXPECT_EQ(ExpandSequence(c.lines), c.want);
}

TEST(AcqSequence, TestMessages)
{
    testenv::TempDir dir;
    struct Case {
        V lines;
        // Goes to TestSequence as its third argument. It is set for the case where a second acqs
        // comes before the first one's data is saved.
        bool noDisplay;
        V messages;
    } cases[] = {
        {{"sampling=abc"}, false,
         {"Error[AQS 0048]: Check Sampling parameter! abc", "Error[AQS 0084]:Sequence Error! sampling=abc"}},
        {{"save_setup=abc.set"}, false,
         {"Error[AQS 0063]: not floder name! ", "Error[AQS 0084]:Sequence Error! save_setup=abc.set"}},
        {{"loop_start=2", "acqs"}, false, {"Error[AQS 0085]: Sequence Error! loop start ---- loop end"}},
        {{"acqs", "acqs", "save_data"}, true,
         {"Error[AQS 0085]: Sequence Error! you must save_data after acqs"}},
        {{"bogus=1"}, false, {"Error[AQS 0084]:Sequence Error! bogus=1"}},
        {{"cardiac_s1_s2_s3_s4=0,1,1, 1"}, false,
         {"Error[AQS 0075]: Check cardiac_s1_s2_s3_s4 parameter! 0,1,1, 1",
          "Error[AQS 0084]:Sequence Error! cardiac_s1_s2_s3_s4=0,1,1, 1"}},
        {{"sampling=2", "camera_size=1", "acqs=Run1", "save_data=" + dir.Path().string()}, false, {}},
    };
    for (const Case& c : cases) {
        msg::ScopedMessageCapture cap;
        // Each case needs a fresh page, because the test applies the settings to the page it is
        // given: sampling=2 replaces the 1 set below.
        AcqPageModel page;
        page.InitFromMasters("ZQ");
        page.setup.sampling = "1";
        SequenceTest t;
        // Success and an empty message list go together. A bad parameter gives two messages, its
        // own first and then the general 0084 with the whole line; an unknown keyword gives just
        // the general one.
        EXPECT_EQ(TestSequence(c.lines, page, c.noDisplay, "161213", t), c.messages.empty());
        EXPECT_EQ(cap.Messages(), c.messages) << c.lines[0];
        if (c.messages.empty()) {
            EXPECT_EQ(page.setup.sampling, "2");
            EXPECT_EQ(t.acqs, 1);
        }
    }
}

TEST(AcqSequence, SequenceFile)
{
    testenv::TempDir dir;
    msg::ScopedMessageCapture cap;
    const auto path = dir / "a.sqn";
    ASSERT_TRUE(WriteSequenceFile(path, "acqs=Run1\r\nwait=1\r\n\r\nignored\r\n"));
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Writing stops at the blank line, and every CR LF in the text gains one more CR in the file.
    // The bytes are read in binary mode so that this shows. Reading back drops the extra CR.
    EXPECT_EQ(bytes, "acqs=Run1\r\r\nwait=1\r\r\n");
    std::string text;
    ASSERT_TRUE(ReadSequenceFile(path, text));
    EXPECT_EQ(text, "acqs=Run1\r\nwait=1\r\n");
    EXPECT_FALSE(ReadSequenceFile(dir / "none.sqn", text));
    EXPECT_EQ(cap.Messages(), V{"Error[AQS 0040]: cananot load sequence file"});

    // Padded with zeros to 2 GiB (a hole, no room on disk): its lines are
    // read within a data memory far below the file's size.
    std::filesystem::resize_file(path, std::uintmax_t(2) << 30);
    {
        const testenv::ScopedDataLimit limit(std::uint64_t(1) << 30);
        ASSERT_TRUE(ReadSequenceFile(path, text));
    }
    // Compares the start of the text alone, so whatever the zeros after the two lines turn into
    // does not matter.
    EXPECT_EQ(text.rfind("acqs=Run1\r\nwait=1\r\n", 0), 0u);
}

TEST(AcqSequence, RunOnTheSimulator)
{
    testenv::ScopedDataRoot root;
    testenv::TempDir dir;
    // Joins the engine to the page and the runner: the engine asks the host for the setup, the
    // data name and the next sequence step, and the step calls back into the engine. These are
    // pointers, not constructor arguments, because the engine needs the host before the page and
    // runner exist.
    struct SeqHost : AcqTestHost {
        AcqPageModel* page = nullptr;
        AcqSequenceRunner* runner = nullptr;
        AcqEngine* engine = nullptr;
        int GetAqsSetup(AqsSetup& out) override { return page->GetAqsSetup(out); }
        AcqDataName GetDataName() override { return page->GetDataName(); }
        void SetNextNumber(int n) override { page->SetNextNumber(n); }
        int RunSequenceStep() override { return runner->RunStep(*engine, *page, "161213"); }
    };
    auto sim = SimHx02Camera::Create();
    Hx02Camera cam(sim->MakeTransport());
    SeqHost host;
    AcqEngine engine(cam, host);
    AcqPageModel page;
    page.InitFromMasters("ZQ");
    page.setup.sampling = "1";
    page.setup.shutterDelay = "0";
    AcqSequenceRunner runner;
    host.page = &page;
    host.runner = &runner;
    host.engine = &engine;
    bool ended = false;
    runner.onEnd = [&] { ended = true; };
    const V lines = {"FrameNum=8", "loop_start=3", "acqs=Run1", "save_data=" + dir.Path().string(),
                     "loop_end", "use_cardiac_mode=yes", "wait=0"};
    // The expanded list has nine lines: the frame number, three pairs of acqs and save_data, the
    // cardiac line and the wait. The first is stepped by hand below to see its return value; the
    // timer drives the rest.
    runner.Start(ExpandSequence(lines), engine);
    // Settings lines take one tick; acqs, save_data and wait return 0.
    EXPECT_EQ(runner.RunStep(engine, page, "161213"), 1);
    EXPECT_EQ(page.setup.frameNum, "8");
    // The tick limit turns a sequence that never ends into a failed assertion instead of a hanging
    // test.
    for (int i = 0; i < 100000 && !ended; ++i) engine.OnTimer();
    ASSERT_TRUE(ended);
    EXPECT_EQ(engine.sequenceRunning, 0);
    EXPECT_EQ(runner.cardiacUse, 0);
    // The name is the lower-cased run1, a three-digit number and A. The number moves on after each
    // save, so the three passes write three files rather than one over another.
    for (const char* f : {"run1001A.gsd", "run1002A.gsd", "run1003A.gsd"})
        EXPECT_TRUE(std::filesystem::exists(dir / f)) << f;
    EXPECT_EQ(host.added.size(), 3u);
}

TEST(AcqSequence, TestChecksTheCardiacDelay)
{
    // The status is what the test leaves in its result, checked for good and bad sequences alike.
    // The second case differs in its trigger offset of -1000, which lies too far ahead to be
    // started.
    struct Case {
        V lines;
        bool ok;
        std::string status;
    } cases[] = {
        {{"use_cardiac_mode=1", "cardiac_s1_s2_s3_s4=110,0,0, 0", "cardiac_s1_num=5", "cardiac_trigger_sel=1",
          "cardiac_trigger_ofset=-50", "shutter_delay=0"},
         true, "DAQ: Start by mode"},
        {{"use_cardiac_mode=1", "cardiac_s1_s2_s3_s4=110,0,0, 0", "cardiac_trigger_ofset=-1000"}, false,
         "DAQ: Error( too eraly )"},
    };
    for (const Case& c : cases) {
        msg::ScopedMessageCapture cap;
        AcqPageModel page;
        page.InitFromMasters("ZQ");
        page.setup.sampling = "1";
        SequenceTest t;
        EXPECT_EQ(TestSequence(c.lines, page, false, "161213", t), c.ok);
        EXPECT_EQ(t.status, c.status);
        if (!c.ok) {
            // The message carries a shortened status; the reason in brackets is found in t.status
            // alone.
            EXPECT_EQ(cap.Messages(), V{"Error[AQS 0087]:Cardiac Mode Sequence Error!(DAQ: Error) "});
        }
    }
}

// A cardiac value whose field (int32, in 0.01 ms, 0.1 ms or whole) cannot
// hold it is refused by Test with the line's own message, as a value that is
// not a number is; a run leaves the field as it was.
TEST(AcqSequence, CardiacValuesBeyondTheirFieldsAreRefused)
{
    // The limit is 2147483647 after scaling. A width of 30000000 ms is 3000000000 in 0.01 ms, and
    // an offset of 214748365 ms is 2147483650 in 0.1 ms, just 3 too many. 4294967297 is 2^32 + 1,
    // which would pass as 1 if its upper bits were cut off.
    struct Case {
        std::string line, tag;
    } cases[] = {
        {"cardiac_pulse_width=30000000", "0073"},
        {"cardiac_pulse_width=" + std::string(400, '9'), "0073"},  // 1e235
        {"cardiac_trigger_ofset=-300000000", "0081"},
        {"cardiac_trigger_ofset=214748365", "0081"},
        {"cardiac_s1_s2_s3_s4=100,300000000,0, 0", "0074"},
        {"cardiac_s1_s2_s3_s4=100,0,0, nan", "0074"},
        {"cardiac_s1_num=4294967297", "0076"},
        {"cardiac_pause=2147483648", "0077"},
    };
    for (const Case& c : cases) {
        // Cut to 255 characters: the key and its equals sign take 20, which leaves 235 of the 400
        // nines.
        const std::string line = c.line.substr(0, 255);
        const std::string key = line.substr(0, line.find('='));
        const std::string message = "Error[AQS " + c.tag + "]: Check " + key + " parameter! " +
                                    line.substr(key.size() + 1);
        {
            msg::ScopedMessageCapture cap;
            AcqPageModel page;
            page.InitFromMasters("ZQ");
            SequenceTest t;
            EXPECT_FALSE(TestSequence({line}, page, false, "161213", t)) << line;
            EXPECT_EQ(cap.Messages(), (V{message, "Error[AQS 0084]:Sequence Error! " + line})) << line;
        }
        // At run time the line changes nothing.
        auto sim = SimHx02Camera::Create();
        Hx02Camera cam(sim->MakeTransport());
        AcqTestHost host;
        AcqEngine engine(cam, host);
        AcqPageModel page;
        page.InitFromMasters("ZQ");
        AcqSequenceRunner runner;
        CardiacSetup& k = runner.cardiac;
        // Known values in the fields that the bad lines address. A list applied in part would
        // show: its leading 100 would turn s1 from 1100 into 1000.
        k.plsWidth = 25, k.trgOffset = -7, k.numS1 = 5, k.pause = 9;
        k.s1 = 1100, k.s2 = 800, k.s3 = 3, k.s4 = 4;
        const CardiacSetup before = k;
        runner.Start({line}, engine);
        // A refused value still uses up its tick with the result of a normal settings line, so it
        // does not halt the run.
        EXPECT_EQ(runner.RunStep(engine, page, "161213"), 1) << line;
        // Compares the whole structure, so a change to a field other than the line's own is caught
        // too.
        EXPECT_EQ(std::memcmp(&k, &before, sizeof k), 0) << line;
    }
    // The largest values the fields hold still pass.
    for (const char* line : {"cardiac_pulse_width=21474836.47", "cardiac_trigger_ofset=-214748364.8",
                             "cardiac_s1_num=2147483647", "cardiac_pause=0"}) {
        msg::ScopedMessageCapture cap;
        AcqPageModel page;
        page.InitFromMasters("ZQ");
        SequenceTest t;
        // 21474836.47 x 100 is 2147483647 and -214748364.8 x 10 is -2147483648, the two ends of
        // int32.
        EXPECT_TRUE(TestSequence({line}, page, false, "161213", t)) << line;
        EXPECT_TRUE(cap.Messages().empty()) << line;
    }
}
