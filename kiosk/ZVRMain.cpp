#include "kiosk/ZVRMain.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

#include "domain/NV31FinMovto.h"
#include "domain/ZVRAcesso.h"
#include "domain/ZVRFuncoesCaixa.h"
#include "framework/VekDBConnection.h"
#include "framework/ZVRParametroGlobal.h"
#include "framework/ZVRParametroLocal.h"
#include "framework/gui/BRXMensagens.h"
#include "kiosk/App.h"
#include "kiosk/NumeroTicket.h"
#include "kiosk/PausaTela.h"
#include "kiosk/cashflow/NV31DeviceCashFlowMDB2RS232WaferLife.h"
#include "platform/Exception.h"
#include "platform/printer/PosPrinter.h"
#include "platform/tef/Tef.h"

using namespace std::chrono_literals;
using namespace estado_kiosk;

namespace {
constexpr auto kInoperante = 30000ms;
constexpr auto kTicketNaoLocalizado = 1500ms;
}  // namespace

TZVR_Main::TZVR_Main(QWidget* parent) : TZVRMainTela(parent) {}

void TZVR_Main::FormCreate() {
  move(0, 0);
  setWindowFlag(Qt::FramelessWindowHint);
  ConfirmarFechamento = false;
  Estado = kOcioso;
  tmInoperante->stop();
  tmInoperante->setInterval(TClock::ToRealMs(kInoperante));
  tmNaoLocalizado = new QTimer(this);
  tmNaoLocalizado->setSingleShot(true);
  connect(tmNaoLocalizado, &QTimer::timeout, this, [this] { ReiniciarOperacao(); });
  connect(tmInoperante, &QTimer::timeout, this, [this] { Tratar([this] { tmInoperanteTimer(); }); });
  AoTocar(pnlBtnIniciar, &TZVR_Main::IniciarLeituraTicket);
  AoTocar(pnlLerTicketBtnCancelar, &TZVR_Main::ReiniciarOperacao);
  AoTocar(pnlFormaPGTOPBtnCancelar, &TZVR_Main::CancelarPagamento);
  AoTocar(PnlBtnCartaoPedido, &TZVR_Main::ProcessarCartaoPerdido);
  AoTocar(PnlBtnPagarCartaoDebito, &TZVR_Main::PagarCartaoDebito);
  AoTocar(PnlBtnPagarCartaoCredito, &TZVR_Main::PagarCartaoCredito);
  AoTocar(PnlBtnPagarPIX, &TZVR_Main::PagarPIX);
  AoTocar(PnlBtnPagarDinheiro, &TZVR_Main::PagarDinheiro);
  AoTocar(PnlBtnPagarDinTest, &TZVR_Main::PagarDinheiroTeste);
  LigarMenuAdm();
  ConfigurarBotoesPagamento();
  pgGeral->setCurrentWidget(tabInicio);
  if (App()->ParametroLocal->GetUsaTEF()) CriarTEF();
  if (App()->ParametroLocal->GetUsaCashFlow()) CriarCashFlow();
  LigarPaginaCashFlow();
  VerificarTerminalOperante();
}

TZVR_Main::~TZVR_Main() {
  // The driver's worker hands its events to this form: it stops before the form goes.
  CashFlow.reset();
}

void TZVR_Main::ExibirTelaCheia() {
  setGeometry(screen()->geometry());
  showFullScreen();
}

void TZVR_Main::ConfigurarBotoesPagamento() {
  const TZVRParametroLocal& p = *App()->ParametroLocal;
  const bool tef = p.GetUsaTEF();
  PnlBtnPagarCartaoDebito->setVisible(tef && p.GetAceitaCartaoDebito() && !p.GetAdquirenteCartaoDebito().isEmpty());
  PnlBtnPagarCartaoCredito->setVisible(tef && p.GetAceitaCartaoCredito() && !p.GetAdquirenteCartaoCredito().isEmpty());
  PnlBtnPagarDinheiro->setVisible(p.GetAceitaDinheiro());
  PnlBtnPagarDinTest->setVisible(p.GetAceitaDinTeste());
  PnlBtnPagarPIX->setVisible(tef && p.GetAceitaPix() && !p.GetAdquirentePix().isEmpty());
  PnlBtnCartaoPedido->setVisible(p.GetOpcaoCartaoPerdido());
  ArrumarBotoesPagamento();
}

void TZVR_Main::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
  if (key != Qt::Key_Escape) return;
  // Never with a ticket being paid: the program would end with the driver's money inside.
  if (pgGeral->currentWidget() == tabInicio) TZVRMainTela::FormKeyDown(key, shift);
  key = 0;
}

void TZVR_Main::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    int key = Qt::Key_Escape;
    FormKeyDown(key, event->modifiers());
    return;
  }
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  FormKeyPress(event->text(), enter);
}

void TZVR_Main::FormKeyPress(const QString& texto, bool enter) {
  if (!AceitaTicket(Estado)) return;
  if (enter) {
    Tratar([this] { LocalizarTicket(); });
    return;
  }
  for (QChar c : texto)
    if (c.isPrint()) NumeroTicket += c;
}

void TZVR_Main::IniciarLeituraTicket() {
  if (Estado != kOcioso) return;
  if (!tmInoperante->isActive()) ReiniciarTimerInoperante();
  Estado = kLendoTicket;
  pnlMensagemLerTicket->setText("APROXIME O TICKET DO LEITOR");
  pgGeral->setCurrentWidget(tabLerTicket);
}

