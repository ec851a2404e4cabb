// Helpers of the program-link tests: waiting with the event loop running,
// free ports, small executable scripts.
#pragma once

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

#include "support/GuiWait.h"
#include "support/TestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace linktest {

using guitest::Spin;  // runs the event loop for `ms`
using guitest::WaitFor;

// A TCP port on 127.0.0.1 that nobody listens on right now.
inline int FreePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Points XDG_RUNTIME_DIR (the local sockets) at a fresh folder while alive.
using testenv::ScopedRuntimeFolder;

inline void WriteScript(const std::filesystem::path& path, const std::string& body)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

}  // namespace linktest
