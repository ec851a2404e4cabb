// The view's menu and toolbar commands: the annotation clipboard and delete
// commands, the two colour-table editors, the small data dialogs on the
// current measurement, the default view setup and the sends to the tile
// panel and the user program.
#include "view/gui/CTarqoView.h"

#include "data/CMsg.h"
#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "canvas/CRmLine.h"
#include "canvas/CRmText.h"
#include "canvas/RmClipboardBlock.h"
#include "canvas/gui/CDlgColorEdit_2dim.h"
#include "canvas/gui/CDlgColorTbl.h"
#include "data/CRmData.h"
#include "data/gui/CDlgChangeBackImgBMP.h"
#include "data/gui/CDlgDataSep.h"
#include "data/gui/CDlgEditSamplingTime.h"
#include "data/gui/CDlgInformation.h"
#include "data/gui/CDlgStimWave.h"
#include "data/gui/CDlgStimWave02.h"
#include "platform/MessageReport.h"
#include "view/PrivateMessages.h"
#include "view/gui/CDlgDefViewSetup.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>

namespace {

// The clipboard of the process; none without a GUI application.
QClipboard* Clipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

// Removes the objects of `selected` from `list`, each queued first with
// `invalidate` (a selected object that is not in the list is not touched).
template <typename T, typename Invalidate>
void DeleteSelected(std::vector<std::unique_ptr<T>>& list, const std::vector<T*>& selected,
                    Invalidate invalidate)
{
    const auto isSelected = [&](const std::unique_ptr<T>& item) {
        return std::find(selected.begin(), selected.end(), item.get()) != selected.end();
    };
    for (const auto& item : list)
        if (isSelected(item))
            invalidate(item.get());
    list.erase(std::remove_if(list.begin(), list.end(), isSelected), list.end());
}

}  // namespace

// ---- the modeless windows and their messages --------------------------------------

void CTarqoView::InitCommands()
{
    const auto post = [this](std::uint32_t message, std::intptr_t w) {
        m_hub.Post(HubId(), {message, w, 0, nullptr});
    };
    const auto statusText = [this](const std::string& text) { ShowStatusText(text); };
    const auto help = [this] {
        if (m_helpHandler)
            m_helpHandler();
    };

    ColorEditorLinks links1;
    links1.closed = [post] { post(WM_COLOR_TABLE_EDIT_CLOSED, 1); };
    links1.apply = [this, post](const ColorTable& table) {
        const std::string status = m_app.SaveColorTable(table);
        if (!status.empty())
            ShowStatusText(status);
        post(WM_COLOR_TABLE_APPLIED, 0);
    };
    links1.statusText = statusText;
    links1.help = help;
    m_colorTableWindow = std::make_unique<CDlgColorTbl>(this, links1);

    ColorEditorLinks links2;
    links2.closed = [post] { post(WM_COLOR_TABLE_EDIT2_CLOSED, 1); };
    links2.statusText = statusText;
    links2.help = help;
    m_colorTableWindow2 = std::make_unique<CDlgColorEdit_2dim>(this, links2);

    DefViewSetupLinks setupLinks;
    setupLinks.done = [this](int w) {
        m_hub.Send(HubId(), {WM_DEFAULT_VIEW_SETUP_DONE, w, 0, nullptr});
    };
    setupLinks.currentData = [this] { return m_currentData; };
    setupLinks.help = help;
    m_defViewSetupWindow = std::make_unique<CDlgDefViewSetup>(this, setupLinks);

    // An editor lets go of its measurement before it is deleted.
    connect(this, &CTarqoView::dataAboutToBeDeleted, m_colorTableWindow.get(),
            [w = m_colorTableWindow.get()](CRmData* data) { w->LetGoOfData(data); });
    connect(this, &CTarqoView::dataAboutToBeDeleted, m_colorTableWindow2.get(),
            [w = m_colorTableWindow2.get()](CRmData* data) { w->LetGoOfData(data); });
    connect(this, &CTarqoView::currentDataRefreshed, this, [this] { UpdateColorTableWindow(); });

    SetMessageHandler(WM_COLOR_TABLE_EDIT_CLOSED, [this](const view::PrivateMessage&) {
        if (m_colorTableWindow->IsOpen())
            m_colorTableWindow->DestroyWindow();
        return std::intptr_t(0);
    });
    SetMessageHandler(WM_COLOR_TABLE_APPLIED, [this](const view::PrivateMessage&) {
        ApplyColorTableToAllData();
        return std::intptr_t(0);
    });
    SetMessageHandler(WM_COLOR_TABLE_EDIT2_CLOSED, [this](const view::PrivateMessage&) {
        m_colorTableWindow2->DestroyWindow();
        return std::intptr_t(0);
    });
    SetMessageHandler(WM_DEFAULT_VIEW_SETUP_DONE, [this](const view::PrivateMessage& m) {
        if (!m_defViewSetupWindow->IsOpen())
            return std::intptr_t(0);
        if (m.wParam == 1)
            m_app.m_defaultView = m_defViewSetupWindow->m_setup;
        m_defViewSetupWindow->DestroyWindow();
        return std::intptr_t(0);
    });
}

