// The canvas document of Falvora: everything on the canvas without a widget.
//
// It owns the measurements in memory (the data list) and the text and line
// annotations, keeps the selection (current measurement, wave, image, text
// and line, the marked measurement, the selected texts and lines), the data
// registry every window holds its measurement through, the message hub of
// the private window messages, and the command registry of the canvas
// commands. The canvas view (view/gui/CTarqoView) renders the document and
// takes input on top of it; windows, processing and analysis work with the
// document and never with the view's widget.
//
// One announcement tells that a measurement goes away: before a measurement
// is deleted, the registry announces it (OnDataRemoval), while it still
// exists, to every window and helper that joined.
//
// Private messages: the document is the receiver of the program's messages
// to the canvas (HubId()); handlers are added per message (SetMessageHandler).
//
// GUI thread only, except MessageHub::Send of WM_DATA_RECEIVED from a
// receiver thread.
#pragma once

#include "app/CommandRegistry.h"
#include "view/DataRegistry.h"
#include "view/MessageHub.h"
#include "platform/OpenRecordings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class CRmData;
class CRmImg;
class CRmLine;
class CRmText;
class CRmWave;
struct CurrentDataProbe;

class CTarqoDoc : public view::PrivateMessageReceiver {
public:
    CTarqoDoc();
    // Deletes every measurement (each announced), text and line.
    ~CTarqoDoc() override;
    CTarqoDoc(const CTarqoDoc&) = delete;
    CTarqoDoc& operator=(const CTarqoDoc&) = delete;

    // ---- measurements --------------------------------------------------------
    const std::vector<std::unique_ptr<CRmData>>& GetDataList() const { return m_dataList; }
    // Appends and registers a measurement; the pointer stays valid until it is
    // destroyed.
    CRmData* AppendData(std::unique_ptr<CRmData> data);
    // Announces the removal, clears the selection's references to the
    // measurement, lets every measurement that shows it in its merge display
    // go of it, and deletes it (its destructor frees its shared sections).
    // Returns the measurements whose merge display changed (to be redrawn);
    // nothing for a measurement not in the list.
    std::vector<CRmData*> DestroyData(CRmData* data);
    // The position of a measurement in the list, -1 when it is not there.
    int IndexOf(const CRmData* data) const;
    // The mapping name for the measurement of `path` that was just appended
    // to the data list.
    std::string MakeUniqueDataName(const std::string& path) const;
    // The measurement that shows `data` in its merge display, or null.
    CRmData* FindMergeUser(const CRmData* data) const;

    // ---- annotations -----------------------------------------------------------
    const std::vector<std::unique_ptr<CRmText>>& GetTextList() const { return m_textList; }
    const std::vector<std::unique_ptr<CRmLine>>& GetLineList() const { return m_lineList; }
    CRmText* AppendText(std::unique_ptr<CRmText> text);
    CRmLine* AppendLine(std::unique_ptr<CRmLine> line);
    // Removes the selected texts (lines); `removed` sees each first.
    void DeleteSelectedTexts(const std::function<void(CRmText*)>& removed = {});
    void DeleteSelectedLines(const std::function<void(CRmLine*)>& removed = {});
    int IndexOfText(const CRmText* text) const;
    int IndexOfLine(const CRmLine* line) const;

    // Empties the document: every measurement (each announced), text and
    // line, and the selection.
    void DeleteAllObjects();

