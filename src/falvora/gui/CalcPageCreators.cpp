/*
 * Connects the calculation page to code that makes new data from existing recordings. The two-data
 * creators are registered by kind with the processing library, whether or not a page is found; the
 * noise removal button is bound only on an existing page. Calling this before the page exists
 * therefore leaves that button unbound.
 */
#include "falvora/gui/CalcPageCreators.h"

#include "analysis/frequency/gui/CDlgRemovePlsNoize.h"
#include "data/CRmData.h"
#include "derive/TwoData.h"
#include "processing/NewDataSteps.h"
#include "processing/gui/CCalcView.h"
#include "view/gui/WindowSetup.h"

#include <QWidget>

namespace {

constexpr int kRemovePulseNoiseButton = 1355;

}  // namespace

void InstallCalcPageCreators(WindowSetup& setup)
{
    using processing::TwoDataKind;
    processing::SetTwoDataCreator(
        TwoDataKind::AddSub, [](CRmData& made, float a, const CRmData& c, const CRmData& second) {
            return derive::CreateAddSubData(made, a, c, second, derive::TwoDataAlignment{});
        });
    processing::SetTwoDataCreator(
        TwoDataKind::Division, [](CRmData& made, float a, const CRmData& c, const CRmData& second) {
            return derive::CreateDivisionData(made, a, c, second, derive::TwoDataAlignment{});
        });
    processing::SetTwoDataCreator(
        TwoDataKind::Division2, [](CRmData& made, float a, const CRmData& c, const CRmData& second) {
            return derive::CreateDivision2Data(made, a, c, second);
        });
    processing::SetTwoDataCreator(TwoDataKind::DivisionPercent,
                                  [](CRmData& made, float a, const CRmData& c, const CRmData& second) {
                                      return derive::CreateDivisionPercentData(made, a, c, second);
                                  });

    // The search starts at the top-level window, so the page is found even when it is not below
    // setup.parent itself.
    CCalcView* page = setup.parent ? setup.parent->window()->findChild<CCalcView*>() : nullptr;
    if (!page)
        return;
    CTarqoDoc& doc = setup.doc;
    // The document is held by reference and the page by plain pointer, so both must outlive this
    // binding.
    page->SetNewDataButton(kRemovePulseNoiseButton, [&doc, page](CRmData& current) {
        return RunPulseNoiseRemoval(doc, current, page);
    });
}
