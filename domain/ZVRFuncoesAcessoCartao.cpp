// Smartcards of credentialed customers: registration, binding, credential validity and kind,
// access balance and the last access.

#include "domain/ZVRFuncoesAcesso.h"
#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"
#include "platform/Exception.h"

namespace {

// Counts a card as active only when its ACS_SMARTCARD row has GEN_SITUACAO_ID 1. The number is
// bound after LimparNumero, so it must match the stored number without surrounding blanks.
const QString kSqlSmartcardAtivo =
    "select id from ACS_SMARTCARD where NU_SMARTCARD = :NU_SMARTCARD and GEN_SITUACAO_ID = 1";
// Finds the card whatever its situation, so GetSmartcardID can tell an unknown number (-1) from a
// known one.
const QString kSqlSmartcardID = "select id from ACS_SMARTCARD where NU_SMARTCARD = :NU_SMARTCARD ";
// Any active binding of the card counts here. The customer, person and contract are not checked,
// unlike in kSqlCredencial.
const QString kSqlCredencialAtiva =
    "select id from ACS_CRED_SMARTCARD where ACS_SMARTCARD_ID = :ACS_SMARTCARD_ID and gen_situacao_id = 1 ";
// The card's credentials that count: an active binding of an active customer with a person row,
// used under an active contract; the newest first.
const QString kSqlCredencial =
    "select ac.ACS_FCA_ID,        ac.VL_SALDOACESSOS,        ac.DT_INICIO,        ac.DT_VALIDADE,"
    "        ac.NU_ACESSOSSIMULTANEOS,        acs.GEN_SITUACAO_ID   from ACS_CREDENCIADO ac "
    " inner join ACS_CRED_SMARTCARD acs on acs.ACS_CREDENCIADO_ID = ac.ID "
    " inner join PES_PESSOA p on p.ID = ac.PES_PESSOA_ID "
    " inner join VUVAV_CONTRATO_SMARTCARD scs on scs.ACS_CRED_SMARTCARD_ID = acs.ID "
    " inner join fat_contrato fc on fc.ID = scs.FAT_CONTRATO_ID "
    " where acs.ACS_SMARTCARD_ID = :cod    and acs.GEN_SITUACAO_ID = 1    and fc.GEN_SITUACAO_ID = 1 "
    "   and ac.GEN_SITUACAO_ID = 1  order by ac.DT_INICIO desc ";
// There is no situation filter and no order. With several bindings of the card, the caller gets
// the situation of whichever row the database returns first.
const QString kSqlSituacaoCred =
    "SELECT acs.GEN_SITUACAO_ID   from ACS_CRED_SMARTCARD acs  where acs.ACS_SMARTCARD_ID = :ACS_SMARTCARD_ID";
// With more than one active binding, the customer of the first row returned is used.
const QString kSqlCredenciadoID =
    "SELECT acs.ACS_CREDENCIADO_ID   from ACS_CRED_SMARTCARD acs  where acs.gen_situacao_id = 1 "
    "   and acs.ACS_SMARTCARD_ID = :ACS_SMARTCARD_ID";
const QString kSqlFCA = "select ACS_FCA_ID from ACS_CREDENCIADO where ID = :ID";
const QString kSqlSaldoAcessos = "select VL_SALDOACESSOS from ACS_CREDENCIADO where id = :ID";
// Returns all bindings of the card, active or not. AtualizarUltimoAcesso takes the customer of the
// first row returned.
const QString kSqlCredSmartcard = "select * from ACS_CRED_SMARTCARD where ACS_SMARTCARD_ID = :ACS_SMARTCARD_ID";
const QString kSqlGravarUltimoAcesso = "update acs_credenciado set DH_ULT_ACESSO = :DH_ULT_ACESSO where id =  :id";

// The FCA kind whose credentials expire at DT_VALIDADE. ValidarCredencial checks the date for this
// kind only.
constexpr qint32 kFcaValidade = 3;

TVekDBConnection& Conexao() { return *App()->Conexao; }

/// A query of one card number: opened with the number cleaned and bound.
std::unique_ptr<TSQLQuery> AbrirPorNumero(const QString& sql, const QString& numero) {
  auto query = Conexao().NewQuery(sql);
  // Entries store numbers cleaned the same way, so a number read with trailing spaces or CR/LF
  // still matches.
  query->ParamByName("NU_SMARTCARD").SetAsString(TZVRFuncoesAcesso::LimparNumero(numero));
  query->Open();
  return query;
}

/// A query of one card ID, opened.
std::unique_ptr<TSQLQuery> AbrirPorSmartcard(const QString& sql, const QString& param, qint64 smartcardID) {
  auto query = Conexao().NewQuery(sql);
  query->ParamByName(param).SetAsInteger(smartcardID);
  query->Open();
  return query;
}

/// The credentialed customer's row read by ID; no query (nullptr) when the ID is empty, since no
/// customer has that ID.
std::unique_ptr<TSQLQuery> AbrirCredenciado(const QString& sql, const QString& credenciadoID) {
  // " 42 " gives 42, while "" or blanks give nullptr so callers return their default. "4a" throws
  // EDatabaseError, which neither GetFCA nor GetSaldoAcessos catches.
  const QString id = credenciadoID.trimmed();
  if (id.isEmpty()) return nullptr;
  bool ok = false;
  const qint64 valor = id.toLongLong(&ok);
  if (!ok) throw EDatabaseError("ID de credenciado invalido: \"" + credenciadoID + "\"");
  auto query = Conexao().NewQuery(sql);
  query->ParamByName("ID").SetAsInteger(valor);
  query->Open();
  return query;
}

}  // namespace

