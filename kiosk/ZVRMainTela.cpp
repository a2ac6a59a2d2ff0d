/*
 * Builds the main kiosk screen as a stacked widget holding six pages: start, ticket reading,
 * payment form, closing, configuration and cash-acceptor settings, created in that order, so their
 * indices in pgGeral follow it. Small helpers make the buttons, labels, memos and status boxes,
 * each with an object name and a font scale set through Escala. The payment buttons go into a
 * three-column grid that ArrumarBotoesPagamento refills with only the visible ones, so it can run
 * again after buttons are hidden. Fonts are refitted through AjustarFontes after building, on
 * every resize and when the start caption changes.
 */
#include "kiosk/ZVRMainTela.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "kiosk/AparenciaTela.h"

using namespace aparencia_tela;

namespace {

// Payment buttons per grid row: the fourth visible button starts row 1.
constexpr int kBotoesPorLinha = 3;

// A CANCELAR button marked with the dynamic property cancelar, which a style sheet can select on;
// the scale defaults to the ordinary button's.
QPushButton* BotaoCancelar(QWidget* pai, const char* nome, double escala = kBotao) {
  QPushButton* b = Botao(pai, nome, "CANCELAR", escala);
  b->setProperty("cancelar", true);
  return b;
}

// A centred, wrapping label with an object name and a font scale.
QLabel* Rotulo(QWidget* pai, const char* nome, const QString& texto, double escala) {
  auto* l = new QLabel(texto, pai);
  l->setObjectName(nome);
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  Escala(l, escala);
  return l;
}

// A row title, right-aligned and unwrapped so it sits against the value beside it in the form
// grid.
QLabel* RotuloTitulo(QWidget* pai, const char* nome, const QString& texto) {
  QLabel* l = Rotulo(pai, nome, texto, kTexto);
  l->setProperty("titulo", true);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  l->setWordWrap(false);
  return l;
}

// A read-only text area that never takes focus, so touching it leaves focus where it was.
QPlainTextEdit* Memo(QWidget* pai, const char* nome, double escala) {
  auto* m = new QPlainTextEdit(pai);
  m->setObjectName(nome);
  m->setReadOnly(true);
  m->setFocusPolicy(Qt::NoFocus);
  Escala(m, escala);
  return m;
}

// A check box used as a status light, named and scaled like the other texts.
QCheckBox* Chave(QWidget* pai, const char* nome, const QString& texto) {
  auto* c = new QCheckBox(texto, pai);
  c->setObjectName(nome);
  // A status light the cash driver sets; touching it changes nothing.
  c->setAttribute(Qt::WA_TransparentForMouseEvents);
  c->setFocusPolicy(Qt::NoFocus);
  Escala(c, kTexto);
  return c;
}

// Gives each column the same stretch, so a widget spanning two of six columns gets a third of the
// width.
void IgualarColunas(QGridLayout* grade) {
  for (int coluna = 0; coluna < grade->columnCount(); ++coluna) grade->setColumnStretch(coluna, 1);
}

// Adds a named page to the stack; pages get their indices in the order this is called.
QWidget* Pagina(QStackedWidget* paginas, const char* nome) {
  auto* p = new QWidget(paginas);
  p->setObjectName(nome);
  paginas->addWidget(p);
  return p;
}

}  // namespace

// Builds every page before the timers and sets the size last, so the first AjustarFontes fits
// fonts to 1024 by 768 with all widgets in place.
TZVRMainTela::TZVRMainTela(QWidget* parent) : TBRXGUIBase(parent) {
  setObjectName("ZVR_Main");
  setStyleSheet(Estilo());
  setFocusPolicy(Qt::StrongFocus);
  // The stack fills the form with no margin.
  pgGeral = new QStackedWidget(this);
  pgGeral->setObjectName("pgGeral");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pgGeral);
  CriarInicio();
  CriarLerTicket();
  CriarFormaPGTO();
  CriarEncerramento();
  CriarConfiguracao();
  CriarConfigCashFlow();
  // The timers are created stopped; nothing here sets their intervals or connects them.
  tmInoperante = new QTimer(this);
  tmInoperante->setObjectName("tmInoperante");
  tmTesteAcessoMenuConfig = new QTimer(this);
  tmTesteAcessoMenuConfig->setObjectName("tmTesteAcessoMenuConfig");
  resize(1024, 768);
  AjustarFontes();
}

