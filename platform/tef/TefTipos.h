#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "platform/Exception.h"
#include "platform/Money.h"

/// An error of the card-payment component or of the network behind it: a transaction that could not
/// run (no answer, a refused print, a bad setting), as opposed to one the network declined.
class ETef : public Exception {
 public:
  using Exception::Exception;
};

/// The card-payment back-ends ("gerenciadores") the component can drive.
enum class TTefGerenciador { gpNenhum, gpPayGoWeb };

/// What a message handed to the point of sale (OnExibeMsg) asks of it.
enum class TTefOperacaoMensagem {
  opmOK,                  ///< show it and wait for OK
  opmYesNo,               ///< ask; the modal result answers (mrYes or anything else)
  opmExibirMsgOperador,   ///< show it on the operator's display until removed
  opmExibirMsgCliente,    ///< show it on the customer's display until removed
  opmRemoverMsgOperador,  ///< clear the operator's display
  opmRemoverMsgCliente,   ///< clear the customer's display
  opmDestaqueVia,         ///< between two copies of a voucher: time to tear the first one off
};

/// Modal results exchanged with OnExibeMsg.
namespace TefModal {
constexpr int mrNone = 0;
constexpr int mrOK = 1;
constexpr int mrCancel = 2;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
}  // namespace TefModal

/// What the component asks the point of sale as if it were a fiscal printer (OnInfoECF).
enum class TTefInfoECF {
  ineSubTotal,     ///< the amount of the sale
  ineEstadoECF,    ///< "L" free, "V" selling, "O" out of operation
  ineTotalAPagar,  ///< what is still to pay
};

/// Fiscal-printer commands (OnComandaECF); the point of sale answers 1 when done.
enum class TTefOperacaoECF {
  opeAbreGerencial,   ///< before the copies of an administrative report
  opeFechaGerencial,  ///< after them
  opeFechaVinculado,  ///< after the copies of a payment voucher
  opeFechaCupom,      ///< after the payments of the sale were confirmed (AutoFinalizarCupom)
};

/// The kind of a voucher handed to print (OnComandaECFImprimeVia).
enum class TTefTipoRelatorio {
  trGerencial,  ///< administrative report: printed at once
  trVinculado,  ///< payment voucher, linked to the sale
};

/// The screen a back-end message is meant for.
enum class TTefTerminal { tmOperador, tmCliente, tmTodas };

/// What the pin pad waits for (OnAguardaPinPad).
enum class TTefOperacaoPinPad { ppLeituraCartao, ppDigitacaoSenha, ppRemocaoCartao, ppConfirmacaoDados };

/// Data types of a field request (TTefDefinicaoCampo::TipoDeDados).
namespace TefTipoDado {
constexpr int tdVisualizacao = 0;  ///< shown only, no typing
constexpr int tdNumerico = 1;
constexpr int tdAlfabetico = 2;
constexpr int tdAlfanumerico = 3;
constexpr int tdLivre = 4;
}  // namespace TefTipoDado

/// A field the back-end asks the point of sale to capture (OnObtemCampo).
struct TTefDefinicaoCampo {
  QString Titulo;
  int TamanhoMinimo = 0;  ///< 0: no limit
  int TamanhoMaximo = 0;  ///< 0: no limit
  QString ValorInicial;
  bool OcultarDadosDigitados = false;  ///< a password: shown as "*", never journalled
  QString MascaraDeCaptura;            ///< "@" marks a typed position ("@@/@@"); "@,@@" or "R$" mark money
  int TipoDeDados = TefTipoDado::tdLivre;
};

/// The decision on a transaction left pending by an earlier run (OnAvaliarTransacaoPendente).
enum class TTefStatusPendente { spConfirmar, spDesfazer };

/// PayGo Web information codes of the back-end's additional parameters.
constexpr int PWINFO_CARDTYPE = 41;  ///< "01" credit, "02" debit
constexpr int PWINFO_AUTHSYST = 53;  ///< the acquirer
constexpr int PWINFO_FINTYPE = 59;   ///< "01" paid at once

/// Additional parameters of the next transaction: information code → value.
using TTefParametros = QMap<int, QString>;

/// What the point of sale decided for an approved transaction. The decision is kept with the
/// transaction until the network acknowledges it, and sent again until it does.
enum class TTefResolucao { Nenhuma, Confirmar, Desfazer };

/// The three copies a voucher may come in.
enum class TTefVia { Cliente, Estabelecimento, ClienteReduzida };

/// One transaction as the network answered it.
struct TTefResposta {
  QString NSU;                ///< the network's number of the transaction
  QString CodigoAutorizacao;  ///< the issuer's authorisation code
  TMoney ValorTotal;
  QString IndiceFPG;           ///< the payment index the point of sale gave ("01")
  QString DocumentoVinculado;  ///< the sale's document the payment belongs to
  QString Rede;                ///< the acquirer (PWINFO_AUTHSYST)
  QStringList ViaCliente;
  QStringList ViaEstabelecimento;
  QStringList ViaClienteReduzida;
  QString TextoEspecialOperador;  ///< shown on the operator's display after approval
  QString TextoEspecialCliente;   ///< shown on the customer's display after approval
  bool Impressa = false;          ///< its vouchers were handed to print
  /// Decided, but the network has not acknowledged the decision yet (Nenhuma: still the sale's).
  TTefResolucao Resolucao = TTefResolucao::Nenhuma;
};

/// The approved transactions the network has not yet acknowledged as confirmed or undone.
struct TTefRespostasPendentes {
  QList<TTefResposta> Itens;
  /// The sum of the values of those not decided yet: what the sale in progress was paid.
  TMoney TotalPago() const;
};
