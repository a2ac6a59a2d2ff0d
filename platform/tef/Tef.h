#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/Money.h"
#include "platform/Sleeper.h"
#include "platform/tef/TefDecisoes.h"
#include "platform/tef/TefPayGoWeb.h"
#include "platform/tef/TefRede.h"
#include "platform/tef/TefTipos.h"

/// Who the point of sale is, as it tells the payment network.
struct TTefIdentificacao {
  QString SoftwareHouse;
  QString RegistroCertificacao;  ///< the point of sale's registration with the network: 4 digits
  QString NomeAplicacao;
  QString VersaoAplicacao;
};

/// The card-payment component: takes card and PIX payments through its back-end (TTefPayGoWeb) and
/// the payment network behind it, and talks to the point of sale only through the handlers below, as
/// if the point of sale were a fiscal printer with a screen. It has no screen of its own.
///
/// A payment: fill PayGoWeb.ParametrosAdicionais, `CRT`; when approved, `ImprimirTransacoesPendentes`
/// (hands the vouchers to OnComandaECFImprimeVia) and `ConfirmarTransacoesPendentes(true)`, or
/// `(false)` to undo it when the sale cannot complete. A transaction never confirmed is undone by the
/// next `CRT` (unless MultiplosCartoes). A transaction stays pending until the network acknowledged
/// that it was confirmed or undone: a decision it did not acknowledge is kept with the transaction
/// and sent again, never reversed, by the next `Inicializar`, `CRT` and `ConfirmarTransacoesPendentes`.
/// Decisions outlive the program in PathBackup (TTefDecisoes): an approved transaction is recorded
/// as to be undone the moment the network approves it; the decision of the point of sale replaces
/// that record before it is sent, and the record is removed once the network acknowledged it. At the
/// next start, a transaction the network reports pending gets the decision recorded for it, so one
/// approved and never decided is undone; only one with no record at all follows the setting for
/// pending transactions.
/// Every call runs on the caller's thread, handlers included; not thread-safe. Failures raise ETef
/// (Exception).
class TTef {
 public:
  /// The name the back-end gives its wait for the network's answer (OnAguardaResp).
  static inline const QString kArquivoEspera = QStringLiteral("23");

  TTef();
  ~TTef();
  TTef(const TTef&) = delete;
  TTef& operator=(const TTef&) = delete;

  // Settings (made before Inicializar; read at each operation).
  int NumeroMaximoCartoes = 0;       ///< with MultiplosCartoes, the cards one sale may take (0: no limit)
  bool MultiplosCartoes = false;     ///< several pending cards per sale; without, a new CRT undoes the pending one
  bool AutoEfetuarPagamento = true;  ///< an approval is registered at once (OnComandaECFPagamento)
  bool AutoFinalizarCupom = true;    ///< confirming the payments closes the sale (OnComandaECF opeFechaCupom)
  int EsperaSTS = 7;                 ///< seconds the component waits for the network's answer (0: no limit)
  /// The component's folder, created by Inicializar; the decisions the network has not acknowledged
  /// are recorded there (empty: they are kept in memory only).
  QString PathBackup;
  int NumVias = 2;                         ///< copies of each voucher handed to print
  TMoney TrocoMaximo;                      ///< the most cash back a payment may give (told to the network)
  bool ImprimirViaClienteReduzida = true;  ///< the client's copy is the reduced voucher when the network gives one
  bool SuportaDesconto = true;             ///< the network may grant a discount (told to the network)
  bool SuportaSaque = true;                ///< the network may give cash back (told to the network)
  TTefIdentificacao Identificacao;
  TTefPayGoWeb PayGoWeb;

