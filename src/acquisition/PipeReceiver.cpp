/*
 * Receives finished recordings from a sender program over two Unix domain sockets and turns them
 * into CRmData measurements on a worker thread. Start binds the sockets and makes the stop pipe
 * before it launches Run. Run then loops: WaitForSignal waits for a datagram of the same user,
 * ReadRecording parses one recording from the stream through SocketSource, and HandOver passes the
 * result on through OnGui. A false from WaitForSignal or ReadRecording ends the loop, after which
 * Run closes the sockets. Stop reaches the worker in three ways: the atomic m_stop, the stop pipe
 * that the blocking polls watch, and the GuiCall on which OnGui sleeps.
 */
#include "acquisition/PipeReceiver.h"

#include "data/CRmData.h"
#include "data/RmRecords.h"
#include "platform/Folders.h"
#include "platform/GuardedMain.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace acq {

namespace fs = std::filesystem;

ReceiverNames NamesOf(ReceiverKind kind)
{
    switch (kind) {
    case ReceiverKind::Sarnex: return {"Falvora", "AcceptData", ".rsh"};
    case ReceiverKind::Hx02: return {"Falvora02", "HX02AcceptData", ".dmn"};
    case ReceiverKind::Hx05: return {"Falvora05", "HX05AcceptData", ".gsd"};
    }
    return {"", "", ""};
}

