// Linked into every test program: its shared sections live in a namespace of
// this process (and of the programs it starts), so test programs that run in
// parallel never meet over a measurement name.
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

const bool kNamespaceSet = [] {
    if (!std::getenv("QV_SHM_NAMESPACE"))
        ::setenv("QV_SHM_NAMESPACE", ("t" + std::to_string(::getpid())).c_str(), 1);
    return true;
}();

}  // namespace
