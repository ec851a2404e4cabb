// An export never writes over a recording on its canvas: every export's save
// dialog (the real Qt dialog) answered with the measurement's own file, as
// proposed, typed or through a link, or with the file of another
// measurement on the canvas, ends with the refusal, and the recording and
// its folder stay byte for byte as they were.
#include "export/gui/CDlgAreaExport.h"
#include "export/gui/CDlgMultiExport.h"
#include "export/gui/ExportCommands.h"
#include "export/gui/ExportWindows.h"
#include "export/ExportFrameImage.h"
#include "export/MovieExportChoices.h"

#include "app/CommandTable.h"
#include "derive/Derivation.h"
#include "derive/gui/DeriveCommands.h"
#include "derive/gui/DeriveDialogs.h"
#include "data/CanvasDataFixture.h"
#include "platform/MessageReport.h"
#include "platform/gui/QtFileDialogs.h"
#include "support/ExportCanvas.h"
#include "support/ModalDialogs.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ownrecordingtest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRefusal =
    "Error[VIEW 0188]: The export file is the measurement's own data file! Nothing is written.\n";

using exporttest::Canvas;

// The Movie Export chooser: OK with the format `format` remembered.
std::function<void(Canvas&)> Movie(std::int32_t format)
{
    return [format](Canvas& c) {
        exporting::RememberedMovieExportChoices() = exporting::MovieExportChoices{};
        exporting::RememberedMovieExportChoices().format = format;
        guitest::WhenModal<CDlgMultiExport>([](CDlgMultiExport& dlg) { dlg.findChild<QPushButton*>("1")->click(); });
        RunMovieExport(c.doc, nullptr);
    };
}

std::function<void(Canvas&)> Command(CommandId id)
{
    return [id](Canvas& c) { EXPECT_TRUE(c.doc.Commands().Run(id)); };
}

void AreaMovie(Canvas& c)
{
    guitest::WhenModal<CDlgAreaExport>([](CDlgAreaExport& dlg) { dlg.findChild<QPushButton*>("1")->click(); });
    ExportAreaAvi(c.doc, nullptr, QRect(0, 0, 64, 64), [](exporting::ExportFrameImage&) { return true; });
}

// What an export showed while its save dialog (the real Qt dialog) was
// answered.
struct Answered {
    std::string chosen;                  // the file the dialog answered
    std::vector<std::string> questions;  // the dialog's replace questions, answered Yes
    std::vector<std::string> messages;   // the program's messages
    std::vector<std::string> later;      // dialogs after the file (noted and closed)
};

// Runs the export `run` on `c`, its save dialog answered with `typed`
// (typed into the dialog; empty: the proposal as it stands) and OK, the
// replace question with Yes.
Answered RunAnswered(Canvas& c, const std::function<void(Canvas&)>& run, const std::string& typed)
{
    filedialog::InstallQtFileDialogs();
    msg::ScopedMessageCapture messages;
    Answered a;
    guitest::WhenModal<QFileDialog>([&](QFileDialog& dlg) {
        if (!typed.empty()) {
            // The name typed replaces the proposal, also where that names a file the list selects.
            for (auto* list : dlg.findChildren<QAbstractItemView*>())
                list->clearSelection();
            dlg.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(typed));
        }
        ASSERT_TRUE(guitest::WaitFor([&] { return dlg.selectedFiles().size() == 1; }, guitest::kShowLimitMs))
            << dlg.selectedFiles().join("|").toStdString();
        a.chosen = dlg.selectedFiles().front().toStdString();
        guitest::WhenModal<QMessageBox>([&](QMessageBox& box) {
            a.questions.push_back(box.text().toStdString());
            box.button(QMessageBox::Yes)->click();
        });
        static_cast<QDialog&>(dlg).accept();  // OK, as the button does
    });
    // A dialog the export shows after the file (the compressor choice)
    // is one too many: it is noted and closed.
    QTimer extra;
    QObject::connect(&extra, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dlg && !a.chosen.empty() && !qobject_cast<QFileDialog*>(dlg) && !qobject_cast<QMessageBox*>(dlg)) {
            a.later.push_back(dlg->metaObject()->className());
            dlg->reject();
        }
    });
    extra.start(20);
    run(c);
    extra.stop();
    filedialog::UninstallQtFileDialogs();
    a.messages = messages.Messages();
    return a;
}

