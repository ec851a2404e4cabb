/*
 * Lets the user align a second measurement over a base one and turn the pair into a result. Open
 * stores the base and the settings before OnInitDialog fills the controls from them. From then on
 * each user edit goes through ReadControls into m_params and a change message is posted with the
 * base's id; the handler looks the base up again and lets it apply the settings. ApplyOperation
 * and OnFitting work from the same m_params and then request the end of the merge. Closing is also
 * only a request: the exit handler calls CloseMerge on the base, and nothing here deletes the
 * window itself.
 */
#include "derive/gui/CDlgMerge.h"

#include "data/CRmData.h"
#include "data/MergeWindowLinks.h"
#include "derive/Derivation.h"
#include "derive/TwoData.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/WaitCursor.h"
#include "processing/TwoDataSteps.h"
#include "processing/gui/CCalcView.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// A namespace-scope constant, so the call runs with static initialisation and needs no explicit
// caller.
const bool kOwned = InstallRmOwnedDeleter<CDlgMerge>();

// The picture of the two frames: red for the base, green for data 2.
class MergePicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Both rectangles are filled grey and overlap, so the one drawn last lies on top. At 120 by 90
    // pixels red runs from (10,10) to (100,70) and green from (20,20) to (110,80), which shows
    // data 2 displaced against the base.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int w = width(), h = height();
        p.setBrush(QColor(127, 127, 127));
        p.setPen(QPen(QColor(255, 0, 0), 1));
        p.drawRect(QRect(QPoint(10, 10), QPoint(w - 20, h - 20)));
        p.setPen(QPen(QColor(0, 255, 0), 1));
        p.drawRect(QRect(QPoint(20, 20), QPoint(w - 10, h - 10)));
    }
};

// The one conversion for all the edits, so gain, shifts, rotation and zooms are read by the same
// rule.
double Number(const QLineEdit* e)
{
    return text::AtofC(e->text().toStdString());
}

// Drops the fraction towards zero, so -3.7 gives -3. Casting a double that does not fit in 32 bits
// is undefined, so NaN, infinity and magnitudes from 2.0e9 up give 0 instead.
std::int32_t Trunc(double v)
{
    return std::isfinite(v) && std::fabs(v) < 2.0e9 ? std::int32_t(v) : 0;
}

// The overwrite: the base's in-place addition or division with the merge's
// placement (it keeps the undo copy itself). False when it cannot run (no
// frame store, or for the division no background).
bool OverwriteBase(CRmData& base, const CRmData& data2, bool division, float gain,
                   const derive::TwoDataAlignment& align)
{
    if (!base.HasFrameStore() || !data2.HasFrameStore())
        return false;
    const processing::Placement place{align.shiftX, align.shiftY, align.rotation, align.zoomX,
                                      align.zoomY};
    // Addition returns before the background test, so it also runs on measurements without a
    // background.
    if (!division) {
        processing::AddData(base, gain, data2, place);
        return true;
    }
    if (!base.m_background || !data2.m_background)
        return false;
    processing::DivideByData(base, gain, data2, place);
    return true;
}

}  // namespace

