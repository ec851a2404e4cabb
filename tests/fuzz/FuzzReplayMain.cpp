// Runs a fuzz target's entry point over files, without libFuzzer: each file
// named, and each file in each folder named (in name order), once. The normal
// test build links every target with this driver, so ctest replays the seed
// corpora and the regression inputs; an input that crashes, hangs or (in a
// sanitizer build) trips a check fails the test. A file whose name ends in
// ".gz" is replayed unpacked: a large input (megabytes of line ends, say) is
// kept in the tree packed.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The bytes of a gzip file unpacked; false where it is not one.
bool Unpacked(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes)
{
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in)
        return false;
    bytes.clear();
    std::uint8_t chunk[1 << 16];
    int got = 0;
    while ((got = gzread(in, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    int error = Z_OK;
    gzerror(in, &error);
    const bool packed = !gzdirect(in);  // zlib passes other files through as they are
    gzclose(in);
    return got == 0 && error == Z_OK && packed;
}

}  // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    // Absolute names: a target may change the working folder (the viewers'
    // resolves names inside a file in its scratch folder).
    for (int i = 1; i < argc; ++i) {
        const fs::path p = fs::absolute(argv[i]);
        if (fs::is_directory(p)) {
            for (const auto& e : fs::directory_iterator(p))
                if (e.is_regular_file())
                    files.push_back(e.path());
        } else if (fs::is_regular_file(p)) {
            files.push_back(p);
        } else {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 2;
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::vector<std::uint8_t> bytes;
        if (f.extension() == ".gz") {
            if (!Unpacked(f, bytes)) {
                std::fprintf(stderr, "not a gzip file: %s\n", f.c_str());
                return 2;
            }
        } else {
            std::ifstream in(f, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        std::fprintf(stderr, "%s (%zu bytes)\n", f.c_str(), bytes.size());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::fprintf(stderr, "%zu inputs replayed\n", files.size());
    return 0;
}
