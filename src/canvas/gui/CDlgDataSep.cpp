/*
 * Lets the user place two rectangles of one size over a measurement's image and writes both
 * cut-outs to files of their own. The rectangles exist twice: m_areas holds them in image pixels
 * and is what gets saved, m_client1 and m_client2 hold them in window pixels for painting and hit
 * tests. Typing a size rebuilds the areas and derives the window rectangles from them, while a
 * drag moves a window rectangle and the release converts it back into its area. Both conversions
 * depend on Zoom(), so the zoom has to be fitted before they run.
 */
#include "canvas/gui/CDlgDataSep.h"

#include "data/CRmData.h"
#include "data/Recordings.h"
#include "platform/Folders.h"
#include "platform/gui/DialogKeys.h"
#include "platform/gui/WaitCursor.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPushButton>

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace {

// An area size as an unsigned 32-bit number; a size beyond the region is
// the caller's to set back, so every such number counts.
bool ParseUnsigned(const QString& text, std::uint32_t& value)
{
    // `value` is written only on success, so a caller's preset stays after a refused text.
    bool ok = false;
    const QString t = text.trimmed();
    // Signs are refused before the conversion, so "+5" does not count as a size.
    if (t.isEmpty() || t.startsWith('-') || t.startsWith('+'))
        return false;
    const uint v = t.toUInt(&ok);
    if (!ok)
        return false;
    value = std::uint32_t(v);
    return true;
}

// Built from corner and size, because QRect's own right() and bottom() lie one pixel inside left +
// width and top + height.
QRect ToQRect(const SepRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

}  // namespace

CDlgDataSep::CDlgDataSep(QWidget* parent, CRmData* data, DataSepLinks links)
    : CZoomFitDialog(parent), m_data(data), m_links(std::move(links))
{
    dialogs::IgnoreEnterEsc(*this);
    setWindowTitle("Data Separate");
    // The controls start at x = 440: the image box begins at 10, is 420 wide and keeps a margin of
    // 10 on its right.
    const int x = 440;
    auto label = [this](const char* text, QRect r) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setGeometry(r);
        l->setWordWrap(true);
        return l;
    };
    auto edit = [this](const char* id, QRect r) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(id));
        e->setGeometry(r);
        return e;
    };
    label("(1) Specify the image size cut out.", QRect(x, 10, 250, 20));
    label("width", QRect(x + 10, 34, 50, 20));
    m_width = edit("1169", QRect(x + 60, 32, 60, 24));
    label("height", QRect(x + 130, 34, 50, 20));
    m_height = edit("1005", QRect(x + 180, 32, 60, 24));
    label("(2) Specify the area with the mouse drag. ", QRect(x, 70, 250, 20));
    label("(3) Input file name.", QRect(x, 100, 250, 20));
    label("Red Area", QRect(x + 10, 124, 240, 20));
    m_edit1 = edit("1003", QRect(x + 10, 144, 240, 24));
    label("Blue Area", QRect(x + 10, 174, 240, 20));
    m_edit2 = edit("1004", QRect(x + 10, 194, 240, 24));
    label("(4) ", QRect(x, 230, 30, 20));
    auto* separate = new QPushButton("Separate && Save", this);
    separate->setObjectName("1");
    separate->setGeometry(x + 30, 226, 160, 28);
    auto* closeButton = new QPushButton("Close", this);
    closeButton->setObjectName("2");
    closeButton->setGeometry(x + 30, 290, 160, 28);
    auto* help = new QPushButton("Help", this);
    help->setObjectName("57670");
    help->setGeometry(x + 30, 324, 160, 28);
    // Qt makes the push buttons of a dialog auto-default; without this, Return typed in an edit
    // could press one of them.
    for (QPushButton* b : {separate, closeButton, help}) b->setAutoDefault(false);
    connect(separate, &QPushButton::clicked, this, [this] { OnSeparate(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    connect(help, &QPushButton::clicked, this, [this] {
        if (m_links.help)
            m_links.help();
    });
    // textChanged also fires when the program sets the text, which is why OnSizeChanged checks
    // m_updatingEdits.
    connect(m_width, &QLineEdit::textChanged, this, [this] { OnSizeChanged(); });
    connect(m_height, &QLineEdit::textChanged, this, [this] { OnSizeChanged(); });
    setFixedSize(x + 260, 362);
}

void CDlgDataSep::showEvent(QShowEvent* event)
{
    // The setup waits for the first show; a later show keeps the areas and names as they are.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

int CDlgDataSep::Zoom() const
{
    // Without a measurement the factor is 1, so the conversions still get a usable value.
    return m_data ? m_data->m_info.zoom : 1;
}

void CDlgDataSep::OnInitDialog()
{
    m_initialised = true;
    if (!m_data)
        return;
    m_name1 = datasep::PartName(m_data->GetPath(), 1);
    m_name2 = datasep::PartName(m_data->GetPath(), 2);
    m_edit1->setText(QString::fromStdString(m_name1));
    m_edit2->setText(QString::fromStdString(m_name2));
    // The fit has to come before ComputeClientRects, which reads the fitted zoom through Zoom().
    FitZoom(*m_data, 420, 320);
    const int w = m_data->m_geometry.roiWidth, h = m_data->m_geometry.roiHeight;
    // Keeps the two setText calls from running OnSizeChanged, which would rebuild the areas from
    // the edits while they are still being filled.
    m_updatingEdits = true;
    m_width->setText(QString::number(datasep::InitialWidth(w)));
    m_height->setText(QString::number(datasep::InitialHeight(h)));
    m_updatingEdits = false;
    m_areas = datasep::InitialAreas(w, h);
    ComputeClientRects();
}

void CDlgDataSep::ComputeClientRects()
{
    m_client1 = datasep::ClientRect(m_areas.red, Zoom());
    m_client2 = datasep::ClientRect(m_areas.blue, Zoom());
}

void CDlgDataSep::OnSizeChanged()
{
    // An edit that is empty or not a number leaves the areas at their last good size, so the user
    // can clear a field and type on.
    if (m_updatingEdits || !m_data)
        return;
    std::uint32_t typedWidth = 0, typedHeight = 0;
    if (!ParseUnsigned(m_width->text(), typedWidth) ||
        !ParseUnsigned(m_height->text(), typedHeight))
        return;
    const int w = m_data->m_geometry.roiWidth, h = m_data->m_geometry.roiHeight;
    // The limit is applied while the number is still unsigned: with a region 512 wide, 4000000000
    // becomes 512, whereas converting to int first would make it negative. The max with 0 keeps a
    // negative region size from turning into a huge limit.
    int width = int(std::min<std::uint32_t>(typedWidth, std::uint32_t(std::max(w, 0))));
    int height = int(std::min<std::uint32_t>(typedHeight, std::uint32_t(std::max(h, 0))));
    m_updatingEdits = true;
    // Only a number beyond the region is replaced in its edit: 600 typed for a region of 512 shows
    // 512, while 300 stays as typed.
    if (typedWidth > std::uint32_t(width))
        m_width->setText(QString::number(w));
    if (typedHeight > std::uint32_t(height))
        m_height->setText(QString::number(h));
    m_updatingEdits = false;
    // Built from the sizes alone, so positions reached by dragging do not carry over to a new
    // size.
    m_areas = datasep::AreasForSize(w, h, width, height);
    ComputeClientRects();
    update();
}

void CDlgDataSep::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    if (m_data)
        m_data->DrawImageAt(p, QPoint(10, 10), 0);
    // No brush, so the image drawn before stays visible inside the frames.
    p.setBrush(Qt::NoBrush);
    QPen red(Qt::red);
    red.setWidth(2);
    p.setPen(red);
    p.drawRect(ToQRect(m_client1));
    QPen blue(Qt::blue);
    blue.setWidth(2);
    p.setPen(blue);
    p.drawRect(ToQRect(m_client2));
}

void CDlgDataSep::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    const QPoint pt = event->position().toPoint();
    m_drag1 = m_client1.Contains(pt.x(), pt.y());
    // Where the two rectangles overlap, red takes the drag; at most one of the flags is set.
    m_drag2 = !m_drag1 && m_client2.Contains(pt.x(), pt.y());
    m_last = pt;
}

void CDlgDataSep::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_drag1 && !m_drag2)
        return;
    const QPoint pt = event->position().toPoint();
    const QPoint d = pt - m_last;
    // Only the window rectangle follows the mouse, by the distance since the last event, so its
    // size is kept. It may leave the image until the release pulls it back.
    SepRect& r = m_drag1 ? m_client1 : m_client2;
    r.left += d.x();
    r.right += d.x();
    r.top += d.y();
    r.bottom += d.y();
    m_last = pt;
    // The controls to the right of x = 440 do not change during a drag and are left out of the
    // repaint.
    update(QRect(0, 0, 440, height()));
}

