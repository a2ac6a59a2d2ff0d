// Movements as the server's devices see them: open movement of a number, release for some minutes,
// released movement, new ticket numbers and the exit.

#include <QSet>
#include <chrono>
#include <mutex>
#include <thread>

#include "domain/DomainSql.h"
#include "domain/ZVRAcesso.h"
#include "domain/ZVRFuncoesAcesso.h"
#include "domain/ZVRFuncoesCaixa.h"
#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"
#include "platform/Exception.h"
#include "platform/sql/SelectBuilder.h"

namespace {

// An open movement is one with DH_SAIDA null. TemMovtoAberto only asks whether one exists.
const QString kSqlMovtoAberto =
    "select ID   from VUVAV_MOVTO  where NU_SMARTCARD = :NU_SMARTCARD    and dh_saida is null "
    " order by dh_entrada desc ";
// The newest open movement of the number is the one LiberarSaida edits; older open ones are left
// as they are.
const QString kSqlLiberarSaida =
    "select * from VUVAV_MOVTO where NU_SMARTCARD = :NUM and dh_saida is null order by dh_entrada desc ";
// Any movement with the number, open or closed, makes it taken for GerarNumeroTicket.
const QString kSqlNumeroTicket = "select id from vuvav_movto where nu_smartcard = :NU_SMARTCARD";
// Selects every column because the exit writes DH_SAIDA, VL_CP, VL_TOTAL and the status into the
// row it reads.
const QString kSqlSaida =
    "select *    from VUVAV_MOVTO  where NU_SMARTCARD = :NU_SMARTCARD    and dh_saida is null order by dh_entrada desc";
// Gets a contract's credentialed customers. The exit looks only at the first row's FCA kind.
const QString kSqlCredenciadoContrato =
    "SELECT ac.ID, ac.ACS_FCA_ID, ac.VL_SALDOACESSOS, ac.ACS_FCA_PERIODO_ID   FROM ACS_CREDENCIADO ac "
    " where ac.FAT_CONTRATO_ID = :COD ";

// The FCA kind whose exit writes VL_CP and VL_TOTAL and inserts a receivable for the partner.
constexpr qint32 kFcaConvenio = 4;
constexpr qint32 kStatusSaida = 4;
constexpr qint32 kUsuarioSistema = 1;
/// Slack after the server's next second, so the next reading of its time is past it.
constexpr std::chrono::milliseconds kFolgaSegundo{15};

TVekDBConnection& Conexao() { return MainConnection(); }

/// Ticket numbers handed out and not yet given back: movements that carry them may still be
/// uncommitted, so the database alone cannot tell that they are taken.
std::mutex gMutexTickets;
// Guarded by gMutexTickets. A number enters through Reservar and leaves through
// LiberarNumeroTicket, normally when a TZVRReservaTicket is destroyed.
QSet<QString> gTicketsReservados;

// The check and the insert happen under one lock, so when two threads offer the same number only
// one gets true.
bool Reservar(const QString& numero) {
  std::lock_guard lock(gMutexTickets);
  if (gTicketsReservados.contains(numero)) return false;
  gTicketsReservados.insert(numero);
  return true;
}

// Asks the database only. A movement still being written under another transaction is covered by
// the reservation instead.
bool MovtoComNumero(const QString& numero) {
  auto query = Conexao().NewQuery(kSqlNumeroTicket);
  query->ParamByName("NU_SMARTCARD").SetAsString(numero);
  query->Open();
  return !query->IsEmpty();
}

/// Waits until the server's clock, read at `lido`, has passed into its next second.
void AguardarProximoSegundo(const TDateTime& lido) {
  // Example: a reading at hh:mm:ss.250 sleeps 750 + 15 = 765 ms. The wait starts later than the
  // reading, so any time spent since then only adds slack.
  const int ms = lido.ToQTime().msec();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000 - ms) + kFolgaSegundo);
}

}  // namespace

// ---------------------------------------------------------------- TZVRReservaTicket

TZVRReservaTicket::~TZVRReservaTicket() { Liberar(); }

