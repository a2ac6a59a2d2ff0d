#include "server/equipment/almitec/AlmitecDecisoesBanco.h"

#include <QDateTime>
#include <mutex>

#include "domain/DomainSql.h"
#include "domain/ZVRFuncoesAcesso.h"
#include "domain/ZVRFuncoesCaixa.h"
#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"
#include "framework/ZVRParametroGlobal.h"
#include "platform/Exception.h"

using almitec::TAlmitecTicketEntrada;

namespace {

/// The movements of a ticket number; the oldest counts, so that the answer does not depend on the
/// order in which the database happens to return several of them.
const QString kSqlTicket = "select * from vuvav_movto sm where sm.nu_smartcard = :num_ticket order by sm.DH_ENTRADA";

/// Entry kind of every credentialed card (the car's price table).
constexpr qint32 kTipoEntradaCredenciado = 2;
/// Credential kind whose exit needs a non-negative access balance.
constexpr qint32 kFcaSaldoAcessos = 2;
/// Every lookup raises what the database fails, so the totem takes its error path instead of
/// answering as if the card or ticket were not there.
constexpr TZVRFalhaConsulta kErro = TZVRFalhaConsulta::Erro;

/// The company record is one query shared by every entry totem's thread: reads are serialised.
std::mutex gMutexEmpresa;

/// A transaction of the main connection for one record: started at once, committed once by
/// Commit, rolled back when released without a commit. A failing rollback is dropped: the failure
/// that led to it is what the caller reports.
class TTransacaoRegistro {
 public:
  TTransacaoRegistro() : tr_(MainConnection().NewTransaction()) { tr_->StartTransaction(); }
  ~TTransacaoRegistro() { Desfazer(); }
  TTransacaoRegistro(const TTransacaoRegistro&) = delete;
  TTransacaoRegistro& operator=(const TTransacaoRegistro&) = delete;

  TSQLTransaction* Get() const { return tr_.get(); }
  void Commit() { tr_->Commit(); }
  void Desfazer() noexcept {
    try {
      if (tr_->Active()) tr_->Rollback();
    } catch (...) {
    }
  }

 private:
  std::unique_ptr<TSQLTransaction> tr_;
};

qint64 ToleranciaSaida() {
  TZVRParametroGlobal* parametros = App()->ParametroGlobal;
  if (parametros == nullptr) throw Exception("Parâmetros do sistema não carregados");
  return parametros->GetToleranciaSaida();
}

/// The ticket's company lines from the program's company record; empty when there is none.
void LerEmpresa(TAlmitecTicketEntrada& ticket) {
  std::lock_guard lock(gMutexEmpresa);
  TSQLQuery* empresa = App()->Empresa;
  if (empresa == nullptr || !empresa->Active() || empresa->IsEmpty()) return;
  ticket.nomeEmpresa = empresa->FieldByName("NM_EMPRESA").AsString();
  ticket.cnpj = empresa->FieldByName("NU_CNPJ").AsString();
  ticket.logradouro = empresa->FieldByName("DE_LOGRADOURO").AsString();
  ticket.bairro = empresa->FieldByName("DE_BAIRRO").AsString();
  ticket.cidade = empresa->FieldByName("DE_CIDADE").AsString();
  ticket.uf = empresa->FieldByName("DE_UF").AsString();
}

/// A pay-per-use entry whose movement waits, uncommitted, for its ticket to be printed.
class TEntradaRotativoBanco final : public TZVRAlmitecEntradaRotativo {
 public:
  TEntradaRotativoBanco(std::unique_ptr<TTransacaoRegistro> transacao, TZVRReservaTicket reserva,
                        TAlmitecTicketEntrada ticket)
      : transacao_(std::move(transacao)), reserva_(std::move(reserva)), ticket_(std::move(ticket)) {}
  ~TEntradaRotativoBanco() override { Desfazer(); }

  TAlmitecTicketEntrada Ticket() const override { return ticket_; }

