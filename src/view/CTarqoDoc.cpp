/*
 * Owns the canvas's measurements, texts and lines and keeps the raw pointers that select among
 * them. A measurement enters at the end of the list through AppendData and leaves through
 * DestroyData, which announces the removal, drops the pointers to it and only then frees it; the
 * destructor and DeleteAllObjects take the same path. The selection pointers own nothing, so the
 * deleting methods have to reset them. Private messages are looked up by number in a handler
 * table, and one without a handler is answered with 0.
 */
#include "view/CTarqoDoc.h"

#include "data/Recordings.h"

#include "app/CTarqoApp.h"
#include "canvas/CRmLine.h"
#include "canvas/CRmText.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "view/DataNaming.h"

#include <algorithm>

namespace {

template <typename T>
int IndexIn(const std::vector<std::unique_ptr<T>>& list, const T* item)
{
    // Null is answered before the search, so it can never match an empty entry.
    if (!item)
        return -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == item)
            return static_cast<int>(i);
    }
    return -1;
}

// Removes the objects of `selected` from `list`, each shown to `removed`
// first (a selected object that is not in the list is not touched).
template <typename T>
void DeleteSelected(std::vector<std::unique_ptr<T>>& list, const std::vector<T*>& selected,
                    const std::function<void(T*)>& removed)
{
    const auto isSelected = [&](const std::unique_ptr<T>& item) {
        return std::find(selected.begin(), selected.end(), item.get()) != selected.end();
    };
    // All callbacks run before anything is erased, while each object still exists and the list is
    // in its old order. The loop walks the list itself, so `removed` must not add or remove
    // entries in it.
    if (removed) {
        for (const auto& item : list)
            if (isSelected(item))
                removed(item.get());
    }
    list.erase(std::remove_if(list.begin(), list.end(), isSelected), list.end());
}

}  // namespace

CTarqoDoc::CTarqoDoc() : m_hubRegistration(m_hub, this) {}

std::vector<std::string> CTarqoDoc::Recordings() const
{
    std::vector<std::string> files;
    // Names follow the list order and are not made unique: a file that two measurements name
    // appears twice.
    for (const auto& d : m_dataList)
        for (std::string& f : exporting::RecordingsOf(*d))
            files.push_back(std::move(f));
    return files;
}

CTarqoDoc::~CTarqoDoc()
{
    // Comes before the removals, so the listeners announced to below already run with the hub
    // shutting down.
    m_hub.BeginShutdown();
    // Every measurement from the last to the first, each announced first.
    while (!m_dataList.empty()) DestroyData(m_dataList.back().get());
    m_textList.clear();
    m_lineList.clear();
    m_selectedTexts.clear();
    m_selectedLines.clear();
}

// ---- measurements ---------------------------------------------------------------------

CRmData* CTarqoDoc::AppendData(std::unique_ptr<CRmData> data)
{
    // Taken before the move empties `data`. It stays good when the vector grows, because only the
    // owning pointer is relocated, not the measurement.
    CRmData* d = data.get();
    m_dataList.push_back(std::move(data));
    m_registry.Register(d);
    return d;
}

int CTarqoDoc::IndexOf(const CRmData* data) const
{
    return IndexIn(m_dataList, data);
}

std::vector<CRmData*> CTarqoDoc::DestroyData(CRmData* data)
{
    std::vector<CRmData*> changed;
    const int index = IndexOf(data);
    if (index < 0)
        return changed;
    // Every window that holds the measurement hears it while it still exists.
    m_registry.AnnounceRemoval(data);

    // Cleared after the announcement, so a listener can still find the measurement current. The
    // wave and image go with it, as they could otherwise point into freed memory.
    if (m_currentData == data) {
        m_currentData = nullptr;
        m_currentWave = nullptr;
        m_currentImage = nullptr;
    }
    if (m_markedData == data)
        m_markedData = nullptr;
    // A measurement that shows this one's background as its image source lets
    // go of it (a merge partner is never deleted by the user: the view refuses).
    for (const auto& other : m_dataList) {
        // The link is cut even when mergeOn is 0, where FindMergeUser would not report the
        // measurement; a partner pointer kept there would dangle.
        if (other.get() == data || other->m_info.mergePartner != data)
            continue;
        other->m_info.mergePartner = nullptr;
        other->m_info.mergeOn = 0;
        if (other->m_info.imageSource == 1)
            other->m_info.imageSource = 0;
        // Runs after the link is cut and the source is reset, so the update no longer works with
        // the partner.
        other->UpdateImages();
        changed.push_back(other.get());
    }

    // The index may have moved while the listeners ran.
    const int at = IndexOf(data);
    // Ownership leaves the list before the entry is erased. The destructor then runs at reset(),
    // when IndexOf no longer finds the measurement.
    std::unique_ptr<CRmData> owned = std::move(m_dataList[std::size_t(at)]);
    m_dataList.erase(m_dataList.begin() + at);
    owned.reset();
    return changed;
}