void CDlgDataSep::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || (!m_drag1 && !m_drag2) || !m_data) {
        m_drag1 = m_drag2 = false;
        QDialog::mouseReleaseEvent(event);
        return;
    }
    const int w = m_data->m_geometry.roiWidth, h = m_data->m_geometry.roiHeight;
    SepRect& client = m_drag1 ? m_client1 : m_client2;
    SepRect& area = m_drag1 ? m_areas.red : m_areas.blue;
    // The window rectangle is corrected first and the area then taken from the corrected one; in
    // the other order the area to be saved could reach outside the region.
    client = datasep::PullInside(client, area, w, h, Zoom());
    area = datasep::AreaFromClient(client, Zoom());
    m_drag1 = m_drag2 = false;
    update(QRect(0, 0, 440, height()));
}

void CDlgDataSep::OnSeparate()
{
    m_name1 = m_edit1->text().toStdString();
    m_name2 = m_edit2->text().toStdString();
    if (m_data) {
        // A name typed without a folder lies beside the measurement, where
        // the proposals are.
        const std::filesystem::path folder = std::filesystem::path(m_data->GetPath()).parent_path();
        const std::string path1 = folders::TypedPathIn(m_name1, folder);
        const std::string path2 = folders::TypedPathIn(m_name2, folder);
        // Neither typed name may replace a recording (VIEW 0188); the
        // window stays open for other names.
        if (exporting::PairRefused(path1) || exporting::PairRefused(path2))
            return;
        // Lives to the end of this block and so spans the writing of both files.
        dialogs::WaitCursor wait;
        m_written = datasep::SeparateAndSave(*m_data, m_areas, path1, path2);
    }
    // accept() does not pass through reject(), where the base class puts the zoom back, so this
    // way out has to do it itself.
    RestoreZoom();
    accept();
}

void CDlgDataSep::OnCloseButton()
{
    // The overridden reject() of the base class restores the zoom before it ends the dialog.
    reject();
}
