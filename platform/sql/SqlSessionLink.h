#pragma once

#include <QtGlobal>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>

/// The TCP link of one database session, held through a descriptor of the session's own on the
/// client library's socket. Cutting it shuts the socket down: every call of the library on that
/// session, running or still to come, ends at once with a network error, without a word to a server
/// that may not answer. The cut enters no client library code and takes no lock, so it is safe from
/// any thread at any moment, also while the session is being closed; the library keeps its own
/// descriptor until it closes the session, and this one is closed only when the last holder lets it
/// go, so a cut can never reach a socket that another link has taken over.
class TSessionLink {
 public:
  /// Takes over `fd`, a duplicate of the session's socket.
  explicit TSessionLink(int fd) : fd_(fd) {}
  ~TSessionLink();
  TSessionLink(const TSessionLink&) = delete;
  TSessionLink& operator=(const TSessionLink&) = delete;

  void Cut() const;

 private:
  int fd_;
};

/// Finds the link a session's attach makes, by watching the process's descriptors while it runs:
/// the one new TCP socket connected to the database server's port. Attaches claim their links one
/// at a time, from the start of the attach until its socket is found (a connect on the local network
/// takes well under a millisecond) or the attach ends; so a socket found is always the attach's own.
///
///   TLinkClaim claim(3050);
///   if (!claim.Begin(deadline)) ...   // another attach still connecting held the turn to the end
///   ... start the attach; while it runs: claim.Look(); ...
///   claim.Look();                     // once more when the attach ended
///   std::shared_ptr<TSessionLink> link = claim.Take();   // empty when no socket was found
class TLinkClaim {
 public:
  explicit TLinkClaim(quint16 port) : port_(port) {}
  ~TLinkClaim();
  TLinkClaim(const TLinkClaim&) = delete;
  TLinkClaim& operator=(const TLinkClaim&) = delete;

  /// Waits until `until` for the turn to claim, then notes the sockets open before the attach.
  bool Begin(std::chrono::steady_clock::time_point until);
  /// Looks for the attach's socket; true once it was found (the turn is then given back).
  bool Look();
  /// The link found, if any; gives the turn back.
  std::shared_ptr<TSessionLink> Take();

 private:
  void GiveBack();

  quint16 port_;
  std::unique_lock<std::timed_mutex> turn_;
  std::set<unsigned long> before_;  // inodes of the sockets open before the attach
  std::shared_ptr<TSessionLink> found_;
};
