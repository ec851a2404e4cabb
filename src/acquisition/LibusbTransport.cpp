/*
 * Opens a USB device by vendor and product ID and moves bytes to and from it with synchronous
 * libusb transfers. OpenLibusbTransport looks up one bulk-in, one bulk-out and one interrupt-in
 * endpoint, claims interface 0 and hands context and handle to a LibusbTransport, which owns them
 * from then on. A failure on the way gives back what was opened and returns null.
 */
#include "acquisition/UsbTransport.h"

#include <libusb.h>

namespace {

// Limit for a single transfer, so a call can block its caller for up to a second.
constexpr unsigned kTimeoutMs = 1000;

class LibusbTransport : public UsbTransport {
public:
    LibusbTransport(libusb_context* ctx, libusb_device_handle* h, std::uint8_t bulkIn,
                    std::uint8_t bulkOut, std::uint8_t intIn)
        : m_ctx(ctx), m_handle(h), m_bulkIn(bulkIn), m_bulkOut(bulkOut), m_intIn(intIn)
    {
    }
    // The order matters: the interface is released through the open handle, and the handle must be
    // closed before its context ends.
    ~LibusbTransport() override
    {
        libusb_release_interface(m_handle, 0);
        libusb_close(m_handle);
        libusb_exit(m_ctx);
    }

    bool WriteBulk(std::span<const std::uint8_t> bytes) override
    {
        int done = 0;
        const int r = libusb_bulk_transfer(m_handle, m_bulkOut,
                                           const_cast<unsigned char*>(bytes.data()),
                                           int(bytes.size()), &done, kTimeoutMs);
        // A transfer can stop after part of the data, so success also needs the full byte count.
        return r == 0 && std::size_t(done) == bytes.size();
    }
    long ReadInterrupt(std::span<std::uint8_t> out) override
    {
        int done = 0;
        const int r = libusb_interrupt_transfer(m_handle, m_intIn, out.data(), int(out.size()),
                                                &done, kTimeoutMs);
        // A short read is a success with its count; a timeout gives -1 even if some bytes arrived.
        return r == 0 ? long(done) : -1;
    }
    long ReadBulk(std::span<std::uint8_t> out) override
    {
        int done = 0;
        const int r =
            libusb_bulk_transfer(m_handle, m_bulkIn, out.data(), int(out.size()), &done, kTimeoutMs);
        return r == 0 ? long(done) : -1;
    }

private:
    libusb_context* m_ctx;
    libusb_device_handle* m_handle;
    std::uint8_t m_bulkIn, m_bulkOut, m_intIn;
};

}  // namespace

std::unique_ptr<UsbTransport> OpenLibusbTransport(std::uint16_t vendorId, std::uint16_t productId)
{
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != 0)
        return nullptr;
    libusb_device_handle* h = libusb_open_device_with_vid_pid(ctx, vendorId, productId);
    if (!h) {
        libusb_exit(ctx);
        return nullptr;
    }
    // -1 means not found; real endpoint addresses fit in a byte. If several endpoints match a
    // kind, the last one listed is used.
    int bulkIn = -1, bulkOut = -1, intIn = -1;
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(libusb_get_device(h), &config) == 0 && config &&
        config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
        const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
        for (int i = 0; i < alt.bNumEndpoints; ++i) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[i];
            const int type = ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
            const bool in = (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) != 0;
            if (type == LIBUSB_TRANSFER_TYPE_BULK && in)
                bulkIn = ep.bEndpointAddress;
            else if (type == LIBUSB_TRANSFER_TYPE_BULK)
                bulkOut = ep.bEndpointAddress;
            else if (type == LIBUSB_TRANSFER_TYPE_INTERRUPT && in)
                intIn = ep.bEndpointAddress;
        }
    }
    if (config)
        libusb_free_config_descriptor(config);
    // The claim is tried only once all three endpoints are known, so this branch never has a
    // claimed interface to release.
    if (bulkIn < 0 || bulkOut < 0 || intIn < 0 || libusb_claim_interface(h, 0) != 0) {
        libusb_close(h);
        libusb_exit(ctx);
        return nullptr;
    }
    return std::make_unique<LibusbTransport>(ctx, h, std::uint8_t(bulkIn), std::uint8_t(bulkOut),
                                             std::uint8_t(intIn));
}
