// Fixtures of the TIFF and AVI reader tests: made once per test program by
// tests/python/data_tiff_fixtures.py, with the expected measurements.
#pragma once

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace tiffstacktest {

namespace fs = std::filesystem;

// The folder of the fixtures of one kind ("tiff" or "avi"). They are made
// once per version of the script and kept in the build folder, so that the
// test programs share them; a folder is made aside and renamed into place.
inline fs::path Fixtures(const std::string& kind)
{
    static std::map<std::string, fs::path> made;
    auto it = made.find(kind);
    if (it != made.end())
        return it->second;
    const fs::path script = testenv::SourceDir() / "tests" / "python" / "data_tiff_fixtures.py";
    const std::string version = std::to_string(std::hash<std::string>{}(testenv::ReadFile(script)));
    const fs::path root = testenv::BuildDir() / "test-fixtures";
    const fs::path folder = root / ("data_tiff-" + kind + "-" + version);
    if (!fs::exists(folder / "done")) {
        const fs::path aside = root / ("making-" + kind + "-" + std::to_string(::getpid()));
        fs::create_directories(aside);
        const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        std::string out;
        const int rc = testenv::RunCommand(python + " '" + script.string() + "' " + kind + " '" +
                                               aside.string() + "' 2>&1",
                                           &out);
        if (rc != 0)
            ADD_FAILURE() << "fixtures not made: " << out;
        testenv::WriteFile(aside / "done", "");
        std::error_code ec;
        fs::rename(aside, folder, ec);  // another test program may have been first
        fs::remove_all(aside, ec);
    }
    return made.emplace(kind, folder).first->second;
}

// The expected measurement of a fixture.
struct Expected {
    int width = 0;
    int height = 0;
    int frames = 0;
    std::string extra;               // sampling time of a movie
    std::vector<std::int16_t> data;  // background, then the frames

    const std::int16_t* Background() const { return data.data(); }
    const std::int16_t* Frame(int k) const
    {
        return data.data() + std::size_t(width) * height * std::size_t(k + 1);
    }
};

inline Expected LoadExpected(const fs::path& folder, const std::string& name)
{
    Expected e;
    std::ifstream txt(folder / (name + ".expect.txt"));
    txt >> e.width >> e.height >> e.frames;
    txt >> e.extra;
    const std::string raw = testenv::ReadFile(folder / (name + ".expect.raw"));
    e.data.resize(raw.size() / 2);
    for (std::size_t i = 0; i < e.data.size(); ++i)
        e.data[i] = std::int16_t(std::uint16_t(std::uint8_t(raw[2 * i])) |
                                 std::uint16_t(std::uint8_t(raw[2 * i + 1])) << 8);
    return e;
}

// Index and values of the first difference of two images (for messages).
inline std::string FirstDifference(const std::int16_t* got, const std::int16_t* want, std::size_t n,
                                   int tolerance = 0)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (std::abs(int(got[i]) - int(want[i])) > tolerance) {
            std::ostringstream s;
            s << "value " << i << ": got " << got[i] << ", want " << want[i];
            return s.str();
        }
    }
    return {};
}

// Captures what the process writes to standard error while alive.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    std::string Text();

private:
    int m_saved = -1;
    std::string m_path;
    bool m_done = false;
};

}  // namespace tiffstacktest
