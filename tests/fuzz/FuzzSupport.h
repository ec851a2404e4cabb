// What every fuzz target shares: a private scratch folder and data root, a
// small memory limit (an input may ask for any size; the limit turns that
// into the readers' memory message instead of the machine's memory), message
// boxes that answer by themselves, and files written from the input.
#pragma once

#include "data/DataSettings.h"
#include "platform/MessageReport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

namespace fuzz {

// Answers every message box with its default button, silently.
class QuietPresenter : public msg::Presenter {
public:
    msg::Answer Present(const std::string&, msg::Buttons, msg::Answer defaultAnswer, msg::Icon) override
    {
        return defaultAnswer;
    }
};

// Sets the process up once; returns the scratch folder.
inline const std::filesystem::path& Scratch()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path f =
            std::filesystem::temp_directory_path() / ("qv-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f / "root");
        ::setenv("QUORIVANTEL_ROOT", (f / "root").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (f / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", f.c_str(), 1);
        if (!std::getenv("QV_SHM_NAMESPACE"))
            ::setenv("QV_SHM_NAMESPACE", ("f" + std::to_string(::getpid())).c_str(), 1);
        static QuietPresenter quiet;
        msg::SetPresenter(&quiet);
        SetMaxMemSizeMb(64);
        return f;
    }();
    // The clean-up is registered once `folder` is whole, so it runs before
    // that object is destroyed at exit (registered while it was still being
    // made, it ran after, on a destroyed path, and removed nothing).
    static const bool removedAtExit = std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(Scratch(), ec);
    }) == 0;
    (void)removedAtExit;
    return folder;
}

// Files of gigabytes are made at run time, not stored: bytes that begin with
// "\0hole " + a decimal size + "\n" are written without that line and the
// file is then extended to the size (at most kMaxHole) with a hole of zeros,
// which takes no room on disk ("\0hole 2147483648\n" + a header: a header
// padded to 2 GiB).
inline constexpr std::uint64_t kMaxHole = std::uint64_t(4) << 30;

// The size a hole line asks for (0: none) and the bytes after that line.
inline std::uint64_t HoleSize(std::span<const std::uint8_t>& bytes)
{
    static constexpr char kMark[] = "\0hole ";
    constexpr std::size_t kMarkSize = sizeof kMark - 1;
    if (bytes.size() < kMarkSize || std::memcmp(bytes.data(), kMark, kMarkSize) != 0)
        return 0;
    std::uint64_t size = 0;
    for (std::size_t i = kMarkSize; i < bytes.size() && i < kMarkSize + 12; ++i) {
        const std::uint8_t c = bytes[i];
        if (c == '\n') {
            bytes = bytes.subspan(i + 1);
            return std::min(size, kMaxHole);
        }
        if (c < '0' || c > '9')
            return 0;
        size = size * 10 + (c - '0');
    }
    return 0;
}

// Writes the bytes to the scratch file `name` and returns its path.
inline std::string WriteInput(const std::string& name, std::span<const std::uint8_t> bytes)
{
    const std::filesystem::path p = Scratch() / name;
    const std::uint64_t hole = HoleSize(bytes);
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (hole > bytes.size()) {
        std::error_code ec;
        std::filesystem::resize_file(p, hole, ec);
    }
    return p.string();
}

// A leading selector byte: the format an input is read as, and the rest.
struct Selected {
    unsigned which = 0;
    std::span<const std::uint8_t> rest;
};
inline Selected Select(const std::uint8_t* data, std::size_t size, unsigned formats)
{
    if (size == 0)
        return {0, {}};
    return {unsigned(data[0]) % formats, std::span<const std::uint8_t>(data + 1, size - 1)};
}

}  // namespace fuzz
