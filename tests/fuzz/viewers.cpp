// The files Glimsett and Pexmora read with their own readers: .rsh, .dml,
// .dmh, .dmm, .frm, .afm, .gsd and TIFF. An input that begins with one of
// these extensions and a line end (".tif\n") is a file of that extension;
// any other input takes the extension its first byte selects from the list.
// Each file gets Glimsett's list summary, Pexmora's thumbnail (read and
// rendered at two tile sizes) and Glimsett's preview load with "Auto set" for
// both cameras. The preview reads with the suite's readers, which the
// recordings target fuzzes; it takes inputs up to 1 MB, so that the large
// regression inputs of the viewers' own readers (a Sarnex list of millions of
// lines) stay quick. Names inside a file resolve in the scratch folder, so a
// .gsd may name itself as its .gsh; a file of gigabytes is made as
// FuzzSupport.h describes.
#include "FuzzSupport.h"

#include "platform/SharedSection.h"
#include "thumbnails/ThumbnailReaders.h"
#include "viewer/HeaderSummary.h"
#include "viewer/ViewerPreview.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::array<const char*, 9> kExtensions = {".rsh", ".dml", ".dmh", ".dmm", ".frm",
                                                    ".afm", ".gsd", ".tif", ".tiff"};
constexpr std::size_t kPreviewLimit = std::size_t(1) << 20;

}  // namespace

// The target works in its scratch folder (the first input changes to it),
// while libFuzzer names its corpus folders, inputs and artifacts relative to
// the folder it was started in: each of those names is made absolute before
// the first input, and crashes are written where they would be without the
// change. (The replay driver makes its arguments absolute itself.)
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<std::string> words;
    static std::vector<char*> pointers;
    const std::filesystem::path here = std::filesystem::current_path();
    const auto absolute = [&](const std::string& p) { return p.empty() ? here.string() + "/" : (here / p).string(); };
    bool artifactPrefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string w = (*argv)[i];
        if (i > 0 && !w.empty() && w[0] != '-') {
            w = absolute(w);
        } else if (i > 0) {
            for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-features_dir=",
                                     "-merge_control_file=", "-stop_file="}) {
                const std::string f = flag;
                if (w.rfind(f, 0) == 0) {
                    w = f + absolute(w.substr(f.size()));
                    artifactPrefix = artifactPrefix || f == "-artifact_prefix=";
                }
            }
        }
        words.push_back(w);
    }
    if (!artifactPrefix)
        words.push_back("-artifact_prefix=" + absolute(""));
    for (std::string& w : words) pointers.push_back(w.data());
    pointers.push_back(nullptr);
    *argc = int(words.size());
    *argv = pointers.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Scratch();
    static const bool ready = [] {
        // The viewer's frames live in private memory, as in Glimsett.
        platform::SharedSection::SetPrivateMemory(true);
        // A relative name inside a file (the .gsh a .gsd names) is one of
        // the scratch files: "input.gsd" names the input itself.
        std::filesystem::current_path(fuzz::Scratch());
        return true;
    }();
    (void)ready;
    const fuzz::Selected in = fuzz::Select(data, size, unsigned(kExtensions.size()));
    std::string ext = kExtensions[in.which];
    std::span<const std::uint8_t> bytes = in.rest;
    const std::string_view head(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 8));
    if (const auto nl = head.find('\n'); nl != std::string_view::npos) {
        const std::string named(head.substr(0, nl));
        if (std::find(kExtensions.begin(), kExtensions.end(), named) != kExtensions.end()) {
            ext = named;
            bytes = std::span<const std::uint8_t>(data + nl + 1, size - nl - 1);
        }
    }
    const std::string path = fuzz::WriteInput("input" + ext, bytes);

    const viewer::HeaderSummary s = viewer::ReadHeaderSummary(path);
    (void)s;
    const thumbs::Thumbnail t = thumbs::ReadThumbnail(path);
    for (const auto& [w, h] : {std::pair{176, 176}, std::pair{64, 48}}) {
        const thumbs::GrayPicture p = thumbs::RenderGrayImage(t, w, h);
        (void)p;
    }
    if (bytes.size() <= kPreviewLimit) {
        for (const int camera : {1, 2}) {
            viewer::ViewerPreview preview;
            preview.SetAutoSet(true);
            preview.SetCamera(camera);
            preview.Load(path);
        }
    }
    return 0;
}
