#include "platform/MessageReport.h"

#include <atomic>
#include <cstdio>

namespace msg {
namespace {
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

Answer Show(std::string_view text, Buttons buttons)
{
    if (Presenter* p = g_presenter.load())
        return p->Present(std::string(text), buttons);
    std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
    return DefaultAnswer(buttons);
}

Presenter* SetPresenter(Presenter* presenter) { return g_presenter.exchange(presenter); }

ScopedMessageCapture::ScopedMessageCapture() { m_previous = SetPresenter(this); }

ScopedMessageCapture::~ScopedMessageCapture() { SetPresenter(m_previous); }

Answer ScopedMessageCapture::Present(const std::string& text, Buttons buttons)
{
    std::lock_guard lock(m_mutex);
    m_messages.push_back(text);
    if (!m_answers.empty()) {
        Answer a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    return DefaultAnswer(buttons);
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

void ScopedMessageCapture::Clear()
{
    std::lock_guard lock(m_mutex);
    m_messages.clear();
    m_answers.clear();
}

}  // namespace msg
