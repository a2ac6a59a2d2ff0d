#include "server/equipment/henry/HenryLink.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QTcpSocket>

#include "server/equipment/henry/HenryMessages.h"

namespace henry {

namespace {
QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

// TCP keep-alive with the link's idle time and probe interval (whole seconds for the system).
void SwitchKeepAliveOn(QTcpSocket& socket) {
  socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
  const auto fd = static_cast<int>(socket.socketDescriptor());
  if (fd < 0) return;
  const int idle = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(kKeepAliveOcioso).count());
  const int interval = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(kKeepAliveIntervalo).count());
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
}
}  // namespace

Link::Link(TSleeper& sleeper, LogFn log, int maxTextLength)
    : sleeper_(sleeper), log_(std::move(log)), decoder_(maxTextLength) {}

Link::~Link() { Release(); }

bool Link::Connect(const QString& host, quint16 port, TClock::Nominal timeout) {
  Disconnect();
  if (!socket_) socket_ = std::make_unique<QTcpSocket>();
  socket_->connectToHost(host, port);
  if (!socket_->waitForConnected(TClock::ToRealMs(timeout))) {
    lastError_ = socket_->errorString();
    socket_->abort();
    return false;
  }
  lastError_.clear();
  SwitchKeepAliveOn(*socket_);
  return true;
}

bool Link::Connected() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }

void Link::Disconnect() noexcept {
  try {
    if (socket_) socket_->abort();
    DropQueued(QStringLiteral("conexão encerrada"));
    const QByteArray partial = decoder_.Reset();
    if (!partial.isEmpty() && log_) log_("Quadro incompleto descartado (conexão encerrada): " + Hex(partial));
  } catch (...) {
    // Closing must not fail the caller's error handling.
  }
}

void Link::Release() noexcept {
  Disconnect();
  socket_.reset();
}

void Link::Write(const QByteArray& frame) {
  if (!Connected()) throw EHenryLinkError(QStringLiteral("Equipamento desconectado"));
  if (socket_->write(frame) != frame.size()) {
    throw EHenryLinkError("Falha ao enviar ao equipamento: " + socket_->errorString());
  }
  while (socket_->bytesToWrite() > 0) {
    if (!socket_->waitForBytesWritten(TClock::ToRealMs(kTempoEscrita))) {
      throw EHenryLinkError("Falha ao enviar ao equipamento: " + socket_->errorString());
    }
  }
}

void Link::Receive(int realMs) {
  if (!socket_) throw EHenryLinkError(QStringLiteral("Equipamento desconectado"));
  if (socket_->bytesAvailable() == 0 && socket_->state() == QAbstractSocket::ConnectedState) {
    socket_->waitForReadyRead(realMs);
  }
  const QByteArray bytes = socket_->readAll();
  if (!bytes.isEmpty()) {
    lastBytes_ = TClock::Now();
    Handle(decoder_.Feed(bytes));
    return;
  }
  if (socket_->state() != QAbstractSocket::ConnectedState) {
    throw EHenryLinkError("Conexão com o equipamento encerrada: " + socket_->errorString());
  }
  if (decoder_.HasPartialFrame() && TClock::NominalSince(lastBytes_) >= kTempoQuadroIncompleto) {
    Handle(decoder_.Abandon());
  }
}

void Link::Handle(const std::vector<FrameEvent>& events) {
  for (const auto& event : events) {
    if (event.IsFrame()) {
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
  if (socket_) socket_->readAll();
}

void Link::DropQueued(const QString& why) {
  while (!frames_.empty()) {
    if (log_) log_("Mensagem do equipamento descartada (" + why + "): " + frames_.front());
    frames_.pop_front();
  }
}

}  // namespace henry
