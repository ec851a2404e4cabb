// The export commands of the canvas on a document with one measurement:
// proposed names, files, status text, enabling, and the analog import.
#include "export/gui/ExportCommands.h"
#include "export/gui/CDlgMultiExport.h"
#include "export/gui/ExportWindows.h"
#include "export/ExportFrameImage.h"
#include "export/MovieExport.h"
#include "export/MovieExportChoices.h"

#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "canvas/CRmImg.h"
#include "data/CanvasDataFixture.h"
#include "data/TiffStack.h"
#include "derive/Derivation.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "support/ExportCanvas.h"
#include "support/ModalDialogs.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace fs = std::filesystem;

namespace {

using exporttest::Canvas;

// Presses the button of id `id` of the next modal dialog.
void PressInNextDialog(const char* id)
{
    QTimer::singleShot(0, [id] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<QDialog*>(w); dlg && dlg->isVisible())
                if (auto* b = dlg->findChild<QPushButton*>(id)) {
                    b->click();
                    return;
                }
    });
}

}  // namespace

TEST(ExportCommands, CsvCommandsProposeTheirNamesAndReportTheFile)
{
    Canvas c;
    TheApp().m_exportToCurrentFolder = 0;  // beside the data file
    c.d->m_info.cursorCount = 1;  // image 1 shows frame 2
    c.d->m_info.frameCursors[0] = 2;
    struct Case {
        CommandId id;
        const char* proposed;
    } cases[] = {
        {ID_EXPORT_IMAGE_CSV, "rec-2frm.csv"},
        {ID_EXPORT_WAVE_CSV2, "rec-wave.csv"},
        {ID_EXPORT_PIXEL_NUM_CSV, "rec-pixnum.csv"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.proposed);
        const fs::path out = c.dir / ("out-" + std::string(k.proposed));
        filedialog::ScopedFileAnswers answers({out.string()});
        c.status.clear();
        ASSERT_TRUE(c.doc.Commands().Run(k.id));
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(answers.Requests()[0].initialName, (c.dir / k.proposed).string());
        EXPECT_TRUE(fs::exists(out));
        EXPECT_EQ(c.status, (std::vector<std::string>{"file saved : " + out.string()}));
    }
    // Cancel writes nothing and says nothing.
    filedialog::ScopedFileAnswers cancel({std::nullopt});
    c.status.clear();
    c.doc.Commands().Run(ID_EXPORT_IMAGE_CSV);
    EXPECT_TRUE(c.status.empty());

    // The wave CSV runs its options dialog first.
    filedialog::ScopedFileAnswers wave({(c.dir / "w.csv").string()});
    PressInNextDialog("1");
    c.doc.Commands().Run(ID_EXPORT_WAVE_CSV);
    EXPECT_TRUE(fs::exists(c.dir / "w.csv"));
}

// The CSV commands' proposed names follow the user's export-folder rule:
// "current" takes the display name; "original" the data path cut before its
// last ".", which for a path without "." (a measurement derived from a
// derived one) leaves the suffix alone.
TEST(ExportCommands, CsvNamesCutTheDataPathBeforeItsLastDot)
{
    Canvas c;
    c.d->m_info.displayName = "shown";
    c.d->m_info.cursorCount = 1;  // image 1 shows frame 2
    c.d->m_info.frameCursors[0] = 2;
    const std::string recording = (c.dir / "rec.gsd").string();
    struct Case {
        int current;       // the export-folder rule
        std::string path;  // the measurement's data path
        std::string base;  // of the proposed names
    } cases[] = {
        {0, recording, (c.dir / "rec").string()},
        {0, "rec_RotateRight90_Binning", ""},
        {1, "rec_RotateRight90_Binning", "shown"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path + " rule " + std::to_string(k.current));
        TheApp().m_exportToCurrentFolder = k.current;
        c.d->SetPath(k.path);
        filedialog::ScopedFileAnswers answers(std::vector<std::optional<std::string>>(4, std::nullopt));
        PressInNextDialog("1");  // the wave CSV's options
        c.doc.Commands().Run(ID_EXPORT_WAVE_CSV);
        for (CommandId id : {ID_EXPORT_WAVE_CSV2, ID_EXPORT_IMAGE_CSV, ID_EXPORT_PIXEL_NUM_CSV})
            c.doc.Commands().Run(id);
        std::vector<std::string> proposed;
        for (const auto& r : answers.Requests())
            proposed.push_back(r.initialName);
        EXPECT_EQ(proposed, (std::vector<std::string>{k.base + "-wave.csv", k.base + "-wave.csv",
                                                      k.base + "-2frm.csv", k.base + "-pixnum.csv"}));
    }
}

