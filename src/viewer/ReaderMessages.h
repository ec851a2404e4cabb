// Glimsett's preview reads files with the suite's readers, whose messages
// carry a module tag and number ("Error[RM 0340]: Tiff File can not open!
// ..."). The viewer speaks to its user in plain texts instead: each reader
// failure has the viewer's own text (" File Not Found : " + path, "File
// header cann not read", ...), and any other tagged message loses its tag.
#pragma once

#include "platform/MessageReport.h"

#include <string>

namespace viewer {

// The viewer's text of a reader's message about the file `path`.
std::string PlainReaderMessage(const std::string& text, const std::string& path);

// While alive, every message goes on to the presenter that was installed
// before it (or to standard error) as its plain text.
class ScopedPlainReaderMessages : public msg::Presenter {
public:
    explicit ScopedPlainReaderMessages(std::string path);
    ~ScopedPlainReaderMessages() override;
    ScopedPlainReaderMessages(const ScopedPlainReaderMessages&) = delete;
    ScopedPlainReaderMessages& operator=(const ScopedPlainReaderMessages&) = delete;

    msg::Answer Present(const std::string& text, msg::Buttons buttons, msg::Answer defaultAnswer,
                        msg::Icon icon) override;

private:
    std::string m_path;
    msg::Presenter* m_previous = nullptr;
};

}  // namespace viewer
