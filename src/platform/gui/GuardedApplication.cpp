#include "platform/gui/GuardedApplication.h"

#include "platform/MessageReport.h"

#include <new>

namespace platform {

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        msg::Report(OutOfMemoryText());
        return false;
    }
}

}  // namespace platform
