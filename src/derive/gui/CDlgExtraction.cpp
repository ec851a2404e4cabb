/*
 * Offers a modeless window that derives a new recording from an existing one by a step number, in
 * one of three modes fixed when the window is made. The Create button reads the fields into
 * members, stores them in the profile and sends a message through the document's hub.
 * OnExtractionCreate works from those same members, so they have to be complete before the message
 * goes out. The source is the data the window is bound to, and the target combo box mirrors it:
 * choosing an item there rebinds the window.
 */
#include "derive/gui/CDlgExtraction.h"

#include "app/CTarqoApp.h"
#include "data/CRmData.h"
#include "derive/Creators.h"
#include "derive/Derivation.h"
#include "platform/gui/WaitCursor.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>

namespace {

// The three modes share this section, so a range or step used in one is proposed in the others as
// well.
constexpr const char* kSection = "FrmCompress";

template <typename T>
T* Named(T* w, int id)
{
    w->setObjectName(QString::number(id));
    return w;
}

// The text as an unsigned number; nullopt when it is not one.
std::optional<std::int32_t> Unsigned(const QString& text)
{
    const std::string s = text.trimmed().toStdString();
    // A leading minus is refused here because sscanf would accept it for %lu and wrap it to a huge
    // number.
    if (s.empty() || s[0] == '-')
        return std::nullopt;
    unsigned long v = 0;
    // Reading stops at the first character that is no digit, so "12abc" gives 12 while "abc" gives
    // nothing.
    if (std::sscanf(s.c_str(), "%lu", &v) != 1)
        return std::nullopt;
    // Larger numbers are capped so that the conversion cannot turn negative: 3000000000 becomes
    // 2147483647.
    return v > 0x7fffffffUL ? 0x7fffffff : std::int32_t(v);
}

// A mode that is neither of the two named ones counts as Max/Min, the same choice
// OnExtractionCreate makes.
const char* Caption(std::int32_t mode)
{
    switch (mode) {
        case derive::EXTRACT_MODE_TOGETHER:
            return "Together by step num";
        case derive::EXTRACT_MODE_EXTRACT:
            return "Extraction by step num";
        default:
            return "Max/Min by step num";
    }
}

}  // namespace

