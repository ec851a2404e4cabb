/*
 * Connects the export commands of a canvas with the writers behind them, and runs the movie,
 * frame-range and area exports. The common path is to take the current measurement, ask for a file
 * name, call the writer and show a status text if it succeeded. A missing measurement or a
 * cancelled dialog ends most commands without a message. Names for files that are written over a
 * chosen path are checked against the canvas's recordings, except the frame-range data, which has
 * its own name dialog. The area movie works on the whole canvas and moves the frame cursors of its
 * measurements.
 */
#include "export/gui/ExportCommands.h"

#include "export/DataCsvExport.h"
#include "export/ExportFrameImage.h"
#include "export/ExportFrames.h"
#include "export/MovieExport.h"
#include "export/MovieExportChoices.h"
#include "export/MultiTiffExport.h"
#include "export/OwnRecording.h"
#include "export/SimpleExport.h"
#include "export/WaveCsvExport.h"
#include "export/gui/CDlgAreaExport.h"
#include "export/gui/CDlgExportWaveCSV.h"
#include "export/gui/CDlgMultiExport.h"

#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/GsdReader.h"
#include "derive/Creators.h"
#include "derive/Derivation.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/SuiteFont.h"
#include "platform/gui/WaitCursor.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/WindowSetup.h"
#include "canvas/CanvasSize.h"

#include <QImage>

#include "data/gui/CDlgImportAnaWave.h"

using namespace exporting;

