#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "platform/printer/PosDispositivo.h"

/// Receipt-printer models, numbered as the terminal settings number them. `ppTexto` writes the receipt as
/// plain text to its port (a file); every other model writes ESC/POS bytes (Epson command set).
enum class TPosPrinterModelo {
  ppTexto = 0,
  ppEscPosEpson = 1,
  ppEscBematech = 2,
  ppEscDaruma = 3,
  ppEscVox = 4,
  ppEscDiebold = 5,
  ppEscEpsonP2 = 6,
  ppCustomPos = 7,
  ppEscPosStar = 8,
  ppEscZJiang = 9,
  ppEscGPrinter = 10,
  ppEscDatecs = 11,
  ppExterno = 12,
};

/// The model of a name ("ppEscPosEpson"), compared exactly, letter case included; any other text is `ppTexto`.
TPosPrinterModelo PosPrinterModeloDoNome(const QString& nome);
/// The name of a model ("ppTexto").
QString PosPrinterNomeDoModelo(TPosPrinterModelo modelo);

/// The receipt printer: prints texts in the tag language ("</ce>", "</lf>", "<ean13>...</ean13>", ...) on
/// its output device: by default its port, a device or file path that the bytes are appended to
/// (TPosPorta); any other TPosDispositivo through `SetDispositivo` (TPosMemoria in tests). ESC/POS models
/// write the bytes of PosRenderEscPos; the text model writes the layout of PosRenderTexto, UTF-8 (the
/// kiosk points its port at log/log_impressora.txt). Created inactive; `Ativar` opens the device and keeps
/// it open until `Desativar`. Every failure raises Exception with the device's name and the reason. Not
/// thread-safe.
class TPosPrinter {
 public:
  static constexpr int kColunasPadrao = 48;  // 80 mm paper, normal font

  TPosPrinter();
  ~TPosPrinter();
  TPosPrinter(const TPosPrinter&) = delete;
  TPosPrinter& operator=(const TPosPrinter&) = delete;

  TPosPrinterModelo Modelo() const { return modelo_; }
  /// A different model while active deactivates the printer (the port is reopened by the next `Ativar`).
  void SetModelo(TPosPrinterModelo modelo);
  /// The output device's name: the port's path.
  QString Porta() const { return dispositivo_->Nome(); }
  /// Prints on the port at this path; a different port (or any device that is not this port) while
  /// active deactivates the printer.
  void SetPorta(const QString& porta);
  /// Prints on `dispositivo` (nullptr: a port with no path); a different device while active
  /// deactivates the printer.
  void SetDispositivo(std::shared_ptr<TPosDispositivo> dispositivo);
  const std::shared_ptr<TPosDispositivo>& Dispositivo() const { return dispositivo_; }
  int ColunasFonteNormal() const { return colunas_; }
  /// Raises Exception for fewer than 1 column.
  void SetColunasFonteNormal(int colunas);

  bool Ativo() const;
  /// Opens the device (a port: a path below /dev/ must exist; a file is created when missing and
  /// appended to). Does nothing when already active. Raises Exception when it cannot be opened.
  void Ativar();
  /// Closes the device; does nothing when inactive.
  void Desativar();

  /// Prints `texto`, `copias` times (none for 0 or less). `pulaLinha` adds a line feed after the text;
  /// `decodificarTags` false prints tags as written; `codificarPagina` converts the text to code page 850.
  /// Raises Exception when inactive or when the device refuses the bytes.
  void Imprimir(const QString& texto, bool pulaLinha = false, bool decodificarTags = true, bool codificarPagina = true,
                int copias = 1);
  /// Feeds `numLinhas` empty lines (none for 0 or less).
  void PularLinhas(int numLinhas);
  /// Cuts the paper, partially or fully; the text model writes nothing.
  void CortarPapel(bool parcial = false);
  /// Pulses the cash drawer (1 or 2; any other number raises); the text model writes nothing.
  void AbrirGaveta(int gaveta = 1);

 private:
  bool ModeloTexto() const { return modelo_ == TPosPrinterModelo::ppTexto; }
  void ExigirAtivo() const;
  void Enviar(const QByteArray& bytes);

  TPosPrinterModelo modelo_ = TPosPrinterModelo::ppTexto;
  std::shared_ptr<TPosDispositivo> dispositivo_;
  int colunas_ = kColunasPadrao;
};