  void Confirmar() override {
    if (!transacao_) throw Exception("Entrada " + ticket_.movimentoID + " já encerrada");
    try {
      transacao_->Commit();
    } catch (...) {
      Desfazer();
      throw;
    }
    transacao_.reset();
    // Committed: the movement now holds the number against every other caller.
    reserva_.Liberar();
  }

  void Desfazer() override {
    if (transacao_) {
      transacao_->Desfazer();
      transacao_.reset();
    }
    // Only after the rollback: until then the uncommitted movement may still hold the number.
    reserva_.Liberar();
  }

 private:
  std::unique_ptr<TTransacaoRegistro> transacao_;
  TZVRReservaTicket reserva_;
  TAlmitecTicketEntrada ticket_;
};

}  // namespace

bool AlmitecSaidaNoPrazo(const TDateTime& agora, const TDateTime& liberado, qint64 toleranciaMinutos) {
  if (liberado.IsEmpty()) return false;
  // Compared to the millisecond, as the database keeps the times.
  return agora.ToQDateTime() <= liberado.ToQDateTime().addSecs(toleranciaMinutos * 60);
}

// ---------------------------------------------------------------- entry

std::unique_ptr<TZVRAlmitecEntradaRotativo> TZVRAlmitecEntradaDecisoesBanco::NovaEntradaRotativo(int tipoVeiculo) {
  TVekDBConnection& conexao = MainConnection();
  TAlmitecTicketEntrada ticket;
  ticket.entrada = conexao.GetServerDateTime();
  TZVRReservaTicket reserva = TZVRFuncoesAcesso::GerarNumeroTicket(ticket.numeroTicket);
  auto transacao = std::make_unique<TTransacaoRegistro>();
  TZVRFuncoesCaixa::addEntradaVuvavMovto(transacao->Get(), ticket.movimentoID, ticket.numeroTicket, ticket.entrada,
                                         nullptr, tipoVeiculo, false);
  LerEmpresa(ticket);
  // From here on the entry owns the transaction and the number: released without Confirmar, both go.
  return std::make_unique<TEntradaRotativoBanco>(std::move(transacao), std::move(reserva), std::move(ticket));
}

bool TZVRAlmitecEntradaDecisoesBanco::SmartcardAtivo(const QString& numeroCartao) {
  return TZVRFuncoesAcesso::SmartcardAtivo(numeroCartao);
}

std::optional<qint64> TZVRAlmitecEntradaDecisoesBanco::CredencialAtiva(const QString& numeroCartao) {
  const qint64 smartcardID = TZVRFuncoesAcesso::GetSmartcardID(numeroCartao, kErro);
  if (!TZVRFuncoesAcesso::TemCredencialAtiva(smartcardID, kErro)) return std::nullopt;
  return smartcardID;
}

void TZVRAlmitecEntradaDecisoesBanco::RegistrarEntradaCredenciado(const QString& numeroCartao, qint64 smartcardID) {
  TVekDBConnection& conexao = MainConnection();
  TTransacaoRegistro transacao;
  QString movimentoID;
  TZVRFuncoesCaixa::addEntradaVuvavMovto(transacao.Get(), movimentoID, numeroCartao, conexao.GetServerDateTime(),
                                         nullptr, kTipoEntradaCredenciado, false);
  TZVRFuncoesAcesso::AtualizarUltimoAcesso(transacao.Get(), smartcardID, conexao.GetServerDateTime());
  transacao.Commit();
}

// ---------------------------------------------------------------- exit

TZVRAlmitecSituacaoSaida TZVRAlmitecSaidaDecisoesBanco::VerificarTicket(const QString& numeroTicket) {
  TVekDBConnection& conexao = MainConnection();
  bool liberado = false;
  {
    auto query = conexao.NewQuery(kSqlTicket);
    query->ParamByName("num_ticket").SetAsString(numeroTicket);
    query->Open();
    if (!query->IsEmpty() && query->FieldByName("DH_SAIDA").IsNull()) {
      liberado = AlmitecSaidaNoPrazo(conexao.GetServerDateTime(), query->FieldByName("DH_LIBERADO").AsDateTime(),
                                     ToleranciaSaida());
    }
  }
  if (liberado) return TZVRAlmitecSituacaoSaida::Liberado;
  return TZVRFuncoesAcesso::TemMovtoAberto(numeroTicket, kErro) ? TZVRAlmitecSituacaoSaida::MovimentoAberto
                                                         : TZVRAlmitecSituacaoSaida::SemMovimento;
}

