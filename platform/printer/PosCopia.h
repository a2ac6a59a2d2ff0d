#pragma once

#include <QByteArray>
#include <memory>

#include "platform/printer/PosDispositivo.h"

/// A printer's output device that passes everything on to another device and keeps a copy of the
/// bytes it passed, so a program can also show what it printed. Not thread-safe, as the printer.
class TPosCopia : public TPosDispositivo {
 public:
  explicit TPosCopia(std::shared_ptr<TPosDispositivo> destino) : destino_(std::move(destino)) {}

  QString Nome() const override { return destino_->Nome(); }
  bool Aberto() const override { return destino_->Aberto(); }
  void Abrir() override { destino_->Abrir(); }
  void Fechar() override { destino_->Fechar(); }
  /// Writes to the other device; only what it took is copied.
  void Escrever(const QByteArray& bytes) override {
    destino_->Escrever(bytes);
    copia_ += bytes;
  }

  /// Every byte passed on so far.
  const QByteArray& Copia() const { return copia_; }

 private:
  std::shared_ptr<TPosDispositivo> destino_;
  QByteArray copia_;
};
