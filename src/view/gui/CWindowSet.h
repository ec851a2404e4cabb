// The set of modeless windows of the canvas: it owns every window object for
// as long as the program runs, receives their closed messages and destroys
// (hides) a window when its message comes, keeping the object with its
// settings for the next opening.
//
// Windows come in through one registration function per window folder
// (WindowSetup.h): a new window is its own class plus one line there.
//
// GUI thread only.
#pragma once

#include "app/CommandTable.h"
#include "view/gui/CModelessWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CommandRegistry;
class CRmData;
class CTarqoDoc;

// The groups of windows that follow the current measurement of the canvas:
// the timing and activation maps, the three frame-compression windows, the
// threshold-by-SD window. Whoever changes the current measurement (a click on
// the canvas or in the memory list, a step of the Calculation page, the
// Control page) hands it on with CWindowSet::PassCurrent (the view's
// PassCurrentDataToMapWindows, UpdateExtractionWindows, UpdateThresBySdWindow).
enum class FollowGroup { MapWindows, ExtractionWindows, ThresBySdWindow };

class CWindowSet {
public:
    explicit CWindowSet(CTarqoDoc& doc);
    // Destroys every open window, then deletes the objects.
    ~CWindowSet();
    CWindowSet(const CWindowSet&) = delete;
    CWindowSet& operator=(const CWindowSet&) = delete;

    // Takes a window: its closed message goes to the document (HubId), whose
    // handler for that message destroys the window (unless the canvas has
    // installed its own handler of that message first, which then destroys
    // it by DestroyByClosedMessage).
    template <typename T>
    T& Add(std::unique_ptr<T> window)
    {
        T& w = *window;
        AddWindow(std::move(window));
        return w;
    }
    // The same, and binds `command` in the document's command registry: it
    // opens the window on the current measurement and is enabled while there
    // is one.
    template <typename T>
    T& AddWithCommand(CommandId command, std::unique_ptr<T> window)
    {
        T& w = Add(std::move(window));
        BindOpenCommand(command, w);
        return w;
    }

    // The first window of type T (null when there is none).
    template <typename T>
    T* Find() const
    {
        for (const auto& w : m_windows)
            if (auto* t = dynamic_cast<T*>(w.get()))
                return t;
        return nullptr;
    }

    // Keeps a helper of a window folder for as long as the windows live (it
    // goes first, before the document): e.g. the keeper of the windows that
    // belong to one measurement each.
    template <typename T>
    T& Keep(std::unique_ptr<T> helper)
    {
        T& h = *helper;
        m_helpers.push_back(std::shared_ptr<void>(std::move(helper)));
        return h;
    }

    // `window` follows the current measurement in `group`: while it is open,
    // PassCurrent hands it the measurement through `take` (by default
    // SetData). A folder adds its window once, after Add.
    using TakeCurrent = std::function<void(CRmData* current)>;
    void Follow(FollowGroup group, CModelessWindow& window, TakeCurrent take = {});
    // Hands the current measurement to the open windows of `group`; without
    // a current measurement the map windows take none, the other groups
    // nothing. The number of windows that took it.
    int PassCurrent(FollowGroup group);

    // Destroys the open windows whose closed message is `message` (a window
    // of several objects sharing one message, such as the frame-compression
    // windows, is chosen by its w); true when one was open.
    bool DestroyByClosedMessage(std::uint32_t message);
    bool DestroyByClosedMessage(std::uint32_t message, std::intptr_t w);

    // Opens `window` on the current measurement; false without one or when
    // it is open already.
    bool OpenOnCurrent(CModelessWindow& window);
    // The same, except that an open window is handed the current
    // measurement (without opening it again); false without one.
    bool OpenOrHandCurrent(CModelessWindow& window);
    // Destroys every open window (the objects stay).
    void DestroyAll();

    const std::vector<std::unique_ptr<CModelessWindow>>& Windows() const { return m_windows; }
    // The command that opens `window` (AddWithCommand); 0 for a window that
    // something else opens.
    CommandId OpenCommand(const CModelessWindow& window) const;
    CTarqoDoc& Doc() const { return m_doc; }

private:
    void AddWindow(std::unique_ptr<CModelessWindow> window);
    void BindOpenCommand(CommandId command, CModelessWindow& window);

    struct Follower {
        FollowGroup group;
        CModelessWindow* window;
        TakeCurrent take;
    };

    CTarqoDoc& m_doc;
    std::vector<std::unique_ptr<CModelessWindow>> m_windows;
    std::vector<Follower> m_followers;
    std::vector<std::pair<const CModelessWindow*, CommandId>> m_commands;
    std::vector<std::shared_ptr<void>> m_helpers;
};
