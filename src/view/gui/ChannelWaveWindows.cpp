/*
 * Lets the user add analog and ADC waves to the current measurement and adjust how its analog
 * waves are scaled. RegisterChannelWaveCommands binds two commands that follow one path: check the
 * measurement, run a modal choice dialog, add the chosen waves, then render, repaint and mark the
 * canvas modified. CDlgAnaDetail works without that path: SetData gives it a measurement,
 * ShowAnalogSettings loads the controls from it, and each later change is written straight into
 * the measurement before the changed callback runs. Redrawing after such a change is left to
 * whoever sets the callbacks.
 */
#include "view/gui/ChannelWaveWindows.h"

#include "app/CommandTable.h"
#include "data/CRmData.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogKeys.h"
#include "view/ChannelWaves.h"
#include "view/GainScales.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/ScrollBarActions.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

using view::control::CodeOfAction;
using view::control::ScrollCode;

namespace {

// The dialog is the parent of the box and deletes it. The two connections give exec its Accepted
// or Rejected result, which the commands test.
QDialogButtonBox* OkCancel(QDialog* d)
{
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return b;
}

}  // namespace

// ---- choice dialogs ---------------------------------------------------------------------------

CDlgAnalogWave::CDlgAnalogWave(int channelCount, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("External Wave Display");
    list = new QListWidget(this);
    // Labels count from 1 while list rows count from 0; Channel() makes up the difference.
    for (int i = 1; i <= channelCount; ++i) list->addItem(QString(" channel %1").arg(i));
    if (channelCount > 0)
        list->setCurrentRow(0);
    allBox = new QCheckBox("all disp", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Channel No.", this));
    layout->addWidget(list);
    layout->addWidget(allBox);
    layout->addWidget(OkCancel(this));
}

int CDlgAnalogWave::Channel() const
{
    // Row 2 gives channel 3. Without a selected row currentRow() is -1 and the result is 0, so an
    // empty selection cannot be mistaken for the -1 of "all disp".
    return allBox->isChecked() ? -1 : list->currentRow() + 1;
}

CDlgADC_Wave::CDlgADC_Wave(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("ADC Wave Display");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("For ADC / DAC Expanding Unit", this), 0, 0, 1, 8);
    grid->addWidget(new QLabel("ADC Input ", this), 1, 0, 1, 8);
    for (int i = 0; i < 8; ++i) {
        inputs[i] = new QCheckBox(QString::number(i + 1), this);
        grid->addWidget(inputs[i], 2, i);
    }
    grid->addWidget(OkCancel(this), 3, 0, 1, 8);
}

void CDlgADC_Wave::Flags(bool out[8]) const
{
    for (int i = 0; i < 8; ++i) out[i] = inputs[i]->isChecked();
}

// ---- the analog detail window -----------------------------------------------------------------

