// The Calculation page's filter, two-data, reference and new-measurement
// steps.
#include "data/CRmData.h"
#include "data/RmRecords.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "platform/TextFile.h"
#include "platform/gui/WaitCursor.h"
#include "processing/FilterSteps.h"
#include "processing/NewDataSteps.h"
#include "processing/ProcessingSteps.h"
#include "processing/StepRegistration.h"
#include "processing/TwoDataSteps.h"
#include "processing/gui/CCalcView.h"
#include "processing/gui/CDlgCalcUserFunc.h"
#include "view/CTarqoDoc.h"
#include "view/DataNaming.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <optional>

using processing::StepEntry;

namespace {

// An edit's number in the C locale; a text that is no number reads 0.
double Number(const QLineEdit* e)
{
    return text::ParseDoubleC(e->text().trimmed().toStdString()).value_or(0.0);
}

struct TwoDataTexts {
    std::int32_t type;  // in place; 0: only new create
    processing::TwoDataKind kind;
    const char* noItem;
    const char* zero;
    const char* notFound;
    const char* format;  // the new measurement's name
};

// The row order is a contract: the On... handlers pass 0 to 3 to TwoDataStep, which also picks the
// edit by that index, and UpdateTwoDataButtons pairs the same index with its button ids. A new or
// moved row must be matched in all of these places.
const TwoDataTexts kTwoData[] = {
    {HIST_ADD, processing::TwoDataKind::AddSub, "Error[CALC 0401] : Please Select Data2!",
     "Error[CALC 0402] : Add or Sub Parameter Error!", "Error[CALC 0403]: Please Select Second Data!", "%s%s%s"},
    {HIST_DIVISION, processing::TwoDataKind::Division, "Error[CALC 0418]: Please Select Data2!",
     "Error[CALC 0419]:Division Parameter Error!", "Error[CALC 0420]: Please Select Second Data!", "%s(div)%s"},
    {HIST_DIVISION2, processing::TwoDataKind::Division2, "Error[CALC 0418]: Please Select Data2!",
     "Error[CALC 0419]:Division Parameter Error!", "Error[CALC 0420]: Please Select Second Data!", "%s(div)%s"},
    {0, processing::TwoDataKind::DivisionPercent, "Error[CALC 0418]: Please Select Data2!",
     "Error[CALC 0419]:Division Parameter Error!", "Error[CALC 0420]: Please Select Second Data!", "%s(div)%s"},
};

}  // namespace

// Names need not be unique here; the first match in list order wins. The pointer is borrowed from
// the document's list, and null means no match.
CRmData* CCalcView::FindDataByName(const std::string& name) const
{
    for (const auto& d : m_doc.GetDataList())
        if (d->GetName() == name)
            return d.get();
    return nullptr;
}

// Builds a measurement that the document does not hold yet: the caller owns it and hands it over
// through RefreshNewData, or drops it on failure. The names, paths and mapping names already in
// the list are gathered first because the new name and mapping name are derived against them. The
// path is just the cut base plus the extension.
std::unique_ptr<CRmData> CCalcView::NewData(const CRmData& c, const std::string& base, const std::string& extension)
{
    std::vector<std::string> paths, shown, mappings;
    for (const auto& d : m_doc.GetDataList()) {
        paths.push_back(d->GetPath());
        shown.push_back(d->GetName());
        mappings.push_back(d->m_info.mappingName);
    }
    const std::string cut = view::CutDerivedBase(base);
    const std::string name = view::MakeDerivedName(cut, paths, shown);
    const std::string path = cut + extension;
    return processing::PrepareNewData(c, name, path, view::MakeWholeMappingName(name, mappings));
}

void CCalcView::RefreshNewData(std::unique_ptr<CRmData> made, bool showHistory)
{
    // Taken before the move, since `made` is empty afterwards and ShowHistory still needs the
    // measurement.
    CRmData* raw = made.get();
    if (!m_links.addData)
        return;
    m_links.addData(std::move(made));
    if (showHistory)
        ShowHistory(raw);
}

