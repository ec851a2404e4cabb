/*
 * Builds the modal dialogs that collect the settings of a derivation. Each constructor places its
 * controls at fixed coordinates and connects OK to OnOK, which copies the controls into members
 * and then accepts; Cancel only rejects, so the caller should read the members after Accepted
 * alone. Typed numbers are converted here, but no dialog refuses an entry or stays open because of
 * one: checking the request is left to the caller.
 */
#include "derive/gui/DeriveDialogs.h"

#include "data/CRmData.h"
#include "derive/Creators.h"
#include "platform/TextFile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <cstdio>

namespace {

// Sets the decimal id as object name, by which Qt can find the control, and returns the same
// pointer with its own type so that creation and naming fit in one expression.
template <typename T>
T* Named(T* w, int id)
{
    w->setObjectName(QString::number(id));
    return w;
}

// "OK" (1) and "Cancel" (2) at the bottom; OK runs onOk.
template <typename Dialog>
void OkCancel(Dialog* d, int y, const char* okText = "OK")
{
    // A template because OnOK belongs to the concrete dialogs and not to QDialog. As default
    // button, OK also answers the Enter key.
    auto* ok = Named(new QPushButton(okText, d), 1);
    ok->setGeometry(20, y, 90, 28);
    ok->setDefault(true);
    auto* cancel = Named(new QPushButton("Cancel", d), 2);
    cancel->setGeometry(120, y, 90, 28);
    QObject::connect(ok, &QPushButton::clicked, d, [d] { d->OnOK(); });
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
}

// An unsigned number as the dialogs read it: 0 when the text is not one.
std::int32_t ReadUnsigned(const QString& text)
{
    unsigned long v = 0;
    // Reading stops at the first character that is no digit, so "12abc" gives 12, while "abc" or
    // an empty field gives 0.
    if (std::sscanf(text.toStdString().c_str(), "%lu", &v) != 1)
        return 0;
    // Larger values are capped at the 32-bit maximum: "3000000000" becomes 2147483647.
    return v > 0x7fffffffUL ? 0x7fffffff : std::int32_t(v);
}

}  // namespace

// ---- reversal ---------------------------------------------------------------

CDlgMirrorReverse::CDlgMirrorReverse(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Reverse & Rotation Image");
    const char* texts[3] = {"Horizontal Reverse", "Vertical Reverse", "Rotation of 180 degree"};
    const int ids[3] = {1361, 1350, 1363};
    // The position in these arrays is the value OnOK stores in m_choice, so texts and ids must
    // keep the same order. The ids themselves are not ascending and cannot serve as the choice.
    for (int i = 0; i < 3; ++i) {
        m_radio[i] = Named(new QRadioButton(texts[i], this), ids[i]);
        m_radio[i]->setGeometry(20, 12 + 28 * i, 220, 24);
    }
    // One button is checked from the start, and radio buttons with the same parent exclude each
    // other, so OnOK finds exactly one.
    m_radio[0]->setChecked(true);
    OkCancel(this, 104);
    setFixedSize(240, 142);
}

void CDlgMirrorReverse::OnOK()
{
    for (int i = 0; i < 3; ++i)
        if (m_radio[i]->isChecked())
            m_choice = i;
    accept();
}

// ---- rotation ---------------------------------------------------------------

CDlgRotate::CDlgRotate(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Data Rotation");
    m_rightButton = Named(new QRadioButton("Rotate Right ( 90 degrees)", this), 1465);
    m_rightButton->setGeometry(20, 12, 220, 24);
    m_leftButton = Named(new QRadioButton(" Rotate Left  ( 90 degrees)", this), 1466);
    m_leftButton->setGeometry(20, 40, 220, 24);
    m_rightButton->setChecked(true);
    OkCancel(this, 76);
    setFixedSize(240, 114);
}

void CDlgRotate::OnOK()
{
    // The two buttons exclude each other, so testing one is enough: 1 means right, 0 means left.
    m_right = m_rightButton->isChecked() ? 1 : 0;
    accept();
}

// ---- frame replacement ------------------------------------------------------------

CDlgFrmDelete::CDlgFrmDelete(QWidget* parent, std::int32_t startFrame)
    : QDialog(parent), m_startFrame(startFrame)
{
    setWindowTitle("Replace frames with surrounding frames");
    (new QLabel("Delete Start Frame No.", this))->setGeometry(10, 12, 160, 22);
    // Prefilled with the caller's start frame; with the count of 1 below, pressing OK at once
    // selects just that frame.
    m_start = Named(new QLineEdit(QString::number(startFrame), this), 1103);
    m_start->setGeometry(180, 10, 80, 24);
    (new QLabel("Delete Frame Num", this))->setGeometry(10, 42, 160, 22);
    m_count = Named(new QLineEdit("1", this), 1104);
    m_count->setGeometry(180, 40, 80, 24);
    (new QLabel("* Number of delete frames must be 1 to 5.", this))->setGeometry(10, 72, 340, 20);
    (new QLabel("* This function changes specified data itself \nand you can NOT recover by "
                "UNDO function.",
                this))
        ->setGeometry(10, 94, 340, 36);
    OkCancel(this, 140, "Delete OK");
    setFixedSize(360, 178);
}

