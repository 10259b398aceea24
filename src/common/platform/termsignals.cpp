#include "common/platform/termsignals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace pelorin {

namespace {
// The handler may only do async-signal-safe work: it writes the signal number into a socket
// that the event loop watches (the self-pipe trick).
int sFds[2] = {-1, -1};
struct sigaction sOldTerm, sOldInt;

void onSignal(int signo) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = ::write(sFds[0], &b, 1);
    errno = saved;
}
}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (sFds[0] != -1) return;  // another instance owns the handlers
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sFds) != 0) {
        sFds[0] = sFds[1] = -1;
        return;
    }
    // A full socket must never block the handler; a lost byte is harmless while one is pending.
    ::fcntl(sFds[0], F_SETFL, ::fcntl(sFds[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(sFds[1], F_SETFL, ::fcntl(sFds[1], F_GETFL) | O_NONBLOCK);

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, &sOldTerm);
    ::sigaction(SIGINT, &sa, &sOldInt);

    mNotifier = new QSocketNotifier(sFds[1], QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
}

TerminationSignals::~TerminationSignals() {
    if (!mNotifier) return;
    ::sigaction(SIGTERM, &sOldTerm, nullptr);
    ::sigaction(SIGINT, &sOldInt, nullptr);
    delete mNotifier;
    ::close(sFds[0]);
    ::close(sFds[1]);
    sFds[0] = sFds[1] = -1;
}

void TerminationSignals::drain() {
    unsigned char buf[16];
    ssize_t n;
    while ((n = ::read(sFds[1], buf, sizeof buf)) > 0)
        for (ssize_t i = 0; i < n; ++i) emit received(buf[i]);
}

}  // namespace pelorin