void CCalcView::UpdateTwoDataButtons()
{
    for (int i = 0; i < 4; ++i) {
        static const int ids[] = {1153, 1155, 1160, 1158};
        QPushButton* b = Button(ids[i]);
        if (!b || !Current())
            continue;
        const bool newCreate = m_newCreate->isChecked();
        // In overwrite mode the button stays enabled even without a creator. That includes the
        // percent division, which has no in-place form and is turned down with a message in
        // TwoDataStep instead.
        b->setEnabled(!newCreate || processing::FindTwoDataCreator(kTwoData[i].kind) != nullptr);
    }
}

// Checks the input, then either changes the current measurement in place or fills a new one
// through the registered creator. Each check returns before the measurement is touched, so a
// refused step leaves neither changed data nor a history entry.
void CCalcView::TwoDataStep(int i)
{
    const TwoDataTexts& t = kTwoData[i];
    CRmData* c = Current();
    if (!c)
        return;
    if (m_data2->currentIndex() < 0) {
        msg::Report(t.noItem);
        return;
    }
    QLineEdit* edit = i == 0 ? m_addConst : (i == 3 ? m_divPercent : m_divConst);
    const float a = float(Number(edit));
    // Zero also stands for unreadable text, because Number gives 0 for it. The test is made on the
    // float, so an entry such as 1e-50, which rounds to 0 in single precision, is refused too.
    if (a == 0) {
        msg::Report(t.zero);
        return;
    }
    m_resultMode = m_newCreate->isChecked() ? 1 : 0;
    if (t.type == 0 && m_resultMode == 0) {
        msg::Report("Please, select new create");
        return;
    }
    const std::string chosen = m_data2->currentText().toStdString();
    std::unique_ptr<CRmData> made;
    {
        dialogs::WaitCursor wait;
        CRmData* second = FindDataByName(chosen);
        if (!second) {
            msg::Report(t.notFound);
            return;
        }
        // All three division kinds are checked under HIST_DIVISION; only the addition has its own
        // rule. An empty text means the pair is accepted, otherwise the text is the message to
        // show.
        const std::string refusal =
            processing::SecondDataRefusal(t.type == HIST_ADD ? HIST_ADD : HIST_DIVISION, *c, *second, chosen);
        if (!refusal.empty()) {
            msg::Report(refusal);
            return;
        }
        if (m_resultMode == 0) {
            if (t.type == HIST_ADD)
                processing::AddData(*c, a, *second);
            else if (t.type == HIST_DIVISION)
                processing::DivideByData(*c, a, *second);
            else
                processing::Divide2ByData(*c, a, *second);
            // The arithmetic functions are called directly here, not through RunStep, so the entry
            // is added by hand. It keeps the second measurement's path, not its display name.
            c->AddHistoryText(t.type, a, second->GetPath());
            ShowHistory(c);
        } else {
            const processing::TwoDataCreator* create = processing::FindTwoDataCreator(t.kind);
            if (!create)
                return;
            // Only the sign of the factor enters the name: with measurements A and B, a factor of
            // -0.5 gives "A-B" and 2 gives "A+B". The divisions give "A(div)B" whatever the
            // factor.
            const std::string base = i == 0 ? c->GetName() + (a >= 0 ? "+" : "-") + second->GetName()
                                            : c->GetName() + "(div)" + second->GetName();
            made = NewData(*c, base, c->m_extension);
            // Any result but 1 drops the half-filled measurement on return, so it never reaches
            // the canvas.
            if ((*create)(*made, a, *c, *second) != 1)
                return;
        }
    }
    // `made` is set only on the new-create path, so null here means the current measurement was
    // changed in place.
    if (made)
        RefreshNewData(std::move(made), true);
    else
        RefreshAfterStep(c);
}

void CCalcView::OnAddSub()
{
    TwoDataStep(0);
}

void CCalcView::OnDivision()
{
    TwoDataStep(1);
}

void CCalcView::OnDivision2()
{
    TwoDataStep(2);
}

void CCalcView::OnDivisionPercent()
{
    TwoDataStep(3);
}