  // Handlers of the point of sale.
  /// A message or question (TTefOperacaoMensagem); `resultadoModal` comes as TefModal::mrNone.
  std::function<void(TTefOperacaoMensagem operacao, const QString& mensagem, int& resultadoModal)> OnExibeMsg;
  /// A question about the sale (TTefInfoECF); unset or unanswered: empty.
  std::function<void(TTefInfoECF operacao, QString& resposta)> OnInfoECF;
  /// The component waits for the network (`arquivo` kArquivoEspera) for at most `segundosTimeOut`;
  /// called again and again while it waits. Set `interromper` to cancel the transaction.
  std::function<void(const QString& arquivo, int segundosTimeOut, bool& interromper)> OnAguardaResp;
  /// Keyboard and mouse of the point of sale are to be blocked (true) or given back (false).
  std::function<void(bool bloquear)> OnBloqueiaMouseTeclado;
  /// Fiscal-printer commands: each sets `retorno` to 1 when done. A needed one that is unset, or that
  /// answers otherwise, fails the operation.
  std::function<void(TTefOperacaoECF operacao, int& retorno)> OnComandaECF;
  std::function<void(const QString& coo, const QString& indiceFPG, TMoney valor, int& retorno)>
      OnComandaECFAbreVinculado;
  std::function<void(const QString& indiceFPG, TMoney valor, int& retorno)> OnComandaECFPagamento;
  /// One copy (`via`, from 1) of a voucher: trVinculado a payment's, trGerencial an administrative report.
  std::function<void(TTefTipoRelatorio tipo, int via, const QStringList& linhas, int& retorno)> OnComandaECFImprimeVia;

  /// Starts the back-end `gp` (gpPayGoWeb): checks the identification, creates the folders, connects
  /// the network chosen in PayGoWeb.Rede and resolves the transactions it reports pending: one with a
  /// decision recorded in PathBackup gets that decision; any other follows
  /// PayGoWeb.ConfirmarTransacoesPendentes, offered to OnAvaliarTransacaoPendente. A recorded decision
  /// that cannot be read, or whose transaction is not pending, is journalled and removed; it never
  /// stops the start. Transactions pending from before are first settled on
  /// the network they were made on: a decision taken is sent again, an undecided payment is undone;
  /// when the network does not acknowledge that, ETef is raised and the component keeps that network.
  /// Throws ETef; the component is then not initialised.
  void Inicializar(TTefGerenciador gp = TTefGerenciador::gpPayGoWeb);
  bool Inicializado() const { return rede_ != nullptr; }
  /// The active back-end; gpNenhum before Inicializar.
  TTefGerenciador GPAtual() const { return gp_; }

  /// A payment of `valor` (above 0) with the additional parameters set. True when approved: the
  /// transaction is then pending, recorded as to be undone. False when declined or cancelled (the
  /// reason shown with opmOK). Decisions on earlier transactions that the network has not
  /// acknowledged are sent again first. Throws ETef when the network fails, does not answer within
  /// EsperaSTS, or still does not acknowledge an earlier decision (the payment is then not started),
  /// and when an approval cannot be recorded (it is undone at once).
  bool CRT(TMoney valor, const QString& indiceFPG, const QString& documentoVinculado = {}, int moeda = 0);
  /// The administrative functions of back-end `gp` (gpNenhum: the active one). An approved one is
  /// recorded as to be undone, hands its report to print at once, NumVias copies as trGerencial, and is
  /// confirmed. True when approved. Throws ETef as CRT does.
  bool ADM(TTefGerenciador gp = TTefGerenciador::gpNenhum);

  /// Hands the vouchers of every pending transaction not yet printed to OnComandaECFImprimeVia,
  /// NumVias copies as trVinculado. When printing fails and the point of sale does not ask to try
  /// again (opmYesNo), the transaction is undone and ETef raised.
  void ImprimirTransacoesPendentes();
  /// Confirms (true) or undoes (false) every pending transaction not decided yet; one decided before
  /// gets its own decision again. Each leaves RespostasPendentes when the network acknowledged it.
  /// Throws ETef, once every one was tried, when the network did not acknowledge one: it stays
  /// pending with its decision.
  void ConfirmarTransacoesPendentes(bool confirmar = true);
  const TTefRespostasPendentes& RespostasPendentes() const { return pendentes_; }

  void BloquearMouseTeclado(bool bloquear);
  bool MouseTecladoBloqueado() const { return bloqueado_; }