namespace {

// The save dialog of an export from the canvas `doc` with the filter of one
// extension; no recording of the canvas is answered.
std::optional<std::string> AskSave(const CTarqoDoc& doc, const std::string& ext, const std::string& initialName)
{
    return AskExportFileName(RecordingsOf(doc), ext, initialName, filedialog::SingleExtensionFilter(ext));
}

constexpr const char* kTiffFilter = "TIFF Files(*.tif)|*.tif|All Files(*.*)|*.*||";

// Called after success only. For picture sequences the text passed is the exporter's status, not
// the chosen path.
void Saved(CTarqoDoc& doc, const std::string& path) { doc.ShowStatusText("file saved : " + path); }

// The base of the CSV exports' names (the user's export-folder rule; a data
// path without "." gives an empty base).
std::string CsvBase(const CRmData& d)
{
    return view::ExportBaseNameBeforeDot(d.GetName(), d.GetPath(), TheApp().m_exportToCurrentFolder != 0);
}

QFont ExportFont() { return platform::SuiteFont(13); }

void OnBmpExport(CTarqoDoc& doc)
{
    CRmData* d = doc.GetCurrentData();
    if (!d)
        return;
    const auto path = AskSave(doc, "bmp", ImageBmpFileName(*d));
    if (!path)
        return;
    // The canvas's current image is preferred; without one the measurement's main image is
    // written.
    CRmImg* img = doc.GetCurrentImage() ? doc.GetCurrentImage() : d->GetMainImage();
    if (!ExportImageBmp(*d, img, *path)) {
        msg::Report("Error[VIEW 0177]: BMP File Open Error");
        return;
    }
    Saved(doc, *path);
}

// Shared course of the CSV commands: the suffix completes the proposed name, and `write` gets the
// measurement and the path and returns whether it succeeded. A cancelled name or a failed write
// leaves the status text unchanged.
template <typename Write>
void CsvCommand(CTarqoDoc& doc, const std::string& suffix, Write write)
{
    CRmData* d = doc.GetCurrentData();
    if (!d)
        return;
    if (const auto path = AskSave(doc, "csv", CsvBase(*d) + suffix))
        if (write(*d, *path))
            Saved(doc, *path);
}

void OnWaveCsvExport(CTarqoDoc& doc, QWidget* parent)
{
    CRmData* d = doc.GetCurrentData();
    if (!d)
        return;
    CDlgExportWaveCSV dlg(*d, parent);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The option mask is read from the dialog object, which outlives this call because the writer
    // runs before the function returns.
    CsvCommand(doc, "-wave.csv", [&](CRmData& data, const std::string& p) { return ExportWaveCsv(data, p, dlg.m_options); });
}

void OnAdcWaveCsvExport(CTarqoDoc& doc)
{
    CRmData* d = doc.GetCurrentData();
    if (!d)
        return;
    // Tested before a file name is asked for, so the user does not choose a name in vain.
    if (!HasAdcChannels(*d)) {
        msg::Report("Attention : No ADC data in this data! ");
        return;
    }
    CsvCommand(doc, "-ADCwave.csv", [](CRmData& data, const std::string& p) { return ExportAdcWaveCsv(data, p); });
}

// Imports into a copy of the current measurement, so the source keeps its own analog data. The
// copy is made before the settings dialog because the dialog's presets come from it.
void OnAnalogWaveCsvImport(CTarqoDoc& doc, QWidget* parent)
{
    CRmData* source = doc.GetCurrentData();
    if (!source)
        return;
    const auto file = filedialog::AskOpenFileName("csv", filedialog::SingleExtensionFilter("csv"));
    if (!file)
        return;
    // Borrowed pointers to the canvas's measurements; the document keeps owning them.
    std::vector<const CRmData*> list;
    for (const auto& m : doc.GetDataList())
        list.push_back(m.get());
    auto made = MakeAnalogImportCopy(*source, list);
    if (!made)
        return;
    CDlgImportAnaWave dlg(parent);
    dlg.m_targetSamplingTime = made->m_geometry.samplingTime;
    dlg.m_targetFrameCount = made->m_geometry.frameCount;
    dlg.m_defaultChannelCount = made->m_analogLayout.channelCount;
    // A cancelled dialog skips just the reading of the file; the copy still joins the canvas
    // below.
    if (dlg.exec() == QDialog::Accepted) {
        AnalogImportSettings s;
        s.samplingTime = float(dlg.m_samplingTime);
        s.rows = dlg.m_frameCount;
        s.channels = dlg.m_channelCount;
        s.startRow = dlg.m_startLine;
        s.startColumn = dlg.m_startColumn;
        ImportAnalogCsv(*made, *file, s);  // its failures leave the copied channels or none
    }
    // The pointer is taken before the move empties `made`, and it is used only once the canvas has
    // accepted the copy.
    CRmData* m = made.get();
    if (!derive::AddToCanvas(std::move(made)))
        return;
    // Channels count from 1. The number is read from the copy after the import, which may have
    // changed it.
    for (std::int32_t c = 1; c <= m->m_analogLayout.channelCount; ++c)
        m->AddAnalogWave(c);
    // The channel waves show at once.
    if (auto* view = qobject_cast<CTarqoView*>(parent))
        view->RefreshCanvas();
}

void OnRoiPointsCsvExport(CTarqoDoc& doc)
{
    CRmData* d = doc.GetCurrentData();
    CRmWave* w = doc.GetCurrentWave();
    // The points belong to a wave, so a current measurement alone is not enough here.
    if (!d || !w)
        return;
    if (const auto path = AskSave(doc, "csv", CsvBase(*d) + "-allpx.csv"))
        if (w->ExportRegionPointsCsv(*path))
            Saved(doc, *path);
}

void OnPixelNumCsvExport(CTarqoDoc& doc)
{
    CRmData* d = doc.GetCurrentData();
    if (!d)
        return;
    if (const auto path = AskSave(doc, "csv", CsvBase(*d) + "-pixnum.csv")) {
        CRmImg* img = d->GetMainImage();
        // Created after the file dialog has closed, so the busy cursor covers the counting and
        // ends with this block.
        dialogs::WaitCursor wait;
        if (img && img->ExportPixelCountCsv(*path) == 1)
            Saved(doc, *path);
    }
}

}  // namespace

// An empty answer means either a cancelled dialog or a name refused because it belongs to a
// recording; callers stop in both cases and need not tell them apart.
std::optional<std::string> AskExportFileName(const std::vector<std::string>& recordings,
                                             const std::string& defaultExtension,
                                             const std::string& initialName, const std::string& filter)
{
    const auto path = filedialog::AskSaveFileName(defaultExtension, initialName, filter);
    if (path && exporting::RefusedOverRecording(*path, recordings))
        return std::nullopt;
    return path;
}

// The same check for dialogs with several filters: the path is tested, and the whole answer is
// passed on unchanged.
std::optional<filedialog::Answer> AskExportFileAnswer(const std::vector<std::string>& recordings,
                                                      const std::string& initialName, const std::string& filter,
                                                      int selectedFilter)
{
    auto answer = filedialog::AskSaveFileAnswer(initialName, filter, selectedFilter);
    if (answer && exporting::RefusedOverRecording(answer->path, recordings))
        return std::nullopt;
    return answer;
}