void CCalcView::OnRefAverage()
{
    CRmData* c = Current();
    if (!c)
        return;
    const std::optional<std::int32_t> n = UnsignedNumber(m_refCount);
    // The lower bound also catches entries above 2147483647, which read negative: 4294967295
    // arrives as -1.
    if (!n || *n < 1) {
        msg::Report("Error[CALC 0408]: Ref Avergae Parameter Error! (num >= 1) ");
        return;
    }
    // A single blank means the measurement is its own reference. Choosing its own name in the list
    // is turned back into the blank below, so both cases take the RunStep path.
    std::string ref = " ";
    if (m_refFile->isChecked()) {
        if (m_refData->currentIndex() < 0) {
            msg::Report("Error[CALC 0409]: Please Select Reference Data!");
            return;
        }
        ref = m_refData->currentText().toStdString();
        if (ref == c->GetName())
            ref = " ";
    }
    {
        dialogs::WaitCursor wait;
        if (ref == " ") {
            if (processing::RunStep(*c, StepEntry(HIST_REF_AVERAGE, float(*n), 0, ref)) != processing::StepResult::Done)
                return;
        } else {
            const CRmData* r = FindDataByName(ref);
            if (!r) {
                msg::Report("Error[CALC 0410]: Please Select Reference Data!");
                return;
            }
            if (r->m_geometry.roiWidth != c->m_geometry.roiWidth || r->m_geometry.roiHeight != c->m_geometry.roiHeight) {
                msg::Report("Error[CALC 0411]: Data Size Error : " + c->GetName() + " : " + ref);
                return;
            }
            // The average takes frames 0 to n - 1 of the reference, so n may equal its frame count
            // but not exceed it: with 100 frames, 100 passes and 101 is refused.
            if (r->GetFrameCount() < *n) {
                msg::Report("Error[RM 0274]: Reference parameter Error!");
                return;
            }
            // The map is built from the other measurement and applied to the current one. The
            // history entry follows only on success, and is written here because this path
            // bypasses RunStep.
            if (processing::ApplyReferenceMap(*c, processing::BuildReferenceMap(*c, *r, 0, *n)) != 1)
                return;
            c->AddHistoryText(HIST_REF_AVERAGE, float(*n), ref);
        }
        ShowHistory(c);
    }
    RefreshAfterStep(c);
}

void CCalcView::OnRefSelectedFrame()
{
    CRmData* c = Current();
    if (!c)
        return;
    const std::optional<std::int32_t> s = UnsignedNumber(m_selStart);
    if (!s) {
        msg::Report("Error[CALC 0412]: frame No Error!");
        return;
    }
    const std::optional<std::int32_t> n = UnsignedNumber(m_selCount);
    // An empty, unreadable or zero count ends the step silently, unlike a bad start frame, which
    // is reported.
    if (!n || *n == 0)
        return;
    std::string ref = " ";
    if (m_refFile->isChecked()) {
        if (m_refData->currentIndex() < 0)
            return;
        ref = m_refData->currentText().toStdString();
        if (ref == c->GetName())
            ref = " ";
    }
    auto frameRefusal = [](const char* code, int last) {
        msg::Report(text::FormatC("Error[CALC %s]:frame No Error! \r\nPlease input %d <= frame No. <= %d", code, 0, last));
    };
    {
        dialogs::WaitCursor wait;
        if (ref != " ") {
            const CRmData* r = FindDataByName(ref);
            if (!r) {
                msg::Report("Error[CALC 0414]: Please Select Reference Data!");
                return;
            }
            // The last start allowed is the frame count minus 9: 100 frames allow 0 to 91. With
            // fewer than 9 frames the limit is negative and every start is refused.
            if (*s < 0 || *s > r->GetFrameCount() - 9) {
                frameRefusal("0416", r->GetFrameCount() - 9);
                return;
            }
            if (r->m_geometry.roiWidth != c->m_geometry.roiWidth || r->m_geometry.roiHeight != c->m_geometry.roiHeight) {
                msg::Report("Error[CALC 0417]: Data Size Error : " + c->GetName() + " : " + ref);
                return;
            }
            // The sum is taken in 64 bits because start plus count could overflow 32. With 100
            // frames, start 91 and count 9 reach exactly 100 and pass; count 10 is refused.
            if (*n < 0 || std::int64_t(*s) + *n > r->GetFrameCount()) {
                msg::Report("Error[RM 0275]: Reference parameter Error!");
                return;
            }
            if (processing::ApplyReferenceMap(*c, processing::BuildReferenceMap(*c, *r, *s, *n)) != 1)
                return;
            c->AddHistory(HIST_REF_SELECTED_FRAME, float(*s), float(*n), ref);
        } else {
            if (*s < 0 || *s > c->GetFrameCount() - 9) {
                frameRefusal("0415", c->GetFrameCount() - 9);
                return;
            }
            if (processing::RunStep(*c, StepEntry(HIST_REF_SELECTED_FRAME, float(*s), float(*n), ref)) !=
                processing::StepResult::Done)
                return;
        }
        ShowHistory(c);
    }
    RefreshAfterStep(c);
}

