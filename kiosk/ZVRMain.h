#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "kiosk/EstadoKiosk.h"
#include "kiosk/ZVRMainTela.h"
#include "platform/Money.h"
#include "platform/tef/TefTipos.h"

class QKeyEvent;
class QPushButton;
class QTimer;
class TNV31DeviceCashFlowMDB2RS232WaferLife;
class TTef;
struct TCashFlowOcorrencia;
struct TCashFlowValor;
class TZVRAcesso;
class TZVRFinMovtoBaixa;
class TZVRGUISenhaAdm;

/// The kiosk's main form: a full-screen touch screen that leads the driver from the idle page through
/// the ticket lookup to the payment page and back, checks before each operation that the terminal can
/// work (receipt printer, database, operator cash register), and hides an admin menu behind five taps
/// on the logo. Everything runs on the GUI thread.
class TZVR_Main : public TZVRMainTela {
  Q_OBJECT

 public:
  /// The form as designed; made with CriarForm, whose creation event sets the kiosk up.
  explicit TZVR_Main(QWidget* parent = nullptr);
  ~TZVR_Main() override;

  /// Shows the kiosk over the whole screen, also where no window manager handles full-screen windows.
  void ExibirTelaCheia();

  /// Back to the idle page after an operation, a failure or a cancellation; re-checks the terminal.
  void ReiniciarOperacao();
  /// Receipt printer, database (one reconnection) and the user's operator cash register; leaves the
  /// kiosk in state 10 without a database and in state 0 without a register.
  void VerificarTerminalOperante();
  /// A message on the current page: the payment page's memo or the closing page's panel.
  void ExibirMensagem(const QString& texto);
  /// The closing page, in state 9 only.
  void ExibirEncerramento();
  /// Looks up NumeroTicket: the payment page when an open movement has it, "TICKET NÃO LOCALIZADO"
  /// and a restart otherwise.
  void LocalizarTicket();
  /// Prices the movement found and shows the payment page.
  void ExibirFormaPagamento();

  // The payment choices and their completion; the payment flow fills them.
  void PagarCartaoDebito();
  void PagarCartaoCredito();
  void PagarPIX();
  void PagarDinheiro();
  void PagarDinheiroTeste();
  void FinalizarPagamento();
  /// Gives up the operation in progress and restarts.
  void CancelarPagamento();
  /// A replacement entry for a lost ticket, looked up at once so its fee shows.
  void ProcessarCartaoPerdido();

  // The cash acceptor's events.
  /// A note or coin came in: the payment page shows the money received.
  void CashFlowValorRecebido(const TCashFlowValor& valor);
  /// Money the driver gave back or kept on its own, or a note never seen stacked: a system log row
  /// with the ticket; a note not seen stacked during this payment gives the payment up.
  void CashFlowOcorrencia(const TCashFlowOcorrencia& ocorrencia);
  /// The cash test page's switches follow the driver's line and acceptors.
  void CashFlowStatusConexao();
  /// A line of the driver's log, on the cash test page while the log is on.
  void CashFlowLog(const QString& linha);

  int Estado = estado_kiosk::kOcioso;
  /// The ticket number typed or read so far.
  QString NumeroTicket;
  /// The movement being paid; replaced at each lookup.
  std::unique_ptr<TZVRAcesso> Acesso;
  /// The payments chosen for the current movement.
  std::vector<std::unique_ptr<TZVRFinMovtoBaixa>> Pagamentos;
  /// The card receipt kept for the parking receipt.
  QString ComprovanteTEF;
  /// Value of the smallest coin paid out as change.
  TMoney MenorValor;
  bool PagamentoCartao = false;
  bool PagamentoDinheiro = false;
  /// Taps on the logo counted towards the admin menu.
  int ContadorToques = 0;
  /// The cash acceptor's driver, when the terminal has one (CASHFLOW USACASHFLOW); runs until the
  /// form goes.
  std::unique_ptr<TNV31DeviceCashFlowMDB2RS232WaferLife> CashFlow;

  // Card and PIX payments through the card-payment component (VEVAZAV USATEF).
  /// The card-payment component, when the terminal takes cards; lives as long as the form.
  std::unique_ptr<TTef> TEF;
  /// The component's settings for each payment: one copy of each voucher, one card, no discount,
  /// cash back or change, the kiosk's identification with the network.
  void ConfigurarTEF();
  /// ConfigurarTEF, then starts the component on its network (which settles what an earlier run
  /// left pending). Failures raise ETef.
  void InicializarTEF();
  /// Pays `valor` out in coins of MenorValor (the remainder below one coin is not paid); answers the
  /// number of coins.
  qint64 LiberarTroco(TMoney valor);

 signals:
  /// A message just shown on the payment or closing page (ExibirMensagem).
  void MensagemExibida(const QString& texto);