// The start button takes six sevenths of the height and the footer one seventh. In the footer the
// lost-card button, a gap and Image1 share the width 3:2:2.
void TZVRMainTela::CriarInicio() {
  tabInicio = Pagina(pgGeral, "tabInicio");
  pnlBtnIniciar = Botao(tabInicio, "pnlBtnIniciar", "TOQUE PARA INICIAR", kTitulo);
  PnlBtnCartaoPedido = Botao(tabInicio, "PnlBtnCartaoPedido", "CARTÃO PERDIDO", kBotaoAdm);
  Image1 = Botao(tabInicio, "Image1", "ZELVOR", kBotao);
  auto* rodape = new QHBoxLayout;
  rodape->setContentsMargins(24, 12, 24, 12);
  rodape->addWidget(PnlBtnCartaoPedido, 3);
  rodape->addStretch(2);
  rodape->addWidget(Image1, 2);
  auto* layout = new QVBoxLayout(tabInicio);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pnlBtnIniciar, 6);
  layout->addLayout(rodape, 1);
}

void TZVRMainTela::CriarLerTicket() {
  tabLerTicket = Pagina(pgGeral, "tabLerTicket");
  // The message sits over the cancel button, five to one in height.
  pnlMensagemLerTicket = Rotulo(tabLerTicket, "pnlMensagemLerTicket", "APROXIME O TICKET DO LEITOR", kTitulo);
  pnlLerTicketBtnCancelar = BotaoCancelar(tabLerTicket, "pnlLerTicketBtnCancelar");
  auto* layout = new QVBoxLayout(tabLerTicket);
  layout->setContentsMargins(32, 32, 32, 32);
  layout->addWidget(pnlMensagemLerTicket, 5);
  layout->addWidget(pnlLerTicketBtnCancelar, 1);
}