CDlgAnaDetail::CDlgAnaDetail(QWidget* parent) : QDialog(parent)
{
    dialogs::IgnoreEnterEsc(*this);
    setWindowTitle("Analog Wave Detail Set");
    setModal(false);
    unitList = new QComboBox(this);
    // The entries of both lists must stay in the order of the stored codes, because the chosen
    // index is written unchanged to unitFlag or rangeCode.
    for (const char* u : view::channels::kUnits) unitList->addItem(u);
    rangeList = new QComboBox(this);
    for (const char* r : view::channels::kInputRanges) rangeList->addItem(r);
    preampEdit = new QLineEdit(this);
    auto* set = new QPushButton("set", this);
    gainBar = new QScrollBar(Qt::Vertical, this);
    // These are bar positions, not gains. GetPosForAnalogGain and GetAnalogGainForPos convert
    // between the two, so this range has to agree with them.
    gainBar->setRange(0, 117);
    gainBar->setPageStep(10);
    offsetBar = new QScrollBar(Qt::Vertical, this);
    // The bar holds the negated offset: a vertical bar has its minimum at the top, so moving the
    // thumb up raises the offset.
    offsetBar->setRange(-100, 100);
    offsetBar->setPageStep(10);
    gainLabel = new QLabel(this);
    gainLabel->setAlignment(Qt::AlignCenter);
    offsetLabel = new QLabel(this);
    offsetLabel->setAlignment(Qt::AlignCenter);
    auto* applyAllButton = new QPushButton("Apply All", this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Unit", this), 0, 0);
    grid->addWidget(unitList, 0, 1, 1, 2);
    grid->addWidget(new QLabel("Device", this), 1, 0);
    grid->addWidget(rangeList, 1, 1, 1, 2);
    grid->addWidget(new QLabel("pre-amplifier gain", this), 2, 0);
    grid->addWidget(preampEdit, 2, 1);
    grid->addWidget(set, 2, 2);
    grid->addWidget(new QLabel("Gain", this), 3, 0, Qt::AlignHCenter);
    grid->addWidget(new QLabel("Offset", this), 3, 1, Qt::AlignHCenter);
    grid->addWidget(gainBar, 4, 0, Qt::AlignHCenter);
    grid->addWidget(offsetBar, 4, 1, Qt::AlignHCenter);
    grid->addWidget(gainLabel, 5, 0);
    grid->addWidget(offsetLabel, 5, 1);
    grid->addWidget(applyAllButton, 6, 0, 1, 3);

    // The callback is looked up at each call, since it can be set after the constructor has made
    // the connections.
    auto announce = [this] {
        if (changed)
            changed();
    };
    // activated is emitted for a choice by the user, not for setCurrentIndex, so loading the
    // controls does not write back to the measurement.
    connect(unitList, &QComboBox::activated, this, [this, announce](int i) {
        if (!m_data)
            return;
        m_data->m_analogLayout.unitFlag = std::uint8_t(i);
        announce();
    });
    connect(rangeList, &QComboBox::activated, this, [this, announce](int i) {
        if (!m_data)
            return;
        m_data->m_analogLayout.rangeCode = std::uint8_t(i);
        announce();
    });
    connect(set, &QPushButton::clicked, this, [this] { OnSetPreamp(); });
    connect(applyAllButton, &QPushButton::clicked, this, [this] {
        if (applyAll)
            applyAll();
    });
    // At this signal Qt has already moved sliderPosition but not yet value. The handler can
    // therefore replace Qt's own step with the result of the scroll rules before the value is
    // settled.
    connect(gainBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (!m_loading)
            OnGainScroll(int(CodeOfAction(action)), gainBar->sliderPosition());
    });
    // Letting go of the thumb is not a slider action, so the final position of a drag is sent from
    // here.
    connect(gainBar, &QAbstractSlider::sliderReleased, this, [this] {
        OnGainScroll(int(ScrollCode::ThumbPosition), gainBar->sliderPosition());
    });
    connect(offsetBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (!m_loading)
            OnOffsetScroll(int(CodeOfAction(action)), offsetBar->sliderPosition());
    });
    connect(offsetBar, &QAbstractSlider::sliderReleased, this, [this] {
        OnOffsetScroll(int(ScrollCode::ThumbPosition), offsetBar->sliderPosition());
    });
}

void CDlgAnaDetail::ShowAnalogSettings()
{
    if (!m_data)
        return;
    // While this is set, the action handlers of both bars ignore what they receive, so filling the
    // controls cannot change the measurement.
    m_loading = true;
    const RmAnalogLayout& a = m_data->m_analogLayout;
    // An offset of 30 puts the bar at -30, while the label shows 30.
    m_offsetPos = -a.valueOffset;
    offsetBar->setValue(m_offsetPos);
    offsetLabel->setText(QString::number(a.valueOffset));
    m_gainPos = GetPosForAnalogGain(m_data->m_info.analogGain);
    gainBar->setValue(m_gainPos);
    // The gain is stored in tenths: 15 is shown as "1.5".
    gainLabel->setText(QString::fromStdString(text::FormatC("%.1f", m_data->m_info.analogGain / 10.0)));
    // A code outside the list shows the first entry; the stored code stays as it is until the user
    // picks one.
    unitList->setCurrentIndex(a.unitFlag < 2 ? a.unitFlag : 0);
    rangeList->setCurrentIndex(a.rangeCode < 5 ? a.rangeCode : 0);
    preampEdit->setText(QString::number(a.scaleDivisor));
    m_loading = false;
}