TEST(ExportCommands, EnablingAndTheAdcRefusal)
{
    Canvas c;
    // The main menu always offers the region points; without a current wave
    // the command asks nothing and writes nothing.
    EXPECT_TRUE(c.doc.Commands().Query(ID_EXPORT_ROI_POINTS_CSV).enabled);
    {
        filedialog::ScopedFileAnswers none(std::vector<std::optional<std::string>>{});
        c.doc.Commands().Run(ID_EXPORT_ROI_POINTS_CSV);
        EXPECT_TRUE(none.Requests().empty());
    }
    c.d->m_info.interpolation = 1;
    EXPECT_FALSE(c.doc.Commands().Query(ID_EXPORT_PIXEL_NUM_CSV).enabled);
    c.d->m_info.interpolation = 0;
    EXPECT_TRUE(c.doc.Commands().Query(ID_EXPORT_PIXEL_NUM_CSV).enabled);
    msg::ScopedMessageCapture messages;
    c.doc.Commands().Run(ID_EXPORT_ADC_WAVE_CSV);
    EXPECT_EQ(messages.Messages(), (std::vector<std::string>{"Attention : No ADC data in this data! "}));
    c.doc.SetCurrentData(nullptr);
    EXPECT_FALSE(c.doc.Commands().Query(ID_EXPORT_BMP).enabled);
}

TEST(ExportCommands, FrameRangeSaveAndBmp)
{
    Canvas c;
    c.d->m_info.startFrame = 1, c.d->m_info.endFrame = 3;
    filedialog::ScopedFileAnswers answers({std::string(), (c.dir / "pic").string()});
    SaveFrameRangeAsData(c.doc, nullptr);  // an empty answer is a Cancel
    EXPECT_EQ(answers.Requests()[0].initialName, (c.dir / "rec_1_3frm.gsd").string());
    c.doc.Commands().Run(ID_EXPORT_BMP);
    EXPECT_EQ(fs::file_size(c.dir / "pic.bmp"), 54u + 24 * 6);  // rows of 8 pixels: 24 bytes
}

TEST(ExportCommands, AnalogImportAddsACopyWithTheFileChannels)
{
    Canvas c;
    std::vector<std::unique_ptr<CRmData>> added;
    derive::SetAddDataHook([&](std::unique_ptr<CRmData> m) { added.push_back(std::move(m)); });
    testenv::WriteFile(c.dir / "ana.csv", "h\r\nh\r\n0,1,2\r\n0,3,4\r\n");
    filedialog::ScopedFileAnswers answers({(c.dir / "ana.csv").string()});
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<QDialog*>(w); dlg && dlg->isVisible()) {
                // Two channels from the second column, one row a frame.
                dlg->findChild<QLineEdit*>("1653")->setText("1");
                dlg->findChild<QComboBox*>("1654")->setEditText("2");
                dlg->findChild<QComboBox*>("1656")->setEditText("2");
                dlg->findChild<QPushButton*>("1")->click();
            }
    });
    c.doc.Commands().Run(ID_IMPORT_ANALOG_WAVE_CSV);
    derive::SetAddDataHook({});
    ASSERT_EQ(added.size(), 1u);
    const CRmData& m = *added[0];
    EXPECT_EQ(m.GetName(), "rec_anaImport");
    EXPECT_EQ(m.GetPath(), (c.dir / "rec_anaImport.gsd").string());
    EXPECT_EQ(m.m_analogLayout.channelCount, 2);
    EXPECT_EQ(m.m_analogData, (std::vector<std::int16_t>{1, 3, 0, 0, 0, 2, 4, 0, 0, 0}));
}