namespace {

// Resets the caller's descriptor to -1, so closing twice does nothing and the ">= 0" tests
// elsewhere tell whether a socket is held.
void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool AddressOf(const fs::path& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string p = path.string();
    // sun_path is a fixed array that must also hold the terminating zero: with 108 bytes, as on
    // Linux, a path of 107 characters is the longest accepted.
    if (p.empty() || p.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    return true;
}

// A socket of `type` bound at `path`; -1 when the name is held by a live
// socket (another running receiver) or by something that is not a socket.
int BindSocket(int type, const fs::path& path)
{
    sockaddr_un addr;
    if (!AddressOf(path, addr))
        return -1;
    struct stat st {};
    // lstat does not follow links, so a symbolic link at this name counts as something other than
    // a socket and is left alone.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return -1;
        // bind fails on a name that exists, even when no process holds the socket any more. A
        // trial connect tells the two cases apart: it succeeds when somebody is bound there, and
        // otherwise the stale name is removed.
        const int probe = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
        const bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&addr),
                                                  sizeof addr) == 0;
        if (probe >= 0)
            ::close(probe);
        if (live)
            return -1;
        ::unlink(path.c_str());  // left behind by a receiver that did not end cleanly
    }
    // Non-blocking: an accept with no sender waiting returns at once.
    int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // Datagram sockets have no connections to queue, so listen applies to the stream type alone.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || (type == SOCK_STREAM && ::listen(fd, 4) != 0)) {
        CloseFd(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

// Compares the user id the kernel recorded for the other end of the connection with our own. A
// failed query counts as a foreign peer.
bool PeerIsUs(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// Reads exactly n bytes from the connection; a stop (the stop pipe becomes
// readable) breaks the read, and Closed tells whether the sender closed its end.
class SocketSource : public ByteSource {
public:
    SocketSource(int fd, int stopFd) : m_fd(fd), m_stopFd(stopFd) {}
    bool Read(void* out, std::size_t n) override
    {
        // Without a connection the read fails but m_closed stays false, so callers treat it as
        // unreadable data and not as a sender that left.
        if (m_fd < 0)
            return false;
        auto* p = static_cast<std::uint8_t*>(out);
        while (n > 0) {
            // Tries the socket first and polls when it is empty. One call may deliver fewer bytes
            // than asked, so p and n advance until the whole request is filled.
            ssize_t r = ::recv(m_fd, p, n, MSG_DONTWAIT);
            if (r > 0) {
                p += r;
                n -= std::size_t(r);
                continue;
            }
            if (r == 0) {
                m_closed = true;
                return false;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                m_closed = true;  // reset by the sender
                return false;
            }
            // There is no timeout: the wait ends with data, a hang-up or the stop pipe. After a
            // hang-up the next recv returns 0 or an error, and that is where m_closed is set.
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return false;
            if (fds[1].revents != 0)
                return false;
        }
        return true;
    }
    bool Closed() const { return m_closed; }

private:
    int m_fd;
    int m_stopFd;
    bool m_closed = false;
};

}  // namespace

// A call queued to the GUI thread that the receiver waits for.
struct PipeReceiver::GuiCall {
    std::mutex mutex;
    std::condition_variable cv;
    // Set on the GUI thread just before the function runs. From then on the waiter may not give
    // up, because the function works on references into the waiter's stack.
    bool started = false;
    bool done = false;
    // Set by a waiter that gave up. The queued call may still run later, and must then return
    // without touching the waiter's variables, which are gone.
    bool abandoned = false;
};

PipeReceiver::PipeReceiver(ReceiverKind kind, PipeReceiverHooks hooks)
    : m_kind(kind), m_hooks(std::move(hooks))
{
}

PipeReceiver::~PipeReceiver()
{
    StopAndJoin();
}

bool PipeReceiver::Start(const fs::path& folder)
{
    if (m_running.load() && !m_stop.load())
        return true;
    // Must come before m_stop is cleared: an old thread that had not yet seen the stop would
    // otherwise carry on, and the join would not return. It also closes the old stop pipe, leaving
    // m_stopRead at -1 for the check below.
    Join();  // a run told to stop before
    m_stop = false;
    const fs::path base = folder.empty() ? folders::RuntimeFolder() : folder;
    const ReceiverNames names = NamesOf(m_kind);
    m_streamPath = base.empty() ? fs::path() : base / names.stream;
    m_eventPath = base.empty() ? fs::path() : base / names.event;

    m_listenFd = base.empty() ? -1 : BindSocket(SOCK_STREAM, m_streamPath);
    if (m_listenFd < 0) {
        msg::Report("Error[Sarnex AQS 0001]: can not create named pipe");
        return false;
    }
    m_eventFd = BindSocket(SOCK_DGRAM, m_eventPath);
    const int on = 1;
    // Makes the kernel attach the sender's credentials to each datagram. WaitForSignal accepts no
    // signal without them, so a failure here is handled as a missing event socket: CloseAll sets
    // m_eventFd to -1.
    if (m_eventFd >= 0 && ::setsockopt(m_eventFd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0)
        CloseAll();
    int pipeFds[2];
    // Non-blocking, so that Stop cannot hang on a full pipe however often it is called.
    if (m_eventFd >= 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_stopRead = pipeFds[0];
        m_stopWrite = pipeFds[1];
    }
    if (m_eventFd < 0 || m_stopRead < 0) {
        CloseAll();
        msg::Report(m_kind == ReceiverKind::Hx05
                        ? "Error[Sarnex AQS 0005]: can not create Event object"
                        : "Error[Sarnex AQS 0002]: can not create Event object");
        return false;
    }
    // Set before the thread exists: a run that ends at once clears the flag, and setting it
    // afterwards would overwrite that.
    m_running = true;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        m_running = false;
        CloseAll();
        msg::Report("Error[Sarnex AQS 0003]: can not create Thread");
        return false;
    }
    return true;
}

void PipeReceiver::Stop()
{
    // The flag goes first, so that a thread woken by the pipe already finds it set. The byte is
    // not read back, which keeps the pipe readable and ends later polls at once too.
    m_stop = true;
    if (m_stopWrite >= 0)
        (void)!::write(m_stopWrite, "s", 1);
    std::shared_ptr<GuiCall> call;
    {
        std::lock_guard<std::mutex> lock(m_callMutex);
        call = m_call;
    }
    if (call) {
        // m_stop is changed without this mutex. Taking it before the notify means the waiter has
        // either not yet tested its condition or is already asleep, so the wake-up cannot be lost
        // between the two.
        std::lock_guard<std::mutex> lock(call->mutex);
        call->cv.notify_all();
    }
}

void PipeReceiver::StopAndJoin()
{
    Stop();
    Join();
}

void PipeReceiver::Join()
{
    // The pipe is closed after the join because the thread polls its read end until it finishes.
    if (m_thread.joinable())
        m_thread.join();
    CloseFd(m_stopRead);
    CloseFd(m_stopWrite);
}

void PipeReceiver::CloseAll()
{
    CloseFd(m_connFd);
    // A name is unlinked only if this object bound it. After a failed Start the name may belong to
    // another running receiver, whose socket file has to stay.
    if (m_listenFd >= 0) {
        CloseFd(m_listenFd);
        ::unlink(m_streamPath.c_str());
    }
    if (m_eventFd >= 0) {
        CloseFd(m_eventFd);
        ::unlink(m_eventPath.c_str());
    }
}

void PipeReceiver::Run()
{
    // Nothing thrown while a recording is read leaves the thread: a recording
    // that memory cannot hold is told as that, and the receiver stops as after
    // any recording it could not take.
    try {
        // m_stop is tested again after the wait, since a stop can arrive together with a signal
        // and no new recording should then be begun.
        while (!m_stop.load() && WaitForSignal() && !m_stop.load() && ReadRecording()) {
        }
    } catch (const std::bad_alloc&) {
        Report(platform::OutOfMemoryText());
    } catch (const std::length_error&) {
        Report(platform::OutOfMemoryText());
    } catch (...) {
    }
    // The stop pipe stays until the thread is joined: Stop may still write to it.
    CloseAll();
    m_running = false;
}

void PipeReceiver::AcceptOrRefuse()
{
    int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    // A surplus connection is accepted and closed instead of being left in the queue, where it
    // would keep the listening socket readable and make the poll in WaitForSignal spin.
    if (m_connFd >= 0 || !PeerIsUs(fd)) {
        CloseFd(fd);  // one sender per run, and only our own
        return;
    }
    // Recordings are hundreds of megabytes: a larger buffer means fewer wake-ups.
    const int bytes = 4 << 20;
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    m_connFd = fd;
}

const char* PipeReceiver::Label() const
{
    switch (m_kind) {
    case ReceiverKind::Sarnex: return "Sarnex";
    case ReceiverKind::Hx02: return "HX02";
    case ReceiverKind::Hx05: return "HX05";
    }
    return "";
}

bool PipeReceiver::Failed(bool senderClosed, bool goOn)
{
    if (!senderClosed)
        return goOn;
    SenderLeft(true);
    return !m_stop.load();  // the next sender is served
}

void PipeReceiver::SenderLeft(bool midRecording)
{
    // Setting m_connFd to -1 here is what lets AcceptOrRefuse take the next sender.
    CloseFd(m_connFd);
    if (midRecording)
        Report(text::FormatC(
            "Error[%s AQS]: can not accept data(the sender closed the connection)", Label()));
    if (m_hooks.senderLeft)
        m_hooks.senderLeft();
}

bool PipeReceiver::WaitForSignal()
{
    for (;;) {
        // The connection is watched only for its end: data sent ahead of its
        // signal waits in the socket.
        pollfd fds[4] = {{m_stopRead, POLLIN, 0},
                         {m_listenFd, POLLIN, 0},
                         {m_eventFd, POLLIN, 0},
                         {m_connFd, POLLRDHUP, 0}};
        // poll ignores negative descriptors, so the last entry stays quiet while no sender is
        // connected.
        if (::poll(fds, 4, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (fds[0].revents != 0)
            return false;
        if (fds[1].revents != 0)
            AcceptOrRefuse();
        // The sender's end is acted on only when no signal is pending. A sender may signal, write
        // its recording and close straight away; the data is still in the socket and has to be
        // read before the connection is dropped.
        if (fds[2].revents == 0) {
            if (fds[3].revents != 0 && m_connFd >= 0)
                SenderLeft(false);  // between recordings: nothing was lost
            continue;
        }
        char byte;
        iovec iov{&byte, 1};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        msghdr m{};
        m.msg_iov = &iov;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        // One call consumes one whole datagram, whatever its length, and an empty one returns 0
        // and counts as well. The content is ignored; the credentials in the control data decide.
        if (::recvmsg(m_eventFd, &m, MSG_DONTWAIT) < 0)
            continue;
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
                ucred cred;
                std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
                // A datagram of another user has been consumed by now, and the loop simply goes
                // back to waiting.
                if (cred.uid == ::getuid())
                    return true;
            }
        }
    }
}

void PipeReceiver::DropSignals()
{
    char buffer[64];
    // Zero must continue the loop, because an empty datagram is a signal too. The loop ends with
    // the error that recv gives once the queue is empty.
    while (::recv(m_eventFd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) {
    }
}

// Runs fn on the GUI thread and waits for it; true means that fn has finished. If a stop comes
// while the call is still queued, the wait ends, abandoned is set and false is returned, and the
// queued call later does nothing. Without a post hook fn runs right here.
bool PipeReceiver::OnGui(const std::function<void()>& fn)
{
    if (!m_hooks.post) {
        fn();
        return true;
    }
    auto call = std::make_shared<GuiCall>();
    {
        std::lock_guard<std::mutex> lock(m_callMutex);
        m_call = call;
    }
    // The queued function holds its own share of the GuiCall, which therefore outlives a waiter
    // that has given up.
    m_hooks.post([call, fn] {
        {
            std::lock_guard<std::mutex> lock(call->mutex);
            if (call->abandoned)
                return;
            call->started = true;
        }
        fn();
        std::lock_guard<std::mutex> lock(call->mutex);
        call->done = true;
        call->cv.notify_all();
    });
    bool done;
    {
        std::unique_lock<std::mutex> lock(call->mutex);
        call->cv.wait(lock, [&] { return call->done || (m_stop.load() && !call->started); });
        done = call->done;
        // Decided under the same lock as the wait condition: the GUI side either set started
        // earlier, and is waited for, or finds abandoned set.
        call->abandoned = !done;
    }
    std::lock_guard<std::mutex> lock(m_callMutex);
    m_call.reset();
    return done;
}

// An empty optional means that a stop came before the GUI thread answered. Without the hook the
// path itself serves as the name.
std::optional<std::string> PipeReceiver::UniqueName(const std::string& path)
{
    std::string name;
    if (!m_hooks.uniqueName)
        return path;
    if (!OnGui([&] { name = m_hooks.uniqueName(path); }))
        return std::nullopt;
    return name;
}

void PipeReceiver::Report(const std::string& text)
{
    // msg::Report waits for the GUI thread, and after a stop that thread may itself be waiting in
    // Join for this one.
    if (!m_stop.load())
        msg::Report(text);
}

bool PipeReceiver::HandOver(std::unique_ptr<CRmData> first, std::unique_ptr<CRmData> second)
{
    // Without this hook there is no taker for a measurement, and the false ends the receiver.
    if (!m_hooks.handOver)
        return false;
    // Not handed over (stopped first): the measurements are freed here.
    return OnGui([&] { m_hooks.handOver(std::move(first), std::move(second)); });
}

bool PipeReceiver::ReadRecording()
{
    if (m_connFd < 0)
        AcceptOrRefuse();  // a sender that connected just before its signal
    return m_kind == ReceiverKind::Sarnex ? ReadSarnex() : ReadHx(m_kind == ReceiverKind::Hx05);
}

bool PipeReceiver::ReadSarnex()
{
    SocketSource in(m_connFd, m_stopRead);
    // A recording cut off by the sender's leaving is told as that, not as bad data.
    const Reporter report = [this, &in](const std::string& t) {
        if (!in.Closed())
            Report(t);
    };
    std::array<std::uint8_t, SarnexAcqInfo::kSize> raw{};
    SarnexAcqInfo info;
    const bool read = in.Read(raw.data(), raw.size());
    // Tested before the validity check, so that a sender that left leads to waiting for the next
    // one, while unreadable info ends the receiver.
    if (in.Closed())
        return Failed(true, true);
    if (read)
        info.UnpackFrom(raw);
    // A frame count that a 16-bit count cannot hold would leave the stream out of step.
    if (!read || info.pageFrames() < 0 || info.pageFrames() > kMaxSarnexPageFrames) {
        Report("Error[Sarnex AQS 0004]: can not accept data(Info data)");
        return false;
    }
    const std::string name = info.name();
    // Values below 3 give one measurement. From 3 on the recording is split between two cameras:
    // the name "x" becomes "xA.rsh" and "xB.rsh".
    if (info.dualCamera() < 3) {
        const std::string path = name + ".rsh";
        auto d = std::make_unique<CRmData>(path);
        const auto mapping = UniqueName(path);
        if (!mapping)
            return false;
        // Has to be set before the recording is read, because the reader copies this name into the
        // title and the display name.
        d->m_info.mappingName = *mapping;
        if (!ReadSarnexRecording(in, *d, info, report))
            return Failed(in.Closed(), !m_stop.load());
        if (!HandOver(std::move(d), nullptr))
            return false;
    } else {
        auto a = std::make_unique<CRmData>(name + "A.rsh");
        auto b = std::make_unique<CRmData>(name + "B.rsh");
        for (CRmData* d : {a.get(), b.get()}) {
            const auto mapping = UniqueName(d->GetPath());
            if (!mapping)
                return false;
            d->m_info.mappingName = *mapping;
        }
        if (!ReadSarnexDualRecording(in, *a, *b, info, report))
            return Failed(in.Closed(), !m_stop.load());
        if (!HandOver(std::move(a), std::move(b)))
            return false;
    }
    DropSignals();
    return true;
}

bool PipeReceiver::ReadHx(bool hx05)
{
    SocketSource in(m_connFd, m_stopRead);
    const Reporter report = [this, &in](const std::string& t) {
        if (!in.Closed())
            Report(t);
    };
    AqsSetup setup;
    AqsPulseInfo pulses;
    Hx05AcqHeader acqHeader;
    Hx05PulseHeader pulseHeader;
    bool ok;
    if (hx05)
        ok = in.Read(acqHeader.bytes.data(), acqHeader.bytes.size()) &&
             in.Read(pulseHeader.bytes.data(), pulseHeader.bytes.size());
    else
        ok = in.Read(setup.bytes.data(), setup.bytes.size()) &&
             in.Read(pulses.bytes.data(), pulses.bytes.size());
    std::array<std::uint8_t, 4> countBytes{};
    ok = ok && in.Read(countBytes.data(), countBytes.size());
    // The count arrives low byte first: bytes 2, 1, 0, 0 give 2 + 256 = 258. A set top bit yields
    // a negative count, which is refused below.
    const std::int32_t count = std::int32_t(std::uint32_t(countBytes[0]) |
                                            std::uint32_t(countBytes[1]) << 8 |
                                            std::uint32_t(countBytes[2]) << 16 |
                                            std::uint32_t(countBytes[3]) << 24);
    if (in.Closed())
        return Failed(true, true);
    if (!ok || count < 0) {
        // The HX05 receiver names itself; the HX02 receiver says "Sarnex".
        Report(hx05 ? "Error[HX05 AQS 0004]: can not accept data(Info data)"
                    : "Error[Sarnex AQS 0004]: can not accept data(Info data)");
        return false;
    }
    const MappingNameFn mappingName = [this](const std::string& path) {
        // An empty name is how ReadDataBody learns of the stop; it then returns 0 without reading
        // the frames.
        return UniqueName(path).value_or(std::string());
    };
    // The headers read above apply to the whole recording and are copied into each measurement. A
    // count of 0 reads no body and still succeeds.
    for (std::int32_t k = 0; k < count; ++k) {
        std::array<char, kReceivedNameBytes> nameBytes{};
        if (!in.Read(nameBytes.data(), nameBytes.size()))
            return Failed(in.Closed(), false);
        const std::string name = FieldText(nameBytes.data(), nameBytes.size());
        auto d = std::make_unique<CRmData>(name);
        d->m_extension = NamesOf(m_kind).extension;
        d->m_title = name;
        if (hx05) {
            d->m_hx05AcqHeader = acqHeader;
            d->m_hx05PulseHeader = pulseHeader;
        } else {
            d->m_aqsSetup = setup;
            d->m_pulseInfo = pulses;
        }
        d->m_state = DATA_STATE_NEW;
        const std::int32_t body = hx05 ? ReadDataBodyHx05(in, *d, mappingName, report)
                                       : ReadDataBody(in, *d, mappingName, report, false);
        // The order of these tests matters: a departed sender is handled first, whatever the body
        // returned, then -1 (refused, stream still in step), then the remaining failures, after
        // which the position in the stream is unknown.
        if (body != 1 && in.Closed())
            return Failed(true, true);
        if (body < 0 && !m_stop.load())
            continue;  // refused and read to its end: the next body follows
        if (body != 1 || m_stop.load()) {
            DropSignals();
            return false;  // the rest of the recording stays unread: the receiver ends
        }
        // Measurements are handed over one by one, so those before a failing body stay delivered.
        if (!HandOver(std::move(d), nullptr))
            return false;
    }
    DropSignals();
    return true;
}

}  // namespace acq
