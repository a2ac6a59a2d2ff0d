/*
 * Loads the finance records by key, each with one keyed query whose foreign-key columns feed the
 * loaders of the records nested in it, so one call can run several queries. The register, operator
 * register, payment form and chart-of-accounts loaders answer nullptr for a missing row, while the
 * settlement and movement loaders answer an empty record instead, so callers test ID.isEmpty() for
 * those. Chart entries climb their parent chain recursively with a set of keys already tried. A
 * movement owns its loaded settlements in a private vector, and Baixas only points into it.
 */
#include "domain/NV31FinMovto.h"

#include <QSet>

#include "domain/DomainSql.h"
#include "framework/VekDBConnection.h"
#include "platform/Exception.h"

std::unique_ptr<TZVRFinCaixa> TZVRFinCaixa::Carregar(const QString& ID) {
  auto q = AbrirPorChave("select * from fin_caixa fc where fc.id = :cod ", ID);
  if (q->IsEmpty()) return nullptr;
  auto caixa = std::make_unique<TZVRFinCaixa>();
  caixa->ID = q->FieldByName("ID").AsString();
  caixa->Situacao = TBRXSituacao::Carregar(q->FieldByName("GEN_SITUACAO_ID").AsString());
  return caixa;
}

std::unique_ptr<TZVRFinCaixaOperador> TZVRFinCaixaOperador::Carregar(const QString& ID) {
  auto q = AbrirPorChave("select * from fin_caixaoperador fco where fco.id = :cod ", ID);
  if (q->IsEmpty()) return nullptr;
  auto operador = std::make_unique<TZVRFinCaixaOperador>();
  operador->ID = q->FieldByName("ID").AsString();
  // The general register comes from a second query; when its row is gone, Caixa is nullptr but the
  // operator register is still returned.
  operador->Caixa = TZVRFinCaixa::Carregar(q->FieldByName("FIN_CAIXA_ID").AsString());
  operador->Situacao = TBRXSituacao::Carregar(q->FieldByName("GEN_SITUACAO_ID").AsString());
  return operador;
}

std::unique_ptr<TZVRFinFormaPGTO> TZVRFinFormaPGTO::Carregar(const QString& ID) {
  auto q = AbrirPorChave("select * from FIN_FORMA_PGTO where id = :cod ", ID);
  if (q->IsEmpty()) return nullptr;
  auto forma = std::make_unique<TZVRFinFormaPGTO>();
  forma->ID = q->FieldByName("ID").AsString();
  forma->DE_FORMA_PGTO = q->FieldByName("DE_FORMA_PGTO").AsString();
  forma->DE_FORMA_PGTO_CUPOM = q->FieldByName("DE_FORMA_PGTO_CUPOM").AsString();
  // The order is kept in 16 bits: larger numbers wrap as the record's field does.
  forma->NU_ORDEM = static_cast<qint16>(q->FieldByName("NU_ORDEM").AsInteger());
  forma->FL_TROCO = q->FieldByName("FL_TROCO").AsBoolean();
  forma->Situacao = TBRXSituacao::Carregar(q->FieldByName("GEN_SITUACAO_ID").AsString());
  return forma;
}

namespace {
// carregados gets each key before its query, so a missing row is never retried and a parent that
// points back into the chain gets nullptr; for A whose parent is B whose parent is A, A and B load
// and B's parent is nullptr.
std::unique_ptr<TNV31FinPlanoConta> CarregarPlanoConta(const QString& ID, QSet<QString>& carregados) {
  // The trimmed key is used for both the set and the query, so " 5" and "5" count as the same
  // entry.
  const QString chave = ID.trimmed();
  if (chave.isEmpty() || carregados.contains(chave)) return nullptr;
  carregados.insert(chave);
  auto q = AbrirPorChave("select * from FIN_PLCONTA fpl where fpl.id = :cod ", chave);
  if (q->IsEmpty()) return nullptr;
  auto plano = std::make_unique<TNV31FinPlanoConta>();
  plano->ID = q->FieldByName("ID").AsString();
  plano->DE_PLCONTA = q->FieldByName("DE_PLCONTA").AsString();
  plano->NU_PLCONTA = q->FieldByName("NU_PLCONTA").AsString();
  // One query per level: a chain of depth n runs n queries and nests n records.
  plano->PlanoContaPai = CarregarPlanoConta(q->FieldByName("FIN_PLCONTA_ID").AsString(), carregados);
  plano->Situacao = TBRXSituacao::Carregar(q->FieldByName("GEN_SITUACAO_ID").AsString());
  return plano;
}
}  // namespace

