/*
 * Collects received bytes in a buffer and cuts complete records off its front, keeping an
 * unfinished tail for the next call until a closing or refused record ends the stream.
 */
#include "tilepanel/TileMessageStream.h"

std::vector<CMsgStream::Item> CMsgStream::Feed(std::span<const std::uint8_t> bytes)
{
    std::vector<Item> items;
    if (m_ended)
        return items;
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    std::size_t pos = 0;
    while (!m_ended) {
        Item item;
        std::size_t used = 0;
        const ArchiveRead r = CMsg::Deserialize(
            std::span<const std::uint8_t>(m_buffer).subspan(pos), item.msg, used, kMaxString);
        if (r == ArchiveRead::NeedMore)
            break;
        if (r == ArchiveRead::TooLong) {
            item.kind = Kind::Error;
            m_ended = true;
        } else {
            pos += used;
            if (item.msg.m_close != 0) {
                item.kind = Kind::Close;
                m_ended = true;
            }
        }
        items.push_back(std::move(item));
    }
    // Consumed bytes are removed once, after the loop, so pos stays valid throughout and the
    // remainder is moved only once.
    if (m_ended)
        m_buffer.clear();
    else
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(pos));
    return items;
}
