// The access decision of a Henry 8X controller: one message of the controller is read, the ticket or
// card is checked against the database, the entry or exit is recorded in one transaction on the
// worker's own connection, and the controller is answered with a release or a display text.
//
// The passage is committed only after the controller has taken the release: a release the
// controller refuses, or a link that fails on the way, rolls the whole passage back (the credential's
// last access and a release-only controller's release included).

#include "server/equipment/henry/ZVREquipServiceHenry8x.h"

#include <algorithm>

#include "domain/ZVRFuncoesAcesso.h"
#include "domain/ZVRFuncoesCaixa.h"
#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"
#include "framework/ZVRParametroGlobal.h"
#include "platform/Exception.h"
#include "platform/sql/SqlQuery.h"
#include "platform/sql/SqlTransaction.h"
#include "server/equipment/henry/HenryCodigos.h"

namespace {

const QString kAcessoNegado = QStringLiteral("Acesso negado");
const QString kErroOnline = QStringLiteral("ERRO ONLINE ZELVORSRV");
const QString kBancoDesconectado = QStringLiteral("DB DESCONECTADO");
const QString kSituacaoAtiva = QStringLiteral("1");

/// The display texts always carry the number 1.
constexpr int kNumeroMensagem = 1;
constexpr int kCodigoLiberacao = 1;
constexpr int kCodigoLiberacaoLeitora10 = 6;
/// Entries at a Henry controller are cars.
constexpr qint32 kTipoEntradaCarro = 2;
/// Access-balance credentials leave only with a balance of 0 or more.
constexpr qint32 kFcaSaldo = 2;
/// How often a gate told that the database is away checks whether it answers again.
constexpr std::chrono::milliseconds kVerificacaoBanco{500};
/// Every lookup of the decision raises what the database fails: the request then takes its failure
/// path ("ERRO ONLINE ZELVORSRV", rolled back) instead of being denied as if nothing was found.
constexpr TZVRFalhaConsulta kErro = TZVRFalhaConsulta::Erro;

/// Dispenser kinds at the access reader: a ticket, or a card (0 and 1).
constexpr qint32 kExpedidorTicket = 2;
bool ExpedidorCartao(qint32 tipo) { return tipo == 0 || tipo == 1; }

/// Models 1 and 4 record entries; 2, 3 and 5 exits; 1, 3 and 4 run the entry checks; 7 only
/// releases an open movement for a while.
constexpr qint32 kModeloLiberacao = 7;
bool RegistraEntrada(qint32 modelo) { return modelo == 1 || modelo == 4; }
bool ConfereEntrada(qint32 modelo) { return modelo == 1 || modelo == 3 || modelo == 4; }
bool ConfereSaida(qint32 modelo) { return modelo == 2 || modelo == 3 || modelo == 5; }

/// Whether the main connection, which the decision's lookups use, can serve the request. Nothing is
/// asked of a connection whose last use went well; one that failed at the connection level since
/// is tried with a fresh session (within its time limit).
bool PrincipalDisponivel() {
  TVekDBConnection& principal = *App()->Conexao;
  if (principal.Connected()) return true;
  try {
    principal.Connection()->Open();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void TZVREquipServiceHenry8x::ProcessarRequisicao(const henry::THenryRequisicao& requisicao) {
  const QString& texto = requisicao.Texto();
  auto tr = FConn->NewTransaction();
  if (FDebug) {
    GravarLog("Mensagem: Recebendo solicitação do equipamento");
    GravarLog("Equipamento: " + FDescricao);
    GravarLog("Comando: " + texto);
  }
  try {
    if (!IniciarTransacao(*tr)) {
      // Every message gets this answer while the database is away, whatever its kind.
      EnviarMensagem(requisicao.Indice(), kBancoDesconectado, kNumeroMensagem);
      // The pause ends early once the database answers again: the next read is then served at once.
      for (auto pausa = std::chrono::milliseconds(0); pausa < kPausaBancoDesconectado; pausa += kVerificacaoBanco) {
        if (!Sleep(std::min(kVerificacaoBanco, kPausaBancoDesconectado - pausa)) || BancoDisponivel()) break;
      }
    } else {
      if (requisicao.EhAcesso()) DecidirAcesso(requisicao, *tr);
      if (requisicao.EhPassagem()) GravarLog("Acesso liberado com sucesso.");
    }
    LogDebug("Comando: " + texto, FConn.get());
    if (tr->Active()) tr->Commit();
  } catch (const std::exception& e) {
    const QString mensagem = ExceptionMessage(e);
    try {
      EnviarMensagem01(kErroOnline, kNumeroMensagem);
    } catch (const std::exception&) {
      // The link has failed too: the pass closes it after this.
    }
    LimparEntrada();
    try {
      if (tr->Active()) tr->Rollback();
    } catch (const std::exception&) {
      // The connection is dropped below, which ends the transaction on the server too.
    }
    GravarLog(mensagem);
    FConn->Disconnect();
    throw Exception(kErroOnline + "\n--\nComando: " + texto + "\n--\n" + mensagem);
  }
}

bool TZVREquipServiceHenry8x::ReconectarBanco() {
  // Nothing is logged here: the log rows would go through the very connection that failed, and the
  // controller's display tells the database is away.
  try {
    return FConn->Connect();
  } catch (const std::exception&) {
    return false;
  }
}

bool TZVREquipServiceHenry8x::BancoDisponivel() {
  // Both connections the decision uses must serve it, or the controller is told the database is
  // away. A connection that is down is opened again first: a database that has come back serves this
  // very request. A session lost since the last request is replaced by the data-access layer itself;
  // a database that does not answer fails within its time limit.
  return (FConn->Connected() || ReconectarBanco()) && PrincipalDisponivel();
}

bool TZVREquipServiceHenry8x::IniciarTransacao(TSQLTransaction& tr) {
  if (!BancoDisponivel()) return false;
  try {
    tr.StartTransaction();
    return true;
  } catch (const std::exception&) {
    FConn->Disconnect();
    return false;
  }
}

void TZVREquipServiceHenry8x::DecidirAcesso(const henry::THenryRequisicao& requisicao, TSQLTransaction& tr) {
  const QString indice = requisicao.Indice();
  const qint64 leitora = requisicao.Leitora();
  const TDateTime dataHoraEquipamento = LerDataHora(requisicao.Campo(2));
  const bool naLeitoraAcesso = leitora == FLeitoraAcesso;
  const bool naLeitoraCredenciado = leitora == FLeitoraCredenciado;
  const bool expedeTicket = FTipoExpedidorAcesso == kExpedidorTicket;
  const bool expedeCartao = ExpedidorCartao(FTipoExpedidorAcesso);

  QString codigo;
  bool liberado = false;
  bool credencialUsada = false;
  int codigoLiberacao = kCodigoLiberacao;
  QString mensagemNegado = kAcessoNegado;
  qint64 smartcardID = -1;

  // ---- Reading: the code of the read, and whether the read goes on to the decision.
  if (FModelo == kModeloLiberacao) {
    liberado = true;
    codigo = henry::CodigoDoNumero(requisicao.Numero());
  }
  if (!henry::LeitoraConfigurada(leitora, FLeitoraAcesso, FLeitoraCredenciado)) {
    liberado = false;
    mensagemNegado = "LEITOR INATIVO(" + QString::number(leitora + 1) + ")";
  }
  if (expedeTicket && !liberado && naLeitoraAcesso) {
    // A ticket at the ticket reader. At a controller that checks both ways the exit's code wins.
    if (ConfereEntrada(FModelo)) {
      liberado = true;
      codigo = henry::CodigoTicketEntrada(requisicao.Numero(), dataHoraEquipamento);
    }
    if (ConfereSaida(FModelo)) {
      liberado = true;
      codigo = henry::CodigoDoNumero(requisicao.Numero());
    }
  }
  if ((!liberado && expedeCartao) || naLeitoraCredenciado) {
    // The card test: a registered, active smartcard.
    codigo = henry::CodigoDoNumero(requisicao.Numero());
    if (TZVRFuncoesAcesso::SmartcardAtivo(codigo)) {
      liberado = true;
      smartcardID = TZVRFuncoesAcesso::GetSmartcardID(codigo, kErro);
    } else {
      GravarLog("Cartão invalido: " + codigo);
      EnviarMensagem(indice, "Cartao invalido", kNumeroMensagem);
      liberado = false;
    }
  }
  if (!liberado) return;

  // ---- Deciding.
  liberado = false;
  if (FModelo == kModeloLiberacao) {
    liberado = true;
    if (TZVRFuncoesAcesso::TemMovtoAberto(codigo, kErro)) {
      // Written in the request's transaction: it stands only once the controller took the release.
      if (!TZVRFuncoesAcesso::LiberarSaida(&tr, codigo, FTempoValidade)) {
        throw Exception("Liberação do movimento " + codigo + " não gravada");
      }
    } else {
      mensagemNegado = "SEM ACESSO DE ENTRADA";
      liberado = false;
    }
  }

  if (ConfereEntrada(FModelo)) {
    if (naLeitoraCredenciado && TZVRFuncoesAcesso::TemCredencialAtiva(smartcardID, kErro) &&
        TZVRFuncoesAcesso::ValidarCredencial(smartcardID, mensagemNegado, kErro)) {
      credencialUsada = true;
      liberado = true;
      if (TZVRFuncoesAcesso::TemMovtoAberto(codigo, kErro)) {
        mensagemNegado = "SAIDA PENDENTE";
        liberado = false;
      }
    }
    if (!liberado && naLeitoraAcesso) liberado = true;
  }

  if (ConfereSaida(FModelo)) {
    if (naLeitoraCredenciado && TZVRFuncoesAcesso::TemCredencialAtiva(smartcardID, kErro) &&
        TZVRFuncoesAcesso::GetSituacaoCredSmartcard(smartcardID, kErro) == kSituacaoAtiva) {
      const QString credenciadoID = TZVRFuncoesAcesso::GetCredenciadoID(smartcardID, kErro);
      credencialUsada = true;
      liberado = true;
      if (!TZVRFuncoesAcesso::TemMovtoAberto(codigo, kErro)) {
        liberado = false;
        mensagemNegado = "SEM ENTRADA";
      }
      if (liberado && TZVRFuncoesAcesso::GetFCA(credenciadoID) == kFcaSaldo &&
          TZVRFuncoesAcesso::GetSaldoAcessos(credenciadoID) < 0) {
        liberado = false;
        mensagemNegado = "SEM CREDITO";
      }
    }
    if (!liberado && naLeitoraAcesso && (expedeTicket || expedeCartao)) {
      // The ticket check: a movement paid or released until a time, still within the tolerance.
      const QString textoValidar = expedeTicket ? QStringLiteral("Valide o ticket") : QStringLiteral("Valide o cartão");
      auto movto = TZVRFuncoesAcesso::GetMovtoLiberado(henry::TextoParaInt64(codigo));
      if (!movto->IsEmpty() && movto->FieldByName("DH_SAIDA").IsNull()) {
        const TDateTime liberadoAte = movto->FieldByName("DH_LIBERADO").AsDateTime();
        const qint64 tolerancia = App()->ParametroGlobal->GetToleranciaSaida();
        liberado = henry::SaidaNoPrazo(liberadoAte, tolerancia, FConn->GetServerDateTime());
      }
      if (!liberado && TZVRFuncoesAcesso::TemMovtoAberto(codigo, kErro)) mensagemNegado = textoValidar;
    }
    if (liberado && leitora == henry::kLeitoraCodigo6) codigoLiberacao = kCodigoLiberacaoLeitora10;
  }

  // ---- Answering.
  if (!liberado) {
    GravarLog(mensagemNegado + " " + codigo);
    EnviarMensagem(indice, mensagemNegado, kNumeroMensagem);
    return;
  }
  if (RegistraEntrada(FModelo)) {
    QString novoID;
    TZVRFuncoesCaixa::addEntradaVuvavMovto(&tr, novoID, codigo, dataHoraEquipamento, nullptr, kTipoEntradaCarro, false);
    if (credencialUsada) TZVRFuncoesAcesso::AtualizarUltimoAcesso(&tr, smartcardID, FConn->GetServerDateTime());
  } else if (ConfereSaida(FModelo)) {
    TZVRFuncoesAcesso::RegistraSaidaVuvavMovto(&tr, codigo);
    if (credencialUsada) TZVRFuncoesAcesso::AtualizarUltimoAcesso(&tr, smartcardID, FConn->GetServerDateTime());
  }
  // A release that cannot reach the controller opens no gate: the passage is not kept.
  if (!Conectado()) throw henry::EHenryLinkError("Equipamento desconectado: liberação não enviada");
  EnviarLiberacao(indice, codigoLiberacao);
  // Logged once the controller has taken the release: the gate does not wait for the log row.
  GravarLog("Acesso liberado: " + codigo);
}