std::unique_ptr<TNV31FinPlanoConta> TNV31FinPlanoConta::Carregar(const QString& ID) {
  QSet<QString> carregados;
  return CarregarPlanoConta(ID, carregados);
}

std::unique_ptr<TZVRFinMovtoBaixa> TZVRFinMovtoBaixa::Carregar(const QString& ID) {
  // Made before the query, so a missing row still yields a record with empty strings and VL_BAIXA
  // 0.
  auto baixa = std::make_unique<TZVRFinMovtoBaixa>();
  auto q = AbrirPorChave("select * from FIN_MOVTO_BAIXA where ID = :COD", ID);
  if (!q->IsEmpty()) {
    baixa->ID = q->FieldByName("ID").AsString();
    baixa->FIN_MOVTO_ID = q->FieldByName("FIN_MOVTO_ID").AsString();
    baixa->FIN_FORMA_PGTO_ID = q->FieldByName("FIN_FORMA_PGTO_ID").AsString();
    // The amount is read as a double, not as TMoney.
    baixa->VL_BAIXA = q->FieldByName("VL_BAIXA").AsFloat();
    baixa->GEN_SITUACAO_ID = q->FieldByName("GEN_SITUACAO_ID").AsString();
    baixa->Situacao = TBRXSituacao::Carregar(baixa->GEN_SITUACAO_ID);
  }
  return baixa;
}

TZVRFinFormaPGTO* TZVRFinMovtoBaixa::GetFormaPgto() {
  // Assigning replaces the form held before and frees it, so a pointer from an earlier call is no
  // longer valid once FIN_FORMA_PGTO_ID is set and this runs again.
  if (!FIN_FORMA_PGTO_ID.isEmpty()) FormaPgto = TZVRFinFormaPGTO::Carregar(FIN_FORMA_PGTO_ID);
  return FormaPgto.get();
}

TZVRFinFormaPGTO& TZVRFinMovtoBaixa::ExigirFormaPgto() {
  TZVRFinFormaPGTO* forma = GetFormaPgto();
  if (forma == nullptr) {
    // The message tells a settlement with no form ID apart from one whose form row is not found.
    throw Exception(FIN_FORMA_PGTO_ID.isEmpty()
                        ? QStringLiteral("Pagamento sem forma de pagamento")
                        : QStringLiteral("Forma de pagamento %1 não encontrada").arg(FIN_FORMA_PGTO_ID));
  }
  return *forma;
}

std::unique_ptr<TZVRFinMovto> TZVRFinMovto::Carregar(const QString& ID) {
  auto movto = std::make_unique<TZVRFinMovto>();
  auto q = AbrirPorChave("select * from fin_movto fm where fm.ID = :cod", ID);
  if (!q->IsEmpty()) {
    movto->ID = q->FieldByName("ID").AsString();
    movto->DH_MOVTO = q->FieldByName("DH_MOVTO").AsDateTime();
    movto->DE_HISTORICO = q->FieldByName("DE_HISTORICO").AsString();
    movto->TX_MOVTO = q->FieldByName("TX_MOVTO").AsString();
    movto->CaixaOperador = TZVRFinCaixaOperador::Carregar(q->FieldByName("FIN_CAIXAOPERADOR_ID").AsString());
    movto->Situacao = TBRXSituacao::Carregar(q->FieldByName("GEN_SITUACAO_ID").AsString());
  }
  return movto;
}

const std::vector<TZVRFinMovtoBaixa*>& TZVRFinMovto::CarregarBaixas() {
  if (ID.isEmpty()) return Baixas;
  // Only IDs are selected; each settlement is then loaded by its own query, one per row.
  auto q = AbrirPorChave("select ID from FIN_MOVTO_BAIXA where FIN_MOVTO_ID = :COD", ID);
  for (; !q->Eof(); q->Next()) {
    // The owning vector may reallocate, but the settlements themselves do not move, so the raw
    // pointers in Baixas stay valid for as long as the movement lives.
    baixasCarregadas_.push_back(TZVRFinMovtoBaixa::Carregar(q->FieldByName("ID").AsString()));
    Baixas.push_back(baixasCarregadas_.back().get());
  }
  return Baixas;
}
