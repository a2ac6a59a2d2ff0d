#pragma once

#include <QByteArray>
#include <QString>

/// Where the receipt printer's bytes go: a port (device or file, TPosPorta) or memory (TPosMemoria).
/// The printer renders; the device only moves bytes. Every failure raises Exception with the
/// device's name and the reason.
class TPosDispositivo {
 public:
  virtual ~TPosDispositivo() = default;

  /// The name shown in messages: the port's path, or what the device calls itself.
  virtual QString Nome() const = 0;
  virtual bool Aberto() const = 0;
  /// Opens for writing; does nothing when already open.
  virtual void Abrir() = 0;
  /// Closes; does nothing when closed.
  virtual void Fechar() = 0;
  /// Writes every byte or raises. Only called while open.
  virtual void Escrever(const QByteArray& bytes) = 0;

 protected:
  /// The error of a write the device refused.
  [[noreturn]] void FalhaEnvio(const QString& motivo) const;
};
