#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

/// The password the admin menu asks for, typed on a touch keypad (or a keyboard). Accepts when the
/// kiosk user's password is given; a wrong one is refused with "SENHA INVÁLIDA", and the third wrong
/// one closes the dialog as rejected, as does "CANCELAR".
class TZVRGUISenhaAdm : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTentativas = 3;

  TZVRGUISenhaAdm(QString senhaEsperada, QWidget* parent);

  int Falhas() const { return falhas_; }

  QLabel* lblMensagem = nullptr;
  QLineEdit* edtSenha = nullptr;
  QPushButton* btnConfirmar = nullptr;
  QPushButton* btnCancelar = nullptr;
  QPushButton* btnApagar = nullptr;
  QPushButton* btnMaiusculas = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Confirmar();
  void Teclar(const QString& tecla);
  void TrocarCaixa();

  QString senhaEsperada_;
  int falhas_ = 0;
  bool maiusculas_ = false;
};