void RegisterExportCommands(WindowSetup& setup)
{
    // The handlers below hold the document by reference and the parent by pointer, so both must
    // outlive the registered commands. The setup object itself is not captured.
    CTarqoDoc& doc = setup.doc;
    QWidget* parent = setup.parent;
    CommandRegistry& c = doc.Commands();
    // Availability test shared by the commands that need a current measurement; it is evaluated
    // anew when asked, not fixed at registration.
    const auto current = [&doc] { return doc.GetCurrentData() != nullptr; };
    c.Add(ID_EXPORT_BMP, [&doc] { OnBmpExport(doc); }, current);
    // The frame goes into the proposed name, so frame 12 gives "-12frm.csv", and is read again
    // when the file is written.
    c.Add(ID_EXPORT_IMAGE_CSV, [&doc] {
        if (CRmData* d = doc.GetCurrentData())
            CsvCommand(doc, text::FormatC("-%dfrm.csv", CurrentImageFrame(*d)),
                       [](CRmData& data, const std::string& p) { return ExportImageCsv(data, CurrentImageFrame(data), p); });
    }, current);
    c.Add(ID_EXPORT_WAVE_CSV, [&doc, parent] { OnWaveCsvExport(doc, parent); }, current);
    // Proposes the same suffix as the export with options, so both suggest one name for the same
    // measurement.
    c.Add(ID_EXPORT_WAVE_CSV2, [&doc] {
        CsvCommand(doc, "-wave.csv", [](CRmData& data, const std::string& p) { return ExportNormalizedWaveCsv(data, p); });
    }, current);
    c.Add(ID_EXPORT_ANALOG_WAVE_CSV, [&doc] {
        CsvCommand(doc, "-anawave.csv", [](CRmData& data, const std::string& p) { return ExportAnalogWaveCsv(data, p); });
    }, current);
    // These three are always offered in the main menu (the ADC waves from
    // the memory list and the side panel only with a current measurement);
    // without a current measurement (or, for the region points, without a
    // current wave) they do nothing. The canvas menu offers the region
    // points only for a region wave or a measurement with its region on.
    c.Add(ID_EXPORT_ADC_WAVE_CSV, [&doc] { OnAdcWaveCsvExport(doc); });
    c.Add(ID_IMPORT_ANALOG_WAVE_CSV, [&doc, parent] { OnAnalogWaveCsvImport(doc, parent); });
    c.Add(ID_EXPORT_ROI_POINTS_CSV, [&doc] { OnRoiPointsCsvExport(doc); });
    // Offered only while the measurement has both its `real` and `interpolation` settings at 0.
    c.Add(ID_EXPORT_PIXEL_NUM_CSV, [&doc] { OnPixelNumCsvExport(doc); }, [&doc] {
        const CRmData* d = doc.GetCurrentData();
        return d && d->m_info.real == 0 && d->m_info.interpolation == 0;
    });
}

