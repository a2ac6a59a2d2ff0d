/*
 * Keeps written bytes in memory under one mutex, and can refuse writes with a reason that has been
 * set.
 */
#include "platform/printer/PosMemoria.h"

TPosMemoria::TPosMemoria(QString nome) : nome_(std::move(nome)) {}

bool TPosMemoria::Aberto() const {
  std::lock_guard lock(mutex_);
  return aberto_;
}

void TPosMemoria::Abrir() {
  std::lock_guard lock(mutex_);
  aberto_ = true;
}

void TPosMemoria::Fechar() {
  std::lock_guard lock(mutex_);
  aberto_ = false;
}

void TPosMemoria::Escrever(const QByteArray& bytes) {
  QString recusa;
  {
    std::lock_guard lock(mutex_);
    if (recusa_.isEmpty()) {
      bytes_ += bytes;
      return;
    }
    // The reason is copied and the lock released before throwing, so the mutex is not held while
    // unwinding; refused bytes are not kept.
    recusa = recusa_;
  }
  FalhaEnvio(recusa);
}

QByteArray TPosMemoria::Bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

QString TPosMemoria::Texto() const { return QString::fromUtf8(Bytes()); }

void TPosMemoria::Limpar() {
  std::lock_guard lock(mutex_);
  bytes_.clear();
}

void TPosMemoria::Recusar(const QString& motivo) {
  std::lock_guard lock(mutex_);
  recusa_ = motivo;
}