void CDlgFrmDelete::OnOK()
{
    m_startFrame = ReadUnsigned(m_start->text());
    // The count is passed on as text, and FrameReplaceCount decides what it means. The end frame
    // is inclusive, hence the -1: start 20 and a count of 3 give 22.
    const std::int32_t count = derive::FrameReplaceCount(m_count->text().toStdString());
    m_endFrame = m_startFrame + count - 1;
    accept();
}

// ---- size and time ------------------------------------------------------------------

CDlgUniqSize::CDlgUniqSize(QWidget* parent, const CRmData& data, std::function<void()> help)
    : QDialog(parent), m_record(data.m_resizeSettings)
{
    // m_record is a copy of the measurement's resize settings. The dialog edits only this copy,
    // and the caller takes it after OK.
    setWindowTitle("Data Imge&Frame Size");
    auto* imageGroup = new QGroupBox("Imgae Size", this);
    imageGroup->setGeometry(10, 8, 230, 170);
    m_imageOriginal = Named(new QCheckBox("Data original", imageGroup), 1047);
    m_imageOriginal->setGeometry(10, 20, 115, 22);
    (new QLabel("x-size", imageGroup))->setGeometry(10, 50, 50, 22);
    m_width = Named(new QLineEdit(imageGroup), 1192);
    m_width->setGeometry(60, 48, 60, 24);
    (new QLabel("y-size", imageGroup))->setGeometry(10, 78, 50, 22);
    m_height = Named(new QLineEdit(imageGroup), 1191);
    m_height->setGeometry(60, 76, 60, 24);
    (new QLabel("** specify 4 multiples", imageGroup))->setGeometry(10, 128, 200, 20);
    // The position in the array is the value of m_record.method, so texts and ids must stay in
    // this order.
    const char* modes[3] = {"scaling", "inscription", "circumscribing"};
    const int modeIds[3] = {1203, 1204, 1123};
    auto* modeGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_mode[i] = Named(new QRadioButton(modes[i], imageGroup), modeIds[i]);
        m_mode[i]->setGeometry(130, 40 + 24 * i, 100, 22);
        modeGroup->addButton(m_mode[i], i);
        // The method is stored at the click, and OnOK does not look at these buttons. Using
        // clicked rather than toggled means that setChecked during opening does not write to the
        // record.
        connect(m_mode[i], &QRadioButton::clicked, this,
                [this, i] { m_record.method = std::int16_t(i); });
    }

    auto* frameGroup = new QGroupBox("Frame Size", this);
    frameGroup->setGeometry(250, 8, 230, 170);
    m_frameOriginal = Named(new QCheckBox("Data original", frameGroup), 1048);
    m_frameOriginal->setGeometry(10, 20, 200, 22);
    auto* frameRadio = new QButtonGroup(this);
    m_frameNum = Named(new QRadioButton("frame num", frameGroup), 1195);
    m_frameNum->setGeometry(10, 50, 100, 22);
    m_frames = Named(new QLineEdit(frameGroup), 1188);
    m_frames->setGeometry(120, 48, 80, 24);
    m_sampling = Named(new QRadioButton("sampling time", frameGroup), 1196);
    m_sampling->setGeometry(10, 80, 110, 22);
    m_samplingEdit = Named(new QLineEdit(frameGroup), 1197);
    m_samplingEdit->setGeometry(120, 78, 60, 24);
    (new QLabel("msec", frameGroup))->setGeometry(184, 80, 40, 22);
    frameRadio->addButton(m_frameNum);
    frameRadio->addButton(m_sampling);

    (new QLabel("Canvas Data Information", this))->setGeometry(10, 184, 300, 20);
    // A single row describing the source measurement, for display only; nothing is read back from
    // it.
    m_info = Named(new QTreeWidget(this), 1044);
    m_info->setGeometry(10, 206, 470, 60);
    m_info->setRootIsDecorated(false);
    m_info->setHeaderLabels({"Data", "ImgSize", "Frm", "Sampling", "Av"});
    const int widths[5] = {150, 80, 40, 80, 40};
    for (int c = 0; c < 5; ++c) m_info->setColumnWidth(c, widths[c]);
    const RmGeometry& g = data.m_geometry;
    auto* item = new QTreeWidgetItem(
        {QString::fromStdString(data.GetName()),
         QString::fromStdString(text::FormatC("(%d,%d)", g.roiWidth, g.roiHeight)),
         QString::fromStdString(text::FormatC("%d", g.frameCount)),
         QString::fromStdString(text::FormatC("%.2f", double(g.samplingTime))),
         QString::fromStdString(text::FormatC("%.2f", double(g.averaging)))});
    m_info->addTopLevelItem(item);

    auto* ok = Named(new QPushButton("OK", this), 1);
    ok->setGeometry(200, 276, 80, 28);
    ok->setDefault(true);
    auto* cancel = Named(new QPushButton("Cancel", this), 2);
    cancel->setGeometry(290, 276, 80, 28);
    auto* helpButton = Named(new QPushButton("Help", this), 57670);
    helpButton->setGeometry(380, 276, 80, 28);
    // Without a help function the button stays visible but cannot be pressed. The lambda keeps its
    // own copy of the function.
    helpButton->setEnabled(bool(help));
    connect(helpButton, &QPushButton::clicked, this, [help] {
        if (help)
            help();
    });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Opening: the record's values.
    m_frameOriginal->setChecked(m_record.timeMode == derive::FRAME_MODE_AS_LOADED);
    (m_record.timeMode == derive::FRAME_MODE_COUNT ? m_frameNum : m_sampling)->setChecked(true);
    // In any mode but the frame count, "as loaded" included, the sampling button has just been
    // checked, so clearing "Data original" starts from the sampling time. Both fields are filled
    // whichever mode is set.
    m_frames->setText(QString::number(m_record.frameCount));
    // OnOK reads this text back, so the record takes on the two decimals shown: 1.234 becomes 1.23
    // even when the field is not touched.
    m_samplingEdit->setText(
        QString::fromStdString(text::FormatC("%.2f", double(m_record.samplingTime))));
    m_imageOriginal->setChecked(m_record.sizeMode == 1);
    m_width->setText(QString::number(m_record.width));
    m_height->setText(QString::number(m_record.height));
    // Guards the array index. A stored method outside 0 to 2 leaves all three buttons unchecked
    // and stays in the record until the user clicks one.
    if (m_record.method >= 0 && m_record.method < 3)
        m_mode[m_record.method]->setChecked(true);
    // Connected only after the opening values are set, so those do not trigger it; the direct call
    // below brings the controls into their first state.
    connect(m_imageOriginal, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(m_frameOriginal, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    UpdateEnabling();
    setFixedSize(490, 314);
}

void CDlgUniqSize::UpdateEnabling()
{
    // A ticked "Data original" disables the inputs of its own group, while the check box itself
    // stays usable so that the choice can be undone.
    const bool image = !m_imageOriginal->isChecked();
    // The casts give the list one common element type, without which the loop would not compile.
    for (QWidget* w : {static_cast<QWidget*>(m_width), static_cast<QWidget*>(m_height),
                       static_cast<QWidget*>(m_mode[0]), static_cast<QWidget*>(m_mode[1]),
                       static_cast<QWidget*>(m_mode[2])})
        w->setEnabled(image);
    const bool frames = !m_frameOriginal->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_frames), static_cast<QWidget*>(m_samplingEdit),
                       static_cast<QWidget*>(m_frameNum), static_cast<QWidget*>(m_sampling)})
        w->setEnabled(frames);
}

