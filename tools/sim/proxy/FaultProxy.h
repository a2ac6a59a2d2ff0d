#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

/// A TCP forwarder between the programs and a database server on loopback, which can do to the
/// link what a bad network or a stalled server does: cut it, reset it, or swallow it. Tests put it
/// between the code under test and the real Firebird server and drive it from the test's thread.
///
/// Every connection accepted on 127.0.0.1:<port> is forwarded to the target while the mode is Pass.
/// All socket work runs on the proxy's own thread; the methods below may be called from any thread
/// and take effect before they return.
class FaultProxy {
 public:
  enum class Mode {
    Pass,       ///< forward both ways
    Cut,        ///< the server is gone: every open connection is reset, new ones are reset at once
    BlackHole,  ///< the server stalls: connections are accepted and kept, nothing is forwarded either way
  };

  FaultProxy();
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  /// Listens on 127.0.0.1:`port` (0 = an ephemeral port) and forwards to `targetHost`:`targetPort`.
  /// Returns the port; throws Exception when it cannot listen.
  quint16 Start(const QString& targetHost, quint16 targetPort, quint16 port = 0);
  /// Closes every connection and stops listening.
  void Stop();
  quint16 Port() const { return port_.load(); }

  /// Leaving BlackHole resets the connections it swallowed: what they carried is lost.
  void SetMode(Mode mode);
  Mode GetMode() const { return mode_.load(); }
  /// Resets every open connection (both ends see a reset); new connections are forwarded as before.
  void Reset();

  /// Connections accepted since Start.
  int Accepted() const { return accepted_.load(); }
  /// Connections open now (forwarded or swallowed).
  int Open() const { return open_.load(); }

 private:
  struct State;
  /// Runs `command` on the proxy's thread and waits for it (nothing when the proxy is stopped).
  void OnThread(std::function<void(State&)> command);
  /// The same, with commandMutex_ held and the thread running.
  void Post(std::function<void(State&)> command);
  void Loop();

  std::unique_ptr<State> state_;
  std::thread thread_;
  std::mutex commandMutex_;
  std::atomic<quint16> port_{0};
  std::atomic<Mode> mode_{Mode::Pass};
  std::atomic<int> accepted_{0};
  std::atomic<int> open_{0};
};