// Empties the source, so only one of the two objects gives the number back.
TZVRReservaTicket::TZVRReservaTicket(TZVRReservaTicket&& other) noexcept : FNumero(std::move(other.FNumero)) {
  other.FNumero.clear();
}

TZVRReservaTicket& TZVRReservaTicket::operator=(TZVRReservaTicket&& other) noexcept {
  if (this != &other) {
    // Gives back the number held so far before taking the other's, so that number does not stay
    // reserved.
    Liberar();
    FNumero = std::move(other.FNumero);
    other.FNumero.clear();
  }
  return *this;
}

void TZVRReservaTicket::Liberar() {
  // An empty number means nothing is held, so a moved-from or already released object does nothing
  // and a second call is harmless.
  if (FNumero.isEmpty()) return;
  TZVRFuncoesAcesso::LiberarNumeroTicket(FNumero);
  FNumero.clear();
}

// ---------------------------------------------------------------- TZVRFuncoesAcesso

bool TZVRFuncoesAcesso::TemMovtoAberto(const QString& numero, TZVRFalhaConsulta falha) {
  try {
    auto query = Conexao().NewQuery(kSqlMovtoAberto);
    query->ParamByName("NU_SMARTCARD").SetAsString(LimparNumero(numero));
    query->Open();
    return !query->IsEmpty();
  } catch (const std::exception& e) {
    Falhou(e, falha);
    return false;
  }
}

// True only when an open movement was found and updated. False when the number has no open
// movement and for any failure, which is not raised.
bool TZVRFuncoesAcesso::LiberarSaida(TSQLTransaction* transacao, const QString& numero, qint32 minutos) {
  std::unique_ptr<TSQLQuery> query;
  try {
    query = Conexao().NewQuery(kSqlLiberarSaida, transacao);
    // In the caller's transaction the change is written there and committed by the caller.
    if (transacao != nullptr) query->Options = TSQLQueryOption::sqoAutoApplyUpdates;
    query->ParamByName("NUM").SetAsString(LimparNumero(numero));
    query->Open();
    if (query->IsEmpty()) return false;
    query->Edit();
    query->FieldByName("FL_TOLERANCIA").SetAsBoolean(false);
    // The deadline counts from the server's time, not the entry: 15 minutes read at 10:00:00 gives
    // DH_LIBERADO 10:15:00. The tolerance flag is cleared with it.
    query->FieldByName("DH_LIBERADO").SetAsDateTime(Conexao().GetServerDateTime().AddMinutes(minutos));
    query->Post();
    // Without the caller's transaction the row sits in the query's own transaction, which is
    // committed here.
    if (transacao == nullptr) query->Transaction()->Commit();
    return true;
  } catch (const std::exception&) {
    // Rolls back only the query's own transaction, and only while it is active; a caller's
    // transaction is left to the caller. An error of the rollback itself is dropped, so false is
    // still returned.
    if (transacao == nullptr && query && query->Transaction() != nullptr && query->Transaction()->Active()) {
      try {
        query->Transaction()->Rollback();
      } catch (const std::exception&) {
      }
    }
    return false;
  }
}

// Returns the oldest released movement of the number that has no exit (DH_ENTRADA ascending), or
// an empty query. The caller owns the open query, and the number is bound as an integer.
std::unique_ptr<TSQLQuery> TZVRFuncoesAcesso::GetMovtoLiberado(qint64 numero) {
  const QString sql = TSelectBuilder(App()->DialetoSQL)
                          .Select({"sm.ID", "sm.DH_SAIDA", "sm.DH_ENTRADA", "sm.DH_LIBERADO"})
                          .First(1)
                          .Skip(0)
                          .From("VUVAV_MOVTO sm")
                          .Where("sm.NU_SMARTCARD = :NU_SMARTCARD")
                          .Where("sm.DH_LIBERADO is not null")
                          .Where("sm.DH_SAIDA is null")
                          .OrderBy("DH_ENTRADA")
                          .AsString();
  auto query = Conexao().NewQuery(sql);
  query->ParamByName("NU_SMARTCARD").SetAsInteger(numero);
  query->Open();
  return query;
}

