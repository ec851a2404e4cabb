// The requests another program sends to a running program's local socket:
// decoded one after another from the bytes as they arrive.
#include "FuzzSupport.h"

#include "platform/Folders.h"
#include "platform/LocalRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Scratch();
    std::span<const std::uint8_t> bytes(data, size);
    for (;;) {
        localreq::Request r;
        std::size_t consumed = 0;
        if (localreq::Decode(bytes, r, consumed) != localreq::Decoded::Ok || consumed == 0 ||
            consumed > bytes.size())
            break;
        folders::LowerExtension(r.payload);
        bytes = bytes.subspan(consumed);
    }
    return 0;
}
