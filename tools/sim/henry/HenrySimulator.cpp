/*
 * Plays a Henry device behind a TCP listener: Start runs Run on a thread of its own, which accepts
 * one link at a time (a new link replaces the open one), decodes frames, classifies each text,
 * queues the configured answer to a release, and sends queued items as they fall due. The calling
 * thread shares the reply settings, the outgoing queue, received frames, errors and the connection
 * count with it under mutex_, and waits on changed_ for them to change. Items queued before a link
 * connects are discarded when it does.
 */
#include "tools/sim/henry/HenrySimulator.h"

#include <algorithm>
#include <memory>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "platform/Exception.h"
#include "server/equipment/henry/HenryFrame.h"
#include "server/equipment/henry/HenryMessages.h"

namespace {
using Clock = std::chrono::steady_clock;
// Bounds each blocking wait in Run, so stop_ and due items are rechecked about every 5 ms.
constexpr int kPollMs = 5;
constexpr int kWriteTimeoutMs = 1000;
}  // namespace

HenrySimulator::HenrySimulator() = default;

HenrySimulator::~HenrySimulator() { Stop(); }

quint16 HenrySimulator::Start(quint16 port, const QString& address) {
  // Ends any earlier run before its state is reset, so two threads never share the listener state.
  Stop();
  stop_ = false;
  {
    // A new run: what the earlier one saw is forgotten.
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
    errors_.clear();
    outgoing_.clear();
    beforeReply_.clear();
    connections_ = 0;
  }
  // Start blocks on this future until Run has either listened or failed, so the port is known or
  // the failure thrown before Start returns.
  std::promise<QString> started;
  auto result = started.get_future();
  thread_ = std::thread(&HenrySimulator::Run, this, port, address, &started);
  const QString error = result.get();
  if (!error.isEmpty()) {
    // Run has already returned after reporting the failure, so the join does not block for long.
    thread_.join();
    throw Exception("Simulador Henry não escuta em " + address + ":" + QString::number(port) + ": " + error);
  }
  // The port actually bound, which differs from the argument when 0 was passed.
  return port_.load();
}

void HenrySimulator::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  connected_ = false;
}

void HenrySimulator::SetReply(ReplyMode mode, int code, std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> lock(mutex_);
  mode_ = mode;
  code_ = code;
  delay_ = delay;
}

void HenrySimulator::SetReplyForm(ReplyForm form) {
  std::lock_guard<std::mutex> lock(mutex_);
  form_ = form;
}

QString HenrySimulator::ReplyText(ReplyForm form, const QString& index, int code) {
  // Example: index "01", code 5 gives "01+REON+005+0]" in the long form and "01+REON+05" in the
  // short one.
  if (form == ReplyForm::Long) return index + "+REON+" + QStringLiteral("%1").arg(code, 3, 10, QChar('0')) + "+0]";
  return index + "+REON+" + QStringLiteral("%1").arg(code, 2, 10, QChar('0'));
}

void HenrySimulator::SetBeforeNextReply(QByteArray bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  beforeReply_ = std::move(bytes);
}

QString HenrySimulator::RequestText(const QString& index, const QString& kind, const QString& number,
                                    const QString& deviceTime, int reader) {
  return index + kind + "]" + number + "]" + deviceTime + "]1]0]" + QString::number(reader) + "]";
}

void HenrySimulator::SendRequest(const QString& index, const QString& kind, const QString& number,
                                 const QString& deviceTime, int reader) {
  const QString text = RequestText(index, kind, number, deviceTime, reader);
  Queue({{henry::EncodeFrame(henry::TextoParaBytes(text)), Clock::now()}});
}

void HenrySimulator::SendRaw(const QList<QByteArray>& chunks, std::chrono::milliseconds gap) {
  std::vector<Outgoing> items;
  // Chunk k falls due at now + k*gap; a zero gap sends all of them on the same pass, in order.
  auto due = Clock::now();
  for (const auto& chunk : chunks) {
    items.push_back({chunk, due});
    due += gap;
  }
  Queue(std::move(items));
}

// A drop item carries no bytes; Run closes the link when it reaches it.
void HenrySimulator::DropConnection() { Queue({{QByteArray(), Clock::now(), true}}); }

