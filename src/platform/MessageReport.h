// The one way the suite reports to the user: a message box with its text
// ("Error[TAG NNNN]: ...") and its buttons, exactly as the programs show it.
//
// The programs install a presenter that shows a QMessageBox (see
// platform/gui/QtMessagePresenter.h); tests install a ScopedMessageCapture and
// assert which messages were shown and with which answers. Without any
// presenter the text goes to standard error and the default answer is given.
// Safe to call from any thread.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace msg {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };

// The answer values of Windows message boxes (IDOK, IDCANCEL, ...).
enum class Answer { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

class Presenter {
public:
    virtual ~Presenter() = default;
    virtual Answer Present(const std::string& text, Buttons buttons) = 0;
};

// Shows a message and returns the user's answer.
Answer Show(std::string_view text, Buttons buttons = Buttons::Ok);

// Shorthand for a message box with one OK button.
inline void Report(std::string_view text) { Show(text, Buttons::Ok); }

// Installs the presenter (null restores standard error); returns the previous one.
Presenter* SetPresenter(Presenter* presenter);

// The answer a box gives when nobody is asked (no presenter): the first button.
Answer DefaultAnswer(Buttons buttons);

// Records every message while alive; answers from a queue, then the default.
class ScopedMessageCapture : public Presenter {
public:
    ScopedMessageCapture();
    ~ScopedMessageCapture() override;
    ScopedMessageCapture(const ScopedMessageCapture&) = delete;
    ScopedMessageCapture& operator=(const ScopedMessageCapture&) = delete;

    Answer Present(const std::string& text, Buttons buttons) override;

    // Answers given to the next boxes, in order.
    void QueueAnswer(Answer a);
    std::vector<std::string> Messages() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
    std::deque<Answer> m_answers;
    Presenter* m_previous = nullptr;
};

}  // namespace msg
