/*
 * Carries what the colour-table editors share: the life of the measurement's preview image, the
 * painting of the upper picture, and saving a table. OpenPreview creates the preview and hands
 * back the starting table; edited tables then go to PushTableToPreview and DrawPreviewPart. The
 * preview belongs to the measurement, not to the window, so the destructor, OnDestroyWindow and
 * OnDataRemoved each see to its deletion.
 */
#include "view/gui/ColorEditorWindowBase.h"

#include "canvas/CRmImg.h"
#include "canvas/ColorTableFile.h"
#include "canvas/NewImage.h"
#include "data/CRmData.h"
#include "data/gui/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/SuiteFont.h"

#include <QPainter>
#include <QPushButton>

#include <new>

namespace {

CModelessWindow::Options EditorOptions(std::uint32_t closedMessage)
{
    CModelessWindow::Options o;
    o.closedMessage = closedMessage;
    o.closedW = 1;
    return o;
}

}  // namespace

ColorEditorWindowBase::ColorEditorWindowBase(CTarqoDoc& doc, QWidget* parent,
                                             ColorEditorLinks links, const char* title,
                                             const char* memoryError, std::uint32_t closedMessage)
    : CModelessWindow(doc, parent, EditorOptions(closedMessage)), m_links(std::move(links))
{
    setWindowTitle(QString::fromLatin1(title));
    try {
        // DrawColorBar draws nothing unless the bitmap is exactly 256 x 20. If the memory cannot
        // be had, m_barOk stays false and the editor works on without its bar.
        m_barPixels.Resize(256, 20);
        m_barOk = true;
    } catch (const std::bad_alloc&) {
        msg::Report(memoryError);
    }
}

ColorEditorWindowBase::~ColorEditorWindowBase()
{
    // Covers a window destroyed while still open.
    if (IsOpen())
        if (CRmData* data = GetData())
            data->DeletePreviewImage();
}

ColorTable ColorEditorWindowBase::OpenPreview(int width, int height)
{
    m_picture = imagefile::NewImage(width, height, QImage::Format_RGB32);
    m_picture.fill(Qt::white);
    // A measurement must be set before this call: data is used without a null check. The preview
    // has to be created before PreviewImage() can find it.
    CRmData* data = GetData();
    data->CreatePreviewImage();
    if (const CRmImg* preview = PreviewImage())
        return preview->GetPalette();
    return data->m_palette;
}

void ColorEditorWindowBase::OnDestroyWindow()
{
    m_picture = QImage();
    if (CRmData* data = GetData())
        data->DeletePreviewImage();
}

void ColorEditorWindowBase::OnDataRemoved(CRmData* data)
{
    // Done before the base class handles the removal, while the measurement still exists.
    if (IsOpen() && data)
        data->DeletePreviewImage();
    CModelessWindow::OnDataRemoved(data);
}

CRmImg* ColorEditorWindowBase::PreviewImage() const
{
    CRmData* data = GetData();
    // The measurement keeps ownership; do not hold this pointer across DeletePreviewImage.
    return data ? data->m_previewImage.get() : nullptr;
}

void ColorEditorWindowBase::PushTableToPreview(const ColorTable& table)
{
    if (CRmImg* preview = PreviewImage())
        preview->SetPalette(table);
}

void ColorEditorWindowBase::DrawPreviewPart(QPainter& p, const ColorTable& table,
                                            bool histogramOverBar)
{
    p.fillRect(m_picture.rect(), Qt::white);
    p.setBrush(Qt::NoBrush);
    p.setFont(platform::SuiteFont(13));
    if (CRmData* data = GetData())
        data->DrawPreviewImage(p);
    // The order matters where the two overlap. The bar fills rows 400 to 419 and histogram lines
    // start at row 400, so whichever is drawn last owns that row. A line of height 50 covers rows
    // 400 up to 351.
    if (histogramOverBar && m_barOk)
        coloreditor::DrawColorBar(p, table, m_barPixels);
    p.setPen(Qt::black);
    // Set again so that the labels do not depend on what DrawPreviewImage leaves in the painter.
    p.setFont(platform::SuiteFont(13));
    coloreditor::DrawTextAt(p, 10, 300, "[HistGram]");
    coloreditor::DrawTextAt(p, 10, 380, "[Bar]");
    if (const CRmImg* preview = PreviewImage())
        coloreditor::DrawHistogram(p, preview->GetHistogram(), table);
    if (!histogramOverBar && m_barOk)
        coloreditor::DrawColorBar(p, table, m_barPixels);
}

QPushButton* ColorEditorWindowBase::AddButton(int id, const char* text, QRect geometry)
{
    return dialogs::MakeButton(this, id, text, geometry);
}

std::optional<std::string> ColorEditorWindowBase::AskCsvName()
{
    FileDialogRequest r;
    r.save = true;
    r.defaultExtension = "csv";
    r.defaultName = "NewColorTable.csv";
    r.filter = "csv Files(*.csv)|*.csv|All Files(*.*)|*.*||";
    return AskFileName(this, r);
}

bool ColorEditorWindowBase::WriteTableFile(const std::string& path, const ColorTable& table,
                                           const char* errorTag)
{
    if (!ColorTableFile::Write(path, table)) {
        msg::Report(errorTag + path);
        return false;
    }
    return true;
}

void ColorEditorWindowBase::ShowSaved(const std::string& path)
{
    // The link is optional; without it the save goes unannounced.
    if (m_links.statusText)
        m_links.statusText("file saved : " + path);
}
