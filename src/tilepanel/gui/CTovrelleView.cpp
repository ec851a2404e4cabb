/*
 * Draws a tile document in the current display mode and puts the picture on screen, into a BMP or
 * on a page. The mode, the frame setups and the document are the inputs of every drawing. On
 * screen, RedrawPanel fills m_panel and the panel widget paints it; saving and printing render
 * again from the same inputs. OnInitialUpdate has to run first, as it supplies the setups. The two
 * dialogs are optional, and a null pointer means closed.
 */
#include "tilepanel/gui/CTovrelleView.h"

#include "canvas/DibBuffer.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/gui/ReadableWindows.h"
#include "platform/gui/WaitCursor.h"
#include "tilepanel/CTovrelleDoc.h"
#include "tilepanel/TileHeaderText.h"
#include "tilepanel/TilePanel.h"
#include "tilepanel/gui/CDlg3D_Ctrl.h"
#include "tilepanel/gui/CDlgSetupFrame.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QScreen>

// Holds only a pointer to the view's m_panel, so assigning a new picture there is enough; the view
// has to call update() afterwards.
class CTovrelleView::PanelWidget : public QWidget {
public:
    explicit PanelWidget(const QImage* image, QWidget* parent) : QWidget(parent), m_image(image)
    {
        setFixedSize(PANEL_BITMAP_WIDTH, PANEL_BITMAP_HEIGHT);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        // Until the first RedrawPanel the picture is null and the widget stays white.
        p.fillRect(rect(), Qt::white);
        if (!m_image->isNull())
            p.drawImage(QPoint(0, 0), *m_image);
        (void)e;
    }

private:
    const QImage* m_image;
};

CTovrelleView::CTovrelleView(std::shared_ptr<CTovrelleDoc> doc, QWidget* parent)
    : QScrollArea(parent), m_doc(std::move(doc))
{
    m_widget = new PanelWidget(&m_panel, this);
    setWidget(m_widget);
    setBackgroundRole(QPalette::Base);
}

CTovrelleView::~CTovrelleView()
{
    // As children the dialogs would otherwise go in the base destructor, after this view's
    // members. Deleting a null pointer does nothing.
    delete m_dlg3D;
    delete m_dlgSetup;
}

void CTovrelleView::OnInitialUpdate()
{
    // A further window of a document shares the first one's attachment; a
    // document that no record named (File New, Open) attaches nothing.
    if (m_doc->FromRecord() && !m_doc->IsAttached()) {
        m_doc->AttachSharedMemory();
        m_doc->LoadColorTable();
    }
    m_setups = InitialFrameSetups(m_doc->m_info1, m_doc->m_geometry1);
    RedrawPanel();
}

void CTovrelleView::OnActivateView()
{
    RedrawPanel();
    // Brought forward once, instead of being topmost for a moment.
    if (QWidget* top = window()) {
        top->raise();
        top->activateWindow();
    }
}

void CTovrelleView::RedrawPanel()
{
    dialogs::WaitCursor wait;
    m_panel = RenderPanel(*m_doc, TileMode(m_mode), m_setups).ToQImage();
    m_widget->update();
}

void CTovrelleView::SetMode(int mode)
{
    m_mode = mode;
    RedrawPanel();
    emit CommandStateChanged();
}

// Clears the pointer at once while the deletion waits for the event loop, so On3DImage can already
// make a new dialog.
void CTovrelleView::Close3DDialog()
{
    if (m_dlg3D) {
        m_dlg3D->hide();
        m_dlg3D->deleteLater();
        m_dlg3D = nullptr;
    }
}

void CTovrelleView::OnLargeImage()
{
    SetMode(TILE_MODE_LARGE);
    Close3DDialog();
}

void CTovrelleView::OnSmallImage()
{
    SetMode(TILE_MODE_SMALL);
    Close3DDialog();
}

void CTovrelleView::On3DImage()
{
    SetMode(TILE_MODE_3D);
    // An open dialog is kept; only the picture is redrawn.
    if (m_dlg3D)
        return;
    m_dlg3D = new CDlg3D_Ctrl(this, QString::fromStdString(m_doc->m_info1.title),
                              m_doc->m_rotation, m_doc->m_elevation, this);
    // Beside the main window at the size it shows with, its frame clear of
    // the main window's title bar and inside the screen.
    m_dlg3D->adjustSize();
    dialogs::PlaceBesideWhenShown(*m_dlg3D, *window());
    m_dlg3D->show();
}

void CTovrelleView::OnMultiWave()
{
    // Unlike the other mode commands, this does nothing when its mode is already set.
    if (m_mode == TILE_MODE_MULTI)
        return;
    SetMode(TILE_MODE_MULTI);
    Close3DDialog();
}