// Rotates the canvas's current measurement through the Rotate command (its
// dialog's OK) into a new measurement, placed and made current as the view
// does; the current measurement afterwards.
CRmData* RotatedByTheCommand(Canvas& c)
{
    derive::BindDeriveCommands(c.doc, nullptr);
    derive::SetAddDataHook([&c](std::unique_ptr<CRmData> m) {
        CRmData* made = c.doc.AppendData(std::move(m));
        made->AddImage();
        c.doc.SetCurrentData(made);
    });
    guitest::WhenModal<CDlgRotate>([](CDlgRotate& dlg) { dlg.findChild<QPushButton*>("1")->click(); });
    EXPECT_TRUE(c.doc.Commands().Run(ID_ROTATE_DATA));
    derive::SetAddDataHook({});
    return c.doc.GetCurrentData();
}

}  // namespace

// Each export kind, its dialog answered with the recording: the proposed
// name where the export proposes the recording itself (the data path
// without its extension under the recording's own extension), else the
// recording's name typed, or a link to it typed. The dialog's replace
// question is answered Yes; the export then refuses.
TEST(OwnRecording, EveryExportRefusesTheRecordingItExports)
{
    struct Case {
        const char* what;
        std::function<void(Canvas&)> run;
        const char* recording;  // the measurement's file in the folder
        const char* typed;      // typed into the dialog; null: the proposal as it stands
        bool link;              // `typed` is made a link to the recording
    } cases[] = {
        {"Multi TIFF", Movie(EXPORT_FORMAT_MULTI_TIFF), "rec.tif", nullptr, false},
        {"Multi TIFF 16-bit grey", Movie(EXPORT_FORMAT_MULTI_TIFF_GRAY16), "rec.tif", nullptr, false},
        {"AVI", Movie(EXPORT_FORMAT_AVI), "rec.avi", nullptr, false},
        {"AVI through a link", Movie(EXPORT_FORMAT_AVI), "rec.avi", "film.avi", true},
        {"Simple Binary", Movie(EXPORT_FORMAT_SIMPLE_BINARY), "rec.tif", "rec.tif", false},
        {"Simple Ascii", Movie(EXPORT_FORMAT_SIMPLE_ASCII), "rec.dml", "rec.dml", false},
        {"Simple CSV", Movie(EXPORT_FORMAT_SIMPLE_CSV), "rec.tif", "rec.tif", false},
        {"BMP export", Command(ID_EXPORT_BMP), "rec.tif", "pic.bmp", true},
        {"Image CSV", Command(ID_EXPORT_IMAGE_CSV), "rec.tif", "rec.tif", false},
        {"Wave CSV", Command(ID_EXPORT_WAVE_CSV2), "rec.frm", "table.csv", true},
        {"Effective pixel num csv", Command(ID_EXPORT_PIXEL_NUM_CSV), "rec.tif", "rec.tif", false},
        {"Area AVI", AreaMovie, "rec.avi", "rec.avi", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Canvas c;
        c.d->m_info.startFrame = 0, c.d->m_info.endFrame = 2, c.d->m_info.movieStep = 1;
        const fs::path recording = c.dir / k.recording;
        testenv::WriteFile(recording, std::string("recorded frames of ") + k.recording);
        c.d->SetPath(recording.string());
        if (k.link)
            fs::create_symlink(recording, c.dir / k.typed);
        const auto before = testenv::FolderBytes(c.dir.Path());

        const Answered a = RunAnswered(c, k.run, k.typed ? (c.dir / k.typed).string() : std::string());

        EXPECT_EQ(a.chosen, (c.dir / (k.typed ? k.typed : k.recording)).string());
        EXPECT_EQ(a.questions.size(), 1u);  // the dialog's own replace question, answered Yes
        EXPECT_EQ(a.messages, (std::vector<std::string>{kRefusal + a.chosen}));
        EXPECT_TRUE(a.later.empty()) << a.later.front();
        EXPECT_TRUE(c.status.empty());
        EXPECT_EQ(testenv::FolderBytes(c.dir.Path()), before);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(recording)));
    }
}

