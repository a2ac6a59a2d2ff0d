#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>

/// A Henry 8X access controller on a loopback TCP port, for tests and manual runs. It accepts the
/// server's connection, checks every frame it gets (length and checksum, through the same codec the
/// server uses), records what it gets (releases, display texts, clock sets), answers releases as
/// configured, and sends request frames on demand. All socket work runs on the simulator's own
/// thread; the methods below may be called from any thread.
class HenrySimulator {
 public:
  /// How the controller answers a release.
  enum class ReplyMode {
    Ok,       ///< at once, code 0
    Error,    ///< at once, with the configured code (10 or more is a device error)
    Silence,  ///< no reply at all
    Split,    ///< code 0, the frame sent in two chunks with `delay` between them
    Late,     ///< code 0 after `delay`
  };

  /// How the reply to a release is laid out; the code is its third "+" field either way.
  enum class ReplyForm {
    Short,  ///< index + "+REON+" + two-digit code: "01+REON+00"
    Long,   ///< index + "+REON+" + three-digit status + "+0]": "01+REON+000+0]", which begins like a request
  };

  /// One frame the controller got from the server.
  struct Received {
    enum class Kind { Release, Message, Clock, Other };
    Kind kind = Kind::Other;
    QString text;
    QString index;        // the first two characters
    int releaseCode = 0;  // Release: the code after "+REON+00+"
    QString message;      // Message: the display text
    QString clock;        // Clock: "dd/mm/yy hh:nn:ss"
  };

  HenrySimulator();
  ~HenrySimulator();
  HenrySimulator(const HenrySimulator&) = delete;
  HenrySimulator& operator=(const HenrySimulator&) = delete;

  /// Listens on `address`:`port` (0 = an ephemeral port) and starts the simulator's thread.
  /// Returns the port; throws Exception when it cannot listen.
  quint16 Start(quint16 port = 0, const QString& address = QStringLiteral("127.0.0.1"));
  /// Closes the link and stops listening.
  void Stop();
  quint16 Port() const { return port_.load(); }

  void SetReply(ReplyMode mode, int code = 0, std::chrono::milliseconds delay = std::chrono::milliseconds(20));
  void SetReplyForm(ReplyForm form);
  /// The reply text to a release at `index` with `code`, in `form`.
  static QString ReplyText(ReplyForm form, const QString& index, int code);
  /// Bytes to send right before the next release reply, in the same write (a request that crosses
  /// the reply, or several frames in one chunk). Used once.
  void SetBeforeNextReply(QByteArray bytes);
  /// Called on the simulator's thread for every frame received (set before Start).
  std::function<void(const Received&)> OnReceived;
  /// Called on the simulator's thread for every malformed frame or stray byte run (set before Start).
  std::function<void(const QString&)> OnError;
  /// Called on the simulator's thread right after bytes went out to the server (set before Start):
  /// the moment a request really left the controller, for timing.
  std::function<void(const QByteArray&)> OnSent;

  /// The text of an access request or a passage report as the controller lays it out:
  /// index + kind + "]" + number + "]" + device time + "]1]0]" + reader + "]".
  static QString RequestText(const QString& index, const QString& kind, const QString& number,
                             const QString& deviceTime, int reader);
  /// Sends a request frame (see RequestText) on the current link.
  void SendRequest(const QString& index, const QString& kind, const QString& number, const QString& deviceTime,
                   int reader);
  /// Sends raw bytes, chunk by chunk with `gap` between chunks (frames split or joined at will).
  void SendRaw(const QList<QByteArray>& chunks, std::chrono::milliseconds gap = std::chrono::milliseconds(0));
  /// Drops the current link, as a controller that is switched off.
  void DropConnection();

  std::vector<Received> ReceivedFrames() const;
  /// Waits until some frame received matches; true with it in `out` (when given).
  bool WaitForReceived(const std::function<bool(const Received&)>& match, std::chrono::milliseconds timeout,
                       Received* out = nullptr);
  /// Waits until the number of frames received reaches `count`.
  bool WaitForCount(size_t count, std::chrono::milliseconds timeout);
  /// Connections accepted since Start.
  int Connections() const { return connections_.load(); }
  bool WaitForConnections(int count, std::chrono::milliseconds timeout);
  bool Connected() const { return connected_.load(); }
  /// Malformed frames and stray bytes seen (each described).
  QStringList Errors() const;

  /// Classifies a text the server sent.
  static Received Classify(const QString& text);

 private:
  struct Outgoing {
    QByteArray bytes;
    std::chrono::steady_clock::time_point due;
    bool drop = false;  // drop the link instead of sending
  };

  void Run(quint16 port, QString address, std::promise<QString>* started);
  void Queue(std::vector<Outgoing> items);
  void Enqueue(Outgoing item);  // with mutex_ held
  template <class Pred>
  bool WaitFor(Pred pred, std::chrono::milliseconds timeout);

  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<quint16> port_{0};
  std::atomic<int> connections_{0};
  std::atomic<bool> connected_{false};

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  ReplyMode mode_ = ReplyMode::Ok;
  ReplyForm form_ = ReplyForm::Short;
  int code_ = 0;
  std::chrono::milliseconds delay_{20};
  QByteArray beforeReply_;
  std::deque<Outgoing> outgoing_;
  std::vector<Received> received_;
  QStringList errors_;
};