// Only lays out and connects the controls; their contents come in OnInitDialog.
CDlgExtraction::CDlgExtraction(CTarqoDoc& doc, QWidget* parent, std::int32_t mode)
    : CModelessWindow(doc, parent, Options{WM_EXTRACTION_CLOSED, mode, true, /*keyFilter=*/false}), m_mode(mode)
{
    setWindowTitle(Caption(mode));
    m_useStartBox = Named(new QCheckBox("Start Frm No.", this), 1428);
    m_useStartBox->setGeometry(10, 10, 120, 22);
    m_startEdit = Named(new QLineEdit(this), 1240);
    m_startEdit->setGeometry(140, 8, 80, 24);
    m_useEndBox = Named(new QCheckBox("End Frm No.", this), 1048);
    m_useEndBox->setGeometry(10, 40, 120, 22);
    m_endEdit = Named(new QLineEdit(this), 1427);
    m_endEdit->setGeometry(140, 38, 80, 24);
    (new QLabel("Step Num", this))->setGeometry(10, 70, 120, 22);
    m_stepCombo = Named(new QComboBox(this), 1139);
    m_stepCombo->setEditable(true);
    m_stepCombo->addItems({"2", "4", "8", "16", "32", "64"});
    m_stepCombo->setGeometry(140, 68, 80, 24);
    m_averageBox = Named(new QCheckBox("average num is not changed.", this), 1055);
    m_averageBox->setGeometry(10, 100, 260, 22);
    m_averageNote = Named(
        new QLabel("( default :\n   new average num = old avergae num * step num )", this), 1555);
    m_averageNote->setGeometry(10, 124, 280, 36);
    m_max = Named(new QRadioButton("Max", this), 1479);
    m_max->setGeometry(240, 10, 60, 22);
    m_min = Named(new QRadioButton("Min", this), 1473);
    m_min->setGeometry(240, 36, 60, 22);
    (new QLabel("Target Data Name", this))->setGeometry(10, 166, 200, 20);
    m_targets = Named(new QComboBox(this), 1644);
    m_targets->setGeometry(10, 188, 200, 24);
    auto* update = Named(new QPushButton("Update", this), 1339);
    update->setGeometry(220, 188, 70, 24);
    auto* create = Named(new QPushButton("New Data Create", this), 1);
    create->setGeometry(10, 224, 140, 28);
    auto* close = Named(new QPushButton("Close", this), 2);
    close->setGeometry(160, 224, 90, 28);
    // Each frame field can be edited only while its box is ticked. The toggled signal comes only
    // when the state changes, so OnInitDialog sets the enabled state itself as well.
    connect(m_useStartBox, &QCheckBox::toggled, m_startEdit, &QWidget::setEnabled);
    connect(m_useEndBox, &QCheckBox::toggled, m_endEdit, &QWidget::setEnabled);
    connect(update, &QPushButton::clicked, this, [this] { RefillTargets(); });
    connect(create, &QPushButton::clicked, this, [this] { OnNewDataCreate(); });
    connect(close, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    connect(m_targets, &QComboBox::currentIndexChanged, this, [this](int i) { OnTargetChosen(i); });
    setFixedSize(310, 262);
}

void CDlgExtraction::ReadSettings()
{
    // The defaults stand for the whole recording, since both checks are off, with step 2 and
    // maximum. The end frame 100 is then just the text waiting in the disabled field.
    platform::Profile& p = CTarqoApp::Instance().GetProfile();
    m_useStart = p.GetInt(kSection, "CheckStart", 0);
    m_useEnd = p.GetInt(kSection, "CheckEnd", 0);
    m_startFrame = p.GetInt(kSection, "StartFrm", 0);
    m_endFrame = p.GetInt(kSection, "EndFrm", 100);
    m_step = p.GetInt(kSection, "StepFrm", 2);
    m_maximum = p.GetInt(kSection, "MaxMin", 1);
    m_averageKept = p.GetInt(kSection, "Average", 0);
}

void CDlgExtraction::WriteSettings()
{
    platform::Profile& p = CTarqoApp::Instance().GetProfile();
    p.WriteInt(kSection, "CheckStart", m_useStart);
    p.WriteInt(kSection, "CheckEnd", m_useEnd);
    p.WriteInt(kSection, "StartFrm", m_startFrame);
    p.WriteInt(kSection, "EndFrm", m_endFrame);
    p.WriteInt(kSection, "StepFrm", m_step);
    p.WriteInt(kSection, "MaxMin", m_maximum);
    p.WriteInt(kSection, "Average", m_averageKept);
}

void CDlgExtraction::OnInitDialog()
{
    setWindowTitle(Caption(m_mode));
    RefillTargets();
    ReadSettings();
    m_useStartBox->setChecked(m_useStart != 0);
    m_startEdit->setEnabled(m_useStart != 0);
    m_startEdit->setText(QString::number(m_startFrame));
    m_useEndBox->setChecked(m_useEnd != 0);
    m_endEdit->setEnabled(m_useEnd != 0);
    m_endEdit->setText(QString::number(m_endFrame));
    // Set as text and not as a list choice, so a stored step such as 5 that is not among the items
    // can be shown too.
    m_stepCombo->setEditText(QString::number(m_step));
    const bool together = m_mode == derive::EXTRACT_MODE_TOGETHER;
    m_averageBox->setChecked(m_averageKept != 0);
    // The average setting applies to the Together mode only. In the other modes the box keeps its
    // stored state but cannot be changed.
    m_averageBox->setEnabled(together);
    m_averageNote->setEnabled(together);
    const bool maxMin = m_mode == derive::EXTRACT_MODE_MAXMIN;
    m_max->setVisible(maxMin);
    m_min->setVisible(maxMin);
    (m_maximum ? m_max : m_min)->setChecked(true);
}

void CDlgExtraction::RefillTargets()
{
    // Clearing, adding the first item and setting the index each change the current index. The
    // flag keeps OnTargetChosen from taking these for a choice and binding the window to other
    // data.
    m_filling = true;
    m_targets->clear();
    int selected = -1;
    for (const auto& d : Doc().GetDataList()) {
        // Each item carries the registry id and not a pointer, so a recording that has gone since
        // the last filling is noticed at the lookup.
        m_targets->addItem(QString::fromStdString(d->GetName()),
                           QVariant::fromValue<qulonglong>(Doc().Registry().IdOf(d.get())));
        if (d.get() == GetData())
            selected = m_targets->count() - 1;
    }
    // Stays at -1, with nothing selected, when the window's data is not in the document's list.
    m_targets->setCurrentIndex(selected);
    m_filling = false;
}

void CDlgExtraction::FillTargetDataList()
{
    // Moves the selection if the current data is already listed, and rebuilds the list only if it
    // is not. The id is cast to the type RefillTargets stored, so that findData can match it.
    const auto id = qulonglong(GetDataId());
    const int at = m_targets->findData(QVariant::fromValue(id));
    if (at < 0) {
        RefillTargets();
        return;
    }
    m_filling = true;
    m_targets->setCurrentIndex(at);
    m_filling = false;
}

void CDlgExtraction::OnTargetChosen(int index)
{
    if (m_filling || index < 0)
        return;
    CRmData* data = Doc().Registry().Find(view::DataId(m_targets->itemData(index).toULongLong()));
    if (!data || data == GetData())
        return;
    // The window is bound to the new data before the message goes out, so a receiver that asks it
    // for its data gets the new one.
    SetData(data);
    Doc().Hub().Send(Doc().HubId(), {WM_EXTRACTION_TARGET_CHANGED, m_mode, 0});
}

void CDlgExtraction::OnNewDataCreate()
{
    CRmData* target = GetData();
    // Without a readable step or a target it stops before any member or setting has changed.
    const auto step = Unsigned(m_stepCombo->currentText());
    if (!step || !target)
        return;
    m_step = *step;
    const std::int32_t frames = target->GetFrameCount();
    m_useStart = m_useStartBox->isChecked() ? 1 : 0;
    m_useEnd = m_useEndBox->isChecked() ? 1 : 0;
    m_startFrame = 0;
    if (m_useStart) {
        const auto v = Unsigned(m_startEdit->text());
        // Unreadable or too large input falls back to the first frame: with 200 frames, 250
        // becomes 0. The result is written back to the field so that the user sees the value in
        // use.
        m_startFrame = v && *v < frames ? *v : 0;
        m_startEdit->setText(QString::number(m_startFrame));
    }
    m_endFrame = frames - 1;
    if (m_useEnd) {
        const auto v = Unsigned(m_endEdit->text());
        // The same rule with the last frame as fallback: with 200 frames, 250 becomes 199. The
        // order of start and end is not compared here; both go to CheckStepRequest later.
        m_endFrame = v && *v < frames ? *v : frames - 1;
        m_endEdit->setText(QString::number(m_endFrame));
    }
    // In the other modes the radio buttons are hidden, so the value read from the profile is kept
    // and written back unchanged.
    if (m_mode == derive::EXTRACT_MODE_MAXMIN)
        m_maximum = m_max->isChecked() ? 1 : 0;
    m_averageKept = m_averageBox->isChecked() ? 1 : 0;
    WriteSettings();
    Doc().Hub().Send(Doc().HubId(), {WM_EXTRACTION_CREATE, m_mode, 0});
}

namespace derive {

// Takes its request from the window's members and not from the fields, and does nothing if the
// window is not open or has no data.
void OnExtractionCreate(CTarqoDoc& doc, CDlgExtraction& w)
{
    CRmData* source = w.GetData();
    if (!w.IsOpen() || !source)
        return;
    if (!CheckStepRequest(*source, w.m_startFrame, w.m_endFrame, w.m_step))
        return;
    const std::int32_t mode = w.m_mode, s = w.m_startFrame, e = w.m_endFrame, k = w.m_step;
    // One flag serves two modes: the kept average for Together, the maximum choice otherwise. The
    // plain extraction creator does not take it, though the name is still built with it.
    const std::int32_t flag = mode == EXTRACT_MODE_TOGETHER ? w.m_averageKept : w.m_maximum;
    std::unique_ptr<CRmData> made;
    {
        // The inner block ends the wait cursor before the result is put on the canvas.
        dialogs::WaitCursor wait;
        made = RunDerivation(*source, StepBaseName(source->GetName(), mode, k, flag),
                             DescribeDataList(doc), [&](CRmData& m, const CRmData& src) {
                                 switch (mode) {
                                     case EXTRACT_MODE_TOGETHER:
                                         return CreateTogetherByStep(m, src, s, e, k, flag);
                                     case EXTRACT_MODE_EXTRACT:
                                         return CreateExtractByStep(m, src, s, e, k);
                                     default:
                                         return CreateMaxMinByStep(m, src, s, e, k, flag);
                                 }
                             });
    }
    if (made && AddToCanvas(std::move(made)))
        doc.MakeCurrentAgain(source);  // the open window keeps working on its source
}

}  // namespace derive
