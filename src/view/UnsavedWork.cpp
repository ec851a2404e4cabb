/*
 * Joins the canvas flag with a scan of the measurements that stops at the first unsaved one. With
 * nothing unsaved, the question is skipped and the caller may go on at once.
 */
#include "view/UnsavedWork.h"

#include "data/CRmData.h"
#include "data/UnsavedData.h"
#include "platform/MessageReport.h"
#include "view/CTarqoDoc.h"

#include <algorithm>

namespace view {

bool HasUnsavedWork(const CTarqoDoc& doc)
{
    const auto& list = doc.GetDataList();
    return doc.m_modified != 0 || std::any_of(list.begin(), list.end(), [](const auto& d) {
               return rm::HoldsUnsavedData(*d);
           });
}

bool AskToDiscardUnsavedWork(const CTarqoDoc& doc)
{
    return !HasUnsavedWork(doc) ||
           msg::Show("Warning : Canvas is closed without saving.", msg::Buttons::OkCancel) !=
               msg::Answer::Cancel;
}

}  // namespace view