TZVRAlmitecSituacaoSaida TZVRAlmitecSaidaDecisoesBanco::VerificarCartaoRotativo(const QString& numeroCartao) {
  bool ok = false;
  const qint64 numero = numeroCartao.toLongLong(&ok);
  if (!ok) throw Exception("Número de cartão inválido: \"" + numeroCartao + "\"");
  bool liberado = false;
  {
    auto query = TZVRFuncoesAcesso::GetMovtoLiberado(numero);
    if (!query->IsEmpty() && query->FieldByName("DH_SAIDA").IsNull()) {
      liberado = AlmitecSaidaNoPrazo(MainConnection().GetServerDateTime(),
                                     query->FieldByName("DH_LIBERADO").AsDateTime(), ToleranciaSaida());
    }
  }
  if (liberado) return TZVRAlmitecSituacaoSaida::Liberado;
  return TZVRFuncoesAcesso::TemMovtoAberto(numeroCartao, kErro) ? TZVRAlmitecSituacaoSaida::MovimentoAberto
                                                         : TZVRAlmitecSituacaoSaida::SemMovimento;
}

void TZVRAlmitecSaidaDecisoesBanco::RegistrarSaidaRotativo(const QString& numero) {
  TTransacaoRegistro transacao;
  TZVRFuncoesAcesso::RegistraSaidaVuvavMovto(transacao.Get(), numero);
  transacao.Commit();
}

TZVRAlmitecCredencialSaida TZVRAlmitecSaidaDecisoesBanco::VerificarCredenciado(const QString& numeroCartao) {
  using R = TZVRAlmitecCredencialSaida::Resultado;
  TZVRAlmitecCredencialSaida credencial;
  if (!TZVRFuncoesAcesso::SmartcardAtivo(numeroCartao)) {
    credencial.resultado = R::CartaoInvalido;
    return credencial;
  }
  credencial.smartcardID = TZVRFuncoesAcesso::GetSmartcardID(numeroCartao, kErro);
  if (!TZVRFuncoesAcesso::TemCredencialAtiva(credencial.smartcardID, kErro)) {
    credencial.resultado = R::CredencialInativa;
    return credencial;
  }
  if (TZVRFuncoesAcesso::GetSituacaoCredSmartcard(credencial.smartcardID, kErro) != "1") {
    credencial.resultado = R::Bloqueado;
    return credencial;
  }
  const QString credenciadoID = TZVRFuncoesAcesso::GetCredenciadoID(credencial.smartcardID, kErro);
  if (!TZVRFuncoesAcesso::TemMovtoAberto(numeroCartao, kErro)) {
    credencial.resultado = R::SemEntrada;
  } else if (TZVRFuncoesAcesso::GetFCA(credenciadoID) == kFcaSaldoAcessos &&
             TZVRFuncoesAcesso::GetSaldoAcessos(credenciadoID) < 0) {
    credencial.resultado = R::SemCredito;
  } else {
    credencial.resultado = R::Liberado;
  }
  return credencial;
}

void TZVRAlmitecSaidaDecisoesBanco::RegistrarSaidaCredenciado(const QString& numeroCartao, qint64 smartcardID) {
  TTransacaoRegistro transacao;
  TZVRFuncoesAcesso::RegistraSaidaVuvavMovto(transacao.Get(), numeroCartao);
  TZVRFuncoesAcesso::AtualizarUltimoAcesso(transacao.Get(), smartcardID, MainConnection().GetServerDateTime());
  transacao.Commit();
}