// Runs the format dialog and then the writer for the chosen format. The conditions in the cases
// are ordered: name, further questions, writer. A cancel at any point stops the chain before a
// writer starts.
void RunMovieExport(CTarqoDoc& doc, QWidget* parent)
{
    CRmData* d = doc.GetCurrentData();
    if (!d)
        return;
    CDlgMultiExport dlg(parent);
    dlg.m_name = d->GetName();
    dlg.m_startFrame = d->m_info.startFrame;
    dlg.m_endFrame = d->m_info.endFrame;
    dlg.m_frameStep = d->m_info.movieStep;
    dlg.m_choices = RememberedMovieExportChoices();
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The choices are stored for next time and copied for this run before a file name is asked
    // for, so they are remembered even if the save is cancelled.
    const MovieExportChoices c = RememberedMovieExportChoices() = dlg.m_choices;
    dialogs::WaitCursor wait;
    const std::string base = view::PathWithoutExtension(d->GetPath());
    const std::vector<std::string> recordings = RecordingsOf(doc);
    const QFont font = ExportFont();
    // The 0 and 1 of the stored choices become flags here; the binary and the ASCII case share
    // them.
    SimpleExportOptions raw;
    raw.insertChannel1 = c.insertChannel1 == 1;
    raw.insertChannel2 = c.insertChannel2 == 1;
    raw.header = c.insertHeader == 1;
    std::optional<std::string> path;
    switch (c.format) {
    case EXPORT_FORMAT_MULTI_TIFF:
        if ((path = AskExportFileName(recordings, "TIFF", base, kTiffFilter)) &&
            ExportMultiTiff(*d, *path, c.displayTime == 1, c.textCorner, font))
            Saved(doc, *path);
        break;
    case EXPORT_FORMAT_AVI: {
        AviCompression compression;
        // The encoder is asked for after the name, and the choice starts from its defaults on each
        // run instead of being remembered.
        if ((path = AskSave(doc, "avi", base)) && ChooseAviCompressor(parent, compression) &&
            ExportAvi(*d, *path, c.displayTime == 1, c.textCorner, std::int32_t(c.displaySpeed), compression, font))
            Saved(doc, *path);
        break;
    }
    case EXPORT_FORMAT_MULTI_BMP:
    case EXPORT_FORMAT_MULTI_JPG: {
        const std::string ext = c.format == EXPORT_FORMAT_MULTI_JPG ? "jpg" : "bmp";
        std::string status;
        // The pictures are named after the chosen file, which is not written.
        const std::string filter = filedialog::SingleExtensionFilter(ext);
        // An empty list is passed because the chosen name serves as a stem: its extension is
        // removed again before the exporter gets it.
        if ((path = AskExportFileName({}, ext, base + "." + ext, filter)) &&
            ExportImageSequence(*d, view::PathWithoutExtension(*path), c.format == EXPORT_FORMAT_MULTI_JPG ? 1 : 0,
                                c.displayTime == 1, c.textCorner, font, status))
            Saved(doc, status);
        break;
    }
    case EXPORT_FORMAT_SIMPLE_BINARY: {
        // The header option decides extension and filter, so the file kind has to be found before
        // the save dialog opens. The ASCII case does the same.
        const SimpleExportFileKind k = SimpleBinaryFileKind(raw.header);
        if ((path = AskExportFileName(recordings, k.extension, base, k.filter)) &&
            ExportSimpleBinary(*d, *path, raw))
            Saved(doc, *path);
        break;
    }
    case EXPORT_FORMAT_SIMPLE_ASCII: {
        const SimpleExportFileKind k = SimpleAsciiFileKind(raw.header);
        if ((path = AskExportFileName(recordings, k.extension, base, k.filter)) &&
            ExportSimpleAscii(*d, *path, raw))
            Saved(doc, *path);
        break;
    }
    // The 16-bit export takes no time text, corner or font; those choices have no effect on it.
    case EXPORT_FORMAT_MULTI_TIFF_GRAY16:
        if ((path = AskExportFileName(recordings, "TIFF", base, kTiffFilter)) &&
            ExportMultiTiffGray16(*d, *path))
            Saved(doc, *path);
        break;
    case EXPORT_FORMAT_SIMPLE_CSV:
        if ((path = AskSave(doc, "csv", base)) && ExportSimpleCsv(*d, *path))
            Saved(doc, *path);
        break;
    default:
        break;
    }
}

void SaveFrameRangeAsData(CTarqoDoc& doc, QWidget*)
{
    CRmData* d = doc.GetCurrentData();
    if (!d)
        return;
    const auto path = gsd::AskSaveName(FrameRangeFileName(*d));
    // SaveGsdFrameRange reports success as 1; any other result shows no status text.
    if (path && d->SaveGsdFrameRange(*path) == 1)
        Saved(doc, *path);
}