// A measurement made from a recording (rotated by the real "Rotation of
// data" command, which leaves the recording's own measurement on the
// canvas) exported over that recording, its path typed into each export's
// save dialog and the replace question answered Yes: every export refuses,
// and the recording and its folder stay byte for byte as they were.
TEST(OwnRecording, EveryExportOfAMadeMeasurementRefusesTheRecordingsOnTheCanvas)
{
    struct Case {
        const char* what;
        std::function<void(Canvas&)> run;
        const char* recording;  // the file the canvas's first measurement was read from
    } cases[] = {
        {"Multi TIFF", Movie(EXPORT_FORMAT_MULTI_TIFF), "rec.tif"},
        {"Multi TIFF 16-bit grey", Movie(EXPORT_FORMAT_MULTI_TIFF_GRAY16), "rec.tif"},
        {"AVI", Movie(EXPORT_FORMAT_AVI), "rec.avi"},
        {"Simple Binary", Movie(EXPORT_FORMAT_SIMPLE_BINARY), "rec.dhb"},
        {"Simple Ascii", Movie(EXPORT_FORMAT_SIMPLE_ASCII), "rec.dha"},
        {"Simple CSV", Movie(EXPORT_FORMAT_SIMPLE_CSV), "rec.csv"},
        {"BMP export", Command(ID_EXPORT_BMP), "rec.bmp"},
        {"Image CSV", Command(ID_EXPORT_IMAGE_CSV), "rec.csv"},
        {"Wave CSV", Command(ID_EXPORT_WAVE_CSV2), "rec.csv"},
        {"Analog wave CSV", Command(ID_EXPORT_ANALOG_WAVE_CSV), "rec.csv"},
        {"Effective pixel num csv", Command(ID_EXPORT_PIXEL_NUM_CSV), "rec.tif"},
        {"Area AVI", AreaMovie, "rec.avi"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Canvas c;
        c.d->m_info.startFrame = 0, c.d->m_info.endFrame = 2, c.d->m_info.movieStep = 1;
        const fs::path recording = c.dir / k.recording;
        testenv::WriteFile(recording, std::string("recorded frames of ") + k.recording);
        c.d->SetPath(recording.string());
        CRmData* rotated = RotatedByTheCommand(c);
        ASSERT_EQ(c.doc.GetDataList().size(), 2u);
        ASSERT_NE(rotated, c.d);
        EXPECT_EQ(rotated->GetName(), "rec_RotateRight90");
        rotated->m_info.startFrame = 0, rotated->m_info.endFrame = 2, rotated->m_info.movieStep = 1;
        const auto before = testenv::FolderBytes(c.dir.Path());

        const Answered a = RunAnswered(c, k.run, recording.string());

        EXPECT_EQ(a.chosen, recording.string());
        EXPECT_EQ(a.questions.size(), 1u);  // the dialog's own replace question, answered Yes
        EXPECT_EQ(a.messages, (std::vector<std::string>{kRefusal + a.chosen}));
        EXPECT_TRUE(a.later.empty()) << a.later.front();
        EXPECT_TRUE(c.status.empty());
        EXPECT_EQ(testenv::FolderBytes(c.dir.Path()), before);
    }
}

// A measurement made from a recording has a path the program made up for it
// ("rec_RotateRight90.tif", no folder), never read: its 16-bit TIFF export
// under that name into the working folder is written, and written again
// after the dialog's replace question, although the made-up name then names
// the first export.
TEST(OwnRecording, AMadeMeasurementsOwnNameIsNoRecording)
{
    Canvas c;
    c.d->m_info.startFrame = 0, c.d->m_info.endFrame = 2, c.d->m_info.movieStep = 1;
    const fs::path recording = c.dir / "rec.tif";
    testenv::WriteFile(recording, "recorded frames of rec.tif");
    c.d->SetPath(recording.string());
    c.d->m_extension = ".tif";
    c.d->m_state = DATA_STATE_FILE;
    CRmData* rotated = RotatedByTheCommand(c);
    ASSERT_NE(rotated, c.d);
    ASSERT_EQ(rotated->GetPath(), "rec_RotateRight90.tif");
    rotated->m_info.startFrame = 0, rotated->m_info.endFrame = 2, rotated->m_info.movieStep = 1;
    // The made-up name names a file of the working folder.
    const fs::path working = fs::current_path();
    fs::current_path(c.dir.Path());
    const fs::path out = c.dir / "rec_RotateRight90.tif";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        c.status.clear();
        const Answered a = RunAnswered(c, Movie(EXPORT_FORMAT_MULTI_TIFF_GRAY16), out.string());
        EXPECT_EQ(a.chosen, out.string());
        EXPECT_EQ(a.questions.size(), std::size_t(run));  // the replace question, answered Yes
        EXPECT_TRUE(a.messages.empty()) << a.messages.front();
        EXPECT_EQ(c.status, (std::vector<std::string>{"file saved : " + out.string()}));
        EXPECT_GT(fs::file_size(out), 100u);
    }
    fs::current_path(working);
    EXPECT_EQ(testenv::ReadFile(recording), "recorded frames of rec.tif");
}

}  // namespace ownrecordingtest
