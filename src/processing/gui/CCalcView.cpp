/*
 * Builds the page of calculation controls and turns their clicks into processing steps on the
 * document's current measurement. Controls are known by number: a click looks up its handler in
 * m_handlers, so handlers can be replaced after the page is built. The single-measurement steps
 * read and check their edits, then go through RunPageStep, which runs the step, lists the new
 * history and tells the rest of the program through m_links. A choice in one of the two
 * measurement lists becomes the document's marked measurement, and the mark is dropped when the
 * lists are refilled or the page is hidden.
 */
#include "processing/gui/CCalcView.h"

#include "data/CRmData.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"
#include "platform/gui/DialogUnits.h"
#include "platform/gui/WaitCursor.h"
#include "processing/HistoryCommands.h"
#include "processing/HistoryFile.h"
#include "processing/HistoryReplay.h"
#include "processing/ProcessingSteps.h"
#include "processing/gui/CDlgLPF.h"
#include "view/CTarqoDoc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <optional>

namespace {

const char* const kHistoryFilter = "hist Files(*.hst)|*.hst|All Files(*.*)|*.*||";

// The C library's text-to-double conversion in the C locale (the numbers
// hold a point whatever the user's locale): a text that is no number reads 0.
double TextNumber(const QLineEdit* e)
{
    return text::ParseDoubleC(e->text().toLatin1().toStdString()).value_or(0.0);
}

RmHistoryEntry Entry(std::int32_t type, float p1, float p2)
{
    RmHistoryEntry e;
    e.type = type;
    e.param1 = p1;
    e.param2 = p2;
    return e;
}

// These button ids also serve as the group argument of ApplyAll, which derives the run kind, the
// source of the entries and the targets from them.
constexpr int kCalculationApplyAll = 1425, kReferenceApplyAll = 1426, kHistoryApplyAll = 1432;

// The controls EnableControls switches.
constexpr int kSwitched[] = {1058, 1060, 1056, 1059, 1057, 1371, 1182, 1185, 1425, 1186, 1153, 1155, 1158,
                             1160, 1054, 1055, 1358, 1359, 1146, 1157, 1260, 1354, 1429, 1175, 1090};

}  // namespace