bool CTovrelleView::CanFrameSetup() const { return !m_dlgSetup && m_mode != TILE_MODE_MULTI; }

void CTovrelleView::OnFrameSetup()
{
    if (m_dlgSetup)
        return;
    m_dlgSetup = new CDlgSetupFrame(this, m_setups, m_mode, m_doc->m_dataPath,
                                    QString::fromStdString(m_doc->m_info1.title), this);
    m_dlgSetup->show();
    emit CommandStateChanged();
}

void CTovrelleView::OnApplyFrameSetup()
{
    if (!m_dlgSetup)
        return;
    m_setups = m_dlgSetup->Setups();
    const int mode = m_dlgSetup->CurrentMode();
    // The mode is already set when the handlers below run, so they must redraw even for an
    // unchanged mode; otherwise new setups would not show.
    m_mode = mode;
    if (mode == TILE_MODE_LARGE)
        OnLargeImage();
    else if (mode == TILE_MODE_SMALL)
        OnSmallImage();
    else if (mode == TILE_MODE_3D)
        On3DImage();
}

// Deletion is deferred because the dialog itself may be the caller. The pointer is cleared before
// the signal, so CanFrameSetup already sees the dialog as closed.
void CTovrelleView::OnFrameSetupClosed()
{
    if (m_dlgSetup) {
        m_dlgSetup->hide();
        m_dlgSetup->deleteLater();
        m_dlgSetup = nullptr;
    }
    emit CommandStateChanged();
}

void CTovrelleView::Apply3DAngles()
{
    if (!m_dlg3D)
        return;
    // The angles are kept in the document, so a 3D dialog opened later starts with them.
    m_doc->m_rotation = m_dlg3D->Rotation();
    m_doc->m_elevation = m_dlg3D->Elevation();
    OnActivateView();
}

void CTovrelleView::OnFileSave()
{
    const std::optional<std::string> path = filedialog::AskSaveFileName(
        "bmp", m_doc->m_info1.title + ".bmp", "bmp Files(*.bmp)|*.bmp|All Files(*.*)|*.*||");
    // Another extension is refused when written.
    if (path)
        WriteBitmapFile(*path);
}

bool CTovrelleView::WriteBitmapFile(const std::string& path)
{
    // suffix() is the part after the last dot: "a.b.BMP" gives "bmp" and passes, a name without a
    // dot gives an empty suffix and is refused.
    if (QFileInfo(QString::fromStdString(path)).suffix().toLower() != "bmp") {
        msg::Report("Only BMP files can be saved: " + path);
        return false;
    }
    const DibBuffer panel = RenderPanel(*m_doc, TileMode(m_mode), m_setups);
    if (!panel.WriteBmp(path)) {
        msg::Report("Error:can not file open! " + path);
        return false;
    }
    return true;
}

void CTovrelleView::Print(QPrinter& printer)
{
    QPainter p;
    if (!p.begin(&printer))
        return;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const int W = page.width(), H = page.height();
    p.setFont(PanelViewFont());
    const QFontMetrics fm(p.font());
    const int line = fm.height() + fm.leading();
    const PrintPlacement pp = PlacePrint(W, H, line);
    const QImage panel = RenderPanel(*m_doc, TileMode(m_mode), m_setups).ToQImage();
    if (panel.isNull()) {
        msg::Report("bitmap Copy Failed!");
        return;
    }
    p.drawImage(QRect(pp.left, 0, pp.width, pp.height), panel);
    const QString name = QString::fromStdString(m_doc->m_info1.displayName + " = " +
                                                m_doc->m_dataPath + " ");
    if (pp.landscape) {
        // Landscape carries the name alone, at the bottom of the available height; the header text
        // is printed only in portrait.
        p.drawText(QPoint(50, pp.available - fm.descent()), name);
        return;
    }
    p.drawText(QPoint(50, pp.height + fm.ascent()), name);
    const std::vector<std::string> header = GetHeaderText(m_doc->m_dataPath);
    const int linesBelow = (H - pp.height) / std::max(line, 1);
    // Row 0 is taken by the name, so the header starts in row 1.
    int row = 1, x = 50;
    for (const std::string& h : header) {
        std::string t = h;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        const QString q = QString::fromStdString(t + "  ");
        const int w = fm.horizontalAdvance(q);
        // An item too wide for the page still prints at the left edge instead of leaving an empty
        // row.
        if (x > 50 && x + w > W) {
            // Keeps rows free at the bottom: with 200 pixels below the picture and lines of 20,
            // linesBelow is 10 and the header ends with row 6.
            if (row + 1 >= linesBelow - 3)
                break;
            ++row;
            x = 50;
        }
        p.drawText(QPoint(x, pp.height + row * line + fm.ascent()), q);
        x += w;
    }
}
