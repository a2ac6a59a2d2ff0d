#pragma once

#include <QString>

#include "kiosk/ZVRGUIDialogoToque.h"

class QLineEdit;

/// Kinds of entry of a field capture (TZVRGUITEFObtemCampos::TipoCampo).
namespace tipo_campo {
constexpr int kLivre = 0;         ///< any character
constexpr int kNumerico = 1;      ///< digits
constexpr int kMonetario = 2;     ///< digits, shown as money: "R$ 1.234,56"
constexpr int kAlfabetico = 3;    ///< letters, turned to upper case
constexpr int kAlfanumerico = 4;  ///< digits and letters, letters turned to upper case
}  // namespace tipo_campo

/// A value the card-payment network asks the driver to type: a title, one edit, OK and CANCELAR. The
/// kind of entry filters the keys; a mask ("@@/@@", each "@" one typed character) lays the typed
/// characters out as they come; a money field shows the typed cents as "R$ 12,34". OK is refused,
/// with a message, while the answer is shorter or longer than allowed.
class TZVRGUITEFObtemCampos : public TZVRGUIDialogoToque {
  Q_OBJECT

 public:
  explicit TZVRGUITEFObtemCampos(QWidget* parent = nullptr);

  /// The title; the dialog grows by one line for each carriage return in it.
  void SetTitulo(const QString& titulo);
  void SetValorInicial(const QString& valor);
  /// Shows "*" for each typed character (a password).
  void SetOcultar(bool ocultar);
  /// Stores the mask with every "@" as "*".
  void SetMascara(const QString& mascara);
  /// The answer: a money field's amount as "12.34"; a masked field's typed characters; otherwise
  /// the text as typed.
  QString GetResposta() const;

  QLabel* pTitulo = nullptr;
  QWidget* pnlCorpo = nullptr;
  QLineEdit* edtResposta = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancelar = nullptr;

  /// The mask, "*" marking each typed position; empty: none.
  QString Mascara;
  /// Longest answer; 0: no limit.
  int TamanhoMaximo = 0;
  /// Shortest answer; 0: no limit.
  int TamanhoMinimo = 0;
  /// The kind of entry (tipo_campo).
  int TipoCampo = tipo_campo::kLivre;

 protected:
  void FormShow() override;
  void FormCloseQuery(bool& podeFechar) override;

 private:
  /// A key typed in the edit; false drops it.
  bool edtRespostaKeyPress(QString& tecla);
  /// A key going down in the edit; false drops it (Enter while the answer is too short).
  bool edtRespostaKeyDown(int key);
  void edtRespostaChange();
  bool Monetario() const { return TipoCampo == tipo_campo::kMonetario; }
  /// The typed cents of a money field (0 when none or out of range).
  qint32 Centavos() const;
};