void CTarqoView::ShowStatusText(const std::string& text)
{
    if (m_statusTextHandler)
        m_statusTextHandler(text);
}

// ---- command routing ---------------------------------------------------------------------

CTarqoView::CommandState CTarqoView::QueryCommand(std::uint32_t id) const
{
    const bool hasData = m_currentData != nullptr;
    const auto state = [](bool enabled) { return CommandState{true, enabled, false}; };
    switch (id) {
        case ID_EDIT_COPY:
            return state(!m_selectedLines.empty() || !m_selectedTexts.empty());
        case ID_EDIT_PASTE:
            return state(ClipboardHasObjects());
        case ID_TEXT_DELETE:
            return state(m_currentText != nullptr);
        case ID_LINE_DELETE:
            return state(m_currentLine != nullptr);
        case ID_STIM_WAVE_SARNEX:
            return state(hasData && m_currentData->m_extension == ".rsh");
        case ID_STIM_WAVE_HX02:
            return state(hasData && (m_currentData->m_extension == ".gsd" ||
                                     m_currentData->m_extension == ".dmn"));
        case ID_DEFAULT_VIEW_SETUP:
            return state(true);
        case ID_COLOR_TABLE_EDIT:
        case ID_COLOR_TABLE_EDIT2:
        case ID_INFORMATION:
        case ID_IMPORT_BACK_BMP:
        case ID_EDIT_SAMPLING_TIME:
        case ID_SEPARATE_DATA_FILE:
        case ID_SEND_TO_TILE_PANEL:
        case ID_SEND_TO_SPECIAL_USER:
            return state(hasData);
        default:
            return {};
    }
}

bool CTarqoView::OnCommand(std::uint32_t id)
{
    switch (id) {
        case ID_EDIT_COPY:
            CopyObjectsToClipboard();
            return true;
        case ID_EDIT_PASTE:
            PasteObjectsFromClipboard();
            return true;
        case ID_TEXT_DELETE:
            OnDeleteText();
            return true;
        case ID_LINE_DELETE:
            OnDeleteLine();
            return true;
        case ID_COLOR_TABLE_EDIT:
            OpenColorTableWindow();
            return true;
        case ID_COLOR_TABLE_EDIT2:
            OpenColorTableWindow2();
            return true;
        case ID_INFORMATION:
            OnInformation();
            return true;
        case ID_STIM_WAVE_SARNEX:
            OnStimWaveSarnex();
            return true;
        case ID_STIM_WAVE_HX02:
            OnStimWaveHx02();
            return true;
        case ID_IMPORT_BACK_BMP:
            OnImportBackBmp();
            return true;
        case ID_EDIT_SAMPLING_TIME:
            OnEditSamplingTime();
            return true;
        case ID_SEPARATE_DATA_FILE:
            SeparateDataFile();
            return true;
        case ID_DEFAULT_VIEW_SETUP:
            OnDefaultViewSetup();
            return true;
        case ID_SEND_TO_TILE_PANEL:
            OnSendToTilePanel();
            return true;
        case ID_SEND_TO_SPECIAL_USER:
            OnSendToSpecialUser();
            return true;
        default:
            return false;
    }
}

void CTarqoView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F8 && event->modifiers() == Qt::NoModifier) {
        OnSendToTilePanel();
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// ---- annotations ----------------------------------------------------------------------------

bool CTarqoView::CopyObjectsToClipboard()
{
    if (m_selectedLines.empty() && m_selectedTexts.empty())
        return false;
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return false;
    const RmClipboardBlock block = RmClipboardBlock::FromObjects(
        std::span<const CRmLine* const>(m_selectedLines.data(), m_selectedLines.size()),
        std::span<const CRmText* const>(m_selectedTexts.data(), m_selectedTexts.size()));
    auto* mime = new QMimeData;
    block.ToMimeData(*mime);
    clipboard->setMimeData(mime);  // the clipboard takes the data
    m_pasteOffset = true;
    return true;
}

bool CTarqoView::ClipboardHasObjects()
{
    QClipboard* clipboard = Clipboard();
    return clipboard && RmClipboardBlock::HasBlock(clipboard->mimeData());
}

int CTarqoView::PasteObjectsFromClipboard()
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard || !RmClipboardBlock::HasBlock(clipboard->mimeData()))
        return 0;
    // A block whose counts do not add up to its size is ignored.
    const std::optional<RmClipboardBlock> block =
        RmClipboardBlock::FromMimeData(clipboard->mimeData());
    if (!block)
        return 0;
    const QPoint d = m_pasteOffset ? QPoint(50, 50) : QPoint(0, 0);
    for (auto& line : block->MakeLines(d)) AppendLine(std::move(line));
    for (auto& text : block->MakeTexts(d)) AppendText(std::move(text));
    RenderCanvas();
    Repaint();
    return 1;
}