// Trims every character with a code below 33 (controls and space) from both ends and keeps inner
// ones. "\t 12 34\r\n" gives "12 34", and a string of blanks gives an empty string.
QString TZVRFuncoesAcesso::LimparNumero(const QString& numero) {
  qsizetype inicio = 0;
  qsizetype fim = numero.size();
  while (inicio < fim && numero.at(inicio).unicode() < 33) ++inicio;
  while (fim > inicio && numero.at(fim - 1).unicode() < 33) --fim;
  return numero.mid(inicio, fim - inicio);
}

void TZVRFuncoesAcesso::Logar(const QString& mensagem) { App()->GravarLog(mensagem); }

// Logs the message, then with TZVRFalhaConsulta::Erro rethrows the exception being handled through
// `throw;`, so it may be called only from inside a catch block. With any other value the caller
// goes on to return its fallback.
void TZVRFuncoesAcesso::Falhou(const std::exception& e, TZVRFalhaConsulta falha) {
  Logar(ExceptionMessage(e));
  if (falha == TZVRFalhaConsulta::Erro) throw;
}

// Takes no failure mode, unlike the lookups below: a database error is always logged and raised
// again as Exception with the same message.
bool TZVRFuncoesAcesso::SmartcardAtivo(const QString& numero) {
  try {
    return !AbrirPorNumero(kSqlSmartcardAtivo, numero)->IsEmpty();
  } catch (const std::exception& e) {
    const QString mensagem = ExceptionMessage(e);
    Logar(mensagem);
    throw Exception(mensagem);
  }
}

qint64 TZVRFuncoesAcesso::GetSmartcardID(const QString& numero, TZVRFalhaConsulta falha) {
  try {
    auto query = AbrirPorNumero(kSqlSmartcardID, numero);
    // -1 stands for "no such card" and, when failures are not raised, for a failed query too.
    return query->IsEmpty() ? -1 : query->FieldByName("id").AsLargeInt();
  } catch (const std::exception& e) {
    Falhou(e, falha);
    return -1;
  }
}

bool TZVRFuncoesAcesso::TemCredencialAtiva(qint64 smartcardID, TZVRFalhaConsulta falha) {
  try {
    return !AbrirPorSmartcard(kSqlCredencialAtiva, "ACS_SMARTCARD_ID", smartcardID)->IsEmpty();
  } catch (const std::exception& e) {
    Falhou(e, falha);
    return false;
  }
}

