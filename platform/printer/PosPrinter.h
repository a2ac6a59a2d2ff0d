#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QFile;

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
/// its port, a device or file path that the bytes are appended to. ESC/POS models write the bytes of
/// PosRenderEscPos; the text model appends the layout of PosRenderTexto, UTF-8, to its port (the kiosk
/// points it at log/log_impressora.txt). Created inactive; `Ativar` opens the port and keeps it open until
/// `Desativar`. Every failure raises Exception with the port's name and the reason. Not thread-safe.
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
  QString Porta() const { return porta_; }
  /// A different port while active deactivates the printer.
  void SetPorta(const QString& porta);
  int ColunasFonteNormal() const { return colunas_; }
  /// Raises Exception for fewer than 1 column.
  void SetColunasFonteNormal(int colunas);

  bool Ativo() const;
  /// Opens the port for appending (a path below /dev/ must exist; a file is created when missing).
  /// Does nothing when already active. Raises Exception when the port is empty or cannot be opened.
  void Ativar();
  /// Closes the port; does nothing when inactive.
  void Desativar();

  /// Prints `texto`, `copias` times (none for 0 or less). `pulaLinha` adds a line feed after the text;
  /// `decodificarTags` false prints tags as written; `codificarPagina` converts the text to code page 850.
  /// Raises Exception when inactive or when the port refuses the bytes.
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
  QString porta_;
  int colunas_ = kColunasPadrao;
  std::unique_ptr<QFile> arquivo_;
};