void CDlgUniqSize::OnOK()
{
    // The check box is tested first because a disabled radio button remains checked and would
    // otherwise still decide the mode.
    if (m_frameOriginal->isChecked())
        m_record.timeMode = derive::FRAME_MODE_AS_LOADED;
    else
        m_record.timeMode =
            m_frameNum->isChecked() ? derive::FRAME_MODE_COUNT : derive::FRAME_MODE_SAMPLING;
    // Frame count, sampling time and size are read even when their fields are disabled, so the
    // record keeps the typed numbers beside the chosen mode.
    long frames = 0;
    if (std::sscanf(m_frames->text().toStdString().c_str(), "%ld", &frames) == 1)
        m_record.frameCount = derive::TypedFrameCount(frames);
    else
        m_record.frameCount = 0;
    // Text that is not a number leaves the sampling time the dialog opened with, unlike the frame
    // count above, which becomes 0.
    float sampling = 0;
    if (std::sscanf(m_samplingEdit->text().toStdString().c_str(), "%f", &sampling) == 1)
        m_record.samplingTime = sampling;
    m_record.sizeMode = m_imageOriginal->isChecked() ? 1 : 0;
    // The zeros matter: sscanf leaves a variable untouched when it finds no number, so an empty
    // field counts as 0.
    long w = 0, h = 0;
    std::sscanf(m_width->text().toStdString().c_str(), "%ld", &w);
    std::sscanf(m_height->text().toStdString().c_str(), "%ld", &h);
    // Only widths from 1 to 32767, the largest signed 16-bit value, pass through RoundWidthUp4.
    // Zero, negative and larger entries reach TypedSize as typed, and the height is never rounded
    // here.
    m_record.width = derive::TypedSize(w > 0 && w <= 32767 ? derive::RoundWidthUp4(std::int32_t(w)) : w);
    m_record.height = derive::TypedSize(h);
    accept();
}
