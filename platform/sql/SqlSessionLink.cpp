#include "platform/sql/SqlSessionLink.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

/// One turn to claim a link, for the whole process.
std::timed_mutex gTurn;

struct OpenSocket {
  int fd;
  unsigned long inode;
};

/// The process's open sockets, read from /proc/self/fd ("socket:[<inode>]").
std::vector<OpenSocket> OpenSockets() {
  std::vector<OpenSocket> sockets;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return sockets;
  const int own = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == own) continue;
    char target[64] = {};
    const ssize_t n = ::readlinkat(own, entry->d_name, target, sizeof target - 1);
    if (n <= 0 || std::strncmp(target, "socket:[", 8) != 0) continue;
    sockets.push_back({static_cast<int>(fd), std::strtoul(target + 8, nullptr, 10)});
  }
  ::closedir(dir);
  return sockets;
}

/// The remote port of a connected TCP socket; 0 for anything else (not TCP, not connected yet).
quint16 RemoteTcpPort(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) return 0;
  sockaddr_storage peer{};
  length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return 0;
  if (peer.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port);
  if (peer.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port);
  return 0;
}

}  // namespace

TSessionLink::~TSessionLink() { ::close(fd_); }

void TSessionLink::Cut() const { ::shutdown(fd_, SHUT_RDWR); }

TLinkClaim::~TLinkClaim() { GiveBack(); }

bool TLinkClaim::Begin(std::chrono::steady_clock::time_point until) {
  turn_ = std::unique_lock(gTurn, until);
  if (!turn_.owns_lock()) return false;
  for (const OpenSocket& s : OpenSockets()) before_.insert(s.inode);
  return true;
}

bool TLinkClaim::Look() {
  if (found_) return true;
  if (!turn_.owns_lock()) return false;
  for (const OpenSocket& s : OpenSockets()) {
    if (before_.count(s.inode) != 0) continue;
    // A duplicate first, checked to be the same socket: the number may have been closed and taken
    // by another socket since the folder was read.
    const int fd = ::fcntl(s.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_ino == s.inode && RemoteTcpPort(fd) == port_) {
      found_ = std::make_shared<TSessionLink>(fd);
      GiveBack();
      return true;
    }
    ::close(fd);
  }
  return false;
}

std::shared_ptr<TSessionLink> TLinkClaim::Take() {
  GiveBack();
  return std::move(found_);
}

void TLinkClaim::GiveBack() {
  if (turn_.owns_lock()) turn_.unlock();
}