// Value, ticket and entry rows go in a grid, with the message memo under them and a footer that
// puts the cancel button beside the payment buttons.
void TZVRMainTela::CriarFormaPGTO() {
  tabFormaPGTO = Pagina(pgGeral, "tabFormaPGTO");
  pnlCorpoFormPGTO = new QWidget(tabFormaPGTO);
  pnlCorpoFormPGTO->setObjectName("pnlCorpoFormPGTO");
  lblValorFormaPGTO = Rotulo(pnlCorpoFormPGTO, "lblValorFormaPGTO", QString(), kValor);
  lblValorNumTicketFormaPGTO = Rotulo(pnlCorpoFormPGTO, "lblValorNumTicketFormaPGTO", QString(), kTitulo);
  lblDataHoraEntrada = Rotulo(pnlCorpoFormPGTO, "lblDataHoraEntrada", QString(), kTitulo);
  // Values are left-aligned, against the right-aligned titles in column 0.
  for (QLabel* valor : {lblValorFormaPGTO, lblValorNumTicketFormaPGTO, lblDataHoraEntrada})
    valor->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  auto* corpo = new QGridLayout(pnlCorpoFormPGTO);
  corpo->setHorizontalSpacing(32);
  corpo->addWidget(RotuloTitulo(pnlCorpoFormPGTO, "lblTituloValor", "VALOR"), 0, 0);
  corpo->addWidget(lblValorFormaPGTO, 0, 1);
  corpo->addWidget(RotuloTitulo(pnlCorpoFormPGTO, "lblTituloTicket", "TICKET"), 1, 0);
  corpo->addWidget(lblValorNumTicketFormaPGTO, 1, 1);
  corpo->addWidget(RotuloTitulo(pnlCorpoFormPGTO, "lblTituloEntrada", "ENTRADA"), 2, 0);
  corpo->addWidget(lblDataHoraEntrada, 2, 1);
  MemMensagemFormaPGTO = Memo(tabFormaPGTO, "MemMensagemFormaPGTO", kBotao);
  // The card network's and the cash acceptor's messages, in the middle where the driver looks.
  MemMensagemFormaPGTO->document()->setDefaultTextOption(QTextOption(Qt::AlignCenter));

  pnlRodape = new QWidget(tabFormaPGTO);
  pnlRodape->setObjectName("pnlRodape");
  pnlFormaPGTOPBtnCancelar = BotaoCancelar(pnlRodape, "pnlFormaPGTOPBtnCancelar", kBotaoRodape);
  pnlBotoesFormaPGTO = new QWidget(pnlRodape);
  pnlBotoesFormaPGTO->setObjectName("pnlBotoesFormaPGTO");
  PnlBtnPagarCartaoDebito = Botao(pnlBotoesFormaPGTO, "PnlBtnPagarCartaoDebito", "DÉBITO", kBotaoRodape);
  PnlBtnPagarCartaoCredito = Botao(pnlBotoesFormaPGTO, "PnlBtnPagarCartaoCredito", "CRÉDITO", kBotaoRodape);
  PnlBtnPagarDinheiro = Botao(pnlBotoesFormaPGTO, "PnlBtnPagarDinheiro", "DINHEIRO", kBotaoRodape);
  PnlBtnPagarPIX = Botao(pnlBotoesFormaPGTO, "PnlBtnPagarPIX", "PIX", kBotaoRodape);
  PnlBtnPagarDinTest = Botao(pnlBotoesFormaPGTO, "PnlBtnPagarDinTest", "DinTest", kBotaoRodape);
  // The grid starts empty. ArrumarBotoesPagamento finds it through pnlBotoesFormaPGTO's layout and
  // fills it, so the grid must be installed before that call.
  auto* botoes = new QGridLayout(pnlBotoesFormaPGTO);
  botoes->setContentsMargins(0, 0, 0, 0);
  botoes->setSpacing(16);
  ArrumarBotoesPagamento();
  auto* rodape = new QHBoxLayout(pnlRodape);
  rodape->setContentsMargins(0, 0, 0, 0);
  rodape->setSpacing(16);
  // Cancel takes a quarter of the footer's width and the payment buttons three quarters.
  rodape->addWidget(pnlFormaPGTOPBtnCancelar, 1);
  rodape->addWidget(pnlBotoesFormaPGTO, 3);

  auto* centro = new QHBoxLayout;
  centro->addStretch(1);
  // The rows' panel takes 80% of the width, centred between two equal gaps.
  centro->addWidget(pnlCorpoFormPGTO, 8);
  centro->addStretch(1);
  auto* layout = new QVBoxLayout(tabFormaPGTO);
  layout->setContentsMargins(32, 24, 32, 24);
  layout->setSpacing(16);
  // Heights split 1:6:2:3 between a top gap, the rows, the memo and the footer.
  layout->addStretch(1);
  layout->addLayout(centro, 6);
  layout->addWidget(MemMensagemFormaPGTO, 2);
  layout->addWidget(pnlRodape, 3);
}

// Empties the grid of all five buttons, then adds back only those not hidden, in a fixed order, in
// rows of three. With all visible, DÉBITO, CRÉDITO and DINHEIRO fill row 0 and PIX and DinTest row
// 1; with the card and PIX buttons hidden, DINHEIRO and DinTest take (0,0) and (0,1).
void TZVRMainTela::ArrumarBotoesPagamento() {
  auto* grade = static_cast<QGridLayout*>(pnlBotoesFormaPGTO->layout());
  int posicao = 0;
  for (QPushButton* b :
       {PnlBtnPagarCartaoDebito, PnlBtnPagarCartaoCredito, PnlBtnPagarDinheiro, PnlBtnPagarPIX, PnlBtnPagarDinTest}) {
    // Removing first keeps a visible button from being added twice on a second run and drops
    // hidden ones from the grid.
    grade->removeWidget(b);
    // isVisibleTo asks whether the button would show with its panel, so this works before the form
    // is shown.
    if (b->isVisibleTo(pnlBotoesFormaPGTO)) {
      grade->addWidget(b, posicao / kBotoesPorLinha, posicao % kBotoesPorLinha);
      ++posicao;
    }
  }
}

