/*
 * Builds a form whose top strip holds a centred title and a button bar with an options button and
 * a close button, all above the basic panel. The constructor builds and lays out the widgets and
 * connects the clicks. FormCreate restyles the title and hides the options button when popMais has
 * no actions at the end of it, so menu actions must be added before then, for example in
 * Inicializar. FormShow and AtualizarCaption copy the form's title into the title label. Hiding or
 * showing the title or the bar changes the form's height by that panel's height.
 */
#include "framework/gui/BRXGUIBasicoBotoes.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Fixed pixel heights of the title label and the button bar; AjustarBarraBotoes restores the bar
// to its height.
constexpr int kAlturaTitulo = 32;
constexpr int kAlturaBarraBotoes = 53;
}  // namespace

TBRXGUIBasicoBotoes::TBRXGUIBasicoBotoes(QWidget* parent)
    : TBRXGUIBasico(parent),
      pnlTop(new QFrame(pnl_FormBasico)),
      pnlTitulo(new QLabel(QStringLiteral("TITULO DO FORMULÁRIO"), pnlTop)),
      pnlBarraBotoesTop(new QFrame(pnlTop)),
      btnSair(NovoBotaoBarra(pnlBarraBotoesTop, QStringLiteral("btnSair"), QStringLiteral("Fechar"),
                             QStyle::SP_DialogCloseButton)),
      BtnMais(NovoBotaoBarra(pnlBarraBotoesTop, QStringLiteral("BtnMais"), QStringLiteral("Opções"),
                             QStyle::SP_FileDialogDetailedView)),
      popMais(new QMenu(this)) {
  // This is the form's starting size; the base FormCreate later adds 7 pixels to each side.
  resize(647, 404);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  pnlTitulo->setObjectName(QStringLiteral("pnlTitulo"));
  pnlBarraBotoesTop->setObjectName(QStringLiteral("pnlBarraBotoesTop"));
  popMais->setObjectName(QStringLiteral("popMais"));

  pnlTitulo->setAlignment(Qt::AlignCenter);
  pnlTitulo->setFixedHeight(kAlturaTitulo);
  QFont fonteTitulo(QStringLiteral("Segoe UI"));
  fonteTitulo.setPixelSize(19);
  fonteTitulo.setBold(true);
  pnlTitulo->setFont(fonteTitulo);

  pnlBarraBotoesTop->setFixedHeight(kAlturaBarraBotoes);
  auto* barra = new QHBoxLayout(pnlBarraBotoesTop);
  barra->setContentsMargins(5, 0, 5, 0);
  barra->addWidget(BtnMais);
  barra->addStretch(1);
  barra->addWidget(btnSair);
  btnSair->setToolTip(QStringLiteral("Sair desta dela."));

  auto* topo = new QVBoxLayout(pnlTop);
  topo->setContentsMargins(0, 0, 0, 0);
  topo->setSpacing(0);
  topo->addWidget(pnlTitulo);
  topo->addWidget(pnlBarraBotoesTop);

  auto* corpo = new QVBoxLayout(pnl_FormBasico);
  corpo->setContentsMargins(0, 0, 0, 0);
  corpo->setSpacing(0);
  corpo->addWidget(pnlTop);
  // Right-clicking anywhere on the panel opens the same options menu at the cursor.
  pnl_FormBasico->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pnl_FormBasico, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& ponto) { popMais->popup(pnl_FormBasico->mapToGlobal(ponto)); });

  connect(btnSair, &QToolButton::clicked, this, &TBRXGUIBasicoBotoes::btnSairClick);
  connect(BtnMais, &QToolButton::clicked, this, &TBRXGUIBasicoBotoes::BtnMaisClick);
}

QToolButton* TBRXGUIBasicoBotoes::NovoBotaoBarra(QWidget* pai, const QString& nome, const QString& texto,
                                                  QStyle::StandardPixmap glifo) {
  auto* botao = new QToolButton(pai);
  botao->setObjectName(nome);
  botao->setText(texto);
  botao->setIcon(QApplication::style()->standardIcon(glifo));
  botao->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  botao->setFixedSize(50, 50);
  QFont fonte(QStringLiteral("Calibri"));
  fonte.setPixelSize(12);
  fonte.setItalic(true);
  botao->setFont(fonte);
  return botao;
}

void TBRXGUIBasicoBotoes::FormCreate() {
  TBRXGUIBasico::FormCreate();
  QFont fonte = pnlTitulo->font();
  // This replaces the constructor's 19-pixel title font with 14 points once the form is created.
  fonte.setPointSize(14);
  fonte.setBold(true);
  pnlTitulo->setFont(fonte);
  pnlTitulo->setStyleSheet(QStringLiteral("color: #0066CC;"));
  // The flags are set straight to true to match the panels, which are already visible, without the
  // resize that ExibirPainel would do.
  ExibeBarraBotoes = true;
  ExibeTitulo = true;
  if (popMais->actions().isEmpty()) BtnMais->hide();
}

void TBRXGUIBasicoBotoes::FormShow() {
  TBRXGUIBasico::FormShow();
  // The label is refreshed here because SetTitulo alone does not update it.
  pnlTitulo->setText(GetTitulo());
  Repintar();
}

void TBRXGUIBasicoBotoes::AtualizarCaption() {
  TBRXGUIBasico::AtualizarCaption();
  pnlTitulo->setText(GetTitulo());
}

void TBRXGUIBasicoBotoes::Repintar() {
  pnlBarraBotoesTop->repaint();
  pnlTitulo->repaint();
  pnlTop->repaint();
  repaint();
}

void TBRXGUIBasicoBotoes::AtualizarBotoes() {}

void TBRXGUIBasicoBotoes::AjustarBarraBotoes() { pnlBarraBotoesTop->setFixedHeight(kAlturaBarraBotoes); }

void TBRXGUIBasicoBotoes::SetExibeBarraBotoes(bool exibir) { ExibirPainel(pnlBarraBotoesTop, ExibeBarraBotoes, exibir); }

void TBRXGUIBasicoBotoes::SetExibeTitulo(bool exibir) { ExibirPainel(pnlTitulo, ExibeTitulo, exibir); }

void TBRXGUIBasicoBotoes::ExibirPainel(QWidget* painel, bool& estado, bool exibir) {
  // When the state is unchanged, nothing happens, so calling the setter twice never shrinks or
  // grows the form twice.
  if (exibir == estado) return;
  estado = exibir;
  painel->setVisible(exibir);
  const int altura = painel->height();
  // Example: hiding the 53-pixel bar on a form 404 pixels tall leaves it 351 pixels tall; showing
  // the bar again brings it back to 404.
  resize(width(), exibir ? height() + altura : height() - altura);
}

void TBRXGUIBasicoBotoes::btnSairClick() {
  close();
  // OnSair runs after the close has been asked for, even when the close query keeps the form open.
  if (OnSair) OnSair();
}

void TBRXGUIBasicoBotoes::BtnMaisClick() { ExibirPopupNoControle(BtnMais, BtnMais, popMais); }

void ExibirPopupNoControle(QWidget* a, QWidget* b, QMenu* menu) {
  QWidget* pai = a->parentWidget();
  // With the button passed as both arguments, the point is the button's top-left corner in global
  // coordinates, so the menu opens over the button.
  const QPoint ponto = pai != nullptr ? pai->mapToGlobal(b->pos()) : b->pos();
  menu->popup(ponto);
}