CDlgMerge::CDlgMerge(CTarqoDoc& doc, QWidget* parent)
    : CModelessWindow(doc, parent, Options{0, 0, false, true, true})
{
    setWindowTitle("Show Data Merge");
    auto* grid = new QGridLayout(this);
    m_list = new QComboBox(this);
    m_list->setObjectName("1171");
    grid->addWidget(new QLabel("Merge Data", this), 0, 0);
    grid->addWidget(m_list, 0, 1, 1, 3);
    m_backOnly = new QCheckBox("Display only back imgae of merge data", this);
    m_backOnly->setObjectName("1047");
    m_align = new QCheckBox("Align maximum value of waves.", this);
    m_align->setObjectName("1049");
    grid->addWidget(m_backOnly, 1, 0, 1, 4);
    grid->addWidget(m_align, 2, 0, 1, 4);

    auto* adjust = new QGroupBox("Adjust Control", this);
    auto* ag = new QGridLayout(adjust);
    auto* picture = new MergePicture(adjust);
    picture->setObjectName("1230");
    picture->setMinimumSize(120, 90);
    m_yBar = new QScrollBar(Qt::Vertical, adjust);
    m_yBar->setObjectName("1231");
    m_xBar = new QScrollBar(Qt::Horizontal, adjust);
    m_xBar->setObjectName("1229");
    for (QScrollBar* b : {m_xBar, m_yBar}) {
        b->setSingleStep(1);
        b->setPageStep(10);
    }
    m_y = new QLineEdit(adjust);
    m_y->setObjectName("1005");
    m_x = new QLineEdit(adjust);
    m_x->setObjectName("1169");
    ag->addWidget(picture, 0, 0);
    ag->addWidget(m_yBar, 0, 1);
    ag->addWidget(m_y, 0, 2);
    ag->addWidget(m_xBar, 1, 0);
    ag->addWidget(m_x, 2, 0);
    grid->addWidget(adjust, 3, 0, 1, 4);

    m_gain = new QLineEdit(this);
    m_gain->setObjectName("1168");
    grid->addWidget(new QLabel("Gain", this), 4, 0);
    grid->addWidget(m_gain, 4, 1);
    struct SpinRow {
        const char* label;
        QLineEdit** edit;
        const char* editId;
        std::int32_t spinId;
    };
    // One row per spin pair. The last number is the id that OnSpin uses to pick the edit and its
    // step, so a change here must be matched there.
    const SpinRow rows[] = {{"rotation", &m_rotation, "1006", 1512},
                            {"zoom X", &m_zoomX, "1007", 1513},
                            {"zoom Y", &m_zoomY, "1008", 1514}};
    int row = 5;
    for (const SpinRow& r : rows) {
        *r.edit = new QLineEdit(this);
        (*r.edit)->setObjectName(r.editId);
        auto* up = new QToolButton(this);
        up->setArrowType(Qt::UpArrow);
        up->setObjectName(QString("%1up").arg(r.spinId));
        auto* down = new QToolButton(this);
        down->setArrowType(Qt::DownArrow);
        down->setObjectName(QString("%1down").arg(r.spinId));
        grid->addWidget(new QLabel(r.label, this), row, 0);
        grid->addWidget(*r.edit, row, 1);
        grid->addWidget(up, row, 2);
        grid->addWidget(down, row, 3);
        // The lambdas outlive both the loop variable and the table, so they capture this copy of
        // the id and not the row.
        const std::int32_t id = r.spinId;
        connect(up, &QToolButton::clicked, this, [this, id] { OnSpin(id, true); });
        connect(down, &QToolButton::clicked, this, [this, id] { OnSpin(id, false); });
        ++row;
    }
    // The two radio buttons share this window as parent, which makes them mutually exclusive in
    // Qt. ApplyOperation therefore needs to look at m_create alone.
    m_overwrite = new QRadioButton("overwrite", this);
    m_overwrite->setObjectName("1226");
    m_create = new QRadioButton("new creation", this);
    m_create->setObjectName("1227");
    grid->addWidget(m_overwrite, row, 0);
    grid->addWidget(m_create, row, 1);
    ++row;
    auto* add = new QPushButton("Add", this);
    add->setObjectName("1055");
    auto* div = new QPushButton("Division", this);
    div->setObjectName("1155");
    auto* fit = new QPushButton("Output second data with fitting", this);
    fit->setObjectName("1648");
    auto* exit = new QPushButton("Merge Exit", this);
    exit->setObjectName("1");
    auto* help = new QPushButton("Help", this);
    help->setObjectName("57670");
    grid->addWidget(add, row, 0);
    grid->addWidget(div, row, 1);
    grid->addWidget(fit, row + 1, 0, 1, 2);
    grid->addWidget(exit, row + 2, 0);
    grid->addWidget(help, row + 2, 1);

    // activated comes only from a choice by the user, so filling the list or setting its index in
    // OnInitDialog does not start OnDataChange.
    connect(m_list, &QComboBox::activated, this, [this] { OnDataChange(); });
    connect(m_backOnly, &QCheckBox::clicked, this, [this](bool on) {
        m_backgroundOnly = on ? 1 : 0;
        PostChange();
    });
    connect(m_align, &QCheckBox::clicked, this, [this](bool on) {
        m_alignMaximum = on ? 1 : 0;
        PostChange();
    });
    // textEdited is sent for typing but not for setText. Code that writes these edits, such as
    // OnSpin, must call PostChange itself.
    for (QLineEdit* e : {m_gain, m_rotation, m_zoomX, m_zoomY})
        connect(e, &QLineEdit::textEdited, this, [this] { PostChange(); });
    // Typing a shift also moves the scroll bar, but only once a second measurement is chosen, as
    // ReadControls returns 0 before that.
    connect(m_x, &QLineEdit::textEdited, this, [this] {
        if (ReadControls() != 1)
            return;
        PostChange();
        m_xPos = Trunc(m_params.xShift);
        // Without the blocker the bar would call OnScroll, which writes the whole-number position
        // back into the edit: a typed 3.75 would turn into 3 under the user's hands.
        const QSignalBlocker block(m_xBar);
        m_xBar->setValue(m_xPos);
    });
    connect(m_y, &QLineEdit::textEdited, this, [this] {
        if (ReadControls() != 1)
            return;
        PostChange();
        // The bar runs opposite to the shift, because a vertical bar has its minimum at the top. A
        // y shift of 12.5 puts it at -12, above the middle.
        m_yPos = Trunc(-m_params.yShift);
        const QSignalBlocker block(m_yBar);
        m_yBar->setValue(m_yPos);
    });
    connect(m_xBar, &QScrollBar::valueChanged, this, [this](int p) { OnScroll(true, p); });
    connect(m_yBar, &QScrollBar::valueChanged, this, [this](int p) { OnScroll(false, p); });
    connect(add, &QPushButton::clicked, this, [this] { ApplyOperation(false); });
    connect(div, &QPushButton::clicked, this, [this] { ApplyOperation(true); });
    connect(fit, &QPushButton::clicked, this, [this] { OnFitting(); });
    connect(exit, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(help, &QPushButton::clicked, this, [] {
        msg::Report("Show Data Merge: choose the data to lay over the base, align it with the "
                    "shifts, rotation and zooms, then Add, Division or output it fitted.");
    });
}

CDlgMerge::~CDlgMerge() = default;

// Base, settings and flag are stored before Create because OnInitDialog reads all three.
void CDlgMerge::Open(CRmData& base, const RmMergeParams& params, std::uint8_t backgroundOnly)
{
    SetData(&base);
    m_params = params;
    m_backgroundOnly = backgroundOnly;
    Create();
}

// Brings the window to a fresh state for the current base. The choice between overwrite and new
// creation is not reset, so it carries over from an earlier use of the same object.
void CDlgMerge::OnInitDialog()
{
    CRmData* base = GetData();
    m_data2.Reset();
    m_data2Removal.Reset();
    // Cleared so that this opening can post its own exit; PostExit does nothing while the flag is
    // set.
    m_exitPosted = false;
    m_list->clear();
    // The base is left out, so it can't be merged with itself. Items carry registry ids and not
    // pointers, so a measurement removed while the list still shows it is looked up as null in
    // OnDataChange.
    for (const auto& d : Doc().GetDataList())
        if (d.get() != base)
            m_list->addItem(QString::fromStdString(d->GetName()),
                            QVariant::fromValue<qulonglong>(Doc().Registry().IdOf(d.get())));
    // Qt selects the first item added to an empty combo box. Going back to -1 keeps ReadControls
    // at 0, and so no change is posted, until the user picks data 2.
    m_list->setCurrentIndex(-1);
    setWindowTitle(QString::fromStdString("Data Merge:" + (base ? base->GetName() : "")));
    m_backOnly->setChecked(m_backgroundOnly != 0);
    m_align->setChecked(m_alignMaximum != 0);
    // A zero gain or zoom in the stored settings counts as not set and starts at 1, the neutral
    // factor.
    if (m_params.gain == 0)
        m_params.gain = 1;
    if (m_params.zoomX == 0)
        m_params.zoomX = 1;
    if (m_params.zoomY == 0)
        m_params.zoomY = 1;
    SetEdit(m_gain, m_params.gain);
    SetEdit(m_x, m_params.xShift);
    SetEdit(m_y, m_params.yShift);
    SetEdit(m_rotation, m_params.rotation);
    SetEdit(m_zoomX, m_params.zoomX);
    SetEdit(m_zoomY, m_params.zoomY);
    // The shift by scroll bar reaches half the region either way: a width of 512 gives -256 to
    // 256, and an odd 65 gives -32 to 32. Without a base the bars are fixed at 0.
    m_xHalf = base ? base->m_geometry.roiWidth / 2 : 0;
    m_yHalf = base ? base->m_geometry.roiHeight / 2 : 0;
    m_xPos = Trunc(m_params.xShift);
    m_yPos = -Trunc(m_params.yShift);
    {
        // Setting range and value would otherwise run OnScroll, which would replace a shift shown
        // as 2.50 by 2.
        const QSignalBlocker bx(m_xBar), by(m_yBar);
        m_xBar->setRange(-m_xHalf, m_xHalf);
        m_xBar->setValue(m_xPos);
        m_yBar->setRange(-m_yHalf, m_yHalf);
        m_yBar->setValue(m_yPos);
    }
    m_create->setChecked(m_newCreation == 1);
    m_overwrite->setChecked(m_newCreation != 1);
}

// Two decimals are also the working precision, since ReadControls takes the values back from the
// text: a stored rotation of 12.346 is shown, and from then on used, as 12.35.
void CDlgMerge::SetEdit(QLineEdit* edit, double value)
{
    edit->setText(QString::fromStdString(text::FormatC("%.2f", value)));
}

// m_params stays as it was when nothing is chosen, so the settings handed to Open survive until
// data 2 is picked.
std::int32_t CDlgMerge::ReadControls()
{
    if (m_list->currentIndex() < 0)
        return 0;
    m_params.gain = Number(m_gain);
    m_params.xShift = Number(m_x);
    m_params.yShift = Number(m_y);
    m_params.rotation = Number(m_rotation);
    m_params.zoomX = Number(m_zoomX);
    m_params.zoomY = Number(m_zoomY);
    m_params.SetAlignMaximum(m_alignMaximum ? 1 : 0);
    return 1;
}

// The message carries the base's id and not its pointer, so a handler that runs after the base has
// gone finds null and stops.
void CDlgMerge::Post(std::uint32_t message)
{
    const view::DataId base = GetDataId();
    Doc().Hub().Post(Doc().HubId(), {message, 1, std::intptr_t(base), nullptr});
}

void CDlgMerge::PostChange()
{
    if (ReadControls() == 1)
        Post(WM_MERGE_PARAMS_CHANGED);
}

// Several paths can ask for the end of one merge, for example the button and then the removal of
// data 2. The flag lets the first through and drops the others.
void CDlgMerge::PostExit()
{
    if (m_exitPosted)
        return;
    m_exitPosted = true;
    Post(WM_MERGE_EXIT);
}

// Data 2 is replaced only after the checks have passed; on a refusal m_data2 and its subscription
// stay as they were.
void CDlgMerge::OnDataChange()
{
    if (ReadControls() == 0)
        return;
    CRmData* base = GetData();
    CRmData* chosen =
        Doc().Registry().Find(view::DataId(m_list->currentData().value<qulonglong>()));
    if (!chosen || !base) {
        msg::Report("Error[DLG 0576]: Please Select Second Data!");
        return;
    }
    // Width and height must both match the base: 128 by 128 is refused over 128 by 64.
    if (chosen->m_geometry.roiWidth != base->m_geometry.roiWidth ||
        chosen->m_geometry.roiHeight != base->m_geometry.roiHeight) {
        msg::Report("Error[DLG 0577]: Please Select same size data!");
        return;
    }
    m_data2 = view::DataRef(Doc().Registry(), chosen);
    // The merge ends when data 2 goes.
    m_data2Removal = Doc().OnDataRemoval([this](CRmData*, view::DataId id) {
        if (id == m_data2.Id())
            PostExit();
    });
    PostChange();
}

// Works on the number shown in the edit, so typed text is the starting point. Rotation moves by 1
// and the zooms by 0.01.
void CDlgMerge::OnSpin(std::int32_t id, bool raise)
{
    QLineEdit* edit = id == 1512 ? m_rotation : id == 1513 ? m_zoomX : m_zoomY;
    const float step = id == 1512 ? 1.0f : 0.01f;
    const float v = float(Number(edit)) + (raise ? step : -step);
    if (id == 1512) {
        // A step that would leave -180 to 180 is dropped and not wrapped round: from 179.50 a
        // raise gives 180.5, so the edit keeps 179.50 and no change is posted.
        if (v < -180.0f || v > 180.0f)
            return;
        SetEdit(m_rotation, v);
    } else if (id == 1513) {
        SetEdit(m_zoomX, v);
        // Stepping zoom X sets zoom Y to the same value, which keeps the proportions. Zoom Y can
        // then be stepped alone through the last branch.
        SetEdit(m_zoomY, v);
    } else {
        SetEdit(m_zoomY, v);
    }
    PostChange();
}

// Writes the bar's whole position into the edit, where PostChange reads it back. setText sends no
// textEdited, so the edit does not move the bar in return.
void CDlgMerge::OnScroll(bool horizontal, std::int32_t position)
{
    if (horizontal) {
        m_xPos = std::clamp(position, -m_xHalf, m_xHalf);
        m_x->setText(QString::number(m_xPos));
    } else {
        m_yPos = std::clamp(position, -m_yHalf, m_yHalf);
        // The sign is turned as in the handler of the y edit: bar position 7 becomes a shift of
        // -7.
        m_y->setText(QString::number(-m_yPos));
    }
    PostChange();
}

// Data 2 comes from m_data2, not from the list's current item, so only a measurement accepted by
// OnDataChange is used. The exit is posted at the end even when no result was made.
void CDlgMerge::ApplyOperation(bool division)
{
    CRmData* base = GetData();
    CRmData* data2 = m_data2.Get();
    if (!data2 || !base) {
        msg::Report("Error[DLG 0575]: Please Select Data2!");
        return;
    }
    // Takes the edits once more, so the alignment built below matches what the window shows.
    ReadControls();
    m_newCreation = m_create->isChecked() ? 1 : 0;
    const float gain = float(m_params.gain);
    const derive::TwoDataAlignment align = derive::TwoDataAlignment::FromMerge(m_params);
    auto create = [&](CRmData& made) {
        // The result must not carry a merge of its own, so its flag and partner are cleared before
        // the pixels are computed.
        made.m_info.mergeOn = 0;
        made.m_info.mergePartner = nullptr;
        return division ? derive::CreateDivisionData(made, gain, *base, *data2, align)
                        : derive::CreateAddSubData(made, gain, *base, *data2, align);
    };
    {
        dialogs::WaitCursor wait;
        if (m_newCreation == 1) {
            // For A and B the name is "A(div)B" for a division, "A+B" for an addition and "A-B"
            // when the gain is negative, which makes the addition a subtraction.
            const std::string name =
                base->GetName() + (division ? "(div)" : gain < 0 ? "-" : "+") + data2->GetName();
            auto made = derive::RunDerivation(*base, name, derive::DescribeDataList(Doc()),
                                              [&](CRmData& m, const CRmData&) { return create(m); });
            if (made)
                derive::AddToCanvas(std::move(made));
        } else if (OverwriteBase(*base, *data2, division, gain, align)) {
            base->AddHistoryText(division ? HIST_DIV_MERGE : HIST_ADD_MERGE, gain,
                                 data2->GetPath());
            // The base's pixel data has changed in place, so its images and waves, derived from
            // the old values, have to be made again.
            base->UpdateImages();
            base->RecomputeWaves();
            // The Calculation page of the canvas this window belongs to shows
            // the base's history with its new entry.
            if (QWidget* canvas = parentWidget())
                if (auto* page = canvas->window()->findChild<CCalcView*>())
                    page->ShowHistory(base);
        }
    }
    PostExit();
}

// Here data 2 is the source, so the result takes its name from data 2 and the base is not used.
// The alignment and gain are those of the merge.
void CDlgMerge::OnFitting()
{
    CRmData* data2 = m_data2.Get();
    if (!data2) {
        msg::Report("Error[DLG 0575]: Please Select Data2!");
        return;
    }
    ReadControls();
    const float gain = float(m_params.gain);
    const derive::TwoDataAlignment align = derive::TwoDataAlignment::FromMerge(m_params);
    {
        dialogs::WaitCursor wait;
        auto made = derive::RunDerivation(*data2, data2->GetName() + "_MergeFitting",
                                          derive::DescribeDataList(Doc()),
                                          [&](CRmData& m, const CRmData& s) {
                                              m.m_info.mergeOn = 0;
                                              m.m_info.mergePartner = nullptr;
                                              return derive::CreateMergeFittedData(m, gain, s,
                                                                                   align);
                                          });
        if (made)
            derive::AddToCanvas(std::move(made));
    }
    PostExit();
}

// The button only requests the end; the window stays until the exit message has been handled.
void CDlgMerge::OnOK()
{
    PostExit();
}

void CDlgMerge::OnClose()
{
    PostExit();
}

// The subscription to data 2 is dropped first, so its callback can't act while the window is
// handling the removal of its own measurement.
void CDlgMerge::OnDataRemoved(CRmData* data)
{
    m_data2Removal.Reset();
    CModelessWindow::OnDataRemoved(data);
}

namespace derive {

// Lets a measurement drive its merge window through plain functions, without knowing the class.
// The document is captured by reference, so it must outlive the links.
void InstallMergeWindowLinks(CTarqoDoc& doc)
{
    MergeWindowLinks links;
    links.create = [&doc](QWidget* view) { return new CDlgMerge(doc, view); };
    links.isOpen = [](const CDlgMerge& w) { return w.IsOpen(); };
    links.open = [](CDlgMerge& w, CRmData& base, const RmMergeParams& params,
                    std::uint8_t backgroundOnly) { w.Open(base, params, backgroundOnly); };
    links.destroyWindow = [](CDlgMerge& w) { w.DestroyWindow(); };
    links.read = [](const CDlgMerge& w, CRmData*& partner, RmMergeParams& params,
                    std::uint8_t& backgroundOnly) {
        // The partner is null until data 2 has been accepted, and the settings are handed out as a
        // copy.
        partner = w.Data2();
        params = w.Params();
        backgroundOnly = w.BackgroundOnly();
    };
    SetMergeWindowLinks(std::move(links));
}

void InstallMergeHandlers(CTarqoDoc& doc, std::function<void(CRmData*)> redraw)
{
    // Holds its own copy of the callback, so both handlers can keep it after this function has
    // returned. Null measurements and an empty callback are skipped here, which spares the
    // handlers those tests.
    auto touch = [redraw](CRmData* d) {
        if (d && redraw)
            redraw(d);
    };
    doc.SetMessageHandler(WM_MERGE_PARAMS_CHANGED, [&doc, touch](const view::PrivateMessage& m) {
        CRmData* base = doc.Registry().Find(view::DataId(m.lParam));
        if (!base)
            return std::intptr_t(0);
        // The old partner is redrawn once it is no partner any more (no
        // green frame left behind).
        CRmData* oldPartner = base->m_info.mergePartner;
        // The partner may change in this call, which is why the old one was read before it.
        base->ApplyMergeParams();
        // Redrawn separately only when it differs; an unchanged partner gets its single redraw
        // from the next call.
        if (oldPartner != base->m_info.mergePartner)
            touch(oldPartner);
        touch(base->m_info.mergePartner);
        touch(base);
        return std::intptr_t(0);
    });
    doc.SetMessageHandler(WM_MERGE_EXIT, [&doc, touch](const view::PrivateMessage& m) {
        CRmData* base = doc.Registry().Find(view::DataId(m.lParam));
        if (!base)
            return std::intptr_t(0);
        // Data 2 is redrawn after the merge has ended, without its frame.
        CRmData* partner = base->m_info.mergePartner;
        // The partner is read before this call, since the base's link to it can't be relied on
        // once the merge is closed.
        base->CloseMerge();
        touch(partner);
        touch(base);
        return std::intptr_t(0);
    });
}

// The current measurement becomes the base, so the user has to make it current before opening the
// window.
void OnShowMergeWindow(CTarqoDoc& doc, QWidget* view)
{
    CRmData* current = doc.GetCurrentData();
    if (!current) {
        msg::Report("Please Select Base Data!");
        return;
    }
    current->OpenMergeWindow(view);
}

}  // namespace derive