// Build comes first because the later calls write into the controls it makes. The history file
// named in the profile is read here, so its Apply All can work without a new Hist Load. The
// measurement lists stay empty until showEvent fills them.
CCalcView::CCalcView(CTarqoDoc& doc, platform::Profile* profile, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_profile(profile)
{
    setObjectName("CCalcView");
    Build();
    if (m_profile) {
        const std::string name = m_profile->GetString("Tarqo", "CalcHistName", "");
        if (!name.empty())
            LoadHistoryFile(name);
    }
    OnInitDialog();
}

CCalcView::~CCalcView() = default;

void CCalcView::SetLinks(Links links)
{
    m_links = std::move(links);
}

// Replaces whatever handler Build gave this id. The click looks the handler up anew, so this works
// at any time after construction; an empty function leaves the button without effect.
void CCalcView::SetButtonHandler(int id, std::function<void()> handler)
{
    m_handlers[id] = std::move(handler);
}

// Connects a button whose result is a new measurement instead of a change in place. The maker
// receives the current measurement; when it returns null, nothing is refreshed. Otherwise
// ownership of the result moves on to RefreshNewData.
void CCalcView::SetNewDataButton(int id, NewDataMaker make)
{
    m_handlers[id] = [this, make = std::move(make)] {
        CRmData* c = Current();
        if (!c || !make)
            return;
        if (std::unique_ptr<CRmData> made = make(*c))
            RefreshNewData(std::move(made), true);
    };
}

// Null for an id that Build did not create. The widgets belong to the page as their Qt parent; the
// map merely points to them.
QPushButton* CCalcView::Button(int id) const
{
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

// Creates the controls at positions given in dialog units, then fills the handler table and
// connects the signals. The creation order is also the Tab order, so moving a line here changes
// how the keyboard walks through the page.
void CCalcView::Build()
{
    const dialogs::DialogUnits du(this);
    auto Dlu = [&du](int x, int y, int w, int h) { return du.Rect(x, y, w, h); };
    auto label = [this](const char* text, QRect r, const char* id = nullptr) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setGeometry(r);
        if (id)
            l->setObjectName(id);
        return l;
    };
    auto edit = [this](int id, QRect r) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::number(id));
        e->setGeometry(r);
        return e;
    };
    auto combo = [this](int id, QRect r, std::initializer_list<const char*> items, bool editable = false) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::number(id));
        // The height in r is not used: values such as 65 units are far taller than the closed box,
        // which gets a fixed 22 pixels.
        c->setGeometry(QRect(r.x(), r.y(), r.width(), 22));
        c->setEditable(editable);
        for (const char* i : items) c->addItem(QString::fromLatin1(i));
        return c;
    };
    auto button = [this](int id, const char* text, QRect r) {
        QPushButton* b = dialogs::MakeButton(this, id, text, r);
        m_buttons[id] = b;
        // The lambda keeps the id, not the handler, so that SetButtonHandler and SetNewDataButton
        // take effect on a button that is already connected.
        connect(b, &QPushButton::clicked, this, [this, id] {
            const auto it = m_handlers.find(id);
            if (it != m_handlers.end() && it->second)
                it->second();
        });
        return b;
    };
    auto group = [this](const char* title, QRect r) {
        auto* g = new QGroupBox(QString::fromLatin1(title), this);
        g->setGeometry(r);
        // Goes to the bottom of the stacking order; above its siblings the box would cover the
        // controls inside its frame and take their mouse clicks.
        g->lower();
    };

    label("Caluclation History", Dlu(4, 7, 59, 8));
    m_name = label("", Dlu(67, 4, 77, 12), "1007");
    m_history = new QListWidget(this);
    m_history->setObjectName("1093");
    m_history->setGeometry(Dlu(4, 18, 115, 34));
    m_history->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    button(1175, "Undo", Dlu(121, 19, 32, 14));
    button(1090, "All Clear", Dlu(121, 38, 32, 14));

    group("Calculation", Dlu(4, 55, 148, 135));
    button(1058, "DF / Fmax", Dlu(9, 65, 62, 14));
    m_dfPercent = edit(1088, Dlu(74, 65, 28, 14));
    label("%", Dlu(104, 68, 8, 8));
    button(1060, "DF / Fsp", Dlu(9, 79, 62, 14));
    m_dfspPercent = edit(1098, Dlu(74, 80, 28, 14));
    label("%", Dlu(104, 83, 8, 8));
    label("Fsp", Dlu(113, 72, 20, 8));
    m_fsp = edit(1661, Dlu(113, 80, 22, 14));
    button(1056, "Spatial Filter", Dlu(9, 92, 62, 14));
    m_spatial = combo(1094, Dlu(74, 95, 39, 65), {"3 x 3", "5 x 5", "7 x 7", "9 x 9"});
    button(1059, "Median Filter", Dlu(9, 106, 62, 14));
    m_median = combo(1097, Dlu(74, 108, 39, 70), {"3 x 3"});
    button(1057, "Cubic Filter", Dlu(9, 120, 62, 14));
    m_cubic = combo(1095, Dlu(74, 121, 39, 69), {"3 x 3"});
    button(1371, "DERIV", Dlu(9, 134, 62, 14));
    m_deriv = combo(1393, Dlu(74, 134, 39, 91), {" 3(+-1)", " 7(+-3)"}, true);
    button(1182, "HPF / LPF", Dlu(9, 147, 62, 14));
    m_lpfRatio = edit(1184, Dlu(74, 147, 41, 14));
    m_lpfRatio->setReadOnly(true);
    button(1186, "Log Scale", Dlu(9, 161, 62, 14));
    m_logScale = edit(1091, Dlu(74, 162, 28, 14));
    button(1187, "Inverse", Dlu(109, 162, 42, 14));
    button(1185, "User Function(t)", Dlu(9, 175, 62, 14));
    button(kCalculationApplyAll, "Apply All", Dlu(102, 178, 52, 13));
    button(1235, "MBRave", Dlu(126, 100, 26, 14))->hide();
    button(1233, "MBR", Dlu(130, 116, 22, 14))->hide();
    button(1234, "MoveAve", Dlu(122, 130, 31, 14))->hide();

    group("Calculation2", Dlu(4, 193, 148, 80));
    button(1153, "Add Sub", Dlu(14, 203, 72, 14));
    m_addConst = edit(1154, Dlu(95, 203, 28, 14));
    label("cnst", Dlu(125, 206, 18, 8));
    button(1155, "Division\n(Intensity)", Dlu(14, 217, 36, 18));
    button(1160, "Division2\n(Intensity)", Dlu(50, 217, 36, 18));
    m_divConst = edit(1156, Dlu(95, 219, 28, 14));
    label("cnst", Dlu(125, 222, 18, 8));
    button(1158, "Division(%)", Dlu(14, 235, 72, 14));
    m_divPercent = edit(1159, Dlu(95, 235, 28, 14));
    label("cnst", Dlu(125, 238, 18, 8));
    label("Data 2 ;", Dlu(17, 254, 28, 8));
    m_data2 = combo(1087, Dlu(45, 250, 101, 46), {});
    m_overwrite = new QRadioButton("overwrite", this);
    m_overwrite->setObjectName("1226");
    m_overwrite->setGeometry(Dlu(16, 263, 44, 10));
    m_newCreate = new QRadioButton("new create", this);
    m_newCreate->setObjectName("1227");
    m_newCreate->setGeometry(Dlu(74, 263, 50, 10));

    group("Reference", Dlu(4, 276, 148, 98));
    button(1054, "Average", Dlu(14, 287, 63, 14));
    m_refStart = label("0", Dlu(77, 287, 29, 13), "1141");
    m_refStart->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label("frm --", Dlu(107, 290, 18, 8));
    label("num", Dlu(126, 280, 18, 8));
    m_refCount = edit(1124, Dlu(126, 288, 22, 14));
    button(1055, "Selected Frame", Dlu(14, 301, 63, 14));
    m_selStart = edit(1092, Dlu(77, 301, 29, 14));
    label("frm --", Dlu(107, 304, 18, 8));
    m_selCount = edit(1125, Dlu(126, 302, 22, 14));
    m_refFile = new QCheckBox("Reference File Select", this);
    m_refFile->setObjectName("1047");
    m_refFile->setGeometry(Dlu(14, 315, 87, 10));
    m_refLabel = label("Data 2 ;", Dlu(17, 327, 28, 8), "1140");
    m_refData = combo(1096, Dlu(45, 325, 101, 46), {});
    button(1358, "Ref-Min", Dlu(14, 342, 44, 14));
    button(1359, "Ref-Max", Dlu(14, 356, 44, 14));
    m_rangeStart = edit(1089, Dlu(61, 344, 22, 12));
    label("frm --", Dlu(85, 346, 18, 8));
    m_rangeEnd = edit(1126, Dlu(105, 344, 22, 12));
    label("frm", Dlu(129, 346, 14, 8));
    button(kReferenceApplyAll, "Apply All", Dlu(103, 361, 50, 13));

    group("Remove", Dlu(4, 375, 148, 60));
    button(1146, "Drift Remove", Dlu(10, 385, 64, 14));
    button(1157, "Vibration Remove", Dlu(10, 400, 64, 14));
    button(33020, "Drift Remove2", Dlu(10, 415, 64, 14));
    button(1260, "PixelRatio Remove", Dlu(86, 385, 64, 14));
    button(1354, "Bleaching", Dlu(86, 400, 64, 14));
    button(1355, "Remove PlsNoize", Dlu(86, 415, 64, 14));
    QLabel* dimLabel = label("Dim", Dlu(99, 378, 13, 8));
    dimLabel->hide();
    dimLabel->setEnabled(false);
    m_dim = combo(1147, Dlu(115, 379, 31, 98), {" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8"});
    m_dim->hide();
    m_dim->setEnabled(false);
    button(1151, "t", Dlu(81, 388, 7, 6))->hide();

    group("History File", Dlu(4, 436, 148, 44));
    m_histFile = label("", Dlu(12, 449, 132, 11), "1431");
    button(1429, "Hist Save", Dlu(11, 463, 45, 14));
    button(1430, "Hist Load", Dlu(59, 463, 45, 14));
    button(kHistoryApplyAll, "Apply All", Dlu(106, 463, 45, 14));

    // The page's own steps and commands.
    const std::pair<int, void (CCalcView::*)()> own[] = {
        {1058, &CCalcView::OnDfOverFmax},  {1060, &CCalcView::OnDfOverFsp},
        {1371, &CCalcView::OnDeriv},       {1182, &CCalcView::OnHpfLpf},
        {1187, &CCalcView::OnInverse},     {1358, &CCalcView::OnRefMin},
        {1359, &CCalcView::OnRefMax},      {1175, &CCalcView::OnUndo},
        {1090, &CCalcView::OnAllClear},    {1429, &CCalcView::OnHistSave},
        {1430, &CCalcView::OnHistLoad},    {1425, &CCalcView::OnApplyAllCalculation},
        {1426, &CCalcView::OnApplyAllReference}, {1432, &CCalcView::OnApplyAllHistoryFile},
    };
    // fn = fn stores a copy of the member pointer in the handler, which outlives both the loop
    // variable and the local table.
    for (const auto& [id, fn] : own) m_handlers[id] = [this, fn = fn] { (this->*fn)(); };
    const std::pair<int, void (CCalcView::*)()> steps[] = {
        {1185, &CCalcView::OnUserFunction}, {1153, &CCalcView::OnAddSub},     {1155, &CCalcView::OnDivision},
        {1160, &CCalcView::OnDivision2},    {1158, &CCalcView::OnDivisionPercent},
        {1054, &CCalcView::OnRefAverage},   {1055, &CCalcView::OnRefSelectedFrame},
        {1186, &CCalcView::OnLogScale},     {1233, &CCalcView::OnMbr},      {1234, &CCalcView::OnMoveAve},
        {1235, &CCalcView::OnMbrAve},
    };
    for (const auto& [id, fn] : steps) m_handlers[id] = [this, fn = fn] { (this->*fn)(); };
    // The three kernel filters differ in history type and combo box alone, so they share
    // KernelStep.
    m_handlers[1056] = [this] { KernelStep(HIST_SPATIAL, m_spatial); };
    m_handlers[1059] = [this] { KernelStep(HIST_MEDIAN, m_median); };
    m_handlers[1057] = [this] { KernelStep(HIST_CUBIC, m_cubic); };

    // Picking a list item changes the text first and emits activated afterwards, so the index
    // wins. Typing emits just the text change and leaves -1, which OnDeriv treats as no choice.
    connect(m_deriv, &QComboBox::editTextChanged, this, [this] { m_derivChoice = -1; });
    connect(m_deriv, &QComboBox::activated, this, [this](int index) { m_derivChoice = index; });
    // The handlers of the radio buttons and the check box hang on clicked, which setChecked does
    // not emit. Setting their state from code, as OnInitDialog and RefreshForSelection do,
    // therefore neither changes m_resultMode nor drops the mark.
    connect(m_overwrite, &QRadioButton::clicked, this, [this] {
        m_resultMode = 0;
        UpdateTwoDataButtons();
    });
    connect(m_newCreate, &QRadioButton::clicked, this, [this] {
        m_resultMode = 1;
        UpdateTwoDataButtons();
    });
    connect(m_refFile, &QCheckBox::clicked, this, [this](bool on) {
        m_refData->setEnabled(on);
        m_refLabel->setEnabled(on);
        if (!on)
            RemoveMark();
    });
    // activated comes from the user's choice alone; refilling the lists or calling
    // setCurrentIndex(-1) marks nothing.
    connect(m_data2, &QComboBox::activated, this, [this] { OnPartnerChosen(m_data2, false); });
    connect(m_refData, &QComboBox::activated, this, [this] { OnPartnerChosen(m_refData, true); });
    setMinimumSize(Dlu(0, 0, 159, 487).size());
}

