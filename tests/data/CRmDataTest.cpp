// The measurement object: constructors, built-in defaults, the reset and the
// validation of display settings, and the small accessors.
#include "data/CRmData.h"

#include "data/DataSettings.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// Installs a user-defaults hook while alive.
struct ScopedUserDefaults {
    // The hook applies to every measurement built while this object lives. The destructor installs
    // nullptr instead of the previous hook, so two of these must not be nested: the end of the
    // inner one would leave the outer scope without its defaults.
    explicit ScopedUserDefaults(UserDisplayDefaultsFn fn) { SetUserDisplayDefaults(std::move(fn)); }
    ~ScopedUserDefaults() { SetUserDisplayDefaults(nullptr); }
};

// Every field with a value in the Default column (all others must be 0).
void ExpectBuiltInDefaults(const RmInfoBlock& b)
{
    // The fields are compared one by one so that a failure names the field. mergeParams is not
    // covered here, so a caller that cares about the merge placement has to check it separately.
    EXPECT_EQ(b.title, "");
    EXPECT_EQ(b.mappingName, "");
    EXPECT_EQ(b.displayName, "");
    EXPECT_EQ(b.titleFont, RmLogFont::SystemFont());
    EXPECT_EQ(b.titleColor, 0u);
    // Only the first of the eight slots holds a frame, and -1 marks the unused ones. This has to
    // agree with cursorCount, which is 1.
    EXPECT_EQ(b.frameCursors, (std::array<std::int32_t, 8>{1, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(b.cursorCount, 1);
    EXPECT_EQ(b.timeLine, 1);
    EXPECT_EQ(b.t0Frame, 0);
    EXPECT_EQ(b.startFrame, 0);
    EXPECT_EQ(b.altStartFrame, 0);
    // A fixed number, because no frames are loaded at construction. ResetDisplaySettings derives
    // the end from the frame count instead.
    EXPECT_EQ(b.endFrame, 511);
    EXPECT_EQ(b.altEndFrame, 0);
    EXPECT_EQ(b.movieSpeed, 0);
    EXPECT_EQ(b.movieStep, 1);
    EXPECT_EQ(b.useAltRange, 0);
    EXPECT_EQ(b.xScale, 1);
    EXPECT_EQ(b.xScaleLower, 0);
    EXPECT_EQ(b.displayBase, 0);
    EXPECT_EQ(b.imageGain, 50);
    EXPECT_EQ(b.oldMonitorGain, 0);
    EXPECT_EQ(b.imageOffset, 0);
    EXPECT_EQ(b.monitorOffset, 0);
    EXPECT_EQ(b.threshold, 20);
    EXPECT_EQ(b.pseudoColor, 1);
    EXPECT_EQ(b.showColorBar, 0);
    EXPECT_EQ(b.inverse, 0);
    EXPECT_EQ(b.filterMode, 2);
    EXPECT_EQ(b.imageSource, 0);
    EXPECT_EQ(b.eliminateNeg, 0);
    EXPECT_EQ(b.waveGain, 50);
    EXPECT_EQ(b.waveOffset, 0);
    EXPECT_EQ(b.waveFilterTime, 1);
    EXPECT_EQ(b.spatialRadius, 0);
    EXPECT_EQ(b.zero, 0);
    EXPECT_EQ(b.circle, 0);
    EXPECT_EQ(b.softCubic, 0);
    EXPECT_EQ(b.frameLine, 1);
    EXPECT_EQ(b.yScale, 1);
    EXPECT_EQ(b.thresholdLine, 0);
    EXPECT_EQ(b.pointerLine, 1);
    EXPECT_EQ(b.regionFrame, -1);
    EXPECT_EQ(b.mergeOn, 0);
    EXPECT_EQ(b.mergePartner, nullptr);
    EXPECT_EQ(b.mergeBackgroundOnly, 1);
    EXPECT_EQ(b.analogDetail, 0);
    EXPECT_EQ(b.analogGain, 1);
    EXPECT_EQ(b.real, 0);
    EXPECT_EQ(b.interpolation, 0);
    EXPECT_EQ(b.fmax, 0);
    EXPECT_EQ(b.dispVal, 0);
    EXPECT_EQ(b.zoom, 2);
    EXPECT_EQ(b.waveSize, 400);
    EXPECT_EQ(b.pointScale, 1);
    EXPECT_EQ(b.divFlags, 0);
    // 0.25 has an exact float representation, so plain equality is enough here.
    EXPECT_EQ(b.divValue, 0.25f);
    EXPECT_EQ(b.divTime, 0.f);
    EXPECT_EQ(b.unsignedDisplay, 0);
    EXPECT_EQ(b.monitorGain, 50);
    // The default comment is a single space, not an empty string.
    EXPECT_EQ(b.comment, " ");
}

}  // namespace

// The table pins two cuts: first everything up to the last separator, "/" or "\\", then everything
// from the last "." of what remains. "/data.v2/run1.avi" becomes "run1.avi" and then "run1".
// "/data/2020.04/run1" becomes "run1", which has no ".", so the title ends up empty even though
// the folder contains one.
TEST(CRmData, TitleIsTheFileNameWithoutFolderAndExtension)
{
    struct Case {
        const char* path;
        const char* title;
    };
    const Case cases[] = {
        {"c:\\Quorivantel\\data\\run1.gsd", "run1"},
        {"/home/u/data/run1.gsd", "run1"},
        {"run1.rsh", "run1"},            // no folder: the whole path
        {"run1.part.gsd", "run1.part"},  // cut before the last "."
        {"/data/2020.04/run1", ""},      // a name without "." gives an empty title
        {"c:\\data.v2\\run1", ""},
        {"/data.v2/run1.avi", "run1"},  // a "." in the folder does not count
        {"noextension", ""},
    };
    for (const auto& c : cases) {
        CRmData d(c.path);
        EXPECT_EQ(d.m_title, c.title) << c.path;
        // Deriving the title must leave the stored path as it was given, with its own kind of
        // separators.
        EXPECT_EQ(d.GetPath(), c.path);
    }
}

TEST(CRmData, PathConstructorGivesBuiltInDefaultsAndNewState)
{
    CRmData d("/data/run1.gsd");
    ExpectBuiltInDefaults(d.m_info);
    // Merge placement of ResetMergeParams: 0, 0, 1, 0, 1, 1; slot 0 untouched.
    const RmMergeParams& m = d.m_info.mergeParams;
    // These are checked here because ExpectBuiltInDefaults leaves the merge placement out. Zooms
    // and gain are factors and start at 1, while shifts and rotation start at 0.
    EXPECT_EQ(m.xShift, 0.0);
    EXPECT_EQ(m.yShift, 0.0);
    EXPECT_EQ(m.zoomX, 1.0);
    EXPECT_EQ(m.rotation, 0.0);
    EXPECT_EQ(m.gain, 1.0);
    EXPECT_EQ(m.zoomY, 1.0);
    EXPECT_EQ(m.AlignMaximum(), 0);

    EXPECT_EQ(d.m_state, DATA_STATE_NEW);
    EXPECT_EQ(d.m_frames, nullptr);
    EXPECT_FALSE(d.HasFrameStore());
    EXPECT_EQ(d.m_geometry.width, 0);
    // The path constructor gives 1, whereas the default constructor leaves this at 0.
    EXPECT_EQ(d.m_geometry.seTotal, 1);
    EXPECT_EQ(d.m_geometry.personalMarkFrame, 0);
    EXPECT_EQ(d.m_analogLayout, RmAnalogLayout{});
    EXPECT_EQ(d.m_resizeSettings, RmResizeSettings{});
    EXPECT_EQ(d.m_position, QPoint(0, 0));
    EXPECT_EQ(d.m_selected, 1);
    EXPECT_EQ(d.m_limit2048, 0);
    EXPECT_EQ(d.m_dualMode, 0);
    EXPECT_EQ(d.m_undoValid, 0);
    EXPECT_EQ(d.m_driftMethod, 0);
    // The data library alone has no canvas side: no colour bar (the canvas
    // tests show the one every measurement gets there).
    EXPECT_EQ(d.m_colorBar, nullptr);
    EXPECT_TRUE(d.m_waves.empty());
    EXPECT_TRUE(d.m_images.empty());
    EXPECT_TRUE(d.m_history.empty());
}

TEST(CRmData, DisplayValueConstructorTakesTheSixValues)
{
    // The six arguments all differ from each other and from the built-in values, so two swapped
    // parameters or an ignored one would fail a check below.
    CRmData d("/data/run1.gsd", /*monitorGain*/ 70, /*imageGain*/ 30, /*waveGain*/ 40,
              /*frame*/ 12, /*imageOffset*/ -5, /*waveOffset*/ 6);
    EXPECT_EQ(d.m_info.monitorGain, 70);
    EXPECT_EQ(d.m_info.imageGain, 30);
    EXPECT_EQ(d.m_info.waveGain, 40);
    // The frame argument becomes the first cursor. The other slots keep -1 and the count stays 1.
    EXPECT_EQ(d.m_info.frameCursors[0], 12);
    EXPECT_EQ(d.m_info.frameCursors[1], -1);
    EXPECT_EQ(d.m_info.cursorCount, 1);
    // Setting the monitor gain through the constructor does not carry it over into the old gain.
    EXPECT_EQ(d.m_info.oldMonitorGain, 0);
    EXPECT_EQ(d.m_info.imageOffset, -5);
    EXPECT_EQ(d.m_info.waveOffset, 6);
    EXPECT_EQ(d.m_info.threshold, 20);  // the rest as built in
}

TEST(CRmData, DefaultConstructorLeavesTheBlockToTheCanvasReader)
{
    // All zero is not the same as the built-in defaults: the unused cursors are 0 instead of -1,
    // and endFrame is 0 instead of 511. The block has to be filled before it can be used for
    // display.
    CRmData d;
    // No SetDefaultInfo and no ResetMergeParams: the block is all zero.
    EXPECT_EQ(d.m_info, RmInfoBlock{});
    EXPECT_EQ(d.GetPath(), "");
    EXPECT_EQ(d.m_title, "");
    EXPECT_EQ(d.m_state, DATA_STATE_NEW);
    EXPECT_EQ(d.m_selected, 1);
    EXPECT_EQ(d.m_colorBar, nullptr);  // no canvas side here
    EXPECT_EQ(d.m_geometry.seTotal, 0);
}

TEST(CRmData, UserDefaultsOverwriteTheBuiltInOnes)
{
    // Three layers are applied in order: built-in values, then this hook, then the constructor's
    // arguments. For imageGain that means 50, then 77 in d, and finally 33 in e. The hook object
    // must outlive both constructions.
    ScopedUserDefaults user([](RmInfoBlock& b) {
        b.imageGain = 77;
        b.zoom = 4;
        b.cursorCount = 1;
    });
    CRmData d("/data/a.gsd");
    EXPECT_EQ(d.m_info.imageGain, 77);
    EXPECT_EQ(d.m_info.zoom, 4);
    // The display-value constructor applies its values after the user's.
    CRmData e("/data/a.gsd", 50, 33, 50, 1, 0, 0);
    EXPECT_EQ(e.m_info.imageGain, 33);
}

TEST(CRmData, PaletteIsACopyOfTheApplicationsColourTable)
{
    ColorTable t;
    t.SetRgb(200, 10, 20, 30);
    SetAppPalette(t);
    CRmData d("/data/a.gsd");
    EXPECT_EQ(d.m_palette, t);
    // Changes the application's table after d was built. If d only referred to that table, the
    // next check would fail. It also leaves an empty table behind for later tests.
    SetAppPalette(ColorTable{});
    EXPECT_EQ(d.m_palette, t);  // a copy
    // Fetches the application's table again, which by now is the default one.
    d.CopyAppPalette();
    EXPECT_EQ(d.m_palette, ColorTable{});
}

TEST(CRmData, ResetSetsTheResetColumnAndLeavesTheRest)
{
    CRmData d("/data/a.gsd");
    // Gives the reset a known end of data: 300 frames make the last index 299.
    d.m_geometry.frameCount = 300;
    // Every field changed away from its reset value.
    RmInfoBlock& b = d.m_info;
    b.title = "T", b.mappingName = "M", b.displayName = "D";
    b.titleFont.bytes.fill(1), b.titleColor = 5, b.frameCursors.fill(3), b.cursorCount = 3;
    b.timeLine = 0, b.t0Frame = 9, b.startFrame = 9, b.altStartFrame = 9, b.endFrame = 9;
    b.altEndFrame = 9, b.movieSpeed = 9, b.movieStep = 9, b.useAltRange = 1, b.xScale = 0;
    b.xScaleLower = 1, b.displayBase = 9, b.imageGain = 9, b.oldMonitorGain = 9;
    b.imageOffset = 9, b.monitorOffset = 9, b.threshold = 9, b.pseudoColor = 0;
    b.showColorBar = 1, b.inverse = 1, b.filterMode = 3, b.imageSource = 2, b.eliminateNeg = 1;
    b.waveGain = 9, b.waveOffset = 9, b.waveFilterTime = 9, b.spatialRadius = 9, b.zero = 1;
    b.circle = 1, b.softCubic = 1, b.frameLine = 0, b.yScale = 0, b.thresholdLine = 1;
    // The measurement serves as its own partner because only a non-null pointer is needed. The
    // reset clears it again before d is destroyed.
    b.pointerLine = 0, b.regionFrame = 9, b.mergeOn = 1, b.mergePartner = &d;
    b.mergeParams.xShift = 9, b.mergeBackgroundOnly = 0, b.analogDetail = 1, b.analogGain = 9;
    b.real = 1, b.interpolation = 1, b.fmax = 9, b.dispVal = 3, b.zoom = 9, b.waveSize = 9;
    b.pointScale = 9, b.divFlags = 9, b.divValue = 9, b.divTime = 9, b.unsignedDisplay = 1;
    b.monitorGain = 9, b.comment = "c";

    d.ResetDisplaySettings();

    // Left unchanged.
    EXPECT_EQ(b.title, "T");
    EXPECT_EQ(b.mappingName, "M");
    EXPECT_EQ(b.displayName, "D");
    EXPECT_EQ(b.altStartFrame, 9);
    EXPECT_EQ(b.altEndFrame, 9);
    EXPECT_EQ(b.displayBase, 9);
    EXPECT_EQ(b.imageSource, 2);
    EXPECT_EQ(b.mergeParams.xShift, 9.0);
    EXPECT_EQ(b.analogDetail, 1);
    EXPECT_EQ(b.divTime, 9.f);
    // Reset, including the end of the data and the end of a merge display.
    EXPECT_EQ(b.endFrame, 299);
    EXPECT_EQ(b.mergeOn, 0);
    EXPECT_EQ(b.mergePartner, nullptr);
    // The comparison works by elimination. Fields that the reset leaves alone, and endFrame, are
    // overwritten with fresh values, so whatever still differs is a field the reset missed. A new
    // field in the block must also be changed away from its default above, or a missing reset
    // would go unnoticed.
    RmInfoBlock expect = b;  // the unchanged fields as they are now
    CRmData fresh("/x/a.gsd");
    const RmInfoBlock& f = fresh.m_info;
    // Everything else equals the built-in default.
    expect.title = f.title, expect.mappingName = f.mappingName, expect.displayName = f.displayName;
    expect.altStartFrame = f.altStartFrame, expect.altEndFrame = f.altEndFrame;
    expect.displayBase = f.displayBase, expect.imageSource = f.imageSource;
    expect.mergeParams = f.mergeParams, expect.analogDetail = f.analogDetail;
    // endFrame is replaced as well because it was reset to 299, while a fresh measurement holds
    // 511.
    expect.divTime = f.divTime, expect.endFrame = f.endFrame;
    EXPECT_EQ(expect, f);
}

TEST(CRmData, ResetOfAnEmptyMeasurementWrapsTheEndFrame)
{
    CRmData d("/data/a.gsd");
    d.ResetDisplaySettings();  // frameCount 0: endFrame is frameCount - 1 in 16 bits
    EXPECT_EQ(d.m_info.endFrame, 65535);
}

TEST(CRmData, ValidationRepairsZoomWaveSizeAndDfSettings)
{
    // The rows below are filled by position, inputs first and expected results after them, so a
    // member added or moved here means changing every row.
    struct Case {
        const char* what;
        std::int16_t roiWidth;
        // A zoom that is not allowed is replaced according to the region's width: 4 below 50, 2
        // from 50 to 149, and 1 from 150. A listed zoom can still be too large: 3 at width 300 is
        // lowered to 2, while 4 at width 299 is kept.
        std::int32_t zoom;
        // 150, 300 and 400 pass unchanged, and 250 falls back to 400.
        std::int16_t waveSize;
        // The accepted range is 0 to 15. Anything outside it resets the flags to 0 and also puts
        // divValue back to 0.25, so the 0.5 in those two rows is lost.
        std::int16_t divFlags;
        float divValue;
        // A value of zero or less is replaced by a tenth of the recording's length: (101 - 1) x 2
        // ms is 200 ms, which gives 20, and (11 - 1) x 1 ms gives 1.
        float divTime;
        std::uint16_t frames;
        float sampling;
        // expected
        std::int32_t zoomOut;
        std::int16_t waveSizeOut;
        std::int16_t divFlagsOut;
        float divValueOut;
        float divTimeOut;
    };
    const Case cases[] = {
        {"zoom 0, wide", 150, 0, 400, 0, 0.5f, 5, 10, 1, 1, 400, 0, 0.5f, 5},
        {"zoom 5, narrow", 49, 5, 400, 0, 0.5f, 5, 10, 1, 4, 400, 0, 0.5f, 5},
        {"zoom -3, middle", 50, -3, 400, 0, 0.5f, 5, 10, 1, 2, 400, 0, 0.5f, 5},
        {"zoom -3, 149", 149, -3, 400, 0, 0.5f, 5, 10, 1, 2, 400, 0, 0.5f, 5},
        {"zoom 6 is not listed", 40, 6, 400, 0, 0.5f, 5, 10, 1, 4, 400, 0, 0.5f, 5},
        {"valid zoom kept", 40, -4, 300, 0, 0.5f, 5, 10, 1, -4, 300, 0, 0.5f, 5},
        {"zoom 3 at 300 wide", 300, 3, 400, 0, 0.5f, 5, 10, 1, 2, 400, 0, 0.5f, 5},
        {"zoom 4 at 299 wide", 299, 4, 400, 0, 0.5f, 5, 10, 1, 4, 400, 0, 0.5f, 5},
        {"zoom 2 at 400 wide", 400, 2, 400, 0, 0.5f, 5, 10, 1, 2, 400, 0, 0.5f, 5},
        {"wave size 250", 100, 2, 250, 0, 0.5f, 5, 10, 1, 2, 400, 0, 0.5f, 5},
        {"wave size 150", 100, 2, 150, 0, 0.5f, 5, 10, 1, 2, 150, 0, 0.5f, 5},
        {"divFlags 16", 100, 2, 400, 16, 0.5f, 5, 10, 1, 2, 400, 0, 0.25f, 5},
        {"divFlags -1", 100, 2, 400, -1, 0.5f, 5, 10, 1, 2, 400, 0, 0.25f, 5},
        {"divFlags 15 kept", 100, 2, 400, 15, 0.5f, 5, 10, 1, 2, 400, 15, 0.5f, 5},
        {"divTime 0, 101 x 2 ms", 100, 2, 400, 0, 0.5f, 0, 101, 2, 2, 400, 0, 0.5f, 20},
        {"divTime negative", 100, 2, 400, 0, 0.5f, -1, 11, 1, 2, 400, 0, 0.5f, 1},
    };
    for (const auto& c : cases) {
        // A new measurement for each row, so that no repaired value carries over into the next
        // one.
        CRmData d("/data/a.gsd");
        d.m_geometry.roiWidth = c.roiWidth;
        d.m_geometry.frameCount = c.frames;
        d.m_geometry.samplingTime = c.sampling;
        d.m_info.zoom = c.zoom;
        d.m_info.waveSize = c.waveSize;
        d.m_info.divFlags = c.divFlags;
        d.m_info.divValue = c.divValue;
        d.m_info.divTime = c.divTime;
        d.ValidateDisplaySettings();
        EXPECT_EQ(d.m_info.zoom, c.zoomOut) << c.what;
        EXPECT_EQ(d.m_info.waveSize, c.waveSizeOut) << c.what;
        EXPECT_EQ(d.m_info.divFlags, c.divFlagsOut) << c.what;
        EXPECT_EQ(d.m_info.divValue, c.divValueOut) << c.what;
        // This value can come from a calculation, so it is compared with a rounding tolerance,
        // unlike the others.
        EXPECT_FLOAT_EQ(d.m_info.divTime, c.divTimeOut) << c.what;
    }
}

TEST(CRmData, SizeModifiedAndCroppedCameraSizes)
{
    CRmData d("/data/a.gsd");
    RmGeometry& g = d.m_geometry;
    // Current and original values start out equal, which is what unmodified means. The size is
    // also one of the cropped camera sizes, so both queries have a known starting answer.
    g.roiWidth = g.origRoiWidth = 88, g.roiHeight = g.origRoiHeight = 60;
    g.frameCount = g.origFrameCount = 100, g.samplingTime = g.origSamplingTime = 0.5f;
    EXPECT_FALSE(d.IsSizeModified());
    EXPECT_TRUE(d.IsCroppedCameraSize());
    // Each change touches a single value, which shows that any one of the four is enough to count
    // as modified.
    const std::vector<std::function<void(RmGeometry&)>> changes = {
        [](RmGeometry& x) { x.frameCount = 99; },
        [](RmGeometry& x) { x.samplingTime = 1.0f; },
        [](RmGeometry& x) { x.roiWidth = 87; },
        [](RmGeometry& x) { x.roiHeight = 61; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        RmGeometry keep = g;
        changes[i](g);
        EXPECT_TRUE(d.IsSizeModified()) << i;
        // Restores the geometry; otherwise the first change would make all later rows pass.
        g = keep;
    }
    const std::pair<int, int> sizes[] = {{40, 28}, {88, 60}, {184, 124}, {376, 252}};
    for (auto [w, h] : sizes) {
        g.roiWidth = std::int16_t(w), g.roiHeight = std::int16_t(h);
        EXPECT_TRUE(d.IsCroppedCameraSize()) << w;
    }
    // 40 and 60 both occur in the list but belong to different sizes, so width and height must
    // match as a pair.
    g.roiWidth = 40, g.roiHeight = 60;
    EXPECT_FALSE(d.IsCroppedCameraSize());
}

TEST(CRmData, AccessorsAndCameraGains)
{
    CRmData d("/data/a.gsd");
    d.m_info.displayName = "disp";
    d.m_info.zoom = -2;
    // Above 32767, so a count passed through a signed 16-bit value would come back as -25536.
    d.m_geometry.frameCount = 40000;
    EXPECT_EQ(d.GetName(), "disp");
    EXPECT_EQ(d.GetZoom(), -2);
    EXPECT_EQ(d.GetFirstFrame(), 0);
    EXPECT_EQ(d.GetFrameCount(), 40000);
    EXPECT_FALSE(d.IsWaveLineBold());
    d.m_waveLineWidth = 2;
    EXPECT_TRUE(d.IsWaveLineBold());
    d.SetPath("/other/b.gsd");
    EXPECT_EQ(d.GetPath(), "/other/b.gsd");
    EXPECT_EQ(d.m_title, "a");  // SetPath replaces the path only

    // Without per-camera gains nothing changes; with them camera a or b.
    d.ApplyCameraDefaultGains(0);
    EXPECT_EQ(d.m_info.monitorGain, 50);
    // The hook is shared by all measurements and fills monitor, image and wave gain in that order.
    // It has to be removed at the end of the test, or it would stay installed for the tests that
    // follow.
    SetCameraDefaultGains([](std::int32_t camera, CameraDefaultGains& g) {
        g = camera == 0 ? CameraDefaultGains{11, 12, 13} : CameraDefaultGains{21, 22, 23};
        return true;
    });
    // Camera 1 goes first and camera 0 second, so the later call must also overwrite gains that
    // were already applied.
    d.ApplyCameraDefaultGains(1);
    EXPECT_EQ(d.m_info.monitorGain, 21);
    EXPECT_EQ(d.m_info.imageGain, 22);
    EXPECT_EQ(d.m_info.waveGain, 23);
    d.ApplyCameraDefaultGains(0);
    EXPECT_EQ(d.m_info.monitorGain, 11);
    SetCameraDefaultGains(nullptr);

    d.m_referencePoints[2] = QPoint(3, 4);
    d.m_driftMethod = 1;
    d.ResetDriftSettings();
    EXPECT_EQ(d.m_referencePoints[2], QPoint(0, 0));
    EXPECT_EQ(d.m_driftMethod, 0);
}

TEST(CRmData, DestructorFreesEverythingOwned)
{
    auto* d = new CRmData("/data/a.gsd");
    // The process id keeps test runs going on at the same time from using the same name.
    d->m_info.mappingName = "qvtest_dtor_" + std::to_string(::getpid());
    // Stops the test on failure, because without a store the reuse of the name below would prove
    // nothing.
    ASSERT_EQ(d->AllocateFrames(4, 3, 2), 1);
    d->m_history.push_back(std::make_unique<RmHistoryEntry>());
    d->m_analogData.assign(10, 1);
    // Copied before the delete, since the measurement's own string is destroyed with it.
    const std::string name = d->m_info.mappingName;
    delete d;  // through a plain pointer: the destructor is virtual
    CRmData again("/data/a.gsd");
    again.m_info.mappingName = name;
    EXPECT_EQ(again.AllocateFrames(4, 3, 2), 1);  // both names are free again
}
