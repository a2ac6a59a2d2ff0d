#pragma once

#include <QString>
#include <memory>

#include "platform/printer/PosDispositivo.h"

class QFile;

/// A printer port: a device (printer, serial line) that takes the bytes as a stream, or a file that
/// gets them appended.
class TPosPorta : public TPosDispositivo {
 public:
  explicit TPosPorta(QString caminho);
  ~TPosPorta() override;

  QString Nome() const override { return caminho_; }
  bool Aberto() const override { return arquivo_ != nullptr; }
  /// A path below /dev/ must exist; a file is created when missing. Raises when the path is empty or
  /// cannot be opened.
  void Abrir() override;
  void Fechar() override;
  void Escrever(const QByteArray& bytes) override;

 private:
  QString caminho_;
  std::unique_ptr<QFile> arquivo_;
};