// Sets the starting state and default numbers. The controls start disabled because no measurement
// is shown yet; RefreshDataLists enables them once there is a current one.
void CCalcView::OnInitDialog()
{
    EnableControls(false);
    m_dfPercent->setText("25.0");
    m_dfspPercent->setText("25.0");
    m_fsp->setText("3000");
    m_addConst->setText("-1.0");
    m_divConst->setText("1.0");
    m_divPercent->setText("1.0");
    m_lpfRatio->setText(QString::asprintf("%.2f", double(m_lowPassRatio)));
    m_refCount->setText("20");
    m_selStart->setText("2");
    m_selCount->setText("8");
    m_logScale->setText("100");
    for (QComboBox* c : {m_spatial, m_cubic, m_median, m_deriv}) c->setCurrentIndex(0);
    // Set after the selection above, since a text change in this box resets the choice to -1.
    m_derivChoice = 0;
    m_dim->setCurrentIndex(3);
    m_refFile->setChecked(false);
    m_refData->setEnabled(false);
    m_refLabel->setEnabled(false);
    (m_resultMode == 1 ? m_newCreate : m_overwrite)->setChecked(true);
    // ApplyAll looks at this label before a history file run: while it is empty, that button does
    // nothing.
    m_histFile->setText(
        QString::fromStdString(m_profile ? m_profile->GetString("Tarqo", "CalcHistName", "") : ""));
}

