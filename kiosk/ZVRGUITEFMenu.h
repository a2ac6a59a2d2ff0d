#pragma once

#include <QStringList>

#include "kiosk/ZVRGUIDialogoToque.h"

class QListWidget;
class QPlainTextEdit;
class QSplitter;

/// The card-payment network's menu: the options in a list; the driver touches one and OK, or, in a
/// numbered menu ("1 - ..."), presses its digit, which chooses it at once. Gives OK with the chosen
/// line (GetItemIndex), or cancel.
class TZVRGUITEFMenu : public TZVRGUIDialogoToque {
  Q_OBJECT

 public:
  explicit TZVRGUITEFMenu(QWidget* parent = nullptr);

  /// The list's lines become a copy of `opcoes`.
  void SetOpcoes(const QStringList& opcoes);
  /// Selects a line (-1: none). Showing the menu selects the first line again.
  void SetItemIndex(int indice);
  /// The selected line, -1 when none.
  int GetItemIndex() const;

  QLabel* pTitulo = nullptr;
  QListWidget* lbOpcoes = nullptr;
  /// Details of an option, beside the list; shown only when it has lines.
  QPlainTextEdit* mOpcao = nullptr;
  QSplitter* Splitter1 = nullptr;
  QWidget* Panel2 = nullptr;
  QPushButton* btnCancelar = nullptr;
  QPushButton* btnOK = nullptr;

  /// The options are numbered: a digit key chooses the option it selects.
  bool MenuNumerado = false;
  /// The last key pressed in the list was a digit.
  bool TeclaNumerica = false;

 protected:
  void FormShow() override;

 private:
  void lbOpcoesClick();
  /// A key pressed in the list; answers whether it was handled here.
  bool lbOpcoesKeyPress(const QString& texto);
};
