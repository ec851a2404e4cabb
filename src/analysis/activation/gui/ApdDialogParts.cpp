/*
 * Makes push buttons and baseline radio buttons and turns radio clicks into two flags that the
 * caller owns. Each control gets its number as object name, so it can be looked up by id later.
 * The radio array keeps one order, Auto, Manual, Min, Mean; ShowBaseline and ChooseBaseline index
 * it by that order, while clicks arrive as ids.
 */
#include "analysis/activation/gui/ApdDialogParts.h"

#include "app/CTarqoApp.h"
#include "data/CRmData.h"
#include "view/DataNaming.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>

namespace apddialog {

QPushButton* Button(QWidget* parent, const char* text, int id, QRect r)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    b->setGeometry(r);
    return b;
}

std::array<QRadioButton*, 4> BaselineRadios(QWidget* parent, const std::array<QRect, 4>& at,
                                            const std::function<void(int)>& onClick)
{
    const char* texts[4] = {"Auto", "Manual setting of base line range", "Min", "Mean"};
    const int ids[4] = {1533, 1532, 1473, 1472};
    // All four buttons share one parent, so Qt would treat them as a single exclusive set. With
    // two groups, choosing Min leaves Manual checked.
    auto* rangeGroup = new QButtonGroup(parent);
    auto* valueGroup = new QButtonGroup(parent);
    std::array<QRadioButton*, 4> radios{};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(texts[i], parent);
        r->setObjectName(QString::number(ids[i]));
        r->setGeometry(at[std::size_t(i)]);
        (i < 2 ? rangeGroup : valueGroup)->addButton(r);
        radios[std::size_t(i)] = r;
        const int id = ids[i];
        QObject::connect(r, &QRadioButton::clicked, parent, [onClick, id] { onClick(id); });
    }
    return radios;
}

void ShowBaseline(const std::array<QRadioButton*, 4>& radios, bool manualBaseline, bool baselineMean)
{
    // setChecked does not emit clicked, so showing the state does not run the click handlers.
    radios[manualBaseline ? 1 : 0]->setChecked(true);
    radios[baselineMean ? 3 : 2]->setChecked(true);
    radios[2]->setEnabled(manualBaseline);
    radios[3]->setEnabled(manualBaseline);
}

void ChooseBaseline(int id, bool& manualBaseline, bool& baselineMean,
                    const std::array<QRadioButton*, 4>& radios, QWidget* window)
{
    switch (id) {
        case 1533:
        case 1532:
            manualBaseline = id == 1532;
            // Min or Mean stays checked while disabled, so the earlier choice is back when the
            // manual range is chosen again.
            radios[2]->setEnabled(manualBaseline);
            radios[3]->setEnabled(manualBaseline);
            window->update();
            return;
        case 1473:
        case 1472: baselineMean = id == 1472; return;
        default: return;
    }
}

std::string ExportName(const CRmData* d, const std::string& suffix)
{
    if (!d)
        return suffix;
    return view::ExportBaseName(d->GetName(), d->GetPath(), TheApp().m_exportToCurrentFolder != 0) + suffix;
}

}  // namespace apddialog
