#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/tef/TefDiario.h"
#include "platform/tef/TefTipos.h"

/// The PayGo Web back-end of the card-payment component: its settings, the handlers through which the
/// network talks to the point of sale, the additional parameters of the next transaction, the network
/// behind it and its journal. The component (TTef) drives it; the point of sale only sets it up.
struct TTefPayGoWeb {
  // Settings.
  QString ArqLOG;                         ///< file the journal is appended to (empty: memory only)
  QString PathDLL;                        ///< folder of the network's client library
  QString DiretorioTrabalho;              ///< the network client's working folder, created by Inicializar
  bool SuportaViasDiferenciadas = false;  ///< client and merchant copies may differ; otherwise one voucher serves both
  bool UtilizaSaldoTotalVoucher = true;   ///< a meal-voucher card pays with its whole balance (told to the network)
  /// A transaction left pending by an earlier run, with no decision recorded, is confirmed, not undone.
  bool ConfirmarTransacoesPendentes = false;
  bool SuportaReajusteValor = true;  ///< the network may change the amount (told to the network)
  bool SuportaNSUEstendido = false;  ///< NSUs longer than 6 digits (told to the network)
  /// Information code → value, sent with the next transaction; the point of sale clears and fills it.
  TTefParametros ParametrosAdicionais;
  /// The network: "PAYGOWEB" (the payment network's client library) or "SIMULADA" (RoteiroSimulado).
  QString Rede = QStringLiteral("PAYGOWEB");
  QString RoteiroSimulado;  ///< script of the simulated network (TTefRoteiro)

  // Handlers, called on the thread that runs the transaction.
  /// A menu: set `itemSelecionado` (it comes with the preselected option) or `cancelado`. Unset: cancelled.
  std::function<void(const QString& titulo, const QStringList& opcoes, int& itemSelecionado, bool& cancelado)>
      OnExibeMenu;
  /// A field to capture: set `resposta`, or `cancelado`; `validado` true tells the network the answer
  /// was checked already. Unset: cancelled.
  std::function<void(const TTefDefinicaoCampo& definicao, QString& resposta, bool& validado, bool& cancelado)>
      OnObtemCampo;
  /// A message: below 0 ms shown until replaced; 0 or more, shown for that long. Empty text clears.
  std::function<void(const QString& mensagem, TTefTerminal terminal, int milissegundos)> OnExibeMensagem;
  /// The pin pad waits for the customer; set `cancelar` to give up.
  std::function<void(TTefOperacaoPinPad operacao, bool& cancelar)> OnAguardaPinPad;
  /// A transaction left pending by an earlier run with no decision recorded (one recorded is sent as
  /// it is); `status` comes with the back-end's own decision (ConfirmarTransacoesPendentes) and may
  /// be changed.
  std::function<void(TTefStatusPendente& status, const QString& mensagem, const TTefResposta& resposta)>
      OnAvaliarTransacaoPendente;

  TTefDiario Diario;
};