void HenrySimulator::Queue(std::vector<Outgoing> items) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& item : items) Enqueue(std::move(item));
}

void HenrySimulator::Enqueue(Outgoing item) {
  // In order of due time; items due at the same time keep the order they were queued in.
  auto at = std::find_if(outgoing_.begin(), outgoing_.end(), [&](const Outgoing& o) { return o.due > item.due; });
  outgoing_.insert(at, std::move(item));
}

std::vector<HenrySimulator::Received> HenrySimulator::ReceivedFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

QStringList HenrySimulator::Errors() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return errors_;
}

template <class Pred>
bool HenrySimulator::WaitFor(Pred pred, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate runs with mutex_ held, and wait_for returns its last value, so a timeout still
  // returns true if the predicate holds at that moment.
  return changed_.wait_for(lock, timeout, pred);
}

bool HenrySimulator::WaitForReceived(const std::function<bool(const Received&)>& match,
                                     std::chrono::milliseconds timeout, Received* out) {
  return WaitFor(
      [&] {
        // match runs with mutex_ held, so it must not call a method of this simulator that locks
        // mutex_; the first matching frame is copied to out.
        for (const auto& r : received_) {
          if (match(r)) {
            if (out != nullptr) *out = r;
            return true;
          }
        }
        return false;
      },
      timeout);
}

bool HenrySimulator::WaitForCount(size_t count, std::chrono::milliseconds timeout) {
  return WaitFor([&] { return received_.size() >= count; }, timeout);
}

bool HenrySimulator::WaitForConnections(int count, std::chrono::milliseconds timeout) {
  return WaitFor([&] { return connections_.load() >= count; }, timeout);
}

HenrySimulator::Received HenrySimulator::Classify(const QString& text) {
  Received r;
  r.text = text;
  // The first two characters are the message index; the rest is split on ']'.
  r.index = text.left(2);
  const QString body = text.mid(2);
  const QStringList fields = body.split(']');
  if (body.startsWith("+REON+00+30]") && fields.size() >= 4) {
    r.kind = Received::Kind::Message;
    // Example: body "+REON+00+30]a]TEXT]b" splits into "+REON+00+30", "a", "TEXT", "b", and the
    // message is "TEXT".
    r.message = fields[2];
  } else if (body.startsWith("+REON+00+") && body.endsWith("]3]L I B E R A D O]1")) {
    bool ok = false;
    // mid(9) skips the nine characters "+REON+00+". Example: "+REON+00+1" gives code 1, while a
    // code that is not a number leaves the kind unset.
    r.releaseCode = fields[0].mid(9).toInt(&ok);
    if (ok) r.kind = Received::Kind::Release;
  } else if (text.startsWith("01+EH+00+") && text.size() == 44 && text.endsWith("]00/00/00]00/00/00")) {
    r.kind = Received::Kind::Clock;
    // The 17 characters after "01+EH+00+".
    r.clock = text.mid(9, 17);
  }
  return r;
}

