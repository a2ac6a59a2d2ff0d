#pragma once

#include <QByteArray>
#include <QString>
#include <mutex>

#include "platform/printer/PosDispositivo.h"

/// A printer that keeps what it gets in memory, for tests that read the receipt as the printer got
/// it: the same bytes a port would get. It can be told to refuse writes, as a printer out of paper
/// does. Thread-safe: the program prints on its thread, a test reads on its own.
class TPosMemoria : public TPosDispositivo {
 public:
  explicit TPosMemoria(QString nome = QStringLiteral("memória"));

  QString Nome() const override { return nome_; }
  bool Aberto() const override;
  void Abrir() override;
  void Fechar() override;
  void Escrever(const QByteArray& bytes) override;

  /// Every byte written since creation or the last Limpar.
  QByteArray Bytes() const;
  /// The bytes read as UTF-8 (what the text model writes).
  QString Texto() const;
  void Limpar();
  /// A non-empty reason makes every later write fail with it; empty accepts writes again.
  void Recusar(const QString& motivo);

 private:
  const QString nome_;
  mutable std::mutex mutex_;
  bool aberto_ = false;
  QByteArray bytes_;
  QString recusa_;
};
