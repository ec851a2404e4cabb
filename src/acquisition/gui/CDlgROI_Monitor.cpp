/*
 * Lets the user choose a rectangle or a circle, type its numbers and apply them with the Set
 * button of that shape. The region lives in the public member roi, which has to be filled before
 * the dialog is initialised, because the buttons and edits are preset from it. Typed text goes
 * through SetRoiRectangle or SetRoiCircle, and the string they return decides between telling the
 * owner and showing a red error line. Statistics arrive as finished text and are only displayed.
 */
#include "acquisition/gui/CDlgROI_Monitor.h"

#include "acquisition/AcqRoiMonitor.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

CModelessWindow::Options RoiOptions()
{
    CModelessWindow::Options o;
    o.closedMessage = WM_ROI_MONITOR_CLOSED;
    o.sendClosed = true;
    o.needsData = false;
    return o;
}

}  // namespace

CDlgROI_Monitor::CDlgROI_Monitor(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, RoiOptions())
{
    setWindowTitle("ROI Monitor");
    auto* grid = new QGridLayout(this);
    m_rectangle = new QRadioButton("Rectangle", this);
    m_circle = new QRadioButton("Circle", this);
    grid->addWidget(m_rectangle, 0, 0);
    grid->addWidget(m_circle, 4, 0);
    // Entries 0 to 3 belong to the rectangle and 4 to 6 to the circle; EnableByKind, ShowRegion
    // and the Set handlers rely on this order.
    const char* names[7] = {"Left-Top X", "Left-Top Y", "Right-Bottom X", "Right-Bottom Y",
                            "Center X", "Center Y", "Radius"};
    const int rows[7] = {1, 1, 2, 2, 5, 5, 6};
    const int cols[7] = {0, 2, 0, 2, 0, 2, 0};
    for (std::size_t i = 0; i < 7; ++i) {
        m_labels[i] = new QLabel(names[i], this);
        m_edits[i] = new QLineEdit(this);
        grid->addWidget(m_labels[i], rows[i], cols[i]);
        // The edit sits one column right of its label: Center Y, index 5, has them in columns 2
        // and 3, which leaves column 4 to the Set buttons.
        grid->addWidget(m_edits[i], rows[i], cols[i] + 1);
    }
    m_setRectangle = new QPushButton("Set", this);
    m_setCircle = new QPushButton("Set", this);
    grid->addWidget(m_setRectangle, 2, 4);
    grid->addWidget(m_setCircle, 6, 4);
    m_rectError = new QLabel(" ", this);
    m_circleError = new QLabel(" ", this);
    grid->addWidget(m_rectError, 3, 0, 1, 5);
    grid->addWidget(m_circleError, 7, 0, 1, 5);
    m_statistics = new QLabel(this);
    grid->addWidget(m_statistics, 8, 0, 1, 5);
    // The clicked signal fires for user actions and not for setChecked, so OnInitDialog can preset
    // a button without sending a change to the owner.
    connect(m_rectangle, &QRadioButton::clicked, this, [this] { OnKind(0); });
    connect(m_circle, &QRadioButton::clicked, this, [this] { OnKind(1); });
    connect(m_setRectangle, &QPushButton::clicked, this, [this] { OnSetRectangle(); });
    connect(m_setCircle, &QPushButton::clicked, this, [this] { OnSetCircle(); });
}

CDlgROI_Monitor::~CDlgROI_Monitor() = default;

void CDlgROI_Monitor::OnInitDialog()
{
    (roi.kind == 0 ? m_rectangle : m_circle)->setChecked(true);
    EnableByKind();
    ShowRegion();
    ShowError(m_rectError, " ");
    ShowError(m_circleError, " ");
}

void CDlgROI_Monitor::EnableByKind()
{
    const bool rectangle = roi.kind == 0;
    for (std::size_t i = 0; i < 7; ++i) {
        const bool on = i < 4 ? rectangle : !rectangle;
        m_edits[i]->setEnabled(on);
        m_labels[i]->setEnabled(on);
    }
    m_setRectangle->setEnabled(rectangle);
    m_setCircle->setEnabled(!rectangle);
}

void CDlgROI_Monitor::ShowRegion()
{
    const int values[7] = {roi.x1, roi.y1, roi.x2, roi.y2, roi.cx, roi.cy, roi.radius};
    for (std::size_t i = 0; i < 7; ++i) m_edits[i]->setText(QString::number(unsigned(values[i])));
}

void CDlgROI_Monitor::SetStatistics(const std::string& text)
{
    m_statistics->setText(QString::fromStdString(text));
}

// A single blank is the no-error state. Any other text, even an empty string, paints the label
// red, so callers turn an empty error into a blank first.
void CDlgROI_Monitor::ShowError(QLabel* label, const std::string& text)
{
    label->setText(QString::fromStdString(text));
    label->setAutoFillBackground(text != " ");
    label->setStyleSheet(text != " " ? "background-color: rgb(255, 0, 0);" : "");
}

void CDlgROI_Monitor::TellOwner()
{
    // The message carries no coordinates, so roi must be up to date before this call.
    Doc().Hub().Send(Owner(), {WM_ROI_MONITOR_CHANGED, 0, 0, {}});
}

void CDlgROI_Monitor::OnKind(int kind)
{
    // Only the kind changes; the numbers of both shapes stay in roi, so switching back finds the
    // earlier ones.
    roi.kind = kind;
    EnableByKind();
    TellOwner();
}

void CDlgROI_Monitor::OnSetRectangle()
{
    const std::string error =
        SetRoiRectangle(roi, imageW, imageH, m_edits[0]->text().toStdString(), m_edits[1]->text().toStdString(),
                        m_edits[2]->text().toStdString(), m_edits[3]->text().toStdString());
    // An accepted entry also clears an earlier error; a refused one leaves the typed text in the
    // edits and the owner is not told.
    ShowError(m_rectError, error.empty() ? " " : error);
    if (error.empty())
        TellOwner();
}

void CDlgROI_Monitor::OnSetCircle()
{
    const std::string error = SetRoiCircle(roi, imageW, imageH, m_edits[4]->text().toStdString(),
                                           m_edits[5]->text().toStdString(), m_edits[6]->text().toStdString());
    ShowError(m_circleError, error.empty() ? " " : error);
    if (error.empty())
        TellOwner();
}