void HenrySimulator::Run(quint16 port, QString address, std::promise<QString>* started) {
  QTcpServer server;
  if (!server.listen(QHostAddress(address), port)) {
    // A failure always reports a non-empty text, since Start takes an empty one as success.
    started->set_value(server.errorString().isEmpty() ? QStringLiteral("erro") : server.errorString());
    return;
  }
  // Set before the promise is fulfilled, so Start reads the bound port only after it is stored.
  port_ = server.serverPort();
  started->set_value(QString());

  std::unique_ptr<QTcpSocket> client;
  henry::FrameDecoder decoder;

  auto setConnected = [&](bool on) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connected_ = on;
      if (on) {
        ++connections_;
        // Whatever was queued for an earlier link is not sent on this one.
        outgoing_.clear();
      }
    }
    changed_.notify_all();
  };
  auto dropClient = [&] {
    if (!client) return;
    client->abort();
    client.reset();
    decoder.Reset();
    setConnected(false);
  };
  auto write = [&](const QByteArray& bytes) {
    if (!client || bytes.isEmpty()) return;
    client->write(bytes);
    // Blocks for up to a second; the thread runs no Qt event loop, so this wait is what moves the
    // bytes out before the next step.
    client->waitForBytesWritten(kWriteTimeoutMs);
    if (OnSent) OnSent(bytes);
  };
  // A release is answered as configured; everything else is only recorded.
  auto answer = [&](const Received& r) {
    if (r.kind != Received::Kind::Release) return;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = Clock::now();
    // Only the Error mode sends the configured code; the other modes send 0.
    const int code = mode_ == ReplyMode::Error ? code_ : 0;
    const QByteArray reply = henry::EncodeFrame(henry::TextoParaBytes(ReplyText(form_, r.index, code)));
    // The extra bytes are used by one reply only, then cleared.
    QByteArray first = beforeReply_;
    beforeReply_.clear();
    switch (mode_) {
      case ReplyMode::Ok:
      case ReplyMode::Error:
        Enqueue({first + reply, now});
        break;
      case ReplyMode::Silence:
        if (!first.isEmpty()) Enqueue({first, now});
        break;
      case ReplyMode::Split:
        // Example: a 10-byte reply goes out as 5 bytes now and 5 bytes after delay_.
        Enqueue({first + reply.left(reply.size() / 2), now});
        Enqueue({reply.mid(reply.size() / 2), now + delay_});
        break;
      case ReplyMode::Late:
        if (!first.isEmpty()) Enqueue({first, now});
        // The extra bytes, if any, go out now, and the whole reply only after delay_.
        Enqueue({reply, now + delay_});
        break;
    }
  };

  while (!stop_) {
    if (!client) {
      // Waits at most kPollMs, so stop_ is checked again while no client is connected.
      if (server.waitForNewConnection(kPollMs)) {
        client.reset(server.nextPendingConnection());
        if (client) setConnected(true);
      }
      continue;
    }
    // A new link replaces the open one: the server has reconnected (the old link may be closing
    // without the simulator having noticed yet).
    if (server.hasPendingConnections() || server.waitForNewConnection(0)) {
      std::unique_ptr<QTcpSocket> next(server.nextPendingConnection());
      if (next) {
        dropClient();
        client = std::move(next);
        setConnected(true);
      }
    }

    // Send what is due, in order.
    for (;;) {
      Outgoing item;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // The queue is sorted by due time, so the first item not yet due means none after it is
        // due either.
        if (outgoing_.empty() || outgoing_.front().due > Clock::now()) break;
        item = std::move(outgoing_.front());
        outgoing_.pop_front();
      }
      if (item.drop) {
        dropClient();
        // Stops the pass with the link closed; items still queued are discarded when the next link
        // connects.
        break;
      }
      // With no client this writes nothing, and the item is lost.
      write(item.bytes);
    }
    if (!client) continue;

    // Checking buffered bytes first keeps data already read from waiting on waitForReadyRead,
    // which waits for new data.
    if (client->bytesAvailable() > 0 || client->waitForReadyRead(kPollMs)) {
      auto reportError = [&](const QString& error) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          errors_ << error;
        }
        if (OnError) OnError(error);
        changed_.notify_all();
      };
      for (const auto& event : decoder.Feed(client->readAll())) {
        if (!event.IsFrame()) {
          reportError(QString::fromLatin1(henry::FrameErrorName(event.error)) + ": " + event.bytes.toHex(' '));
          continue;
        }
        // The server always sums its frames right: a frame that does not is reported, not taken.
        if (event.checksumMismatch) {
          reportError("checksum divergente: " + event.bytes.toHex(' '));
          continue;
        }
        // The server writes its texts as UTF-8 ("Valide o cartão"); plain ASCII reads the same.
        const Received r = Classify(QString::fromUtf8(event.bytes));
        // The reply is queued before the frame is recorded, so a test that sees the release
        // already has its answer queued.
        answer(r);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          received_.push_back(r);
        }
        if (OnReceived) OnReceived(r);
        changed_.notify_all();
      }
    }
    // A link closed by the other side is forgotten here without abort, and the decoder is reset
    // for the next link.
    if (client->state() != QAbstractSocket::ConnectedState) {
      client.reset();
      decoder.Reset();
      setConnected(false);
    }
  }
  // Closes any open link and wakes the waiters before the listener closes.
  dropClient();
  server.close();
}