void CDlgAnaDetail::OnGainScroll(int code, int thumb)
{
    if (!m_data)
        return;
    // The step starts from m_gainPos, the position last settled here, and not from the one Qt has
    // just moved to.
    m_gainPos = view::channels::ScrollAnalogGain(m_gainPos, ScrollCode(code), thumb);
    // Qt takes sliderPosition as the new value once the action handler returns, so it must be
    // overwritten too, or Qt's own step would win over m_gainPos.
    gainBar->setSliderPosition(m_gainPos);
    gainBar->setValue(m_gainPos);
    m_data->m_info.analogGain = std::int16_t(GetAnalogGainForPos(m_gainPos));
    gainLabel->setText(QString::fromStdString(text::FormatC("%.1f", m_data->m_info.analogGain / 10.0)));
    if (changed)
        changed();
}

void CDlgAnaDetail::OnOffsetScroll(int code, int thumb)
{
    if (!m_data)
        return;
    m_offsetPos = view::channels::ScrollAnalogOffset(m_offsetPos, ScrollCode(code), thumb);
    offsetBar->setSliderPosition(m_offsetPos);
    offsetBar->setValue(m_offsetPos);
    // Undoes the negation of ShowAnalogSettings: position -30 is stored as offset 30.
    m_data->m_analogLayout.valueOffset = std::int16_t(-m_offsetPos);
    offsetLabel->setText(QString::number(-m_offsetPos));
    if (changed)
        changed();
}

void CDlgAnaDetail::OnSetPreamp()
{
    std::int16_t gain = 0;
    // Text that ParsePreampGain refuses leaves the stored divisor alone, and changed is not
    // called.
    if (!m_data || !view::channels::ParsePreampGain(preampEdit->text().toStdString(), gain))
        return;
    m_data->m_analogLayout.scaleDivisor = gain;
    if (changed)
        changed();
}

void CDlgAnaDetail::closeEvent(QCloseEvent* event)
{
    // The base class handles the event first, so the owner hears of the closing only afterwards.
    QDialog::closeEvent(event);
    if (closed)
        closed();
}

// ---- the commands -----------------------------------------------------------------------------

void RegisterChannelWaveCommands(CTarqoView& view, std::function<int(QDialog&)> runDialog)
{
    // Holds its own copy of runDialog, because the registered commands run long after this
    // function has returned. They also keep a reference to view, which must outlive them.
    auto run = [runDialog](QDialog& d) { return runDialog ? runDialog(d) : d.exec(); };
    auto hasData = [&view] { return view.GetCurrentData() != nullptr; };
    view.Doc().Commands().Add(
        ID_EXTERNAL_ANALOG_WAVE,
        [&view, run] {
            CRmData* d = view.GetCurrentData();
            // hasData asks only for a measurement, so one without analog channels gets this far
            // and is turned away before a dialog opens.
            if (!d || d->m_analogLayout.channelCount <= 0)
                return;
            CDlgAnalogWave dlg(d->m_analogLayout.channelCount, &view);
            if (run(dlg) != QDialog::Accepted)
                return;
            const int choice = dlg.Channel();
            CRmWave* added = view::channels::AddAnalogWaves(*d, choice);
            // One channel already shown changes nothing; "all disp" renders
            // and marks the canvas changed even when every channel was shown.
            if (!added && choice != -1)
                return;
            // With "all disp" nothing may have been added; the current wave then stays selected.
            if (added)
                view.SetCurrentWave(added);
            if (choice == -1) {
                view.RenderCanvas();
            } else {
                // Marks the measurement's area first, since RenderDirtyRects works from what has
                // been marked; Repaint then shows the result.
                view.InvalidateData(d);
                view.RenderDirtyRects();
            }
            view.Repaint();
            view.m_modified = 1;
        },
        hasData);
    view.Doc().Commands().Add(
        ID_ADC_WAVE_DISPLAY,
        [&view, run] {
            CRmData* d = view.GetCurrentData();
            if (!d || !view::channels::AdcWavesApply(*d))
                return;
            CDlgADC_Wave dlg(&view);
            if (run(dlg) != QDialog::Accepted)
                return;
            bool flags[8];
            // flags[0] stands for the box labelled 1. Once OK is pressed the canvas is redrawn and
            // marked modified, even with no box ticked.
            dlg.Flags(flags);
            view::channels::AddAdcWaves(*d, flags);
            view.InvalidateData(d);
            view.RenderDirtyRects();
            view.Repaint();
            view.m_modified = 1;
        },
        [&view] {
            const CRmData* d = view.GetCurrentData();
            return d && view::channels::AdcWavesApply(*d);
        });
}
