/*
 * Runs the life of a colour-table editor window and paints the part of its picture that does not
 * depend on the kind of editor. Create calls the derived OnInitDialog, which is to call
 * OpenPreview: that makes the picture and the preview image and sets m_open. From then on m_open
 * means that there is a preview to release, and DestroyWindow, LetGoOfData and the destructor each
 * act on it. The measurement is borrowed through m_data and can vanish earlier than the window, so
 * its uses after opening check for null.
 */
#include "canvas/gui/ColorEditorWindowBase.h"

#include "canvas/CRmImg.h"
#include "canvas/ColorTableFile.h"
#include "data/CRmData.h"
#include "data/gui/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/SuiteFont.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPushButton>

#include <new>

ColorEditorWindowBase::ColorEditorWindowBase(QWidget* parent, ColorEditorLinks links,
                                             const char* title, const char* memoryError)
    : QDialog(parent), m_links(std::move(links))
{
    setWindowTitle(QString::fromLatin1(title));
    setModal(false);
    try {
        // When the memory is missing the window still works: m_barOk stays false and
        // DrawPreviewPart leaves the bar out.
        m_barPixels.Resize(256, 20);
        m_barOk = true;
    } catch (const std::bad_alloc&) {
        msg::Report(memoryError);
    }
}

ColorEditorWindowBase::~ColorEditorWindowBase()
{
    if (m_open)
        ReleasePreview();
}

bool ColorEditorWindowBase::Create()
{
    if (m_open || !m_data)
        return false;
    // m_open is not set here but in OpenPreview, so the derived OnInitDialog has to call that for
    // the window to count as open.
    OnInitDialog();
    show();
    return true;
}

ColorTable ColorEditorWindowBase::OpenPreview(int width, int height)
{
    m_picture = QImage(width, height, QImage::Format_RGB32);
    m_picture.fill(Qt::white);
    // Has to come before PreviewImage() is asked below; if no image results, the measurement's own
    // palette is the start.
    m_data->CreatePreviewImage();
    m_open = true;
    if (const CRmImg* preview = PreviewImage())
        return preview->GetPalette();
    return m_data->m_palette;
}

void ColorEditorWindowBase::ReleasePreview()
{
    if (m_data)
        m_data->DeletePreviewImage();
}

void ColorEditorWindowBase::DestroyWindow()
{
    if (!m_open)
        return;
    // Frees the picture's pixels while the object waits for its next opening.
    m_picture = QImage();
    ReleasePreview();
    m_open = false;
    hide();
}

void ColorEditorWindowBase::LetGoOfData(CRmData* data)
{
    // The deletion of some other measurement does not concern this window.
    if (!data || data != m_data)
        return;
    if (m_open)
        ReleasePreview();
    // Cleared before close(), so that whatever the close request runs finds no measurement, and a
    // following DestroyWindow does not reach into the one being deleted.
    m_data = nullptr;
    if (m_open)
        close();
}

CRmImg* ColorEditorWindowBase::PreviewImage() const
{
    return m_data ? m_data->m_previewImage.get() : nullptr;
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
    if (m_data)
        m_data->DrawPreviewImage(p);
    // The order of drawing decides what lies on top: here the bar is painted before the histogram,
    // at the end of the method after it.
    if (histogramOverBar && m_barOk)
        coloreditor::DrawColorBar(p, table, m_barPixels);
    p.setPen(Qt::black);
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
    if (m_links.statusText)
        m_links.statusText("file saved : " + path);
}

void ColorEditorWindowBase::closeEvent(QCloseEvent* event)
{
    // With a `closed` link the window does not hide itself: the event is refused and the link is
    // told of the request. Without one the window closes itself here.
    if (m_links.closed) {
        event->ignore();
        m_links.closed();
        return;
    }
    DestroyWindow();
    event->accept();
}
