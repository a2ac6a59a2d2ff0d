/*
 * Sits between a TZVRTcpLink and the Henry protocol. Receive takes the chunks the TCP link has
 * buffered and feeds them to the FrameDecoder. Handle logs decoder errors and queues each frame's
 * text with its arrival time in a bounded deque. Callers then take messages with TakeFrame, or
 * take replies with WaitReply, which leaves the messages for which THenryRequisicao::EhEvento is
 * true in place. Logged faults go through log_ with a kind string, so each kind can be
 * rate-limited separately.
 */
#include "server/equipment/henry/HenryLink.h"

#include "server/equipment/henry/HenryMessages.h"

namespace henry {

namespace {
/// Bytes shown in a log line; a flood of garbage is not copied whole into the log.
constexpr qsizetype kMaxBytesNoLog = 64;

QString Hex(const QByteArray& bytes) {
  // Logs are capped at 64 bytes: a 100-byte input shows 64 hex pairs followed by " ... (100
  // bytes)".
  if (bytes.size() <= kMaxBytesNoLog) return QString::fromLatin1(bytes.toHex(' '));
  return QString::fromLatin1(bytes.left(kMaxBytesNoLog).toHex(' ')) +
         QStringLiteral(" ... (%1 bytes)").arg(bytes.size());
}
// Two lowercase hex digits: 5 becomes "05".
QString HexByte(std::uint8_t byte) { return QStringLiteral("%1").arg(byte, 2, 16, QChar('0')); }

// Kinds of the link's repeated faults, each limited on its own.
const QString kTipoQuadroInvalido = QStringLiteral("Quadro inválido (%1)");
// The invalid-frame kind has a placeholder filled with the error name, so each frame error is
// rate-limited as its own kind.
const QString kTipoRespostaAtrasada = QStringLiteral("Resposta fora do prazo");
const QString kTipoDescartadaAoFechar = QStringLiteral("Mensagem descartada ao fechar");
const QString kTipoEntradaCheia = QStringLiteral("Entrada cheia");
}  // namespace

Link::Link(TSleeper& sleeper, LogFn log, DebugFn debug, int maxTextLength)
    : sleeper_(sleeper), log_(std::move(log)), debug_(std::move(debug)), decoder_(maxTextLength), tcp_(sleeper) {}

Link::~Link() { Release(); }

bool Link::Connect(const QString& host, quint16 port, TClock::Nominal timeout) {
  // Closing first drops queued frames and any partial frame from the earlier connection.
  Disconnect();
  tcp_.SetHost(host);
  tcp_.SetPort(port);
  try {
    tcp_.Connect(timeout);
  } catch (const ELinkError&) {
    lastError_ = tcp_.ErrorString();
    return false;
  }
  lastError_.clear();
  // Keep-alive is enabled only after a successful connect.
  tcp_.SetKeepAlive(kKeepAliveOcioso, kKeepAliveIntervalo);
  aberto_ = true;
  return true;
}

void Link::Disconnect() noexcept {
  // Cleared first, so Connected() is false even if a later step throws.
  aberto_ = false;
  try {
    tcp_.Disconnect();
    DropQueued(QStringLiteral("conexão encerrada"));
    const QByteArray partial = decoder_.Reset();
    if (!partial.isEmpty() && log_) {
      log_(kTipoDescartadaAoFechar, "Quadro incompleto descartado (conexão encerrada): " + Hex(partial));
    }
  } catch (...) {
    // Closing must not fail the caller's error handling.
  }
}

void Link::Release() noexcept { Disconnect(); }

void Link::Write(const QByteArray& frame) {
  if (!Connected()) throw EHenryLinkError(QStringLiteral("Equipamento desconectado"));
  try {
    tcp_.Write(frame, kTempoEscrita);
  } catch (const ELinkError& e) {
    // Converts the transport error into the Henry link error that callers catch, keeping its
    // message.
    throw EHenryLinkError("Falha ao enviar ao equipamento: " + e.Message());
  }
}

void Link::Receive(int realMs) {
  // Throws here only when the socket is closed and nothing is buffered, so bytes that arrived
  // before the close are still decoded.
  if (!tcp_.IsOpen() && tcp_.InputBufferSize() == 0)
    throw EHenryLinkError("Conexão com o equipamento encerrada: " + tcp_.ErrorString());
  // The real wait is turned into nominal time by dividing by TClock::Scale().
  const auto chunks = tcp_.TakeReceived(TClock::Nominal(static_cast<int>(realMs / TClock::Scale())));
  if (const qint64 dropped = tcp_.TakeDropped(); dropped > 0 && log_) {
    log_(kTipoEntradaCheia,
         QStringLiteral("Entrada do equipamento cheia: %1 bytes descartados sem leitura").arg(dropped));
  }
  for (const auto& chunk : chunks) {
    // Each chunk's arrival time becomes the reference for stall detection and for the messages it
    // completes.
    lastBytes_ = chunk.arrived;
    Handle(decoder_.Feed(chunk.bytes), chunk.arrived);
  }
  // When bytes have just arrived, no frame can count as stalled yet.
  if (!chunks.empty()) return;
  if (!tcp_.IsOpen()) throw EHenryLinkError("Conexão com o equipamento encerrada: " + tcp_.ErrorString());
  // With no new bytes and a partial frame older than kTempoQuadroIncompleto in nominal time, the
  // frame is abandoned. Any frames found inside it are stamped with the time of its last byte.
  if (decoder_.HasPartialFrame() && TClock::NominalSince(lastBytes_) >= kTempoQuadroIncompleto) {
    Handle(decoder_.Abandon(), lastBytes_);
  }
}

void Link::Handle(const std::vector<FrameEvent>& events, std::chrono::steady_clock::time_point arrived) {
  for (const auto& event : events) {
    if (!event.IsFrame()) {
      if (log_) {
        const QString nome = QString::fromUtf8(FrameErrorName(event.error));
        log_(kTipoQuadroInvalido.arg(nome),
             QStringLiteral("Quadro inválido recebido do equipamento (%1): ").arg(nome) + Hex(event.bytes));
      }
      continue;
    }
    // A frame whose checksum does not match is only noted in the debug log and is still queued
    // below.
    if (event.checksumMismatch && debug_) {
      debug_(QStringLiteral("Quadro do equipamento com checksum divergente (recebido %1, calculado %2): ")
                 .arg(HexByte(event.receivedChecksum), HexByte(Checksum(event.bytes))) +
             BytesParaTexto(event.bytes));
    }
    // At kMaxMensagens the oldest message is counted as discarded and removed before the push, so
    // the queue never holds more than that.
    if (frames_.size() >= kMaxMensagens) {
      descartes_.Somar(frames_.front().recebida);
      frames_.pop_front();
    }
    frames_.push_back({BytesParaTexto(event.bytes), arrived});
  }
}

void Link::DescartarAntigas() {
  // Arrival order: the oldest are in front.
  while (!frames_.empty() && TZVRLeiturasDescartadas::Antiga(frames_.front().recebida)) {
    descartes_.Somar(frames_.front().recebida);
    frames_.pop_front();
  }
}

std::optional<QString> Link::TakeFrame() {
  if (frames_.empty()) return std::nullopt;
  QString text = std::move(frames_.front().texto);
  frames_.pop_front();
  return text;
}

std::optional<QString> Link::WaitReply(TClock::Nominal window) {
  std::optional<QString> reply;
  // Takes only the first non-event frame. Event messages before and after it keep their order in
  // the queue.
  auto takeReply = [&] {
    for (auto it = frames_.begin(); it != frames_.end(); ++it) {
      if (!THenryRequisicao(it->texto).EhEvento()) {
        reply = std::move(it->texto);
        frames_.erase(it);
        return true;
      }
    }
    return false;
  };
  // A reply that came with earlier bytes is returned without waiting.
  if (takeReply()) return reply;
  // Each slice takes in new bytes and ends the wait as soon as a reply is queued.
  sleeper_.WaitInSlices(window, [&](int realMs) {
    Receive(realMs);
    return takeReply();
  });
  return reply;
}

void Link::DropLateReplies() {
  for (auto it = frames_.begin(); it != frames_.end();) {
    if (THenryRequisicao(it->texto).EhEvento()) {
      ++it;
      continue;
    }
    if (log_) log_(kTipoRespostaAtrasada, "Resposta do equipamento fora do prazo descartada: " + it->texto);
    // erase returns the next iterator, so the loop does not advance it again.
    it = frames_.erase(it);
  }
}

void Link::ClearInput() {
  frames_.clear();
  // Unlike Disconnect, the partial frame and the unread socket bytes are discarded without
  // logging.
  decoder_.Reset();
  tcp_.ReadAll();
}

void Link::DropQueued(const QString& why) {
  while (!frames_.empty()) {
    if (log_)
      log_(kTipoDescartadaAoFechar, "Mensagem do equipamento descartada (" + why + "): " + frames_.front().texto);
    frames_.pop_front();
  }
}

}  // namespace henry
