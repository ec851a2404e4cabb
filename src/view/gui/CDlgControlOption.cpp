/*
 * Shows the display options of one measurement record and writes each change straight into that
 * record. ShowOptions binds the record and geometry and fills the controls; until both are set,
 * the option handlers return without effect. A click or "set" button changes the record first and
 * then calls Notify, so the listener already sees the new state. The handlers do not update
 * dependent controls themselves: that happens when ShowOptions is called again. The window only
 * borrows the two pointers, so they must stay valid until the next ShowOptions call.
 */
#include "view/gui/CDlgControlOption.h"

#include "data/RmRecords.h"
#include "platform/gui/DialogKeys.h"
#include "view/DisplayOptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace opt = view::options;

CDlgControlOption::CDlgControlOption(QWidget* parent) : QDialog(parent)
{
    dialogs::IgnoreEnterEsc(*this);
    setWindowTitle("Setup display option");
    setModal(false);
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Adds a check box across all four columns and moves on to the next row.
    auto box = [&](const char* text) {
        auto* b = new QCheckBox(text, this);
        grid->addWidget(b, row++, 0, 1, 4);
        return b;
    };
    // Builds a row of optional check box, edit, unit label and "set" button. The pointers are
    // passed by reference so that the members themselves are filled in. A null text leaves out the
    // check box and sets its pointer to null.
    auto setRow = [&](QCheckBox*& fix, const char* text, QLineEdit*& edit, QLabel*& label,
                      const char* unit, QPushButton*& set) {
        fix = text ? new QCheckBox(text, this) : nullptr;
        edit = new QLineEdit(this);
        label = new QLabel(unit, this);
        set = new QPushButton("set", this);
        if (fix)
            grid->addWidget(fix, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(label, row, 2);
        grid->addWidget(set, row, 3);
        ++row;
    };
    xUnit = box("display the unit of X-axis");
    setRow(fixTimeSpan, "fix the unit of X-axis in", timeSpanEdit, timeSpanLabel, "msec/div.",
           timeSpanSet);
    xLower = box("display position under x axis a little more. ");
    yUnit = box("display the unit of Y-axis");
    setRow(fixYUnit, "fix the unit of Y-axis in", yUnitEdit, yUnitLabel, "%/div.", yUnitSet);
    thresholdLine = box("display the threshold line.");
    // Receives the null check box pointer of the two rows that have none.
    QCheckBox* none = nullptr;
    setRow(none, nullptr, thresholdEdit, thresholdLabel, "%.", thresholdSet);
    fixTable = new QCheckBox("fix the max(min) of table", this);
    grid->addWidget(fixTable, row++, 0, 1, 4);
    setRow(none, nullptr, tableTopEdit, tableTopLabel, "%.", tableTopSet);
    normalisedNote = new QLabel("( only for normalized data [dF/Fmax] )", this);
    grid->addWidget(normalisedNote, row++, 0, 1, 4);
    colorBar = box("display the bar of color table.");
    frameLine = box("display the current frame line.");
    valueShown = box("display the current data value.");
    onePixel = new QRadioButton("1 pixel value", this);
    filtered = new QRadioButton("wave-filtered value", this);
    // Makes the two radio buttons exclusive, since they are two states of a single bit.
    auto* group = new QButtonGroup(this);
    group->addButton(onePixel);
    group->addButton(filtered);
    // The row is not advanced here, so the second radio button lands beside the first.
    grid->addWidget(onePixel, row, 1);
    grid->addWidget(filtered, row++, 2, 1, 2);
    zeroBottom = box("The position of y=0 line is done most below. ");
    timeUnder = box("display time under the image. (Instead of frame No. )");
    pointerLine = box("display the pointer line.");
    pixelCount = box("display the number of pixels that exceeds the threshold.  ");
    grid->addWidget(new QLabel("( only when [interpolation]=off & [real]=off )", this), row++, 0,
                    1, 4);
    applyAllButton = new QPushButton("Apply All", this);
    closeButton = new QPushButton("Close", this);
    grid->addWidget(applyAllButton, row, 0);
    grid->addWidget(closeButton, row, 3);

    // Each switch writes its field and announces the change.
    auto flagBox = [this](QCheckBox* b, auto field) {
        connect(b, &QCheckBox::clicked, this, [this, b, field] {
            if (!Bound())
                return;
            m_record->*field = b->isChecked() ? 1 : 0;
            Notify();
        });
    };
    flagBox(xUnit, &RmInfoBlock::xScale);
    flagBox(xLower, &RmInfoBlock::xScaleLower);
    flagBox(yUnit, &RmInfoBlock::yScale);
    flagBox(thresholdLine, &RmInfoBlock::thresholdLine);
    flagBox(colorBar, &RmInfoBlock::showColorBar);
    flagBox(frameLine, &RmInfoBlock::frameLine);
    flagBox(timeUnder, &RmInfoBlock::timeLine);
    flagBox(pointerLine, &RmInfoBlock::pointerLine);
    // The same pattern for options that ShowOptions reads as single bits of divFlags, where the
    // neighbouring bits carry other options.
    auto bitBox = [this](QCheckBox* b, opt::Flag bit) {
        connect(b, &QCheckBox::clicked, this, [this, b, bit] {
            if (!Bound())
                return;
            opt::SetDisplayFlag(*m_record, bit, b->isChecked());
            Notify();
        });
    };
    bitBox(fixTimeSpan, opt::kFixedTimeSpan);
    bitBox(fixYUnit, opt::kFixedYUnit);
    bitBox(pixelCount, opt::kPixelCount);
    connect(valueShown, &QCheckBox::clicked, this, [this] {
        if (!Bound())
            return;
        // SetValueBit takes a bit number, while ShowOptions tests masks: bit 0 is mask 1 (value
        // shown) and bit 1 is mask 2 (filtered). A dispVal of 3 therefore means a shown, filtered
        // value, and 1 a shown single-pixel value.
        opt::SetValueBit(*m_record, 0, valueShown->isChecked());
        Notify();
    });
    connect(onePixel, &QRadioButton::clicked, this, [this] {
        if (!Bound())
            return;
        opt::SetValueBit(*m_record, 1, false);
        Notify();
    });
    connect(filtered, &QRadioButton::clicked, this, [this] {
        if (!Bound())
            return;
        opt::SetValueBit(*m_record, 1, true);
        Notify();
    });
    connect(zeroBottom, &QCheckBox::clicked, this, [this] {
        if (!Bound())
            return;
        opt::SetZeroAtBottom(*m_record, zeroBottom->isChecked());
        Notify();
    });
    connect(fixTable, &QCheckBox::clicked, this, [this] { OnFixTable(); });
    connect(timeSpanSet, &QPushButton::clicked, this, [this] { OnSetTimeSpan(); });
    connect(yUnitSet, &QPushButton::clicked, this, [this] { OnSetYUnit(); });
    connect(thresholdSet, &QPushButton::clicked, this, [this] { OnSetThreshold(); });
    connect(tableTopSet, &QPushButton::clicked, this, [this] { OnSetTableTop(); });
    // Needs no bound record, because the work is left entirely to the owner's callback.
    connect(applyAllButton, &QPushButton::clicked, this, [this] {
        if (applyAll)
            applyAll();
    });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

// Runs the callback directly inside the click handler. The callback may call ShowOptions and so
// reload the controls before the handler returns.
void CDlgControlOption::Notify()
{
    if (changed)
        changed();
}

// Filling the controls does not write back to the record, because setChecked and setText do not
// emit the signals connected here. If either pointer is null the window stays unbound and the
// controls keep their last contents.
void CDlgControlOption::ShowOptions(RmInfoBlock* record, RmGeometry* geometry)
{
    // Holds off the time span and Y unit setters until the edits contain this record's texts.
    m_loaded = false;
    m_record = record;
    m_geometry = geometry;
    if (!Bound())
        return;
    const RmInfoBlock& r = *record;
    timeUnder->setChecked(r.timeLine != 0);
    xUnit->setChecked(r.xScale != 0);
    colorBar->setChecked(r.showColorBar != 0);
    frameLine->setChecked(r.frameLine != 0);
    xLower->setChecked(r.xScaleLower != 0);
    yUnit->setChecked(r.yScale != 0);
    thresholdLine->setChecked(r.thresholdLine != 0);
    pointerLine->setChecked(r.pointerLine != 0);
    zeroBottom->setChecked(r.unsignedDisplay != 0);
    valueShown->setChecked((r.dispVal & 1) != 0);
    // Both buttons are set because the checked button of an exclusive pair cannot be cleared
    // directly; checking the other one clears it.
    filtered->setChecked((r.dispVal & 2) != 0);
    onePixel->setChecked((r.dispVal & 2) == 0);
    pixelCount->setChecked((r.divFlags & 8) != 0);

    const opt::OptionTexts t = opt::ShowOptions(r);
    yUnitEdit->setText(QString::fromStdString(t.yUnit));
    timeSpanEdit->setText(QString::fromStdString(t.timeSpan));
    // Bit 0 fixes the Y unit and bit 1 the time span, so a divFlags of 2 enables only the time
    // span row.
    const bool fixedY = (r.divFlags & 1) != 0, fixedX = (r.divFlags & 2) != 0;
    fixYUnit->setChecked(fixedY);
    // The casts give the braced list one common element type, which the loop needs.
    for (QWidget* w : {static_cast<QWidget*>(yUnitEdit), static_cast<QWidget*>(yUnitLabel),
                       static_cast<QWidget*>(yUnitSet)})
        w->setEnabled(fixedY);
    fixTimeSpan->setChecked(fixedX);
    for (QWidget* w : {static_cast<QWidget*>(timeSpanEdit), static_cast<QWidget*>(timeSpanLabel),
                       static_cast<QWidget*>(timeSpanSet)})
        w->setEnabled(fixedX);

    // These controls apply only when the record has percentage values; the table top row below
    // also needs its own flag.
    for (QWidget* w : {static_cast<QWidget*>(thresholdEdit), static_cast<QWidget*>(thresholdSet),
                       static_cast<QWidget*>(thresholdLabel), static_cast<QWidget*>(normalisedNote),
                       static_cast<QWidget*>(fixTable)})
        w->setEnabled(t.percentRows);
    fixTable->setChecked(t.percentRows && t.tableRow);
    for (QWidget* w : {static_cast<QWidget*>(tableTopEdit), static_cast<QWidget*>(tableTopLabel),
                       static_cast<QWidget*>(tableTopSet)})
        w->setEnabled(t.percentRows && t.tableRow);
    // Otherwise the two edits keep their earlier text, but disabled.
    if (t.percentRows) {
        thresholdEdit->setText(QString::fromStdString(t.threshold));
        tableTopEdit->setText(QString::fromStdString(t.tableTop));
    }
    m_loaded = true;
}

// Switches the listed controls together. The Close button is left out and keeps working, and
// fixTable with its row is left to ShowOptions. Enabling also turns on the fixed-unit rows
// whatever their check boxes say; a later ShowOptions call sets them by the record again.
void CDlgControlOption::EnableControls(bool enable)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             timeUnder, xUnit, colorBar, frameLine, xLower, yUnit, thresholdLine, pointerLine,
             zeroBottom, onePixel, filtered, fixYUnit, yUnitEdit, yUnitLabel, fixTimeSpan,
             timeSpanEdit, timeSpanLabel, valueShown, timeSpanSet, yUnitSet, thresholdEdit,
             thresholdSet, thresholdLabel, normalisedNote, pixelCount, applyAllButton})
        w->setEnabled(enable);
}

