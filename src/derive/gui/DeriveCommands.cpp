/*
 * Runs the derivation commands along one shared path: fetch the current measurement, obtain
 * settings where the command has a dialog, pack them into a creator and pass it to Derive with the
 * base name. The creator fills the new measurement from a source it can only read.
 * BindDeriveCommands connects these functions to the command ids.
 */
#include "derive/gui/DeriveCommands.h"

#include "app/CommandTable.h"
#include "data/CRmData.h"
#include "derive/Creators.h"
#include "derive/Derivation.h"
#include "derive/gui/DeriveDialogs.h"
#include "platform/TextFile.h"
#include "platform/gui/WaitCursor.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CTarqoView.h"

namespace derive {
namespace {

// Steps 3 to 10 of the sequence with the wait cursor.
void Derive(CTarqoDoc& doc, const CRmData& source, const std::string& base, const Creator& creator,
            bool waitCursor = true)
{
    // Held by pointer so that it can be left out, yet when made it lives to the end of the
    // function and covers both the derivation and the hand-over.
    std::unique_ptr<dialogs::WaitCursor> wait;
    if (waitCursor)
        wait = std::make_unique<dialogs::WaitCursor>();
    // A null result ends the command here and the canvas gets nothing.
    if (auto made = RunDerivation(source, base, DescribeDataList(doc), creator))
        AddToCanvas(std::move(made));
}

}  // namespace

void OnReverseData(CTarqoDoc& doc, QWidget* parent)
{
    // Fetched before the dialog and used after it, so the measurement must stay alive while exec
    // runs.
    CRmData* src = doc.GetCurrentData();
    if (!src)
        return;
    CDlgMirrorReverse dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Base name and creator take the same copied value, so the name always tells which reversal
    // was asked for.
    const std::int32_t choice = dlg.m_choice;
    Derive(doc, *src, ReverseBaseName(src->GetName(), choice),
           [choice](CRmData& m, const CRmData& s) { return CreateReversedData(m, s, choice); });
}

void OnRotateData(CTarqoDoc& doc, QWidget* parent)
{
    CRmData* src = doc.GetCurrentData();
    if (!src)
        return;
    CDlgRotate dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const std::int32_t right = dlg.m_right;
    Derive(doc, *src, RotateBaseName(src->GetName(), right),
           [right](CRmData& m, const CRmData& s) { return CreateRotatedData(m, s, right); });
}

void OnBinning2x2(CTarqoDoc& doc)
{
    // There is nothing to ask, so the creator function is passed directly without a lambda.
    if (CRmData* src = doc.GetCurrentData())
        Derive(doc, *src, src->GetName() + "_Binning", CreateBinning2x2);
}

void OnReplaceFrames(CTarqoDoc& doc, QWidget* parent)
{
    CRmData* src = doc.GetCurrentData();
    if (!src)
        return;
    // The dialog opens with the measurement's first frame cursor as its start frame.
    CDlgFrmDelete dlg(parent, src->m_info.frameCursors[0]);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The end frame is inclusive: start 10 with 3 frames gives 10 to 12 and the suffix
    // "_DelFrm10-12". The dialog has already closed when the range is checked, so a refused range
    // ends the command.
    const std::int32_t start = dlg.m_startFrame, end = dlg.m_endFrame;
    if (!CheckFrameReplaceRange(*src, start, end))
        return;
    Derive(doc, *src, src->GetName() + text::FormatC("_DelFrm%d-%d", start, end),
           [start, end](CRmData& m, const CRmData& s) {
               return CreateFrameReplacedData(m, s, start, end);
           });
}

void OnChangeDataSizeAndTime(CTarqoDoc& doc, QWidget* parent)
{
    CRmData* src = doc.GetCurrentData();
    if (!src)
        return;
    // The dialog's Help opens the program's help, as the canvas's dialogs do.
    auto* view = qobject_cast<CTarqoView*>(parent);
    // The cast yields null when the parent is not the canvas view; the dialog then gets an empty
    // function and disables its Help button.
    CDlgUniqSize dlg(parent, *src, view ? std::function<void()>([view] { view->ShowHelp(); })
                                        : std::function<void()>());
    if (dlg.exec() != QDialog::Accepted)
        return;
    const RmResizeSettings record = dlg.m_record;
    if (!CheckSizeChangeRequest(record))
        return;
    // The final false leaves out the wait cursor for this command.
    Derive(
        doc, *src, src->GetName() + "_modify",
        [record](CRmData& m, const CRmData& s) {
            // CreateSizeChangedData has no parameter for the settings, so they must be in the new
            // measurement before the call. The source keeps its own.
            m.m_resizeSettings = record;
            return CreateSizeChangedData(m, s);
        },
        false);
}

void BindDeriveCommands(CTarqoDoc& doc, QWidget* parent)
{
    // Looks at the document each time it is called, not once at binding. The bindings hold doc by
    // reference and parent as a plain pointer, so both must outlive their use.
    auto hasData = [&doc] { return doc.GetCurrentData() != nullptr; };
    CommandRegistry& c = doc.Commands();
    // The canvas always offers it; without a current measurement it does
    // nothing. (From the memory list and the side panel the main frame
    // offers it only with a current measurement.)
    c.Add(ID_REVERSE_DATA, [&doc, parent] { OnReverseData(doc, parent); });
    c.Add(
        ID_ROTATE_DATA, [&doc, parent] { OnRotateData(doc, parent); }, hasData);
    c.Add(
        ID_BINNING_2X2, [&doc] { OnBinning2x2(doc); }, hasData);
    c.Add(
        ID_REPLACE_FRAMES, [&doc, parent] { OnReplaceFrames(doc, parent); }, hasData);
    c.Add(
        ID_CHANGE_DATA_SIZE_TIME, [&doc, parent] { OnChangeDataSizeAndTime(doc, parent); },
        hasData);
}

}  // namespace derive
