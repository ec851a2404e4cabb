// The windows that belong to one measurement each (the FFT and the
// autocorrelation window): at most one per measurement, made on the first
// command for it and deleted when it closes, also when its measurement goes
// (the window base closes it then). The keeper receives each window's closed
// message itself, so it knows which window closed.
//
// The window set keeps the keeper (CWindowSet::Keep), so it goes before the
// document. GUI thread only.
#pragma once

#include "view/DataRegistry.h"
#include "view/MessageHub.h"
#include "view/gui/CModelessWindow.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class CTarqoDoc;

class PerDataWindowsBase {
public:
    using Factory = std::function<std::unique_ptr<CModelessWindow>()>;
    PerDataWindowsBase(CTarqoDoc& doc, Factory factory);
    ~PerDataWindowsBase();
    PerDataWindowsBase(const PerDataWindowsBase&) = delete;
    PerDataWindowsBase& operator=(const PerDataWindowsBase&) = delete;

    // The window of `data`, or null.
    CModelessWindow* FindWindow(const CRmData* data) const;
    // Makes, prepares and opens the window of `data`; null when the
    // measurement has one already (nothing changes) or there is none.
    CModelessWindow* OpenWindow(CRmData* data,
                                const std::function<void(CModelessWindow&)>& prepare);
    std::size_t Count() const { return m_entries.size(); }

private:
    struct Entry;
    void Closed(Entry* entry);
    void DeleteRetired();

    CTarqoDoc& m_doc;
    Factory m_factory;
    std::vector<std::unique_ptr<Entry>> m_entries;
    std::vector<std::unique_ptr<Entry>> m_retired;  // closed, deleted on the next turn of the event loop
    QObject m_timerContext;
};

template <typename T>
class PerDataWindows : public PerDataWindowsBase {
public:
    PerDataWindows(CTarqoDoc& doc, std::function<std::unique_ptr<T>()> make)
        : PerDataWindowsBase(doc, [make] { return std::unique_ptr<CModelessWindow>(make()); })
    {
    }
    T* Find(const CRmData* data) const { return static_cast<T*>(FindWindow(data)); }
    T* Open(CRmData* data, const std::function<void(T&)>& prepare = {})
    {
        return static_cast<T*>(OpenWindow(data, [&](CModelessWindow& w) {
            if (prepare)
                prepare(static_cast<T&>(w));
        }));
    }
};