// Each number is the server's time to the second in yymmddhhnnss form, so there is at most one new
// number per second. It is returned only after Reservar holds it and no movement has it, and it
// stays held while the returned object lives. Otherwise the loop waits for the next second; it
// ends only with a number or a database exception.
TZVRReservaTicket TZVRFuncoesAcesso::GerarNumeroTicket(QString& numero) {
  for (;;) {
    const TDateTime agora = Conexao().GetServerDateTime();
    const QString candidato = agora.Format("yymmddhhnnss");
    // Held first, then checked: two callers never check the same number at once.
    if (Reservar(candidato)) {
      TZVRReservaTicket reserva(candidato);
      // If the number is in use, `reserva` is destroyed at the end of this block and gives the
      // number back. The same happens when the query throws.
      if (!MovtoComNumero(candidato)) {
        numero = candidato;
        return reserva;
      }
    }
    // This second's number is taken; the next one comes with the server's next second.
    AguardarProximoSegundo(agora);
  }
}

// Removing a number that is not held does nothing.
void TZVRFuncoesAcesso::LiberarNumeroTicket(const QString& numero) {
  std::lock_guard lock(gMutexTickets);
  gTicketsReservados.remove(numero);
}

// The exit time is set on the movement object loaded by ID, then copied into the row.
void TZVRFuncoesAcesso::RegistraSaidaVuvavMovto(TSQLTransaction* transacao, const QString& numero) {
  try {
    TVekDBConnection& conexao = Conexao();
    auto query = conexao.NewQuery(kSqlSaida, transacao);
    query->Options = {};
    // Reads the contract's credential in a transaction of its own.
    auto credenciado = conexao.NewQuery(kSqlCredenciadoContrato);
    query->ParamByName("NU_SMARTCARD").SetAsString(LimparNumero(numero));
    query->Open();
    // With no open movement it returns without writing.
    if (query->IsEmpty()) return;

    auto movto = TZVRAcesso::Carregar(query->FieldByName("ID").AsString());
    query->Edit();
    movto->SetDhSaida(conexao.GetServerDateTime());

    const QString contrato = query->FieldByName("FAT_CONTRATO_ID").AsString();
    bool convenio = false;
    // A movement without a contract is never treated as an agreement.
    if (!contrato.isEmpty()) {
      BindKey(credenciado->ParamByName("COD"), contrato);
      credenciado->Open();
      // Only the first credential of the contract decides.
      convenio = !credenciado->IsEmpty() && credenciado->FieldByName("ACS_FCA_ID").AsInteger() == kFcaConvenio;
    }
    query->FieldByName("DH_SAIDA").SetAsDateTime(movto->GetDhSaida());
    if (convenio) {
      const TMoney valorConvenio = TMoney::FromDouble(movto->ValorConvenio);
      query->FieldByName("VL_CP").SetAsMoney(valorConvenio);
      query->FieldByName("VL_TOTAL").SetAsMoney(TMoney::FromDouble(movto->GetValorTotal()));
      // When the caller gives a transaction, the receivable goes into it, so it commits or fails
      // together with the exit.
      TZVRFuncoesCaixa::InserirConvenioReceber(transacao, movto->ID, movto->GetDhSaida(), valorConvenio);
    }
    query->FieldByName("FL_STATUS_ACESSO").SetAsInteger(kStatusSaida);
    query->FieldByName("SEG_USUARIO_ID_SAIDA").SetAsInteger(kUsuarioSistema);
    query->Post();
    // With the options cleared at opening, the edit is sent by this explicit ApplyUpdates.
    query->ApplyUpdates();
    if (transacao == nullptr) query->Transaction()->Commit();
    query->Close();
  } catch (const std::exception& e) {
    // Every failure is raised with the function's name as its first line. Nothing is rolled back
    // here, so a caller's transaction is left for the caller to roll back.
    throw Exception("RegistraSaidaVuvavMovto\r" + ExceptionMessage(e));
  }
}