TEST(ExportCommands, AnalogImportKeepsTheWholeNameAsFarAsANameFieldHoldsIt)
{
    // The import does not shorten "<name>_anaImport" to a derived base of 74
    // bytes; only the 79 bytes of a name field bound it, with a counter whole.
    // The name, counter included, also names the copy's memory.
    struct Case {
        std::size_t length;   // of the source's display name
        bool titleOnCanvas;   // a measurement of file title "<name>_anaImport" exists
        std::size_t kept;     // bytes of "<name>_anaImport" in the new name
        const char* counter;
    } cases[] = {{60, false, 70, ""}, {68, false, 78, ""}, {75, false, 79, ""}, {68, true, 76, "(1)"}};
    for (const Case& k : cases) {
        Canvas c;
        const std::string name(k.length, 'n');
        c.d->m_info.displayName = name;
        if (k.titleOnCanvas) {
            canvasdata::DataShape shape;
            shape.width = 8, shape.height = 6, shape.frames = 5, shape.store = true;
            c.doc.AppendData(canvasdata::Make(shape))
                ->SetPath((c.dir / (name + "_anaImport.gsd")).string());
            c.doc.SetCurrentData(c.d);
        }
        std::vector<std::unique_ptr<CRmData>> added;
        derive::SetAddDataHook([&](std::unique_ptr<CRmData> m) { added.push_back(std::move(m)); });
        testenv::WriteFile(c.dir / "ana.csv", "h\r\n0,1\r\n");
        filedialog::ScopedFileAnswers answers({(c.dir / "ana.csv").string()});
        PressInNextDialog("2");  // the column dialog cancelled: the copy is still made
        c.doc.Commands().Run(ID_IMPORT_ANALOG_WAVE_CSV);
        derive::SetAddDataHook({});
        ASSERT_EQ(added.size(), 1u) << k.length;
        const std::string want = (name + "_anaImport").substr(0, k.kept) + k.counter;
        EXPECT_EQ(added[0]->GetName(), want) << k.length;
        EXPECT_EQ(added[0]->m_info.title, want) << k.length;
        EXPECT_EQ(added[0]->m_info.mappingName, want) << k.length;
    }
}

TEST(ExportCommands, MovieExportDispatchesEveryFormat)
{
    Canvas c;
    c.d->m_info.startFrame = 0, c.d->m_info.endFrame = 2, c.d->m_info.movieStep = 1;
    struct Case {
        std::int32_t format;
        const char* answer;  // the chosen name
        std::vector<const char*> files;
    } cases[] = {
        {1, "m.tif", {"m.tif"}},
        {2, "m.avi", {"m.avi"}},
        {3, "s.bmp", {"s-00000frm.bmp", "s-00002frm.bmp"}},
        {4, "s.jpg", {"s-00000frm.jpg", "s-00002frm.jpg"}},
        {5, "b", {"b.dnb"}},
        {6, "a", {"a.dna"}},
        {7, "g.tif", {"g.tif"}},
        {8, "r.csv", {"r.csv"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.format);
        exporting::RememberedMovieExportChoices().format = k.format;
        filedialog::ScopedFileAnswers answers({(c.dir / k.answer).string()});
        PressInNextDialog("1");  // the chooser keeps the remembered format
        if (k.format == 2)  // then the compressor choice: uncompressed
            guitest::WhenModal<QDialog>([](QDialog& dlg) { dlg.accept(); }, "QDialog");
        c.status.clear();
        RunMovieExport(c.doc, nullptr);
        for (const char* f : k.files)
            EXPECT_TRUE(fs::exists(c.dir / f)) << f;
        EXPECT_EQ(c.status.size(), 1u);
    }
}

// Each picture and movie export onto a file made read-only (mode 0444: root
// could still write it, so only the program can refuse it): the export
// fails with its message, reports no file saved, and the file stays byte
// for byte and mode as it was, with nothing else left in the folder.
TEST(ExportCommands, NoExportReplacesAReadOnlyFile)
{
    struct Case {
        const char* what;
        std::int32_t format;  // Movie Export's format; 0: the BMP export command
        const char* answer;   // the chosen name
        const char* target;   // the read-only file among those the export writes
    } cases[] = {
        {"AVI", 2, "m.avi", "m.avi"},
        {"BMP sequence", 3, "s.bmp", "s-00000frm.bmp"},
        {"JPG sequence", 4, "s.jpg", "s-00002frm.jpg"},
        {"BMP export", 0, "pic.bmp", "pic.bmp"},
    };
    const std::string earlier = "an earlier file the user keeps";
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Canvas c;
        c.d->m_info.startFrame = 0, c.d->m_info.endFrame = 2, c.d->m_info.movieStep = 2;
        const fs::path target = c.dir / k.target;
        testenv::WriteFile(target, earlier);
        fs::permissions(target, readOnly);
        const auto before = testenv::FolderBytes(c.dir.Path());
        msg::ScopedMessageCapture messages;
        filedialog::ScopedFileAnswers answers({(c.dir / k.answer).string()});
        if (k.format == 0) {
            c.doc.Commands().Run(ID_EXPORT_BMP);
        } else {
            exporting::RememberedMovieExportChoices().format = k.format;
            PressInNextDialog("1");  // the chooser keeps the remembered format
            if (k.format == 2)  // then the compressor choice: uncompressed
                guitest::WhenModal<QDialog>([](QDialog& dlg) { dlg.accept(); }, "QDialog");
            RunMovieExport(c.doc, nullptr);
        }
        EXPECT_EQ(answers.Requests().size(), 1u);
        EXPECT_TRUE(c.status.empty()) << c.status.front();
        EXPECT_FALSE(messages.Messages().empty());
        EXPECT_EQ(testenv::ReadFile(target), earlier);
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, readOnly);
        // No temporary file is left behind; a single file's export leaves
        // the folder as it was (a sequence keeps the frames before it).
        for (const auto& [name, bytes] : testenv::FolderBytes(c.dir.Path()))
            EXPECT_EQ(name.rfind('.', 0), std::string::npos) << name;
        if (k.format == 0 || k.format == 2)
            EXPECT_EQ(testenv::FolderBytes(c.dir.Path()), before);
    }
}

