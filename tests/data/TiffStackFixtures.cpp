/*
 * Points descriptor 2 at a temporary file until the first Text() call, which the destructor also
 * makes, so standard error comes back in either case.
 */
#include "TiffStackFixtures.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace tiffstacktest {

StderrCapture::StderrCapture()
{
    char name[] = "/tmp/qv-stderr-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return;
    m_path = name;
    std::fflush(stderr);
    m_saved = dup(2);
    dup2(fd, 2);
    close(fd);
}

std::string StderrCapture::Text()
{
    if (!m_done && m_saved >= 0) {
        // Flushed before the switch back, so that buffered text still reaches the file.
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_done = true;
    }
    return m_path.empty() ? std::string() : testenv::ReadFile(m_path);
}

StderrCapture::~StderrCapture()
{
    Text();
    if (!m_path.empty())
        std::remove(m_path.c_str());
}

}  // namespace tiffstacktest