 private:
  friend class TTefDialogoPDV;

  void ExigirInicializado() const;
  /// Runs one transaction on the network with keyboard and mouse blocked; journals errors.
  TTefResultado Executar(const TTefPedido& pedido);
  /// Shows a message through OnExibeMsg; returns the modal result.
  int ExibeMsg(TTefOperacaoMensagem operacao, const QString& mensagem);
  QString InfoECF(TTefInfoECF operacao);
  /// Calls a fiscal-printer handler, which must exist and answer 1.
  void ComandarECF(const char* evento, bool atribuido, const std::function<void(int&)>& chamar);
  void ComandarECF(TTefOperacaoECF operacao);
  /// Resolves one transaction on the network and journals it: records the decision first and removes
  /// it once the network acknowledged it. A confirmation that cannot be recorded takes away the undo
  /// recorded at approval, which a stop would otherwise send. Journals and raises the network's failure.
  void Resolver(const TTefResposta& resposta, bool confirmar, const QString& motivo = {});
  /// The decision on a transaction left pending by an earlier run with none recorded: the setting,
  /// as OnAvaliarTransacaoPendente leaves it. True: confirm.
  bool AvaliarPendente(const TTefResposta& pendente);
  /// The decisions recorded for the transactions the network reports `pendentes`, by NSU. A recorded
  /// one that cannot be read is journalled; one whose transaction is not pending (with that amount)
  /// was settled before it was removed: it is journalled and removed.
  QMap<QString, TTefDecisaoGravada> DecisoesGravadas(const QList<TTefResposta>& pendentes);
  /// Runs a change to the recorded decisions; its failure is journalled, not raised: the decision
  /// goes to the network all the same, and a file left behind is dropped at the next start. Returns
  /// the failure, empty when the change was made.
  QString MudarGravadas(const QString& nsu, const std::function<void()>& mudar);
  /// Records `resposta`, just approved, as to be undone: a stop before the point of sale decides
  /// undoes it at the next start. When it cannot be recorded, `desfazer` undoes it at once and ETef is
  /// raised.
  void GravarAprovada(const TTefResposta& resposta, const std::function<void()>& desfazer);
  /// Removes the undo recorded for `nsu`, if that is what is recorded for it.
  void TirarDesfazimentoGravado(const QString& nsu);
  /// Clears the texts a resolved transaction left on the point of sale's displays.
  void LimparTextos(const TTefResposta& resposta);
  /// Sends the network the decision on pending transaction `i`: its own when it has one, otherwise
  /// `decisao`, which it keeps. Removes it once acknowledged; raises when not.
  void ResolverPendente(qsizetype i, TTefResolucao decisao, const QString& motivo);
  /// ResolverPendente for every pending transaction, with `decisao` for the undecided ones (Nenhuma:
  /// only the decided ones). Raises ETef with the first failure once every one was tried.
  void ResolverPendentes(TTefResolucao decisao, const QString& motivo);
  /// Undoes the pending transaction `nsu`.
  void Desfazer(const QString& nsu, const QString& motivo);

  /// The lines of copy `via` (from 1) of a voucher.
  QStringList Via(const TTefResposta& resposta, int via) const;
  /// Hands copies 1..NumVias of a voucher to print, with a pause to tear off between copies. Returns
  /// how many were handed over.
  int ImprimirVias(TTefTipoRelatorio tipo, const TTefResposta& resposta);
  /// Runs `imprimir` until it works or the point of sale declines to try again; false then, with the
  /// failure in `erro`.
  bool TentarImprimir(const std::function<void()>& imprimir, QString& erro);
  void ImprimirVinculado(const TTefResposta& resposta);
  void ImprimirRelatorio(const TTefResposta& resposta);

  TTefGerenciador gp_ = TTefGerenciador::gpNenhum;
  std::unique_ptr<TTefRede> rede_;
  TTefRespostasPendentes pendentes_;
  TTefDecisoes decisoes_;
  bool bloqueado_ = false;
  TSleeper sleeper_;  // the pauses of a wait for the network
};