// Accepts decimal digits with blanks around them; an empty text, a sign, a point or a value above
// 4294967295 gives none. The 32 bits are then read as signed, so "2147483648" comes back as
// -2147483648 and callers must expect negative results.
std::optional<std::int32_t> CCalcView::UnsignedNumber(const QLineEdit* edit)
{
    const QByteArray t = edit->text().trimmed().toLatin1();
    if (t.isEmpty())
        return std::nullopt;
    std::uint64_t v = 0;
    for (const char ch : t) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        v = v * 10 + std::uint64_t(ch - '0');
        // Testing after each digit keeps v below 2^32 before the next multiplication by ten, so
        // the 64-bit value cannot overflow however long the text is.
        if (v > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return std::int32_t(std::uint32_t(v));
}

CRmData* CCalcView::Current() const
{
    return m_doc.GetCurrentData();
}

// Switches the buttons of kSwitched together. Disabling also empties the name and the history
// list; enabling ends with UpdateTwoDataButtons, which must follow the loop because the loop has
// just enabled the two-measurement buttons without regard to their own conditions.
void CCalcView::EnableControls(bool enable)
{
    for (int id : kSwitched)
        if (QPushButton* b = Button(id))
            b->setEnabled(enable);
    if (!enable) {
        m_name->clear();
        m_history->clear();
    } else {
        UpdateTwoDataButtons();
    }
}

// Shows the name and history texts of d, or an empty disabled page for null. Runs after every
// change of the history so that the list and the button states agree with it.
void CCalcView::ShowHistory(CRmData* d)
{
    m_history->clear();
    if (!d) {
        EnableControls(false);
        m_name->clear();
        return;
    }
    // Must come before the single states below, because it enables Undo, All Clear and DF / Fmax
    // unconditionally.
    EnableControls(true);
    m_name->setText(QString::fromLatin1(d->GetName().c_str()));
    for (const auto& e : d->m_history) m_history->addItem(QString::fromLatin1(e->GetText().c_str()));
    const bool any = !d->m_history.empty();
    Button(1090)->setEnabled(any);
    // Undo needs both a history entry and a valid undo copy; after a step that left no valid copy
    // the list is filled but the button stays off.
    Button(1175)->setEnabled(any && d->m_undoValid == 1);
    // DF / Fmax is offered while the stored Fmax is 0, so a measurement that already has one
    // cannot get the step again from this button.
    Button(1058)->setEnabled(d->m_info.fmax == 0);
}

// Fills both measurement lists anew from the document and resets the frame numbers to the current
// measurement's range. Earlier choices in the lists are lost, so the mark that came from them is
// removed at the end.
void CCalcView::RefreshDataLists()
{
    if (CRmData* c = Current()) {
        EnableControls(true);
        ShowHistory(c);
        m_refStart->setText("0");
        m_selStart->setText("0");
        m_rangeStart->setText("0");
        // Frames count from 0: a measurement of 100 frames ends at 99.
        m_rangeEnd->setText(QString::number(c->GetFrameCount() - 1));
    } else {
        EnableControls(false);
    }
    m_data2->clear();
    m_refData->clear();
    for (const auto& d : m_doc.GetDataList()) {
        const QString name = QString::fromLatin1(d->GetName().c_str());
        m_data2->addItem(name);
        m_refData->addItem(name);
    }
    // An empty combo box selects the first item added to it. Index -1 undoes that, so that no
    // measurement appears chosen while none is marked.
    m_data2->setCurrentIndex(-1);
    m_refData->setCurrentIndex(-1);
    RemoveMark();
}

// The lighter refresh for a change of the current measurement: the history and frame numbers
// follow it, while the items and choices of the two measurement lists stay.
void CCalcView::RefreshForSelection()
{
    CRmData* c = Current();
    if (!c) {
        EnableControls(false);
        return;
    }
    EnableControls(true);
    ShowHistory(c);
    m_refStart->setText("0");
    m_selStart->setText("0");
    m_refFile->setChecked(false);
    m_refData->setEnabled(false);
    m_rangeStart->setText("0");
    m_rangeEnd->setText(QString::number(c->GetFrameCount() - 1));
}

// The document gets its current measurement before the link runs, so the listener finds c already
// set.
void CCalcView::RefreshAfterStep(CRmData* c)
{
    m_doc.SetCurrentData(c);
    if (m_links.afterStep)
        m_links.afterStep(c);
}

// The common path of the single-measurement steps: the parameters travel in a temporary history
// entry to RunStep. Any result other than Done leaves the history list and the other views as they
// are.
void CCalcView::RunPageStep(std::int32_t type, float p1, float p2)
{
    CRmData* c = Current();
    if (!c)
        return;
    // Declared outside the block so that the wait cursor object is gone before RefreshAfterStep
    // starts.
    processing::StepResult r;
    {
        dialogs::WaitCursor wait;
        r = processing::RunStep(*c, Entry(type, p1, p2));
        if (r == processing::StepResult::Done)
            ShowHistory(c);
    }
    if (r == processing::StepResult::Done)
        RefreshAfterStep(c);
}

// The percentage must not be negative. A text that is no number reads as 0 and passes this check.
void CCalcView::OnDfOverFmax()
{
    if (!Current())
        return;
    const float p = float(TextNumber(m_dfPercent));
    if (p < 0) {
        msg::Report("Error[CALC 0400] : dF/F Parameter Error!");
        return;
    }
    RunPageStep(HIST_DF_FMAX, p);
}

void CCalcView::OnDfOverFsp()
{
    if (!Current())
        return;
    const float p = float(TextNumber(m_dfspPercent));
    // Letters in the Fsp edit are refused like a negative value (they would
    // run dF/F with Fsp 0, which zeroes the data).
    const std::optional<std::int32_t> f = UnsignedNumber(m_fsp);
    // The test for a negative Fsp is needed although the edit takes no sign: numbers from
    // 2147483648 up come back negative from UnsignedNumber.
    if (p < 0 || !f || *f < 0) {
        msg::Report("Error[CALC 0400] : dF/F Parameter Error!");
        return;
    }
    RunPageStep(HIST_DF_FSP, p, float(*f));
}

void CCalcView::KernelStep(std::int32_t type, QComboBox* kernel)
{
    if (!Current() || kernel->currentIndex() < 0)
        return;
    // Reads the leading number of the item text and stops at the blank: "5 x 5" gives 5. A new
    // item must therefore start with its kernel size.
    const int k = std::atoi(kernel->currentText().toLatin1().constData());
    RunPageStep(type, float(k));
}

// Passes the half width of the derivative, not the number of frames: the second item, 7(+-3),
// gives 3, everything else 1.
void CCalcView::OnDeriv()
{
    if (!Current())
        return;
    // Typed text counts as no choice: half-width 1.
    const int h = m_derivChoice == 1 && m_deriv->currentText() == m_deriv->itemText(1) ? 3 : 1;
    RunPageStep(HIST_DERIV, float(h));
}

// Shared by Ref-Min and Ref-Max, which differ in type and message. The start must lie strictly
// before the end: 5 and 6 run, 5 and 5 show the message.
void CCalcView::RangeStep(std::int32_t type, const char* message)
{
    if (!Current())
        return;
    const auto s = UnsignedNumber(m_rangeStart), e = UnsignedNumber(m_rangeEnd);
    if (!s || !e || *s >= *e) {
        msg::Report(message);
        return;
    }
    RunPageStep(type, float(*s), float(*e));
}

void CCalcView::OnRefMin()
{
    RangeStep(HIST_REF_MIN, "Error[CALC 0425]: Start-End frame no error!");
}

void CCalcView::OnRefMax()
{
    RangeStep(HIST_REF_MAX, "Error[CALC 0426]:  Start-End frame no error!");
}

void CCalcView::OnInverse()
{
    RunPageStep(HIST_INVERSE, 0);
}

// Runs the filter with the ratio accepted in the dialog, not the one in the edit. The edit is
// read-only and supplies the starting value; it is rewritten after each accepted dialog, so the
// next one opens with the last ratio.
void CCalcView::OnHpfLpf()
{
    CRmData* c = Current();
    if (!c)
        return;
    const double r = TextNumber(m_lpfRatio);
    if (r <= 0 || r >= 1) {
        msg::Report("Error[CALC 0424]:Low Pass Parameter Error!");
        return;
    }
    CDlgLPF dialog(c, this);
    // The dialog works in whole percent. Adding 0.5 rounds: 0.29 * 100 is slightly below 29 in
    // double precision and would be cut to 28.
    dialog.m_weight = std::int32_t(r * 100 + 0.5);
    dialog.m_mode = 0;
    // A link, when set, runs the dialog in place of exec and must return the same result codes.
    const int result = m_links.runLpfDialog ? m_links.runLpfDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return;
    m_lowPassRatio = float(dialog.m_weight) / 100.0f;
    m_lpfRatio->setText(QString::asprintf("%.3f", double(m_lowPassRatio)));
    RunPageStep(dialog.m_mode == 0 ? HIST_LOW_PASS : HIST_HIGH_PASS, m_lowPassRatio);
}

// When nothing could be undone, neither the list nor the other views are refreshed.
void CCalcView::OnUndo()
{
    CRmData* c = Current();
    if (!c || !processing::UndoLastStep(*c))
        return;
    ShowHistory(c);
    RefreshAfterStep(c);
}

void CCalcView::OnAllClear()
{
    CRmData* c = Current();
    if (!c)
        return;
    bool cleared;
    {
        dialogs::WaitCursor wait;
        cleared = processing::AllClear(*c);
        // The list is renewed whatever AllClear returned, whereas the other views hear of it just
        // when the data were cleared.
        ShowHistory(c);
    }
    if (cleared)
        RefreshAfterStep(c);
}

void CCalcView::OnHistSave()
{
    CRmData* c = Current();
    if (!c)
        return;
    const std::string def = processing::DefaultHistoryFileName(c->GetPath());
    // An empty path stands for a cancelled dialog, whether it comes from the link or from the file
    // dialog.
    const std::string path = m_links.askSavePath
                                 ? m_links.askSavePath(def)
                                 : filedialog::AskSaveFileName("hst", def, kHistoryFilter).value_or(std::string());
    if (path.empty())
        return;
    std::vector<RmHistoryEntry> entries;
    // The measurement holds its entries through pointers; the file writer takes plain values, so
    // they are copied.
    for (const auto& e : c->m_history) entries.push_back(*e);
    processing::WriteHistoryFile(path, entries);  // a file that cannot be written: silent
}

// Clears first, so a file that cannot be read leaves no entries instead of those of the previous
// file.
void CCalcView::LoadHistoryFile(const std::string& path)
{
    m_loadedHistory.clear();
    if (auto entries = processing::ReadHistoryFile(path))
        m_loadedHistory = std::move(*entries);
}

// Shows the content of the chosen file and takes it over after OK. Until then the label, the
// profile and the loaded entries stay untouched, so an unreadable file or Cancel keeps the
// previous history file in use.
void CCalcView::OnHistLoad()
{
    const std::string path = m_links.askOpenPath
                                 ? m_links.askOpenPath()
                                 : filedialog::AskOpenFileName("hst", kHistoryFilter).value_or(std::string());
    if (path.empty())
        return;
    const auto entries = processing::ReadHistoryFile(path);
    if (!entries)
        return;
    if (msg::Show(processing::HistoryFileText(*entries), msg::Buttons::OkCancel, std::nullopt,
                  msg::Icon::Information) != msg::Answer::Ok)
        return;
    m_histFile->setText(QString::fromStdString(path));
    if (m_profile)
        m_profile->WriteString("Tarqo", "CalcHistName", path);
    // Reads the file a second time; the entries above served the preview text.
    LoadHistoryFile(path);
}

// Replays a list of entries on the checked measurements, one after the other. The Calculation and
// Reference groups take the entries from the current measurement and therefore need one; the
// history file group takes the loaded entries and also works without a current measurement.
void CCalcView::ApplyAll(int group)
{
    CRmData* c = Current();
    if (group != kHistoryApplyAll && !c)
        return;
    if (group == kHistoryApplyAll && m_histFile->text().isEmpty())
        return;
    // Called before m_selected is read below, so that the link can bring the flags up to date.
    if (m_links.storeCheckStates)
        m_links.storeCheckStates();
    dialogs::WaitCursor wait;
    const processing::RunKind kind = group == kCalculationApplyAll ? processing::RunKind::ApplyAllCalculation
                                     : group == kReferenceApplyAll ? processing::RunKind::ApplyAllReference
                                                                   : processing::RunKind::ApplyAllHistoryFile;
    std::vector<RmHistoryEntry> entries;
    if (group == kHistoryApplyAll)
        entries = m_loadedHistory;
    else
        for (const auto& e : c->m_history) entries.push_back(*e);
    // The targets are collected before the first run, so the document's list is not being walked
    // while the loop changes the current measurement and calls the link. The current measurement
    // is left out when it is the source of the entries; with a history file it is treated like the
    // others.
    std::vector<CRmData*> targets;
    for (const auto& d : m_doc.GetDataList())
        if (d->m_selected == 1 && (group == kHistoryApplyAll || d.get() != c))
            targets.push_back(d.get());
    for (CRmData* d : targets) {
        processing::ApplyHistory(*d, entries, kind, group == kHistoryApplyAll ? nullptr : c);
        m_doc.SetCurrentData(d);
        if (m_links.refreshCurrentData)
            m_links.refreshCurrentData(d);
    }
    // The loop made each target current in turn. The source becomes current again for the first
    // two groups; after a history file run the last target stays current, which is why its history
    // is shown below.
    if (group != kHistoryApplyAll)
        m_doc.SetCurrentData(c);
    if (m_links.refreshCanvas)
        m_links.refreshCanvas();
    if (group == kHistoryApplyAll)
        ShowHistory(Current());
}

void CCalcView::OnApplyAllCalculation()
{
    ApplyAll(kCalculationApplyAll);
}

void CCalcView::OnApplyAllReference()
{
    ApplyAll(kReferenceApplyAll);
}

void CCalcView::OnApplyAllHistoryFile()
{
    ApplyAll(kHistoryApplyAll);
}

// Finds the chosen measurement by name and marks it in the document. If two share a name, the
// first in the document's list is taken; if the name is no longer there, the old mark stays.
void CCalcView::OnPartnerChosen(QComboBox* combo, bool reference)
{
    const std::string name = combo->currentText().toLatin1().toStdString();
    CRmData* found = nullptr;
    for (const auto& d : m_doc.GetDataList())
        if (d->GetName() == name) {
            found = d.get();
            break;
        }
    if (!found)
        return;
    if (reference) {
        m_refStart->setText("0");
        m_selStart->setText("0");
    }
    // Fetched before the mark moves, because the listener gets both the old and the new
    // measurement.
    CRmData* before = m_doc.GetMarkedData();
    m_doc.SetMarkedData(found);
    if (m_links.markChanged)
        m_links.markChanged(before, found);
}

// Tells the listener even if nothing was marked, so markChanged must cope with null for both
// arguments.
void CCalcView::RemoveMark()
{
    CRmData* before = m_doc.GetMarkedData();
    m_doc.SetMarkedData(nullptr);
    if (m_links.markChanged)
        m_links.markChanged(before, nullptr);
}

void CCalcView::OnEraseModeChanged(bool eraseModeOn)
{
    CRmData* c = Current();
    if (!c)
        return;
    if (eraseModeOn) {
        processing::EnterEraseMode(*c);
        return;
    }
    // The list is renewed just when LeaveEraseMode reports true; entering the mode does not touch
    // it.
    if (processing::LeaveEraseMode(*c))
        ShowHistory(c);
}

// Refilling on each show picks up measurements that came or went while the page was hidden.
void CCalcView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RefreshDataLists();
}

// The mark belongs to the choice made on this page, so it does not outlast the page's being
// visible.
void CCalcView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    RemoveMark();
}
