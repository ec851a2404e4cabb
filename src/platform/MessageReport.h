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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msg {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };

// The answer values of Windows message boxes (IDOK, IDCANCEL, ...).
enum class Answer { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

// The picture beside a box's text; most boxes have none.
enum class Icon { None, Question, Information, Warning, Error };

// A presenter shows the box with `defaultAnswer` as its default button (the
// one Return presses; it is always one of the box's buttons) and `icon`
// beside the text.
class Presenter {
public:
    virtual ~Presenter() = default;
    virtual Answer Present(const std::string& text, Buttons buttons, Answer defaultAnswer,
                           Icon icon) = 0;
};

// Shows a message and returns the user's answer. `defaultAnswer` names the
// default button, which is also the answer when nobody is asked; without
// one, or when the box has no such button, the first button is the default.
Answer Show(std::string_view text, Buttons buttons = Buttons::Ok,
            std::optional<Answer> defaultAnswer = std::nullopt, Icon icon = Icon::None);

// Shorthand for a message box with one OK button.
inline void Report(std::string_view text) { Show(text, Buttons::Ok); }
// The same with the error icon beside the text.
inline void ReportError(std::string_view text) { Show(text, Buttons::Ok, std::nullopt, Icon::Error); }

// Installs the presenter (null restores standard error); returns the previous one.
Presenter* SetPresenter(Presenter* presenter);

// The first button of a box: its default when the caller names none.
Answer DefaultAnswer(Buttons buttons);

// Whether a box with `buttons` has the button that gives `answer`.
bool HasButton(Buttons buttons, Answer answer);

// Records every message and its icon while alive; answers from a queue, then
// with the box's default button.
class ScopedMessageCapture : public Presenter {
public:
    ScopedMessageCapture();
    ~ScopedMessageCapture() override;
    ScopedMessageCapture(const ScopedMessageCapture&) = delete;
    ScopedMessageCapture& operator=(const ScopedMessageCapture&) = delete;

    Answer Present(const std::string& text, Buttons buttons, Answer defaultAnswer,
                   Icon icon) override;

    // Answers given to the next boxes, in order.
    void QueueAnswer(Answer a);
    std::vector<std::string> Messages() const;
    // The icon of each message, in the same order.
    std::vector<Icon> Icons() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
    std::vector<Icon> m_icons;
    std::deque<Answer> m_answers;
    Presenter* m_previous = nullptr;
};

}  // namespace msg