void CTarqoView::OnDeleteText()
{
    if (m_selectedTexts.empty())
        return;
    DeleteSelected(m_textList, m_selectedTexts, [this](CRmText* t) { InvalidateText(t); });
    m_selectedTexts.clear();
    m_currentText = nullptr;
    RenderDirtyRects();
    Repaint();
    m_modified = 1;
}

void CTarqoView::OnDeleteLine()
{
    if (m_selectedLines.empty())
        return;
    DeleteSelected(m_lineList, m_selectedLines, [this](CRmLine* l) { InvalidateLine(l); });
    m_selectedLines.clear();
    m_currentLine = nullptr;
    RenderDirtyRects();
    Repaint();
    m_modified = 1;
}

// ---- colour-table editors -------------------------------------------------------------------

void CTarqoView::OpenColorTableWindow()
{
    if (!m_currentData || m_colorTableWindow->IsOpen())
        return;
    m_colorTableWindow->SetData(m_currentData);
    m_colorTableWindow->Create();
}

void CTarqoView::OpenColorTableWindow2()
{
    if (!m_currentData || m_colorTableWindow2->IsOpen())
        return;
    m_colorTableWindow2->SetData(m_currentData);
    m_colorTableWindow2->Create();
}

void CTarqoView::UpdateColorTableWindow()
{
    if (m_colorTableWindow->IsOpen())
        m_colorTableWindow->Refresh();
}

// ---- data dialogs on the current measurement -----------------------------------------------

void CTarqoView::OnInformation()
{
    if (!m_currentData)
        return;
    CDlgInformation dlg(this);
    dlg.m_data = m_currentData;
    dlg.exec();
}

void CTarqoView::OnStimWaveSarnex()
{
    CRmData* data = m_currentData;
    if (!data)
        return;
    CDlgStimWave dlg(this);
    if (dlg.exec() != QDialog::Accepted || dlg.GetMask() == 0)
        return;
    data->AddStimulationWave(CDlgStimWave::MaskForData(dlg.GetMask(), data->m_hx05Format != 0));
    InvalidateData(data);
    RenderDirtyRects();
    Repaint();
    m_modified = 1;
}

void CTarqoView::OnStimWaveHx02()
{
    CRmData* data = m_currentData;
    if (!data)
        return;
    std::vector<std::string> lines;
    data->GetHeaderText(lines);
    CDlgStimWave02 dlg(this);
    dlg.SetHeaderLines(&lines);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const AqsPulseInfo pulseInfo = dlg.GetPulseInfo();
    if (dlg.IsCh1Checked())
        data->AddPulseInfoWave(1, pulseInfo);
    if (dlg.IsCh2Checked())
        data->AddPulseInfoWave(2, pulseInfo);
    InvalidateData(data);
    RenderDirtyRects();
    Repaint();
    m_modified = 1;
}

void CTarqoView::OnImportBackBmp()
{
    CRmData* data = m_currentData;
    if (!data)
        return;
    CDlgChangeBackImgBMP dlg(this, data);
    if (dlg.exec() != QDialog::Accepted)
        return;
    data->UpdateImages();
    InvalidateData(data);
    RenderDirtyRects();
    Repaint();
}

void CTarqoView::OnEditSamplingTime()
{
    if (!m_currentData)
        return;
    CDlgEditSamplingTime dlg(this, m_currentData);
    if (dlg.exec() == QDialog::Accepted)
        RefreshCurrentData();
}

void CTarqoView::SeparateDataFile()
{
    if (!m_currentData)
        return;
    DataSepLinks links;
    links.help = [this] {
        if (m_helpHandler)
            m_helpHandler();
    };
    std::string part1, part2;
    {
        CDlgDataSep dlg(this, m_currentData, links);
        if (dlg.exec() != QDialog::Accepted)
            return;
        part1 = dlg.m_name1;
        part2 = dlg.m_name2;
    }
    OpenDataFile(part1);
    OpenDataFile(part2);
}

// ---- default view setup -------------------------------------------------------------------------

void CTarqoView::OnDefaultViewSetup()
{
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
    if (!m_currentData) {
        msg::Report("Please select data for send!");
        return;
    }
    m_app.SendToTilePanel(CMsg::ForMeasurement(*m_currentData, m_app.GetColorTableFile()));
}

void CTarqoView::OnSendToSpecialUser()
{
    if (!m_currentData) {
        msg::Report("Please select data for send!");
        return;
    }
    m_app.SendToUserApp(CMsg::ForMeasurement(*m_currentData, m_app.GetColorTableFile()),
                        m_userAppChooser);
}
