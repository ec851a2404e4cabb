/*
 * Lets the user combine five value options into one bit mask and shows the resulting expression.
 * The constructor takes the starting mask and the availability of the options from the
 * measurement, then lays the rows out from top to bottom. A click changes the mask at once and
 * rebuilds the expression, so OK merely accepts. The mask is therefore meaningful to a caller only
 * after an accepted run.
 */
#include "export/gui/CDlgExportWaveCSV.h"

#include "export/DataCsvExport.h"
#include "export/WaveCsvExport.h"
#include "data/CRmData.h"
#include "platform/TextFile.h"
#include "platform/gui/DialogButton.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using namespace exporting;

namespace {
// Ids, texts and m_boxes share one index i, and box i stands for bit 1 << i: box 0 is 1, box 3 is
// 8. Reordering the rows would change what the mask means.
constexpr int kBoxIds[5] = {1457, 1048, 1049, 1050, 1461};
constexpr const char* kBoxTexts[5] = {
    "processed with  the WaveFilter  ----> D'(x,y,t)", "divided by average number. ",
    "invert polarity. [ +/-  =  bright / dark ]", "devided by background image(x,y)  and displayed in %.",
    "devided by background Max value and displayed in %."};
}  // namespace

CDlgExportWaveCSV::CDlgExportWaveCSV(const CRmData& d, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Export Wave CSV");
    (new QLabel(" Output Value Option  : V(x,y,t)", this))->setGeometry(10, 8, 300, 20);
    (new QLabel(" * raw differential values : D(x,y,t) are", this))->setGeometry(10, 28, 300, 20);
    auto text = [this](int id, int y, const std::string& s) {
        auto* l = new QLabel(QString::fromStdString(s), this);
        l->setObjectName(QString::number(id));
        l->setGeometry(40, y, 380, 20);
        return l;
    };
    const WaveCsvDialogState st = InitialWaveCsvDialogState(d);
    m_options = st.options;
    int y = 54;
    for (int i = 0; i < 5; ++i) {
        auto* box = new QCheckBox(QString::fromLatin1(kBoxTexts[i]), this);
        box->setObjectName(QString::number(kBoxIds[i]));
        box->setGeometry(20, y, 400, 22);
        box->setChecked(m_options & (1 << i));
        // The index is captured by value because the loop variable is gone when a click arrives.
        // With a mask of 5, unticking box 2 gives 5 & ~4 = 1.
        connect(box, &QCheckBox::clicked, this, [this, i](bool on) {
            m_options = on ? (m_options | (1 << i)) : (m_options & ~(1 << i));
            Rebuild();
        });
        m_boxes[std::size_t(i)] = box;
        y += 24;
        // Some boxes have a note beneath them, which moves the following rows down by another 22.
        if (i == 0) {
            text(1458, y, WaveCsvFilterText(d))->setEnabled(st.filterEnabled);
            y += 22;
        } else if (i == 1) {
            text(1459, y, text::FormatC("[ AverageNum = %.1f ]", double(d.m_geometry.averaging)))
                ->setEnabled(st.averageEnabled);
            y += 22;
        } else if (i == 4) {
            text(1462, y, text::FormatC("[ Background Max Value = %d ]", BackgroundMaximum(d)))
                ->setEnabled(st.divBackgroundMaxEnabled);
            y += 22;
            text(1463, y, " Data is being Normalized.")->setVisible(st.normalisedNote);
            y += 22;
        }
    }
    // Box 2, the polarity, is left out here and stays enabled for any measurement.
    m_boxes[0]->setEnabled(st.filterEnabled);
    // setChecked does not emit clicked, so this changes the box and leaves the mask as the initial
    // state gave it.
    if (st.filterForced)
        m_boxes[0]->setChecked(true);
    m_boxes[1]->setEnabled(st.averageEnabled);
    m_boxes[3]->setEnabled(st.divBackgroundEnabled);
    m_boxes[4]->setEnabled(st.divBackgroundMaxEnabled);
    (new QLabel("Expression", this))->setGeometry(10, y + 4, 100, 20);
    m_expression = text(1460, y + 26, "");
    // Rebuild writes into m_expression, so it can run only once that label exists.
    Rebuild();
    auto* ok = dialogs::MakeButton(this, 1, "OK", QRect(120, y + 60, 90, 28));
    auto* cancel = dialogs::MakeButton(this, 2, "Cancel", QRect(220, y + 60, 90, 28));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Five boxes of 24 and four notes of 22 bring y from 54 to 262, which makes the window 362
    // high.
    setFixedSize(440, y + 100);
}

void CDlgExportWaveCSV::Rebuild() { m_expression->setText(QString::fromStdString(WaveCsvExpression(m_options))); }

void CDlgExportWaveCSV::OnOK() { accept(); }