void CDlgControlOption::OnSetTimeSpan()
{
    if (!m_loaded || !Bound())
        return;
    // Notifies only when the text was accepted. Setting the time span also needs the geometry,
    // which is why Bound requires both pointers.
    if (opt::SetTimeSpan(*m_record, *m_geometry, timeSpanEdit->text().toStdString()))
        Notify();
}

void CDlgControlOption::OnSetYUnit()
{
    if (!m_loaded || !Bound())
        return;
    if (opt::SetYUnit(*m_record, yUnitEdit->text().toStdString()))
        Notify();
}

void CDlgControlOption::OnSetThreshold()
{
    // Bound is tested first, so the record is not dereferenced while it is null.
    if (Bound() && opt::SetThresholdPercent(*m_record, thresholdEdit->text().toStdString()))
        Notify();
}

void CDlgControlOption::OnSetTableTop()
{
    if (Bound() && opt::SetTableTopPercent(*m_record, tableTopEdit->text().toStdString()))
        Notify();
}

// Fixing the table needs a nonzero fmax. With fmax at 0 the flag is cleared even though the box
// was just checked, and the box follows at the next ShowOptions.
void CDlgControlOption::OnFixTable()
{
    if (!Bound())
        return;
    if (fixTable->isChecked() && m_record->fmax != 0) {
        opt::SetDisplayFlag(*m_record, opt::kFixedTable, true);
        // Applies the percentage already in the edit, so the switch takes effect with the value
        // the user sees.
        OnSetTableTop();
    } else {
        opt::SetDisplayFlag(*m_record, opt::kFixedTable, false);
    }
    Notify();
}

void CDlgControlOption::closeEvent(QCloseEvent* event)
{
    // Qt handles the event first, so the owner hears of the closing only after that.
    QDialog::closeEvent(event);
    if (closed)
        closed();
}
