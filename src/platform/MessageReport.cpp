/*
 * Hands each message to the presenter installed in one process-wide atomic pointer, or prints it
 * when there is none. Show first settles on a default answer the box really offers, so a presenter
 * can rely on it. A capture installs itself on construction and puts the earlier presenter back on
 * destruction, so nested captures must end in reverse order.
 */
#include "platform/MessageReport.h"

#include <atomic>
#include <cstdio>

namespace msg {
namespace {
// Not owned: a presenter must outlive its installation and every Show still running in it.
std::atomic<Presenter*> g_presenter{nullptr};
}

Answer DefaultAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel:
        return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
        return Answer::Yes;
    case Buttons::RetryCancel:
        return Answer::Retry;
    }
    return Answer::Ok;
}

bool HasButton(Buttons buttons, Answer answer)
{
    switch (buttons) {
    case Buttons::Ok: return answer == Answer::Ok;
    case Buttons::OkCancel: return answer == Answer::Ok || answer == Answer::Cancel;
    case Buttons::YesNo: return answer == Answer::Yes || answer == Answer::No;
    case Buttons::YesNoCancel:
        return answer == Answer::Yes || answer == Answer::No || answer == Answer::Cancel;
    case Buttons::RetryCancel: return answer == Answer::Retry || answer == Answer::Cancel;
    }
    return false;
}

Answer Show(std::string_view text, Buttons buttons, std::optional<Answer> defaultAnswer, Icon icon)
{
    // YesNo with Cancel falls back to Yes; YesNo with No keeps No.
    const Answer def = defaultAnswer && HasButton(buttons, *defaultAnswer) ? *defaultAnswer
                                                                           : DefaultAnswer(buttons);
    // Loaded once, so the null test and the call see the same pointer even when another thread
    // swaps it.
    if (Presenter* p = g_presenter.load())
        return p->Present(std::string(text), buttons, def, icon);
    // The precision bounds the print, since a string_view need not end in NUL.
    std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
    return def;
}

Presenter* SetPresenter(Presenter* presenter) { return g_presenter.exchange(presenter); }

ScopedMessageCapture::ScopedMessageCapture() { m_previous = SetPresenter(this); }

ScopedMessageCapture::~ScopedMessageCapture() { SetPresenter(m_previous); }

Answer ScopedMessageCapture::Present(const std::string& text, Buttons, Answer defaultAnswer,
                                     Icon icon)
{
    // One lock spans both lists, keeping text and icon at the same index across threads.
    std::lock_guard lock(m_mutex);
    m_messages.push_back(text);
    m_icons.push_back(icon);
    if (!m_answers.empty()) {
        Answer a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    return defaultAnswer;
}

void ScopedMessageCapture::QueueAnswer(Answer a)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(a);
}

std::vector<std::string> ScopedMessageCapture::Messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<Icon> ScopedMessageCapture::Icons() const
{
    std::lock_guard lock(m_mutex);
    return m_icons;
}

// Drops unused queued answers too; the capture stays installed.
void ScopedMessageCapture::Clear()
{
    std::lock_guard lock(m_mutex);
    m_messages.clear();
    m_icons.clear();
    m_answers.clear();
}

}  // namespace msg
