#include "server/equipment/henry/HenryLink.h"

#include "server/equipment/henry/HenryMessages.h"

namespace henry {

namespace {
QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }
QString HexByte(std::uint8_t byte) { return QStringLiteral("%1").arg(byte, 2, 16, QChar('0')); }

}  // namespace

Link::Link(TSleeper& sleeper, LogFn log, LogFn debug, int maxTextLength)
    : sleeper_(sleeper), log_(std::move(log)), debug_(std::move(debug)), decoder_(maxTextLength), tcp_(sleeper) {}

Link::~Link() { Release(); }

bool Link::Connect(const QString& host, quint16 port, TClock::Nominal timeout) {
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
  tcp_.SetKeepAlive(kKeepAliveOcioso, kKeepAliveIntervalo);
  return true;
}

bool Link::Connected() const { return tcp_.IsOpen(); }

void Link::Disconnect() noexcept {
  try {
    tcp_.Disconnect();
    DropQueued(QStringLiteral("conexão encerrada"));
    const QByteArray partial = decoder_.Reset();
    if (!partial.isEmpty() && log_) log_("Quadro incompleto descartado (conexão encerrada): " + Hex(partial));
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
    throw EHenryLinkError("Falha ao enviar ao equipamento: " + e.Message());
  }
}

void Link::Receive(int realMs) {
  if (!tcp_.IsOpen() && tcp_.InputBufferSize() == 0)
    throw EHenryLinkError("Conexão com o equipamento encerrada: " + tcp_.ErrorString());
  const QByteArray bytes = tcp_.Read(TClock::Nominal(static_cast<int>(realMs / TClock::Scale())));
  if (!bytes.isEmpty()) {
    lastBytes_ = TClock::Now();
    Handle(decoder_.Feed(bytes));
    return;
  }
  if (!tcp_.IsOpen()) throw EHenryLinkError("Conexão com o equipamento encerrada: " + tcp_.ErrorString());
  if (decoder_.HasPartialFrame() && TClock::NominalSince(lastBytes_) >= kTempoQuadroIncompleto) {
    Handle(decoder_.Abandon());
  }
}

void Link::Handle(const std::vector<FrameEvent>& events) {
  for (const auto& event : events) {
    if (event.IsFrame()) {
      if (event.checksumMismatch && debug_) {
        debug_(QStringLiteral("Quadro do equipamento com checksum divergente (recebido %1, calculado %2): ")
                   .arg(HexByte(event.receivedChecksum), HexByte(Checksum(event.bytes))) +
               BytesParaTexto(event.bytes));
      }
      frames_.push_back(BytesParaTexto(event.bytes));
    } else if (log_) {
      log_(QStringLiteral("Quadro inválido recebido do equipamento (%1): ").arg(FrameErrorName(event.error)) +
           Hex(event.bytes));
    }
  }
}

std::optional<QString> Link::TakeFrame() {
  if (frames_.empty()) return std::nullopt;
  QString text = std::move(frames_.front());
  frames_.pop_front();
  return text;
}

std::optional<QString> Link::WaitReply(TClock::Nominal window) {
  std::optional<QString> reply;
  auto takeReply = [&] {
    for (auto it = frames_.begin(); it != frames_.end(); ++it) {
      if (!THenryRequisicao(*it).EhEvento()) {
        reply = std::move(*it);
        frames_.erase(it);
        return true;
      }
    }
    return false;
  };
  if (takeReply()) return reply;
  sleeper_.WaitInSlices(window, [&](int realMs) {
    Receive(realMs);
    return takeReply();
  });
  return reply;
}

void Link::DropLateReplies() {
  for (auto it = frames_.begin(); it != frames_.end();) {
    if (THenryRequisicao(*it).EhEvento()) {
      ++it;
      continue;
    }
    if (log_) log_("Resposta do equipamento fora do prazo descartada: " + *it);
    it = frames_.erase(it);
  }
}

void Link::ClearInput() {
  frames_.clear();
  decoder_.Reset();
  tcp_.ReadAll();
}

void Link::DropQueued(const QString& why) {
  while (!frames_.empty()) {
    if (log_) log_("Mensagem do equipamento descartada (" + why + "): " + frames_.front());
    frames_.pop_front();
  }
}

}  // namespace henry