// Shared path of the one-source buttons. The order matters: name and path first, then the optional
// `prepare`, then `create`, which fills the new measurement from the current one and must return 1
// for it to be kept.
void CCalcView::NewDataButton(const char* suffix, const std::function<void(CRmData&)>& prepare,
                              const std::function<std::int32_t(CRmData&, const CRmData&)>& create)
{
    CRmData* c = Current();
    if (!c)
        return;
    std::unique_ptr<CRmData> made;
    {
        dialogs::WaitCursor wait;
        made = NewData(*c, c->GetName() + suffix, c->m_extension);
        // These measurements are saved as .gsd files.
        made->SetPath(view::CutDerivedBase(c->GetName() + suffix) + ".gsd");
        if (prepare)
            prepare(*made);
        if (create(*made, *c) != 1)
            return;
    }
    RefreshNewData(std::move(made), false);
}

void CCalcView::OnLogScale()
{
    // Empty or unreadable text, 0 and entries that read negative all become 1, so the constant is
    // at least 1.
    const int constant = std::max<std::int32_t>(1, UnsignedNumber(m_logScale).value_or(0));
    NewDataButton("_LogScale", {}, [constant](CRmData& m, const CRmData& s) {
        return processing::CreateLogScaleData(m, s, constant);
    });
}

void CCalcView::OnMbr()
{
    NewDataButton("_MBR", processing::PrepareMbr, processing::CreateMbrData);
}

void CCalcView::OnMoveAve()
{
    CRmData* c = Current();
    if (!c)
        return;
    const int frames = processing::MoveAveFrameCount(c->GetFrameCount());
    if (frames == 0) {
        msg::Report("Error[CALC 0431]: MoveAve needs at least 24 frames!");
        return;
    }
    // Capturing the pointer `c` is sound because NewDataButton runs both functions before it
    // returns.
    NewDataButton(
        "_MoveAve", [c, frames](CRmData& m) { processing::PrepareMoveAve(m, *c, frames); },
        [](CRmData& m, const CRmData& s) { return processing::CreateMoveAveData(m, s, 24, 6); });
}

void CCalcView::OnMbrAve()
{
    NewDataButton("_Ave", processing::PrepareMbrAve, processing::CreateMbrAveData);
}

void CCalcView::OnUserFunction()
{
    CRmData* c = Current();
    if (!c)
        return;
    processing::UserCoefficients k{1, 1, 1, 1, 1, 1, 1, 7};
    if (m_profile) {
        processing::UserCoefficients read{};
        // Parsed into a separate object so that a failed parse cannot leave the defaults half
        // overwritten.
        if (processing::ParseUserFunction(m_profile->GetString("Tarqo", "UserFunc(t)", "1 1 1 1 1 1 7"), read))
            k = read;
    }
    CDlgCalcUserFunc dialog(c, this);
    dialog.m_coefficients = k;
    dialog.m_points = {c->m_referencePoints[0], c->m_referencePoints[1]};
    const int result = m_links.runUserFuncDialog ? m_links.runUserFuncDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return;
    // The step entry carries only the coefficient text, so the chosen points are stored on the
    // measurement before the step runs. They stay there even if the step then fails; cancelling
    // the dialog leaves them as they were.
    c->m_referencePoints[0] = dialog.m_points[0];
    c->m_referencePoints[1] = dialog.m_points[1];
    const std::string text = processing::UserFunctionText(dialog.m_coefficients);
    {
        dialogs::WaitCursor wait;
        if (processing::RunStep(*c, StepEntry(HIST_USER_FUNC, 0, 0, text)) != processing::StepResult::Done)
            return;
        ShowHistory(c);
    }
    // Saved only after the step succeeded, so coefficients that failed do not become the next
    // dialog's starting values.
    if (m_profile)
        m_profile->WriteString("Tarqo", "UserFunc(t)", text);
    RefreshAfterStep(c);
}