// Writes the movie of a canvas area through a renderer given by the caller, which fills one
// picture per step. The measurements' cursors are moved for each frame and are not put back,
// neither at the end nor on an error.
void ExportAreaAvi(CTarqoDoc& doc, QWidget* parent, const QRect& area, const AreaRenderer& renderArea)
{
    CDlgAreaExport dlg(parent);
    dlg.m_area = area;
    // The first measurement in list order that touches the area presets range and step. If none
    // does, the dialog keeps its own defaults of 0 to 255 in steps of 20.
    for (const auto& d : doc.GetDataList())
        if (d->GetImageRect().intersects(area)) {
            dlg.m_startFrame = d->m_info.startFrame;
            dlg.m_endFrame = d->m_info.endFrame;
            dlg.m_frameStep = d->m_info.movieStep;
            break;
        }
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The movie shows every measurement the area holds.
    const auto path =
        AskExportFileName(exporting::RecordingsOf(doc), "avi", "", filedialog::SingleExtensionFilter("avi"));
    if (!path)
        return;
    // Computed by the same function as the size shown in the dialog, now from the accepted values.
    const AreaMovie movie = AreaMovieOf(area, dlg.m_startFrame, dlg.m_endFrame, dlg.m_frameStep);
    // A notice only: the export goes on, and the encoder question that follows gives the chance to
    // compress.
    if (AreaMovieIsBig(movie))
        msg::Report("It is a big file that exceeds 256 Mbyte.\n Please compress it.");
    AviCompression compression;
    if (!ChooseAviCompressor(parent, compression))
        return;
    dialogs::WaitCursor wait;
    AviWriter writer;
    // Turns the stage at which the writer stopped into its message; stages without a case of their
    // own count as write errors.
    auto fail = [](AviWriter::Stage s) {
        switch (s) {
        case AviWriter::Stage::Open: msg::Report("Error[VIEW 181]: Area AVI: AVI file open Error!"); break;
        case AviWriter::Stage::CreateStream: msg::Report("Error[VIEW 182]: Area AVI: AVI file create stream Error!"); break;
        case AviWriter::Stage::MakeCompressed: msg::Report("Error[VIEW 183]: Area AVI:AVI make compress stream Error!"); break;
        case AviWriter::Stage::SetFormat: msg::Report("Error[VIEW 184]: Area AVI: AVI stream set format Error!"); break;
        default: msg::Report("Error[VIEW 185]: Area AVI: AVI stream write Error!"); break;
        }
    };
    // A negative speed counts as 1, and so does 0 (a rate of 0 makes no movie).
    if (!writer.Open(*path, movie.width, movie.height, 24, std::max(1, dlg.m_displaySpeed), compression))
        return fail(writer.Failed());
    // One buffer serves the whole movie, so the renderer has to overwrite it completely for each
    // frame.
    ExportFrameImage picture(QSize(movie.width, movie.height), 24);
    // The end frame is included: 0 to 255 in steps of 20 gives 0, 20 and so on up to 240, which is
    // 13 frames. The loop advances because the dialog refuses a step below 1.
    for (std::int32_t a = dlg.m_startFrame; a <= dlg.m_endFrame && movie.frames > 0; a += dlg.m_frameStep) {
        // A measurement that has no frame `a` keeps the cursor it had, so a short one stands still
        // while longer ones play on.
        for (const auto& d : doc.GetDataList())
            if (std::int32_t(d->m_geometry.frameCount) > a) {
                // Moves the last cursor in use: a count of 3 gives index 2. The clamp keeps the
                // index within 0 to 7, also for a count of 0.
                d->m_info.frameCursors[std::size_t(std::clamp(d->m_info.cursorCount, 1, 8) - 1)] = a;
                // The images must follow the cursors before the area is rendered, or the picture
                // would show the previous frame.
                d->SyncImagesToCursors();
            }
        if (!renderArea(picture))
            return fail(AviWriter::Stage::Write);
        if (!writer.WriteFrame(picture.bytes.data()))
            return fail(writer.Failed());
    }
    // Closing can still fail, so success is announced only after it.
    if (!writer.Close())
        return fail(AviWriter::Stage::Write);
    Saved(doc, *path);
}

// Supplies the canvas view as renderer. The lambda holds view and area by reference, which
// suffices because it is used only during this call.
void ExportAreaAvi(CTarqoView& view, const QRect& area)
{
    ExportAreaAvi(view.Doc(), &view, area, [&view, area](ExportFrameImage& picture) {
        const QImage part = view::RenderCanvasPicture(view.Doc(), view.GetCanvasSettings(), area, true,
                                                      view.m_movingWavePoint);
        for (int y = 0; y < picture.height; ++y) {
            const std::uint8_t* from = part.constScanLine(y);
            std::uint8_t* to = picture.Row(picture.height - 1 - y);
            for (int x = 0; x < picture.width; ++x) {
                to[3 * x] = from[3 * x + 2];  // blue, green, red
                to[3 * x + 1] = from[3 * x + 1];
                to[3 * x + 2] = from[3 * x];
            }
        }
        return true;
    });
    // The measurements keep the last movie frame: the canvas shows it.
    view.RenderCanvas();
    view.Repaint();
}

int SaveCanvasImage(CTarqoView& view, const std::string& path, int page)
{
    // The page rectangles follow the canvas size the canvas objects keep to.
    view::CanvasSettings settings = view.GetCanvasSettings();
    // Changes just the local copy of the settings; the view keeps its own width and height.
    const QSize size = canvas::GetCanvasSize();
    settings.width = size.width();
    settings.height = size.height();
    return exporting::SaveCanvasImage(view.Doc(), settings, path, page);
}
