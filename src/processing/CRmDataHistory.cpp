// The processing history of a measurement, its undo copy and original copy.
#include "data/CRmData.h"

#include "data/ParallelCopy.h"
#include "data/UnsavedData.h"
#include "platform/HugePages.h"
#include "platform/MessageReport.h"
#include "platform/SharedSection.h"
#include "processing/ProcessingSteps.h"
#include "processing/UndoCopy.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

using FrameCopy = rm::FrameCopy;

// A copy of `bytes` bytes of frames; false when the memory is short. Its
// new pages are asked to be huge: the copy is written whole at once.
bool AllocateCopy(FrameCopy& copy, std::uint32_t bytes)
{
    try {
        copy.resize(bytes / 2);
        platform::AdviseHugePages(copy.data(), copy.size() * 2);
        return true;
    } catch (const std::bad_alloc&) {
        FrameCopy().swap(copy);
        return false;
    }
}

void FreeCopy(FrameCopy& copy)
{
    FrameCopy().swap(copy);
}

// A mapping name no measurement and no other process uses, for the
// temporary measurement that reads a data file again.
std::string FreeTemporaryName(const std::string& base)
{
    const std::string stem = base.substr(0, 48) + "~reread" + std::to_string(::getpid()) + "_";
    for (int n = 0;; ++n) {
        const std::string name = stem + std::to_string(n);
        if (!platform::SharedSection::Exists(name) &&
            !platform::SharedSection::Exists(name + "back"))
            return name;
    }
}

}  // namespace

void CRmData::AddHistoryNumbers(std::int32_t type, float param1, float param2)
{
    AddHistory(type, param1, param2, std::string());
}

void CRmData::AddHistoryText(std::int32_t type, float param1, const std::string& text)
{
    AddHistory(type, param1, 0.0f, text);
}

void CRmData::AddHistory(std::int32_t type, float param1, float param2, const std::string& text)
{
    auto e = std::make_unique<RmHistoryEntry>();
    e->type = type;
    e->param1 = param1;
    e->param2 = param2;
    // The record holds 255 characters; the steps refuse longer texts before
    // they run, so nothing is cut here in practice.
    e->text = text.substr(0, 255);
    m_history.push_back(std::move(e));
}

void CRmData::RemoveLastHistory()
{
    if (m_history.empty())
        return;
    const std::unique_ptr<RmHistoryEntry> tail = std::move(m_history.back());
    m_history.pop_back();
    if (tail->type == HIST_DF_FMAX || tail->type == HIST_DF_FSP)
        m_info.fmax = 0;
    if (const processing::ProcessingStep* step = processing::FindStep(tail->type);
        step && step->undo)
        step->undo(*this, *tail);
}

void CRmData::ClearHistory()
{
    m_history.clear();
    m_info.fmax = 0;
    m_hasReferenceMap = 0;
    ClearEraseMap();
    FreeCopy(m_undoFrames);
    m_undoValid = 0;
    m_eraseCopyArmed = 0;
}

void CRmData::SaveUndoCopy()
{
    if (!m_frames)
        return;
    rm::MarkFramesChanged(*this);  // the step changes the frames next
    if (!m_history.empty()) {
        if (m_undoFrames.size() != m_frameBytes / 2 && !AllocateCopy(m_undoFrames, m_frameBytes)) {
            msg::Report("Error[RM 0301]: Memory Error! can not backup");
            m_undoValid = 0;
            return;
        }
        rm::ParallelCopy(m_undoFrames.data(), m_frames, m_frameBytes);
        m_undoValid = 1;
        return;
    }
    FreeCopy(m_undoFrames);
    m_undoValid = 0;
    if (m_state == DATA_STATE_FILE && !IsSizeModified())
        return;  // "All Clear" reads the file again
    if (m_originalFrames.size() != m_frameBytes / 2 &&
        !AllocateCopy(m_originalFrames, m_frameBytes)) {
        msg::Report("Error[RM 0300]: Memory Error! can not backup");
        return;
    }
    rm::ParallelCopy(m_originalFrames.data(), m_frames, m_frameBytes);
}

namespace processing {

std::int16_t* ReserveUndoCopy(CRmData& d, std::size_t walked)
{
    if (!d.m_frames)
        return nullptr;
    rm::MarkFramesChanged(d);  // the step changes the frames next
    if (d.m_history.empty()) {
        d.SaveUndoCopy();
        return nullptr;
    }
    if (d.m_undoFrames.size() != d.m_frameBytes / 2 && !AllocateCopy(d.m_undoFrames, d.m_frameBytes)) {
        msg::Report("Error[RM 0301]: Memory Error! can not backup");
        d.m_undoValid = 0;
        return nullptr;
    }
    d.m_undoValid = 1;
    std::int16_t* undo = d.m_undoFrames.data();
    const std::size_t stored = d.m_frameBytes / 2;
    if (walked > stored) {
        rm::ParallelCopy(undo, d.m_frames, d.m_frameBytes);
        return nullptr;
    }
    if (walked < stored)
        rm::ParallelCopy(undo + walked, d.m_frames + walked, (stored - walked) * 2);
    return undo;
}

}  // namespace processing

void CRmData::RestoreUndo()
{
    if (!m_undoFrames.empty() && m_frames) {
        rm::ParallelCopy(m_frames, m_undoFrames.data(),
                         std::min<std::size_t>(m_frameBytes, m_undoFrames.size() * 2));
        if (!m_history.empty() && m_history.back()->type == HIST_ERASED_PARTIALLY &&
            m_eraseMapUndo.size() == m_eraseMap.size())
            m_eraseMap = m_eraseMapUndo;
        FreeCopy(m_undoFrames);
    }
    m_undoValid = 0;
}

std::int32_t CRmData::RestoreOriginal()
{
    if (!m_frames)
        return 0;
    if (m_state != DATA_STATE_FILE || IsSizeModified()) {
        if (m_originalFrames.size() != m_frameBytes / 2) {
            msg::Report("Error[RM 0259]: can not All Clear! ");
            return 0;
        }
        rm::ParallelCopy(m_frames, m_originalFrames.data(), m_frameBytes);
        FreeCopy(m_originalFrames);
    } else {
        // The frames are those of the data file: read it again into a
        // temporary measurement of its own name, and take its frames only
        // when the file still gives exactly as many bytes.
        CRmData fresh(GetPath());
        fresh.m_info.mappingName = FreeTemporaryName(m_info.mappingName);
        fresh.m_limit2048 = m_limit2048;
        if (fresh.Load(m_cameraIndex) < 0 || !fresh.m_frames ||
            fresh.m_frameBytes != m_frameBytes) {
            msg::Report("Error[RM 264]: can not All Clear!");
            return 0;
        }
        std::memcpy(m_frames, fresh.m_frames, m_frameBytes);
        rm::MarkFramesSaved(*this);  // the frames are the file's again
    }
    RefreshCanvasObjects();
    return 1;
}
