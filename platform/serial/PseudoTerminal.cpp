/*
 * Wraps openpty. The constructor opens a raw pair, Write and Read use only the master end, and
 * Close releases both descriptors; after that, Write throws and Read returns empty.
 */
#include "platform/serial/PseudoTerminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/Exception.h"

namespace {
QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }
}  // namespace

TPseudoTerminal::TPseudoTerminal() {
  char name[256] = {};
  termios raw{};
  // The raw attributes are applied to the pair, so no echo, line editing or newline translation
  // touches the bytes.
  cfmakeraw(&raw);
  if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
    throw Exception(QStringLiteral("Não foi possível abrir um pseudo-terminal: %1").arg(SystemError()));
  }
  slavePath_ = QString::fromLocal8Bit(name);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

TPseudoTerminal::~TPseudoTerminal() { Close(); }

void TPseudoTerminal::Write(const QByteArray& bytes) {
  qsizetype sent = 0;
  while (sent < bytes.size()) {
    if (master_ < 0) throw Exception(QStringLiteral("Pseudo-terminal fechado"));
    const ssize_t n = ::write(master_, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent));
    if (n > 0) {
      sent += n;
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      throw Exception(QStringLiteral("Falha ao escrever no pseudo-terminal %1: %2").arg(slavePath_, SystemError()));
    }
  }
}

QByteArray TPseudoTerminal::Read(std::chrono::milliseconds wait) {
  QByteArray received;
  if (master_ < 0) return received;
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0 || (p.revents & POLLIN) == 0) return received;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, n);
  }
  return received;
}

void TPseudoTerminal::Close() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  // Setting both to -1 makes a second Close, including the destructor's, do nothing.
  master_ = slave_ = -1;
}
