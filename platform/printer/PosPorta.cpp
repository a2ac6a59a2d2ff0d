#include "platform/printer/PosPorta.h"

#include <QFile>
#include <QFileInfo>

#include "platform/Exception.h"

TPosPorta::TPosPorta(QString caminho) : caminho_(std::move(caminho)) {}

TPosPorta::~TPosPorta() = default;

void TPosPorta::Abrir() {
  if (Aberto()) return;
  if (caminho_.trimmed().isEmpty()) throw Exception(QStringLiteral("Porta da impressora não informada."));
  auto arquivo = std::make_unique<QFile>(caminho_);
  // A file gets the bytes appended; a device takes them as a stream and must exist: a missing one
  // below /dev fails rather than become a new plain file there.
  QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
  const QFileInfo info(caminho_);
  const bool dispositivo =
      info.exists() ? !info.isFile() && !info.isDir() : caminho_.startsWith(QLatin1String("/dev/"));
  mode |= dispositivo ? QIODevice::ExistingOnly : QIODevice::Append;
  if (!arquivo->open(mode))
    throw Exception(QStringLiteral("Não foi possível abrir a porta da impressora \"%1\": %2")
                        .arg(caminho_, arquivo->errorString()));
  arquivo_ = std::move(arquivo);
}

void TPosPorta::Fechar() { arquivo_.reset(); }

void TPosPorta::Escrever(const QByteArray& bytes) {
  if (arquivo_->write(bytes) != bytes.size()) FalhaEnvio(arquivo_->errorString());
}
