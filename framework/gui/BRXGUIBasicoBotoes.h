#pragma once

#include <functional>

#include <QStyle>

#include "framework/gui/BRXGUIBasico.h"

class QFrame;
class QLabel;
class QMenu;
class QToolButton;

/// A basic form with a title panel and a button bar on top: a close button ("Fechar") and an options
/// button ("Opções") that opens the form's options menu, `popMais` (hidden while the menu is empty).
/// Descendants add their controls to `pnl_FormBasico` below the top panel.
class TBRXGUIBasicoBotoes : public TBRXGUIBasico {
  Q_OBJECT

 public:
  explicit TBRXGUIBasicoBotoes(QWidget* parent = nullptr);

  QFrame* pnlTop;
  QLabel* pnlTitulo;
  QFrame* pnlBarraBotoesTop;
  QToolButton* btnSair;
  QToolButton* BtnMais;
  QMenu* popMais;

  bool ExibeBarraBotoes = false;
  bool ExibeTitulo = false;
  /// Called after the close button closed the form.
  std::function<void()> OnSair;

  /// Shows or hides the button bar; the form grows or shrinks by its height.
  void SetExibeBarraBotoes(bool exibir);
  /// Shows or hides the title panel; the form grows or shrinks by its height.
  void SetExibeTitulo(bool exibir);

  /// Repaints the bars and the form at once.
  virtual void Repintar();
  /// Shows and hides the buttons of the bar; empty here.
  virtual void AtualizarBotoes();
  /// Gives the button bar its height.
  virtual void AjustarBarraBotoes();
  void AtualizarCaption() override;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void btnSairClick();
  void BtnMaisClick();

  /// A bar button in the framework's style: 50 by 50, the glyph above an italic caption.
  static QToolButton* NovoBotaoBarra(QWidget* pai, const QString& nome, const QString& texto,
                                     QStyle::StandardPixmap glifo);

 private:
  /// Shows or hides a panel and resizes the form by the panel's height when that changes its state.
  void ExibirPainel(QWidget* painel, bool& estado, bool exibir);
};

/// Opens `menu` with its top-left corner at control B's position, taken in the client coordinates
/// of control A's parent.
void ExibirPopupNoControle(QWidget* a, QWidget* b, QMenu* menu);