void TZVRMainTela::CriarEncerramento() {
  tabEncerramento = Pagina(pgGeral, "tabEncerramento");
  // One label for the closing messages, filling the page.
  pnlMensagemEncerramento = Rotulo(tabEncerramento, "pnlMensagemEncerramento", QString(), kTitulo);
  auto* layout = new QVBoxLayout(tabEncerramento);
  layout->setContentsMargins(32, 32, 32, 32);
  layout->addWidget(pnlMensagemEncerramento);
}

// A 2 by 2 grid of administrative buttons, with the exit from the menu across both columns below.
void TZVRMainTela::CriarConfiguracao() {
  tabConfiguracao = Pagina(pgGeral, "tabConfiguracao");
  pnlBtnAbrirCaixa = Botao(tabConfiguracao, "pnlBtnAbrirCaixa", "ABRIR CAIXA", kBotaoAdm);
  // ABRIR CAIXA is created disabled.
  pnlBtnAbrirCaixa->setEnabled(false);
  pnlBtnFuncoesADM = Botao(tabConfiguracao, "pnlBtnFuncoesADM", "FUNCÕES ADM", kBotaoAdm);
  pnlBtnConfigCashFlow = Botao(tabConfiguracao, "pnlBtnConfigCashFlow", "CONFIG. CASHFLOW", kBotaoAdm);
  pnlBtnSair = Botao(tabConfiguracao, "pnlBtnSair", "ENCERRAR SISTEMA", kBotaoAdm);
  pnlBtnSair->setProperty("cancelar", true);
  pnlBtnSairMenuConfig = Botao(tabConfiguracao, "pnlBtnSairMenuConfig", "SAIR DO MENU ADM", kBotaoAdm);
  auto* grade = new QGridLayout(tabConfiguracao);
  grade->setContentsMargins(48, 48, 48, 48);
  grade->setSpacing(32);
  grade->addWidget(pnlBtnAbrirCaixa, 0, 0);
  grade->addWidget(pnlBtnFuncoesADM, 0, 1);
  grade->addWidget(pnlBtnConfigCashFlow, 1, 0);
  grade->addWidget(pnlBtnSair, 1, 1);
  grade->addWidget(pnlBtnSairMenuConfig, 2, 0, 1, 2);
}