    // ---- selection -----------------------------------------------------------------
    CRmData* GetCurrentData() const { return m_currentData; }
    // Makes a measurement of the list current (null: none); the current wave
    // and further image become none.
    void SetCurrentData(CRmData* data);
    // Makes a measurement of the list current again from a window (an
    // extraction window's source after its "create") and has the canvas
    // follow: the view's handler re-renders the canvas and runs its one
    // follow-up, so the pages, the memory list and the following windows
    // show what the commands act on. Without a handler (no canvas view)
    // only the selection changes.
    void MakeCurrentAgain(CRmData* data);
    void SetMakeCurrentAgainHandler(std::function<void(CRmData*)> handler)
    {
        m_makeCurrentAgain = std::move(handler);
    }
    CRmWave* GetCurrentWave() const { return m_currentWave; }
    void SetCurrentWave(CRmWave* wave) { m_currentWave = wave; }
    CRmImg* GetCurrentImage() const { return m_currentImage; }
    void SetCurrentImage(CRmImg* image) { m_currentImage = image; }
    CRmText* GetCurrentText() const { return m_currentText; }
    void SetCurrentText(CRmText* text) { m_currentText = text; }
    CRmLine* GetCurrentLine() const { return m_currentLine; }
    void SetCurrentLine(CRmLine* line) { m_currentLine = line; }
    CRmData* GetMarkedData() const { return m_markedData; }
    void SetMarkedData(CRmData* data) { m_markedData = data; }
    std::vector<CRmText*>& SelectedTexts() { return m_selectedTexts; }
    std::vector<CRmLine*>& SelectedLines() { return m_selectedLines; }
    const std::vector<CRmText*>& SelectedTexts() const { return m_selectedTexts; }
    const std::vector<CRmLine*>& SelectedLines() const { return m_selectedLines; }
    // The current measurement as the application asks for it (default points
    // and frames of the next measurement); none without one.
    std::optional<CurrentDataProbe> GetCurrentDataProbe() const;

    // ---- lifetime, messages and commands -------------------------------------------
    view::DataRegistry& Registry() { return m_registry; }
    const view::DataRegistry& Registry() const { return m_registry; }
    // Joins the announcement that a measurement goes away (DataRegistry).
    [[nodiscard]] view::DataRegistry::Subscription OnDataRemoval(
        view::DataRegistry::RemovalListener listener)
    {
        return m_registry.OnRemoval(std::move(listener));
    }
    view::MessageHub& Hub() { return m_hub; }
    view::ReceiverId HubId() const { return m_hubRegistration.Id(); }
    using MessageHandler = std::function<std::intptr_t(const view::PrivateMessage& message)>;
    // The handler of one private message to the document (replacing an
    // earlier one; an empty handler removes it).
    void SetMessageHandler(std::uint32_t message, MessageHandler handler);
    bool HasMessageHandler(std::uint32_t message) const;
    std::intptr_t OnPrivateMessage(const view::PrivateMessage& message) override;
    // The canvas commands (the view's, the windows'); the main frame falls
    // back to it for the commands it does not run itself.
    // The main frame's status text (pane 1): "file saved : ..." and the like.
    // Nothing happens without a handler.
    void SetStatusTextHandler(std::function<void(const std::string&)> handler)
    {
        m_statusText = std::move(handler);
    }
    void ShowStatusText(const std::string& text) const
    {
        if (m_statusText)
            m_statusText(text);
    }

    CommandRegistry& Commands() { return m_commands; }
    const CommandRegistry& Commands() const { return m_commands; }

    // 1 after a change that a canvas file would keep.
    std::int32_t m_modified = 0;

    // The files the measurements of the canvas were read from
    // (exporting::RecordingsOf of each). For as long as the document lives
    // they are a source of the write refusal (platform/OpenRecordings.h):
    // no save dialog, typed name or export writes over one of them.
    std::vector<std::string> Recordings() const;

private:
    std::vector<std::unique_ptr<CRmData>> m_dataList;
    std::vector<std::unique_ptr<CRmText>> m_textList;
    std::vector<std::unique_ptr<CRmLine>> m_lineList;
    CRmData* m_currentData = nullptr;
    CRmImg* m_currentImage = nullptr;
    CRmWave* m_currentWave = nullptr;
    CRmText* m_currentText = nullptr;
    CRmLine* m_currentLine = nullptr;
    CRmData* m_markedData = nullptr;
    std::vector<CRmText*> m_selectedTexts;
    std::vector<CRmLine*> m_selectedLines;

    CommandRegistry m_commands;
    std::function<void(const std::string&)> m_statusText;
    std::function<void(CRmData*)> m_makeCurrentAgain;
    std::unordered_map<std::uint32_t, MessageHandler> m_messageHandlers;
    // Declared last: the hub goes first on destruction, after the registration.
    view::DataRegistry m_registry;
    view::MessageHub m_hub;
    view::ReceiverRegistration m_hubRegistration;
    // Goes first on destruction: no refusal asks a document being destroyed.
    recordings::ScopedSource m_recordingSource{[this] { return Recordings(); }};
};