// A picture sequence ends at the first picture it cannot write: Movie Export
// with "Multi BMP" or "Multi JPG", the display time off (the pictures made
// several at once) or on, onto a range of 24 frames whose picture k is a
// read-only file. The frames before k are written, the read-only file stays
// as it was, no picture after it is written, the one message names the
// reason and no file is reported saved.
TEST(ExportCommands, APictureSequenceEndsAtThePictureItCannotWrite)
{
    struct Case {
        const char* format;  // the chooser's radio: 1123 "Multi BMP", 1124 "Multi JPG"
        const char* ext;
        bool displayTime;
        int readOnly;  // the frame whose picture is read-only
    } cases[] = {
        {"1123", "bmp", false, 0}, {"1123", "bmp", false, 11}, {"1124", "jpg", false, 1},
        {"1124", "jpg", false, 23}, {"1123", "bmp", true, 0}, {"1124", "jpg", true, 11},
    };
    const std::string earlier = "an earlier picture the user keeps";
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.format) + " time " + std::to_string(k.displayTime) + " read-only " +
                     std::to_string(k.readOnly));
        Canvas c;
        canvasdata::DataShape shape;
        shape.width = 40, shape.height = 30, shape.frames = 24, shape.store = true, shape.zoom = 1;
        CRmData* d = c.doc.AppendData(canvasdata::Make(shape));
        d->SetPath((c.dir / "seq.gsd").string());
        d->m_info.displayName = "seq";
        d->AddImage();
        d->m_info.startFrame = 0, d->m_info.endFrame = 23, d->m_info.movieStep = 1;
        c.doc.SetCurrentData(d);
        auto picture = [&](int f) { return c.dir / exporting::SequenceFileName("seq", f, k.ext); };
        testenv::WriteFile(picture(k.readOnly), earlier);
        fs::permissions(picture(k.readOnly),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        msg::ScopedMessageCapture messages;
        filedialog::ScopedFileAnswers answers({(c.dir / (std::string("seq.") + k.ext)).string()});
        guitest::WhenModal<CDlgMultiExport>([&](CDlgMultiExport& dlg) {
            dlg.findChild<QRadioButton*>(k.format)->click();
            auto* time = dlg.findChild<QCheckBox*>("1299");
            if (time->isChecked() != k.displayTime)
                time->click();
            dlg.findChild<QPushButton*>("1")->click();
        });
        RunMovieExport(c.doc, nullptr);
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(messages.Messages(),
                  (std::vector<std::string>{"Error[VIEW 0174]:Save image failed:\nd - Permission denied"}));
        EXPECT_TRUE(c.status.empty());
        EXPECT_EQ(testenv::ReadFile(picture(k.readOnly)), earlier);
        std::vector<std::string> written, want;
        for (const auto& [name, bytes] : testenv::FolderBytes(c.dir.Path()))
            if (name != picture(k.readOnly).filename().string())
                written.push_back(name);
        for (int f = 0; f < k.readOnly; ++f)
            want.push_back(picture(f).filename().string());
        EXPECT_EQ(written, want);
    }
}

