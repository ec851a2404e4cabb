// The view's menu and toolbar commands: the annotation clipboard and delete
// commands, the two colour-table editors, the small data dialogs on the
// current measurement, the default view setup and the sends to the tile
// panel and the user program.
#include "view/gui/CTarqoView.h"
#include "view/gui/CanvasDocumentCommands.h"

#include "data/CMsg.h"
#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "canvas/CRmLine.h"
#include "canvas/CRmText.h"
#include "canvas/RmClipboardBlock.h"
#include "data/CRmData.h"
#include "canvas/gui/CDlgChangeBackImgBMP.h"
#include "canvas/gui/CDlgDataSep.h"
#include "data/gui/CDlgEditSamplingTime.h"
#include "data/gui/CDlgInformation.h"
#include "data/gui/CDlgStimWave.h"
#include "data/gui/CDlgStimWave02.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "view/PrivateMessages.h"
#include "view/gui/CDlgColorEdit_2dim.h"
#include "view/gui/CDlgColorTbl.h"
#include "view/gui/CDlgDefViewSetup.h"
#include "view/gui/CWindowSet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>

namespace {

// The clipboard of the process; none without a GUI application.
QClipboard* Clipboard()
{
    // The cast gives null both when no application object exists and when it is a plain
    // QCoreApplication, so callers must test the result before they use it.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

}  // namespace

// ---- the modeless windows, their messages and the view's commands ----------------

void CTarqoView::InitCommands()
{
    // Both lambdas are copied into the links of the windows below and capture only the view, so
    // each call acts on the view as it is at that moment.
    const auto statusText = [this](const std::string& text) { ShowStatusText(text); };
    const auto help = [this] { ShowHelp(); };

    // The help command in the document's registry too: the Help buttons of
    // the windows above the view run it there.
    m_doc->Commands().Add(ID_HELP, help);

    // The window set must exist before the AddWithCommand calls below, and before
    // UpdateColorTableWindow can run, because ColorTableWindow() looks its window up there.
    m_windows = std::make_unique<CWindowSet>(*m_doc);
    InitInteraction();
    InitWaveCommands();
    InitWindowHub();
    ColorEditorLinks links1;
    // The status text is shown only when SaveColorTable returns one, but the message is posted in
    // both cases. The recolouring of the measurements is therefore left to the
    // WM_COLOR_TABLE_APPLIED handler below and does not run inside the editor's own call.
    links1.apply = [this](const ColorTable& table) {
        const std::string status = m_app.SaveColorTable(table);
        if (!status.empty())
            ShowStatusText(status);
        Hub().Post(HubId(), {WM_COLOR_TABLE_APPLIED, 0, 0, nullptr});
    };
    links1.statusText = statusText;
    links1.help = help;
    m_windows->AddWithCommand(ID_COLOR_TABLE_EDIT,
                              std::make_unique<CDlgColorTbl>(*m_doc, this, links1));

    // This editor gets the status text and help links only. Its apply link keeps the default
    // value, so SaveColorTable and the posted message belong to the first editor.
    ColorEditorLinks links2;
    links2.statusText = statusText;
    links2.help = help;
    m_windows->AddWithCommand(ID_COLOR_TABLE_EDIT2,
                              std::make_unique<CDlgColorEdit_2dim>(*m_doc, this, links2));

    DefViewSetupLinks setupLinks;
    // The window asks for the measurement each time it needs it, so it follows a change of the
    // current data instead of keeping a pointer from start-up.
    setupLinks.currentData = [this] { return GetCurrentData(); };
    setupLinks.help = help;
    m_defViewSetupWindow = std::make_unique<CDlgDefViewSetup>(*m_doc, this, setupLinks);
    m_defViewSetupWindow->SetOwner(HubId());

    // The refresh does nothing while the colour-table window is closed, so the signal may come at
    // any time once the window set is filled.
    connect(this, &CTarqoView::currentDataRefreshed, this, [this] { UpdateColorTableWindow(); });

    SetMessageHandler(WM_COLOR_TABLE_APPLIED, [this](const view::PrivateMessage&) {
        ApplyColorTableToAllData();
        return std::intptr_t(0);
    });
    // A message that arrives after the window has closed is ignored. A wParam of 1 takes the
    // edited setup as the program's default, any other value drops it, and the window is destroyed
    // either way. The setup has to be copied before DestroyWindow.
    SetMessageHandler(WM_DEFAULT_VIEW_SETUP_DONE, [this](const view::PrivateMessage& m) {
        if (!m_defViewSetupWindow->IsOpen())
            return std::intptr_t(0);
        if (m.wParam == 1)
            m_app.m_defaultView = m_defViewSetupWindow->m_setup;
        m_defViewSetupWindow->DestroyWindow();
        return std::intptr_t(0);
    });

    // The view's commands; each is enabled while its precondition holds.
    CommandRegistry& c = m_doc->Commands();
    // The predicates run at each query of a command's state and not at registration, so they
    // always judge the measurement that is current then.
    const auto hasData = [this] { return GetCurrentData() != nullptr; };
    // The names are copied into a vector because the returned predicate outlives the initializer
    // list. The match is against the whole extension: ".gsd" enables the Hx02 command, while
    // ".rsh" does not. Without a current measurement the result is false.
    const auto currentExtensionIs = [this](std::initializer_list<const char*> extensions) {
        std::vector<std::string> list(extensions.begin(), extensions.end());
        return [this, list] {
            const CRmData* d = GetCurrentData();
            return d && std::find(list.begin(), list.end(), d->m_extension) != list.end();
        };
    };
    // Either kind of object is enough here. CopyObjectsToClipboard tests the same condition again,
    // since it can also be called without the command.
    c.Add(
        ID_EDIT_COPY, [this] { CopyObjectsToClipboard(); },
        [this] { return !m_doc->SelectedLines().empty() || !m_doc->SelectedTexts().empty(); });
    c.Add(
        ID_EDIT_PASTE, [this] { PasteObjectsFromClipboard(); },
        [] { return ClipboardHasObjects(); });
    c.Add(
        ID_TEXT_DELETE, [this] { OnDeleteText(); }, [this] { return GetCurrentText() != nullptr; });
    c.Add(
        ID_LINE_DELETE, [this] { OnDeleteLine(); }, [this] { return GetCurrentLine() != nullptr; });
    c.Add(
        ID_INFORMATION, [this] { OnInformation(); }, hasData);
    c.Add(
        ID_STIM_WAVE_SARNEX, [this] { OnStimWaveSarnex(); }, currentExtensionIs({".rsh"}));
    c.Add(
        ID_STIM_WAVE_HX02, [this] { OnStimWaveHx02(); }, currentExtensionIs({".gsd", ".dmn"}));
    c.Add(
        ID_IMPORT_BACK_BMP, [this] { OnImportBackBmp(); }, hasData);
    c.Add(
        ID_EDIT_SAMPLING_TIME, [this] { OnEditSamplingTime(); }, hasData);
    // The canvas always offers it; without a current measurement it does
    // nothing. (From the memory list and the side panel the main frame
    // offers it only with a current measurement.)
    c.Add(ID_SEPARATE_DATA_FILE, [this] { SeparateDataFile(); });
    c.Add(ID_DEFAULT_VIEW_SETUP, [this] { OnDefaultViewSetup(); });
    // "Color File Change": the chosen file becomes the program's colour
    // table, and every measurement takes it.
    c.Add(ID_COLOR_FILE_CHANGE, [this] {
        // No default extension: a name is opened as it is typed.
        const auto path = filedialog::AskOpenFileName(
            "", "CSVﾌｧｲﾙ (*.csv)|*.csv|全ﾌｧｲﾙ (*.*)|*.*||", m_app.GetColorTableFile());
        if (!path)
            return;
        // The file is set before the table is applied, because the measurements have to be
        // recoloured from the new choice. A cancelled dialog has already returned and leaves both
        // the file and the colours as they were.
        m_app.SetColorTableFile(*path);
        ApplyColorTableToAllData();
    });
    c.Add(
        ID_SEND_TO_TILE_PANEL, [this] { OnSendToTilePanel(); }, hasData);
    // Always offered; without a current measurement it says so.
    c.Add(ID_SEND_TO_SPECIAL_USER, [this] { OnSendToSpecialUser(); });
    RegisterCanvasDocumentCommands(*this);
}

CDlgColorTbl& CTarqoView::ColorTableWindow()
{
    // Precondition: InitCommands has added the window, because the result of Find is dereferenced
    // at once.
    return *m_windows->Find<CDlgColorTbl>();
}

CDlgColorEdit_2dim& CTarqoView::ColorTableWindow2()
{
    return *m_windows->Find<CDlgColorEdit_2dim>();
}

void CTarqoView::SetStatusTextHandler(std::function<void(const std::string&)> handler)
{
    // The handler is kept by the document, not by the view, so the texts from ShowStatusText and
    // from the windows' statusText links all reach the same place.
    m_doc->SetStatusTextHandler(std::move(handler));
}

void CTarqoView::ShowStatusText(const std::string& text) { m_doc->ShowStatusText(text); }

// ---- annotations ----------------------------------------------------------------------------

bool CTarqoView::CopyObjectsToClipboard()
{
    // With nothing selected the clipboard keeps its former content and the result is false, as it
    // is when the process has no clipboard.
    if (m_doc->SelectedLines().empty() && m_doc->SelectedTexts().empty())
        return false;
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return false;
    const std::vector<CRmLine*>& lines = m_doc->SelectedLines();
    const std::vector<CRmText*>& texts = m_doc->SelectedTexts();
    const RmClipboardBlock block =
        RmClipboardBlock::FromObjects(std::span<const CRmLine* const>(lines.data(), lines.size()),
                                      std::span<const CRmText* const>(texts.data(), texts.size()));
    auto* mime = new QMimeData;
    block.ToMimeData(*mime);
    clipboard->setMimeData(mime);  // the clipboard takes the data
    // From now on a paste in this view is shifted, so that the copies do not cover the objects
    // they were made from.
    m_pasteOffset = true;
    return true;
}

bool CTarqoView::ClipboardHasObjects()
{
    QClipboard* clipboard = Clipboard();
    // This tests only that a block is present. PasteObjectsFromClipboard can still refuse a block
    // that it fails to read, so an enabled Paste may add nothing.
    return clipboard && RmClipboardBlock::HasBlock(clipboard->mimeData());
}

int CTarqoView::PasteObjectsFromClipboard()
{
    // The result is 1 when a block was pasted and 0 when there was no clipboard, no block or no
    // readable one. In the 0 cases the canvas is not touched.
    QClipboard* clipboard = Clipboard();
    if (!clipboard || !RmClipboardBlock::HasBlock(clipboard->mimeData()))
        return 0;
    // A block whose counts do not add up to its size is ignored.
    const std::optional<RmClipboardBlock> block =
        RmClipboardBlock::FromMimeData(clipboard->mimeData());
    if (!block)
        return 0;
    // The offset is (50, 50) once this view has copied and (0, 0) before that. The flag is not
    // reset here, so a second paste passes (50, 50) again and not (100, 100).
    const QPoint d = m_pasteOffset ? QPoint(50, 50) : QPoint(0, 0);
    for (auto& line : block->MakeLines(d)) AppendLine(std::move(line));
    for (auto& text : block->MakeTexts(d)) AppendText(std::move(text));
    RenderCanvas();
    Repaint();
    return 1;
}

void CTarqoView::OnDeleteText()
{
    if (m_doc->SelectedTexts().empty())
        return;
    // The callback marks the area of each text as dirty, and ShowEditedObjects then renders just
    // those areas. Without it the deleted texts would stay visible.
    m_doc->DeleteSelectedTexts([this](CRmText* t) { InvalidateText(t); });
    ShowEditedObjects();
}

void CTarqoView::OnDeleteLine()
{
    if (m_doc->SelectedLines().empty())
        return;
    // As with the texts, the lines' areas must be marked dirty for ShowEditedObjects to have
    // something to render.
    m_doc->DeleteSelectedLines([this](CRmLine* l) { InvalidateLine(l); });
    ShowEditedObjects();
}

// ---- colour-table editors -------------------------------------------------------------------

void CTarqoView::OpenColorTableWindow()
{
    m_windows->OpenOnCurrent(ColorTableWindow());
}

void CTarqoView::OpenColorTableWindow2()
{
    m_windows->OpenOnCurrent(ColorTableWindow2());
}

void CTarqoView::UpdateColorTableWindow()
{
    if (ColorTableWindow().IsOpen())
        ColorTableWindow().Refresh();
}

// ---- data dialogs on the current measurement -----------------------------------------------

void CTarqoView::OnInformation()
{
    if (!GetCurrentData())
        return;
    CDlgInformation dlg(this);
    dlg.m_data = GetCurrentData();
    dlg.exec();
}

void CTarqoView::OnStimWaveSarnex()
{
    CRmData* data = GetCurrentData();
    if (!data)
        return;
    CDlgStimWave dlg(this);
    // An accepted dialog with an empty mask counts as a cancel: no wave is added and the document
    // is not marked as modified.
    if (dlg.exec() != QDialog::Accepted || dlg.GetMask() == 0)
        return;
    // The mask from the dialog is first converted for the measurement, since its meaning depends
    // on whether the data is in the hx05 format.
    data->AddStimulationWave(CDlgStimWave::MaskForData(dlg.GetMask(), data->m_hx05Format != 0));
    InvalidateData(data);
    ShowEditedObjects();
}

void CTarqoView::OnStimWaveHx02()
{
    CRmData* data = GetCurrentData();
    if (!data)
        return;
    // The dialog gets a pointer to this vector, so the vector is declared first and is destroyed
    // after the dialog.
    std::vector<std::string> lines;
    data->GetHeaderText(lines);
    CDlgStimWave02 dlg(this);
    dlg.SetHeaderLines(&lines);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Both channels take the same pulse settings. Each checked channel adds its own wave, so one
    // dialog can add none, one or two.
    const AqsPulseInfo pulseInfo = dlg.GetPulseInfo();
    if (dlg.IsCh1Checked())
        data->AddPulseInfoWave(1, pulseInfo);
    if (dlg.IsCh2Checked())
        data->AddPulseInfoWave(2, pulseInfo);
    InvalidateData(data);
    ShowEditedObjects();
}

void CTarqoView::OnImportBackBmp()
{
    CRmData* data = GetCurrentData();
    if (!data)
        return;
    CDlgChangeBackImgBMP dlg(this, data);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The images are rebuilt before the area is marked and rendered; otherwise the canvas would be
    // drawn with the former background.
    data->UpdateImages();
    InvalidateData(data);
    RenderDirtyRects();
    Repaint();
}

void CTarqoView::OnEditSamplingTime()
{
    if (!GetCurrentData())
        return;
    CDlgEditSamplingTime dlg(this, GetCurrentData());
    // The canvas is refreshed only after OK, so a cancelled dialog costs no redraw.
    if (dlg.exec() == QDialog::Accepted)
        RefreshCurrentData();
}

void CTarqoView::SeparateDataFile()
{
    if (!GetCurrentData())
        return;
    DataSepLinks links;
    links.help = [this] { ShowHelp(); };
    // The list lives outside the inner block so that the dialog is gone before the first file is
    // opened. The dialog was given the current measurement, and opening files may change which one
    // is current.
    std::vector<std::string> written;
    {
        CDlgDataSep dlg(this, GetCurrentData(), links);
        if (dlg.exec() != QDialog::Accepted)
            return;
        written = dlg.m_written;
    }
    // The files as written, which may differ from the names typed.
    for (const std::string& part : written) OpenDataFile(part);
}

// ---- default view setup -------------------------------------------------------------------------

void CTarqoView::OnDefaultViewSetup()
{
    // The setup is reloaded from the program's default even when the window is already open, but
    // the window is created only once.
    m_defViewSetupWindow->m_setup = m_app.m_defaultView;
    if (!m_defViewSetupWindow->IsOpen())
        m_defViewSetupWindow->Create();
}

// ---- sends
// ---------------------------------------------------------------------------------------

void CTarqoView::OnSendToTilePanel()
{
    SendToTilePanel();
}

void CTarqoView::SendToTilePanel()
{
    // The menu command is disabled without a measurement, but the key table calls
    // OnSendToTilePanel directly, so the test and the message are needed here as well.
    if (!GetCurrentData()) {
        msg::Report("Please select data for send!");
        return;
    }
    m_app.SendToTilePanel(CMsg::ForMeasurement(*GetCurrentData(), m_app.GetColorTableFile()));
}

void CTarqoView::OnSendToSpecialUser()
{
    if (!GetCurrentData()) {
        msg::Report("Please select data for send!");
        return;
    }
    m_app.SendToUserApp(CMsg::ForMeasurement(*GetCurrentData(), m_app.GetColorTableFile()),
                        m_userAppChooser);
}