void TZVR_Main::LocalizarTicket() {
  ReiniciarTimerInoperante();
  VerificarTerminalOperante();
  // Without a database or an operator cash register no ticket is taken: nothing could record its payment.
  if (Inoperante(Estado)) return;
  const TZVRParametroLocal& p = *App()->ParametroLocal;
  if (p.GetModoDebug()) {
    QString digitado;
    Mensagens().InputQuery("Passe o ticket ou digite o número", QString(), digitado);
    NumeroTicket = digitado;
  }
  pnlMensagemLerTicket->setText("LOCALIZANDO TICKET. \nAGUARDE POR FAVOR...");
  pnlLerTicketBtnCancelar->hide();
  // A ticket read on the idle page is followed on the reading page too, so the driver sees the outcome.
  pgGeral->setCurrentWidget(tabLerTicket);
  AtualizarTela();
  NumeroTicket = NumeroTicketParaConsulta(NumeroTicket, p.GetTipoCodBar(), p.GetIgnorarDVCodBar());
  Estado = kFormaPagamento;
  Acesso.reset();
  ConsultarMovimento();
}

void TZVR_Main::ConsultarMovimento() {
  QString id;
  if (!TZVRAcesso::GetIDTicketAberto(NumeroTicket, id)) {
    TicketNaoLocalizado();
    return;
  }
  Acesso = TZVRAcesso::Carregar(id);
  AtualizarTela();
  Acesso->SetDhCalculo(App()->Conexao->GetServerDateTime());
  AtualizarTela();
  // With the switch on, a further step would follow the lookup; the kiosk defines none, so it waits
  // on the lookup text until the inactivity time-out restarts it.
  if (!App()->ParametroGlobal->GetUsaNFS()) ExibirFormaPagamento();
  App()->Impressora->Ativar();
}

void TZVR_Main::TicketNaoLocalizado() {
  pnlMensagemLerTicket->setText("TICKET NÃO LOCALIZADO");
  AtualizarTela();
  tmNaoLocalizado->start(TClock::ToRealMs(kTicketNaoLocalizado));
}

void TZVR_Main::ExibirFormaPagamento() {
  ReiniciarTimerInoperante();
  lblDataHoraEntrada->setText(Acesso->DhEntrada.Format("dd/mm/yyyy hh:nn"));
  lblValorNumTicketFormaPGTO->setText(Acesso->NumTicket);
  // A replacement for a lost ticket is looked up the moment it is made: it is charged at least the
  // first minute, or its table's price would never apply.
  const qint32 minutosExtras = TicketPerdido && Acesso->PermanenciaCalculo().TotalMinutos < 1 ? 1 : 0;
  TZVRFuncoesCaixa::CalcularValor(*Acesso, minutosExtras);
  lblValorFormaPGTO->setText(FormatMoneyBR(TMoney::FromDouble(Acesso->GetValorTotal())));
  pgGeral->setCurrentWidget(tabFormaPGTO);
  ExibirMensagem(QString());
}

void TZVR_Main::ExibirMensagem(const QString& texto) {
  // The card network's and the kiosk's messages break their lines with carriage returns.
  QString linhas = texto;
  linhas.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
  if (pgGeral->currentWidget() == tabFormaPGTO) {
    MemMensagemFormaPGTO->clear();
    MemMensagemFormaPGTO->setPlainText(linhas);
  } else if (pgGeral->currentWidget() == tabEncerramento) {
    pnlMensagemEncerramento->setText(linhas);
  } else {
    return;
  }
  emit MensagemExibida(texto);
}

void TZVR_Main::ExibirEncerramento() {
  if (Estado != kOperacaoFinalizada) return;
  pgGeral->setCurrentWidget(tabEncerramento);
  pnlMensagemEncerramento->setText("OPERAÇÃO REALIZADA COM SUCESSO.");
  AtualizarTela();
}

void TZVR_Main::ReiniciarOperacao() {
  try {
    tmInoperante->stop();
    tmNaoLocalizado->stop();
    Estado = kOcioso;
    TicketPerdido = false;
    // Whatever the check finds, the operation is over: its money was kept with its exit or given
    // back before this restart, and no later time-out or cancel may give it back again.
    EncerrarPagamento();
    VerificarTerminalOperante();
    if (Estado != kOcioso) return;
    LegendaInicio("TOQUE PARA INICIAR");
    NumeroTicket.clear();
    App()->Impressora->Desativar();
    ReiniciarCashFlow();
    pgGeral->setCurrentWidget(tabInicio);
    pnlBotoesFormaPGTO->show();
    pnlRodape->show();
    pnlLerTicketBtnCancelar->show();
  } catch (const std::exception& e) {
    ExibirErroGrave(ExceptionMessage(e));
  }
}

void TZVR_Main::EncerrarPagamento() {
  Pagamentos.clear();
  ComprovanteTEF.clear();
  PagamentoCartao = false;
  PagamentoDinheiro = false;
  ReceberDinheiro = false;
  SaidaRegistrada = false;
  if (TEF) TEF->NumVias = 1;
}

void TZVR_Main::tmInoperanteTimer() {
  if (Estado == kSemBanco) {
    VerificarTerminalOperante();
    return;
  }
  tmInoperante->stop();
  CancelarPagamento();
}

void TZVR_Main::ReiniciarTimerInoperante() {
  tmInoperante->stop();
  tmInoperante->setInterval(TClock::ToRealMs(kInoperante));
  tmInoperante->start();
}

void TZVR_Main::AoTocar(QPushButton* botao, void (TZVR_Main::*acao)()) {
  connect(botao, &QPushButton::clicked, this, [this, acao] { Tratar([this, acao] { (this->*acao)(); }); });
}

void TZVR_Main::Tratar(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    MensagemErro(ExceptionMessage(e));
  }
}

void TZVR_Main::ExibirErroGrave(const QString& mensagem) {
  const QString linha(38, '*');
  MensagemErro("Ocorreu um erro grave:\r" + linha + "\r" + mensagem + "\r" + linha);
}
