// An export never writes over the recording it exports: every export's save
// dialog (the real Qt dialog) answered with the measurement's own file, as
// proposed, typed or through a link, ends with the refusal, and the
// recording and its folder stay byte for byte as they were.
#include "export/gui/CDlgAreaExport.h"
#include "export/gui/CDlgMultiExport.h"
#include "export/gui/ExportCommands.h"
#include "export/gui/ExportWindows.h"
#include "export/ExportFrameImage.h"
#include "export/MovieExportChoices.h"

#include "app/CommandTable.h"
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

        filedialog::InstallQtFileDialogs();
        msg::ScopedMessageCapture messages;
        std::string chosen;
        std::vector<std::string> questions;
        guitest::WhenModal<QFileDialog>([&](QFileDialog& dlg) {
            if (k.typed) {
                // The name typed replaces the proposal, also where that names a file the list selects.
                for (auto* list : dlg.findChildren<QAbstractItemView*>())
                    list->clearSelection();
                dlg.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString((c.dir / k.typed).string()));
            }
            ASSERT_TRUE(guitest::WaitFor([&] { return dlg.selectedFiles().size() == 1; }, guitest::kShowLimitMs))
                << dlg.selectedFiles().join("|").toStdString();
            chosen = dlg.selectedFiles().front().toStdString();
            guitest::WhenModal<QMessageBox>([&](QMessageBox& box) {
                questions.push_back(box.text().toStdString());
                box.button(QMessageBox::Yes)->click();
            });
            static_cast<QDialog&>(dlg).accept();  // OK, as the button does
        });
        // A dialog the export shows after the file (the compressor choice)
        // is one too many: it is noted and closed.
        std::vector<std::string> later;
        QTimer extra;
        QObject::connect(&extra, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dlg && !chosen.empty() && !qobject_cast<QFileDialog*>(dlg) && !qobject_cast<QMessageBox*>(dlg)) {
                later.push_back(dlg->metaObject()->className());
                dlg->reject();
            }
        });
        extra.start(20);
        k.run(c);
        extra.stop();
        filedialog::UninstallQtFileDialogs();

        EXPECT_EQ(chosen, (c.dir / (k.typed ? k.typed : k.recording)).string());
        EXPECT_EQ(questions.size(), 1u);  // the dialog's own replace question, answered Yes
        EXPECT_EQ(messages.Messages(), (std::vector<std::string>{kRefusal + chosen}));
        EXPECT_TRUE(later.empty()) << later.front();
        EXPECT_TRUE(c.status.empty());
        EXPECT_EQ(testenv::FolderBytes(c.dir.Path()), before);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(recording)));
    }
}

}  // namespace ownrecordingtest
