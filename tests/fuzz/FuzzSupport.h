// What every fuzz target shares: a private scratch folder and data root, a
// small memory limit (an input may ask for any size; the limit turns that
// into the readers' memory message instead of the machine's memory), message
// boxes that answer by themselves, and files written from the input.
#pragma once

#include "data/DataSettings.h"
#include "platform/MessageReport.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

namespace fuzz {

// Answers every message box with its first button, silently.
class QuietPresenter : public msg::Presenter {
public:
    msg::Answer Present(const std::string&, msg::Buttons buttons) override
    {
        return msg::DefaultAnswer(buttons);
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
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Scratch(), ec);
        });
        return f;
    }();
    return folder;
}

// Writes the bytes to the scratch file `name` and returns its path.
inline std::string WriteInput(const std::string& name, std::span<const std::uint8_t> bytes)
{
    const std::filesystem::path p = Scratch() / name;
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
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