// Movie Export keeps exactly one format checked, the one last clicked, and OK
// exports that format: clicking the checked format keeps it, and a format
// clicked after an OK with a raw format replaces that format. Each case runs
// the chooser twice (a first click and OK, then a second click and OK); the
// TIFF of the second run is read back for its pixel format.
TEST(ExportCommands, MovieExportRunsTheOneFormatLeftChecked)
{
    const char* const formats[] = {"1259", "1257", "1258", "1123", "1124", "1287", "1288", "1291"};
    struct Case {
        const char* first;        // clicked, then OK
        const char* firstAnswer;  // the name the first export is given
        const char* then;         // clicked in the next run, then OK
        int samplesPerPixel, bitsPerSample;  // of the TIFF the next run writes
    } cases[] = {
        {"1259", "first.tif", "1259", 1, 16},  // "Multi TIFF( 16bits-GrayScale)" clicked again
        {"1257", "first.tif", "1257", 3, 8},   // "Multi TIFF" clicked again
        {"1287", "first", "1259", 1, 16},      // after "Simple Binary"
        {"1288", "first", "1257", 3, 8},       // after "Simple Ascii"
        {"1291", "first.csv", "1259", 1, 16},  // after "Simple CSV( raw data)"
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.first) + " then " + k.then);
        Canvas c;
        c.d->m_info.startFrame = 0, c.d->m_info.endFrame = 2, c.d->m_info.movieStep = 1;
        exporting::RememberedMovieExportChoices() = exporting::MovieExportChoices{};
        const fs::path out = c.dir / "then.tif";
        filedialog::ScopedFileAnswers answers({(c.dir / k.firstAnswer).string(), out.string()});
        for (const char* click : {k.first, k.then}) {
            std::vector<std::string> checked;
            guitest::WhenModal<CDlgMultiExport>([&](CDlgMultiExport& dlg) {
                dlg.findChild<QRadioButton*>(click)->click();
                for (const char* f : formats)
                    if (dlg.findChild<QRadioButton*>(f)->isChecked())
                        checked.push_back(f);
                dlg.findChild<QPushButton*>("1")->click();
            });
            RunMovieExport(c.doc, nullptr);
            EXPECT_EQ(checked, std::vector<std::string>{click});
        }
        ASSERT_EQ(answers.Requests().size(), 2u);
        tiffstack::TiffStack::OpenStatus status{};
        const auto tiff = tiffstack::TiffStack::Open(out, &status);
        ASSERT_TRUE(tiff);
        const tiffstack::TiffPageTags tags = tiff->ReadTiffTags(false);
        EXPECT_EQ(tags.samplesPerPixel, k.samplesPerPixel);
        EXPECT_EQ(tags.bitsPerSample, k.bitsPerSample);
    }
}

TEST(ExportCommands, AreaMovieStepsEveryMeasurementThatHasTheFrame)
{
    Canvas c;
    canvasdata::DataShape shape;
    shape.width = 8, shape.height = 6, shape.frames = 500, shape.store = true, shape.zoom = 1;
    CRmData* longer = c.doc.AppendData(canvasdata::Make(shape));
    longer->AddImage();
    std::vector<std::pair<int, int>> shown;  // frames of both measurements per movie frame
    filedialog::ScopedFileAnswers answers({(c.dir / "area.avi").string()});
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<QDialog*>(w); dlg && dlg->isVisible()) {
                dlg->findChild<QLineEdit*>("1103")->setText("0");
                dlg->findChild<QLineEdit*>("1104")->setText("400");
                dlg->findChild<QComboBox*>("1139")->setEditText("100");
                dlg->findChild<QPushButton*>("1")->click();
            }
    });
    // Then the compressor choice, as soon as it shows.
    guitest::WhenModal<QDialog>([](QDialog& dlg) { dlg.accept(); }, "QDialog");
    ExportAreaAvi(c.doc, nullptr, QRect(0, 0, 64, 64), [&](exporting::ExportFrameImage&) {
        shown.emplace_back(c.d->m_info.frameCursors[0], longer->m_info.frameCursors[0]);
        return true;
    });
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{0, 0}, {0, 100}, {0, 200}, {0, 300}, {0, 400}}));
    EXPECT_TRUE(fs::exists(c.dir / "area.avi"));
}