// On the left, the coin and note acceptor commands with VOLTAR below; on the right, the three
// connection lights over the log, widths 3:2.
void TZVRMainTela::CriarConfigCashFlow() {
  tabConfigCashFlow = Pagina(pgGeral, "tabConfigCashFlow");
  MemLogCashFlow = Memo(tabConfigCashFlow, "MemLogCashFlow", kLog);
  swConexao = Chave(tabConfigCashFlow, "swConexao", "Conexão");
  swConexaoMoedeiro = Chave(tabConfigCashFlow, "swConexaoMoedeiro", "Conexão Moedeiro");
  swConexaoNoteiro = Chave(tabConfigCashFlow, "swConexaoNoteiro", "Conexão Noteiro");

  auto* moedeiro = new QGroupBox("Moedeiro", tabConfigCashFlow);
  Escala(moedeiro, kTexto);
  btnResetMoedeiro = Botao(moedeiro, "btnResetMoedeiro", "Reset ", kBotaoAdm);
  btnAtivarMoedeiro = Botao(moedeiro, "btnAtivarMoedeiro", "Ativar ", kBotaoAdm);
  btnDesativarMoedeiro = Botao(moedeiro, "btnDesativarMoedeiro", "Desativar", kBotaoAdm);
  btnLiberarMoedas = Botao(moedeiro, "btnLiberarMoedas", "Liberar Moedas", kBotaoAdm);
  // The coin quantity field starts at 1.
  edtQtdeMoedas = new QLineEdit("1", moedeiro);
  edtQtdeMoedas->setObjectName("edtQtdeMoedas");
  edtQtdeMoedas->setAlignment(Qt::AlignCenter);
  // A minimum width of 1 lets the field shrink to its two-column share instead of its text's
  // width.
  edtQtdeMoedas->setMinimumWidth(1);
  Escala(edtQtdeMoedas, kBotaoAdm);
  // Six columns: three buttons a row above, two wider controls a row below.
  auto* gradeMoedeiro = new QGridLayout(moedeiro);
  gradeMoedeiro->addWidget(btnResetMoedeiro, 0, 0, 1, 2);
  gradeMoedeiro->addWidget(btnAtivarMoedeiro, 0, 2, 1, 2);
  gradeMoedeiro->addWidget(btnDesativarMoedeiro, 0, 4, 1, 2);
  gradeMoedeiro->addWidget(btnLiberarMoedas, 1, 0, 1, 4);
  gradeMoedeiro->addWidget(edtQtdeMoedas, 1, 4, 1, 2);
  IgualarColunas(gradeMoedeiro);

  auto* noteiro = new QGroupBox("Noteiro", tabConfigCashFlow);
  Escala(noteiro, kTexto);
  btnResetNoteiro = Botao(noteiro, "btnResetNoteiro", "Reset ", kBotaoAdm);
  btnAtivarNoteiro = Botao(noteiro, "btnAtivarNoteiro", "Ativar", kBotaoAdm);
  btnDesativarNoteiro = Botao(noteiro, "btnDesativarNoteiro", "Desativar", kBotaoAdm);
  btnDevolverNota = Botao(noteiro, "btnDevolverNota", "Devolver Nota", kBotaoAdm);
  btnAceitarNota = Botao(noteiro, "btnAceitarNota", "Aceitar Nota", kBotaoAdm);
  auto* gradeNoteiro = new QGridLayout(noteiro);
  gradeNoteiro->addWidget(btnResetNoteiro, 0, 0, 1, 2);
  gradeNoteiro->addWidget(btnAtivarNoteiro, 0, 2, 1, 2);
  gradeNoteiro->addWidget(btnDesativarNoteiro, 0, 4, 1, 2);
  // The second row is split in halves, three of the six columns each.
  gradeNoteiro->addWidget(btnDevolverNota, 1, 0, 1, 3);
  gradeNoteiro->addWidget(btnAceitarNota, 1, 3, 1, 3);
  IgualarColunas(gradeNoteiro);

  btnVoltarMenuAdm = Botao(tabConfigCashFlow, "btnVoltarMenuAdm", "VOLTAR", kBotaoAdm);

  auto* comandos = new QVBoxLayout;
  comandos->setSpacing(16);
  comandos->addWidget(moedeiro, 3);
  comandos->addWidget(noteiro, 3);
  comandos->addWidget(btnVoltarMenuAdm, 1);
  auto* estado = new QVBoxLayout;
  for (QCheckBox* c : {swConexao, swConexaoMoedeiro, swConexaoNoteiro}) estado->addWidget(c);
  // The log takes all the height the three lights leave.
  estado->addWidget(MemLogCashFlow, 1);
  auto* layout = new QHBoxLayout(tabConfigCashFlow);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(24);
  layout->addLayout(comandos, 3);
  layout->addLayout(estado, 2);
}

// Sets the start button's text with \r turned into line breaks. A caption with more than one line
// gets the kLegendaLonga scale and a single line gets kTitulo, then fonts are refitted:
// "TOQUE\rAQUI" shows two lines at kLegendaLonga.
void TZVRMainTela::LegendaInicio(const QString& legenda) {
  QString linhas = legenda;
  linhas.replace('\r', '\n');
  pnlBtnIniciar->setText(linhas);
  Escala(pnlBtnIniciar, linhas.contains('\n') ? kLegendaLonga : kTitulo);
  AjustarFontes();
}

// Fonts follow the form's size: each resize refits them after the base class handles the event.
void TZVRMainTela::resizeEvent(QResizeEvent* event) {
  TBRXGUIBase::resizeEvent(event);
  AjustarFontes();
}

// Every font refit goes through Ajustar on the whole form.
void TZVRMainTela::AjustarFontes() { Ajustar(this); }