// Only the first row counts, and the query orders rows by newest DT_INICIO. `mensagem` is set only
// when false comes from the data; after a swallowed failure it keeps what the caller passed.
bool TZVRFuncoesAcesso::ValidarCredencial(qint64 smartcardID, QString& mensagem, TZVRFalhaConsulta falha) {
  try {
    auto query = AbrirPorSmartcard(kSqlCredencial, "cod", smartcardID);
    if (query->IsEmpty()) {
      mensagem = "CRED NAO LOCALIZADO";
      return false;
    }
    // Credentials of other FCA kinds are valid without any date check.
    if (query->FieldByName("ACS_FCA_ID").AsInteger() == kFcaValidade) {
      // The credential holds through the whole of its last day.
      const TDateTime hoje = Conexao().GetServerDateTime().DateOnly();
      // Compares dates only, by the server's clock. With DT_VALIDADE on day D, any time on D
      // passes, and from the start of D+1 the result is "VALIDADE VENCIDA".
      if (hoje > query->FieldByName("DT_VALIDADE").AsDateTime().DateOnly()) {
        mensagem = "VALIDADE VENCIDA";
        return false;
      }
    }
    return true;
  } catch (const std::exception& e) {
    Falhou(e, falha);
    return false;
  }
}

QString TZVRFuncoesAcesso::GetSituacaoCredSmartcard(qint64 smartcardID, TZVRFalhaConsulta falha) {
  try {
    auto query = AbrirPorSmartcard(kSqlSituacaoCred, "ACS_SMARTCARD_ID", smartcardID);
    // An empty string means no binding or a swallowed failure.
    return query->IsEmpty() ? QString() : query->FieldByName("GEN_SITUACAO_ID").AsString();
  } catch (const std::exception& e) {
    Falhou(e, falha);
    return QString();
  }
}

QString TZVRFuncoesAcesso::GetCredenciadoID(qint64 smartcardID, TZVRFalhaConsulta falha) {
  try {
    auto query = AbrirPorSmartcard(kSqlCredenciadoID, "ACS_SMARTCARD_ID", smartcardID);
    return query->IsEmpty() ? QString() : query->FieldByName("ACS_CREDENCIADO_ID").AsString();
  } catch (const std::exception& e) {
    Falhou(e, falha);
    return QString();
  }
}

qint32 TZVRFuncoesAcesso::GetFCA(const QString& credenciadoID) {
  auto query = AbrirCredenciado(kSqlFCA, credenciadoID);
  // 1 is the FCA kind assumed for an empty ID or a customer that is not found.
  if (!query || query->IsEmpty()) return 1;
  return query->FieldByName("ACS_FCA_ID").AsInteger();
}

qint32 TZVRFuncoesAcesso::GetSaldoAcessos(const QString& credenciadoID) {
  auto query = AbrirCredenciado(kSqlSaldoAcessos, credenciadoID);
  // A missing customer has a balance of 0.
  if (!query || query->IsEmpty()) return 0;
  return query->FieldByName("VL_SALDOACESSOS").AsInteger();
}

void TZVRFuncoesAcesso::BaixarSaldoAcesso(TSQLTransaction*, const QString&, qint32) {}

// Finds the card's customer and hands the write to GravarUltimoAcesso in the same transaction. Any
// failure of the lookup or the write is logged and swallowed, so the caller's passage goes on
// without a recorded last access.
void TZVRFuncoesAcesso::AtualizarUltimoAcesso(TSQLTransaction* transacao, qint64 smartcardID,
                                              const TDateTime& dhAcesso) {
  try {
    auto query = Conexao().NewQuery(kSqlCredSmartcard, transacao);
    query->ParamByName("ACS_SMARTCARD_ID").SetAsInteger(smartcardID);
    query->Open();
    // A card with no binding has no customer to update, so nothing is written.
    if (query->IsEmpty()) return;
    const qint64 credenciadoID = query->FieldByName("acs_credenciado_id").AsLargeInt();
    query->Close();
    GravarUltimoAcesso(transacao, credenciadoID, dhAcesso);
  } catch (const std::exception& e) {
    Logar(ExceptionMessage(e));
  }
}

// An ID with no row updates nothing and raises no error. Failures are only logged.
void TZVRFuncoesAcesso::GravarUltimoAcesso(TSQLTransaction* transacao, qint64 credenciadoID,
                                           const TDateTime& dhAcesso) {
  try {
    auto query = Conexao().NewQuery(kSqlGravarUltimoAcesso, transacao);
    // In the caller's transaction the last access is committed with the passage it belongs to,
    // by the caller; only a transaction of its own is committed here.
    if (transacao != nullptr) query->Options = {};
    query->ParamByName("id").SetAsInteger(credenciadoID);
    query->ParamByName("DH_ULT_ACESSO").SetAsDateTime(dhAcesso);
    query->ExecSQL();
  } catch (const std::exception& e) {
    Logar(ExceptionMessage(e));
  }
}
