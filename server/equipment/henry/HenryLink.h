#pragma once

#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Sleeper.h"
#include "server/equipment/LeiturasDescartadas.h"
#include "server/equipment/TcpLink.h"
#include "server/equipment/henry/HenryFrame.h"

namespace henry {

/// Keep-alive of the controller link: the first probe after 3 s of silence, then one a second.
inline constexpr std::chrono::milliseconds kKeepAliveOcioso{3000};
inline constexpr std::chrono::milliseconds kKeepAliveIntervalo{1000};
/// How long one write may take to leave for the controller.
inline constexpr std::chrono::milliseconds kTempoEscrita{1000};
/// A partial frame with no byte for this long is given up (its bytes are scanned again for frames):
/// a wrong length field must not hold back the frames behind it.
inline constexpr std::chrono::milliseconds kTempoQuadroIncompleto{500};
/// Whole messages of the controller held until taken; beyond it the oldest go (and are counted as
/// dropped): a flood of reads must not keep the gate's fresh reads waiting behind it.
inline constexpr size_t kMaxMensagens = 64;

/// The link to one controller over the drivers' TCP link. What arrives goes through the frame decoder
/// (the one place where transport and protocol meet) and whole frames wait in arrival order until
/// taken, so a request that arrives together with, or while the server waits for, a reply is kept.
/// Each waiting message keeps the time its last byte arrived (the TCP link takes bytes in on its own
/// thread, also while the worker is busy), so one that has waited too long can be dropped.
///
/// One thread uses a link (the device's worker).
class Link {
 public:
  /// A repeated fault of the link: its kind (for the rate limit) and the line.
  using LogFn = std::function<void(const QString& tipo, const QString& texto)>;
  using DebugFn = std::function<void(const QString&)>;

  /// `sleeper` cuts waits short when the worker is told to stop; `log` gets the link's own lines
  /// (malformed frames, frames dropped with a closed link, bytes dropped by a flood), each with its
  /// kind; `debug` its detailed ones (a frame taken although its checksum does not match).
  Link(TSleeper& sleeper, LogFn log, DebugFn debug, int maxTextLength = kDefaultMaxTextLength);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  /// Connects (closing any earlier link first) within `timeout`; on success switches TCP keep-alive
  /// on. False when the controller could not be reached (LastError tells why).
  bool Connect(const QString& host, quint16 port, TClock::Nominal timeout);
  /// True from a successful Connect until Disconnect: a close by the controller shows when the
  /// worker next takes in what arrived (Receive raises), so that it fails the pass.
  bool Connected() const { return aberto_; }
  /// Closes the link and drops what was waiting from it (logged). Never throws.
  void Disconnect() noexcept;
  /// Closes the link and releases the socket (at the end of the thread that used it).
  void Release() noexcept;
  QString LastError() const { return lastError_; }

  /// Writes a whole frame. Throws EHenryLinkError when the link is down or the write fails.
  void Write(const QByteArray& frame);
  /// Takes in whatever has arrived, waiting up to `realMs` for the first bytes when none are
  /// waiting; gives up on a partial frame that has stalled. Throws EHenryLinkError when the
  /// controller has closed the link.
  void Receive(int realMs);

  /// A whole frame is waiting.
  bool HasFrame() const { return !frames_.empty(); }
  /// The oldest whole frame's text, if any.
  std::optional<QString> TakeFrame();
  /// Waits up to `window` for the reply to a command: the first frame that is not a message the
  /// controller raises by itself (requests and passage reports stay queued, in order). Nothing when
  /// no reply came or a stop was requested.
  std::optional<QString> WaitReply(TClock::Nominal window);
  /// Drops replies that arrived after their window had closed (logged), so that they are not taken
  /// for the reply to the next command.
  void DropLateReplies();
  /// Empties everything received and not taken: queued frames, a partial frame, unread bytes.
  void ClearInput();
  /// Drops, without an answer, every waiting message that has waited too long (see
  /// TZVRLeiturasDescartadas), adding them to Descartadas().
  void DescartarAntigas();
  /// Messages dropped without an answer (too old, or the queue full) and not reported yet; the
  /// worker reports and empties it.
  TZVRLeiturasDescartadas& Descartadas() { return descartes_; }

 private:
  struct Mensagem {
    QString texto;
    std::chrono::steady_clock::time_point recebida;
  };

  void Handle(const std::vector<FrameEvent>& events, std::chrono::steady_clock::time_point arrived);
  void DropQueued(const QString& why);

  TSleeper& sleeper_;
  LogFn log_;
  DebugFn debug_;
  FrameDecoder decoder_;
  TZVRTcpLink tcp_;
  std::deque<Mensagem> frames_;
  std::chrono::steady_clock::time_point lastBytes_{};
  QString lastError_;
  bool aberto_ = false;
  TZVRLeiturasDescartadas descartes_;
};

}  // namespace henry