std::string CTarqoDoc::MakeUniqueDataName(const std::string& path) const
{
    // The loop bound is i + 1 < size() because size() - 1 would wrap around on an empty list. With
    // three measurements, entries 0 and 1 are collected.
    std::vector<std::string> otherPaths, names;
    // The new measurement is the last of the list; the others count.
    for (std::size_t i = 0; i + 1 < m_dataList.size(); ++i) {
        otherPaths.push_back(m_dataList[i]->GetPath());
        names.push_back(m_dataList[i]->m_info.mappingName);
    }
    return view::MakeUniqueDataName(path, otherPaths, names);
}

CRmData* CTarqoDoc::FindMergeUser(const CRmData* data) const
{
    // The first match in list order wins.
    for (const auto& other : m_dataList) {
        if (other.get() != data && other->m_info.mergeOn && other->m_info.mergePartner == data)
            return other.get();
    }
    return nullptr;
}

// ---- annotations ------------------------------------------------------------------------

CRmText* CTarqoDoc::AppendText(std::unique_ptr<CRmText> text)
{
    m_textList.push_back(std::move(text));
    return m_textList.back().get();
}

CRmLine* CTarqoDoc::AppendLine(std::unique_ptr<CRmLine> line)
{
    m_lineList.push_back(std::move(line));
    return m_lineList.back().get();
}

void CTarqoDoc::DeleteSelectedTexts(const std::function<void(CRmText*)>& removed)
{
    DeleteSelected(m_textList, m_selectedTexts, removed);
    m_selectedTexts.clear();
    // The current text becomes none even when it was not among the deleted ones.
    m_currentText = nullptr;
}

void CTarqoDoc::DeleteSelectedLines(const std::function<void(CRmLine*)>& removed)
{
    DeleteSelected(m_lineList, m_selectedLines, removed);
    m_selectedLines.clear();
    m_currentLine = nullptr;
}

int CTarqoDoc::IndexOfText(const CRmText* text) const
{
    return IndexIn(m_textList, text);
}

int CTarqoDoc::IndexOfLine(const CRmLine* line) const
{
    return IndexIn(m_lineList, line);
}

void CTarqoDoc::DeleteAllObjects()
{
    while (!m_dataList.empty()) DestroyData(m_dataList.back().get());
    m_textList.clear();
    m_lineList.clear();
    // These resets also cover a wave or image that was set while no measurement was current, which
    // DestroyData leaves alone.
    m_currentData = nullptr;
    m_currentImage = nullptr;
    m_currentWave = nullptr;
    m_currentText = nullptr;
    m_currentLine = nullptr;
    m_markedData = nullptr;
    m_selectedTexts.clear();
    m_selectedLines.clear();
}

// ---- selection ------------------------------------------------------------------------------

void CTarqoDoc::SetCurrentData(CRmData* data)
{
    // A pointer that is not in the list counts as null. The wave and image are dropped even when
    // the same measurement is set again.
    m_currentData = IndexOf(data) >= 0 ? data : nullptr;
    m_currentWave = nullptr;
    m_currentImage = nullptr;
}

void CTarqoDoc::MakeCurrentAgain(CRmData* data)
{
    if (IndexOf(data) < 0)
        return;
    // With a handler set, the change of selection is left entirely to it.
    if (m_makeCurrentAgain)
        m_makeCurrentAgain(data);
    else
        SetCurrentData(data);
}

std::optional<CurrentDataProbe> CTarqoDoc::GetCurrentDataProbe() const
{
    if (!m_currentData)
        return std::nullopt;
    CurrentDataProbe probe;
    for (const auto& w : m_currentData->m_waves) {
        CurrentDataProbe::Wave pw;
        pw.analog = w->IsAnalog() != 0;
        pw.point = w->GetPoint();
        probe.waves.push_back(pw);
    }
    probe.frameCursor1 = m_currentData->m_info.frameCursors[0];
    probe.frameCursor2 = m_currentData->m_info.frameCursors[1];
    return probe;
}

// ---- messages ----------------------------------------------------------------------------------

void CTarqoDoc::SetMessageHandler(std::uint32_t message, MessageHandler handler)
{
    // An empty handler is never stored, so an entry in the table can be called without a further
    // check.
    if (handler)
        m_messageHandlers[message] = std::move(handler);
    else
        m_messageHandlers.erase(message);
}

bool CTarqoDoc::HasMessageHandler(std::uint32_t message) const
{
    return m_messageHandlers.count(message) != 0;
}

std::intptr_t CTarqoDoc::OnPrivateMessage(const view::PrivateMessage& message)
{
    const auto it = m_messageHandlers.find(message.message);
    if (it == m_messageHandlers.end())
        return 0;
    // A copy: the handler may replace itself.
    const MessageHandler handler = it->second;
    return handler(message);
}