 protected:
  /// Shows the payment buttons the terminal's settings allow, puts the kiosk on its idle page and runs
  /// the first terminal check. The base forms' creation steps are not run: the kiosk's screen checks
  /// no permission and asks nothing before closing.
  void FormCreate() override;
  /// Esc closes the kiosk, which ends the program, from the idle page only.
  void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
  /// Characters make up the ticket number; Enter looks it up.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormKeyPress(const QString& texto, bool enter);
  void IniciarLeituraTicket();
  void ConfigurarBotoesPagamento();
  /// The lookup from the database on: movement found or not.
  void ConsultarMovimento();
  void TicketNaoLocalizado();
  void tmInoperanteTimer();
  /// Stops and starts the inactivity timer at the clock's pace.
  void ReiniciarTimerInoperante();

  // Admin menu (taps, password, menu entries, cash test page).
  void ContarToqueAcessoMenu();
  void tmTesteAcessoMenuConfigTimer();
  void PedirSenhaAdm();
  void AbrirMenuAdm();
  void AtualizarBotoesConfig();
  void pnlBtnAbrirCaixaClick();
  void pnlBtnFuncoesADMClick();
  void pnlBtnSairClick();
  void pnlBtnSairMenuConfigClick();
  void pnlBtnConfigCashFlowClick();
  void LigarMenuAdm();
  /// Creates the cash driver with the terminal's settings, starts it and stacks a note left in escrow
  /// by an earlier run.
  void CriarCashFlow();
  /// The cash test page's buttons send the driver's commands; without a driver they are off.
  void LigarPaginaCashFlow();
  void LiberarMoedasTeste();
  /// Both acceptors back to their initial state between operations.
  void ReiniciarCashFlow();

  /// Binds a button's touch to an operation, run through Tratar.
  void AoTocar(QPushButton* botao, void (TZVR_Main::*acao)());

  // Card-payment component: creation and the handlers through which it talks to the kiosk.
  void CriarTEF();
  void TEFExibeMsg(TTefOperacaoMensagem operacao, const QString& mensagem, int& resultadoModal);
  void TEFInfoECF(TTefInfoECF operacao, QString& resposta);
  void TEFAguardaResp(const QString& arquivo, int segundosTimeOut, bool& interromper);
  void TEFBloqueiaMouseTeclado(bool bloquear);
  void TEFComandaECFImprimeVia(TTefTipoRelatorio tipo, const QStringList& linhas, int& retorno);
  void PGWebExibeMensagem(const QString& mensagem, TTefTerminal terminal, int milissegundos);
  void PGWebExibeMenu(const QStringList& opcoes, int& itemSelecionado, bool& cancelado);
  void PGWebObtemCampo(const TTefDefinicaoCampo& definicao, QString& resposta, bool& cancelado);
  void PGWebAguardaPinPad();
  /// Counts the seconds of a voucher copy's tear-off pause on the payment page.
  void DestacarVia(const QString& mensagem);

  // Payment flow.
  /// A payment choice: runs `escolher`; a failure there gives the payment up as a failed completion does.
  void EscolherPagamento(const std::function<void()>& escolher);
  /// The one payment of this operation: the whole amount due in the payment form `formaID`.
  void AdicionarPagamento(const QString& formaID);
  /// A card or PIX choice: the network's parameters for it, the payment, and the completion at once.
  void PagarCartao(const QString& adquirente, const QString& tipoCartao, const QString& formaID);
  /// Card approval (with the pending voucher handed over) or cash taken; false when refused.
  bool AutorizarPagamento();
  /// What follows a recorded exit: card confirmed, change, receipt, restart. A failure here is logged
  /// and shown; the payment stands.
  void ConcluirSaida();
  /// Pays out the change of a cash payment; answers what was paid.
  TMoney PagarTroco();
  /// Asks whether to print the receipt when the terminal says so; true otherwise.
  bool PerguntarImprimirRecibo();
  /// The payment could not complete before the exit was recorded: shown, then cancelled.
  void FalharPagamento(const QString& mensagem);
  /// Undoes this operation's pending card transaction and gives back the money it took, once, and
  /// only while its exit is not recorded. Answers what of the cash could not be paid back (for the
  /// failure's log row), empty when it all went back.
  QString DevolverPagamento();
  /// Forgets the operation's payment: its choice, card receipt, and the money the cash acceptor took.
  void EncerrarPagamento();
  /// Logs a failure and shows it on the current page for a while.
  void ExibirFalha(const QString& texto, const QString& detalhe);
  /// A system log row about the payment of `ticket`.
  static void GravarLogPagamento(const QString& ticket, const QString& texto);
  /// Runs a step after the exit was recorded; a failure is logged and shown with `texto`.
  void TentarAposRegistro(const QString& texto, const std::function<void()>& passo);

  /// Runs a handler; an exception that leaves it is reported in an error box, and the kiosk keeps
  /// its state and page.
  void Tratar(const std::function<void()>& handler);
  /// The box the restart, cancellation and cash log show for an unexpected error.
  void ExibirErroGrave(const QString& mensagem);

  /// A lost-ticket entry looked up: priced with at least one minute of stay.
  bool TicketPerdido = false;
  /// The cash acceptor takes money for this operation (a cash choice, not the cash test).
  bool ReceberDinheiro = false;
  /// The exit of this operation is recorded: its money is kept and its card confirmed, never given back.
  bool SaidaRegistrada = false;
  QTimer* tmNaoLocalizado = nullptr;
  TZVRGUISenhaAdm* SenhaAdm = nullptr;
};
