/*
 * Checks the access routines around a vehicle's exit against one shared AccessDatabase: finding an
 * open movement by ticket number, picking the oldest released one, extending a release, recording
 * the exit in a caller's transaction, and generating ticket numbers. Most tests add rows with
 * AddMovto, call a TZVRFuncoesAcesso routine, then read rows back through B(), where only
 * committed changes are visible. Transaction tests start and end the transaction themselves and
 * check the routine leaves it active. The last test runs GetMovtoLiberado on a separate SQLite
 * database with the SQLite dialect.
 */
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "domain/ZVRFuncoesAcesso.h"
#include "domain/ZVRFuncoesCaixa.h"
#include "platform/Exception.h"
#include "tests/domain/AccessFixture.h"

using namespace access_fixture;

namespace {

// No per-test cleanup: each test uses its own ticket-number range (71xxxx, 72xxxx and so on) so
// rows from earlier tests on the shared database do not match.
class SaidaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    base = std::make_unique<AccessDatabase>("saida");
    seed = base->SeedStandard();
  }
  static void TearDownTestSuite() { base.reset(); }
  static AccessDatabase& B() { return *base; }
  static TDateTime Agora() { return B().Now(); }

  static std::unique_ptr<AccessDatabase> base;
  static AccessSeed seed;
};
std::unique_ptr<AccessDatabase> SaidaTest::base;
AccessSeed SaidaTest::seed;

TEST_F(SaidaTest, TemMovtoAberto_TrimmedQuotedAndOpenOnly) {
  // Two open movements, one with a quote in its number, and one already exited.
  const TDateTime agora = Agora();
  B().AddMovto({.numero = "710001", .entrada = agora.AddMinutes(-10)});
  B().AddMovto({.numero = "71'02", .entrada = agora.AddMinutes(-10)});
  B().AddMovto({.numero = "710003", .entrada = agora.AddMinutes(-60), .saida = agora.AddMinutes(-5)});
  // Numbers are trimmed of surrounding spaces, tabs and line breaks, and a quote inside a number
  // is matched literally. An exited movement, an unknown number and a string built of quotes all
  // report no open movement.
  const struct {
    const char* numero;
    bool aberto;
  } cases[] = {{"710001", true},  {" 710001\r\n", true}, {"71'02", true},     {"\t71'02 ", true},
               {"710003", false}, {"719999", false},     {"' or ''='", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.numero);
    EXPECT_EQ(TZVRFuncoesAcesso::TemMovtoAberto(c.numero), c.aberto);
  }
}

TEST_F(SaidaTest, NumberWithTwoOpenMovements_NewestReleasedAndExited_OldestReleasedFound) {
  const TDateTime agora = Agora();
  const QString numero = "720001";
  // Same number three times: an older open movement released at -60, a newer one released at -30
  // with tolerance, and an exited one.
  const QString antigo =
      B().AddMovto({.numero = numero, .entrada = agora.AddMinutes(-120), .liberado = agora.AddMinutes(-60)});
  const QString novo = B().AddMovto(
      {.numero = numero, .entrada = agora.AddMinutes(-60), .liberado = agora.AddMinutes(-30), .tolerancia = true});
  B().AddMovto({.numero = numero,
                .entrada = agora.AddMinutes(-300),
                .liberado = agora.AddMinutes(-250),
                .saida = agora.AddMinutes(-240)});

  EXPECT_TRUE(TZVRFuncoesAcesso::TemMovtoAberto(numero));
  {
    // GetMovtoLiberado picks the oldest open released movement, not the newest, and skips the
    // exited one.
    auto q = TZVRFuncoesAcesso::GetMovtoLiberado(numero.toLongLong());
    ASSERT_FALSE(q->IsEmpty());
    EXPECT_EQ(q->FieldByName("ID").AsString(), antigo);
    EXPECT_TRUE(q->FieldByName("DH_SAIDA").IsNull());
  }

  const TDateTime antes = Agora();
  // Without a transaction and with a padded number, the routine acts on the newest open movement.
  // Its release becomes now plus 20 minutes and its tolerance is cleared, while the older one
  // keeps its release.
  EXPECT_TRUE(TZVRFuncoesAcesso::LiberarSaida(nullptr, " " + numero + " ", 20));
  const TDateTime depois = Agora();
  // Committed by LiberarSaida itself: visible to a reader of committed rows.
  const TDateTime liberado = B().MovtoDateTime(novo, "DH_LIBERADO");
  // Bracketed by Agora before and after the call, with 1 ms of slack for rounding.
  EXPECT_GE(liberado, antes.AddMinutes(20).AddSeconds(-0.001));
  EXPECT_LE(liberado, depois.AddMinutes(20).AddSeconds(0.001));
  EXPECT_EQ(B().Movto(novo, "FL_TOLERANCIA"), "0");
  EXPECT_EQ(B().MovtoDateTime(antigo, "DH_LIBERADO").ToQDateTime(), agora.AddMinutes(-60).ToQDateTime());

  // The exit lands only on the newest movement; the older one stays open with no exit time.
  auto tr = B().Conn().NewTransaction();
  tr->StartTransaction();
  TZVRFuncoesAcesso::RegistraSaidaVuvavMovto(tr.get(), numero);
  tr->Commit();
  EXPECT_EQ(B().Movto(novo, "FL_STATUS_ACESSO"), "4");
  EXPECT_EQ(B().Movto(antigo, "FL_STATUS_ACESSO"), "1");
  EXPECT_EQ(B().Movto(antigo, "DH_SAIDA"), QString());
}

TEST_F(SaidaTest, GetMovtoLiberado_NoReleaseOrExited_NoRow) {
  const TDateTime agora = Agora();
  B().AddMovto({.numero = "730001", .entrada = agora.AddMinutes(-10)});
  B().AddMovto({.numero = "730002",
                .entrada = agora.AddMinutes(-90),
                .liberado = agora.AddMinutes(-60),
                .saida = agora.AddMinutes(-50)});
  // No release (730001), released but exited (730002) and an unknown number all give an empty
  // result.
  for (qint64 numero : {730001LL, 730002LL, 739999LL}) {
    SCOPED_TRACE(numero);
    EXPECT_TRUE(TZVRFuncoesAcesso::GetMovtoLiberado(numero)->IsEmpty());
  }
}

TEST_F(SaidaTest, LiberarSaida_NoOpenMovement_FalseAndNothingChanged) {
  const TDateTime agora = Agora();
  const QString fechado = B().AddMovto({.numero = "740001",
                                        .entrada = agora.AddMinutes(-90),
                                        .liberado = agora.AddMinutes(-60),
                                        .saida = agora.AddMinutes(-50)});
  // Neither an exited number nor an unknown one counts as open. The result is false and the closed
  // row's release is untouched.
  EXPECT_FALSE(TZVRFuncoesAcesso::LiberarSaida(nullptr, "740001", 10));
  EXPECT_FALSE(TZVRFuncoesAcesso::LiberarSaida(nullptr, "749999", 10));
  EXPECT_EQ(B().MovtoDateTime(fechado, "DH_LIBERADO").ToQDateTime(), agora.AddMinutes(-60).ToQDateTime());
}

TEST_F(SaidaTest, LiberarSaida_InCallersTransaction_CommittedOnlyByCaller) {
  const TDateTime agora = Agora();
  const QString id = B().AddMovto({.numero = "750001", .entrada = agora.AddMinutes(-10), .liberado = agora});
  auto tr = B().Conn().NewTransaction();
  tr->StartTransaction();
  // With a caller's transaction the routine does not commit. The transaction stays active, a
  // committed read still sees the old release, and after rollback nothing changed.
  EXPECT_TRUE(TZVRFuncoesAcesso::LiberarSaida(tr.get(), "750001", 30));
  EXPECT_TRUE(tr->Active());
  EXPECT_EQ(B().MovtoDateTime(id, "DH_LIBERADO").ToQDateTime(), agora.ToQDateTime());
  tr->Rollback();
  EXPECT_EQ(B().MovtoDateTime(id, "DH_LIBERADO").ToQDateTime(), agora.ToQDateTime());
}

TEST_F(SaidaTest, RegistraSaida_NoOpenMovement_NothingRecordedNoError) {
  auto tr = B().Conn().NewTransaction();
  tr->StartTransaction();
  // An unknown number is not an error: no exception, and the commit still goes through.
  EXPECT_NO_THROW(TZVRFuncoesAcesso::RegistraSaidaVuvavMovto(tr.get(), "769999"));
  tr->Commit();
}

TEST_F(SaidaTest, RegistraSaida_PlainTicket_ExitTimeStatusUser_OnlyAfterCallersCommit) {
  const TDateTime agora = Agora();
  const QString id = B().AddMovto({.numero = "77'01", .entrada = agora.AddMinutes(-30), .liberado = agora});

  auto tr = B().Conn().NewTransaction();
  tr->StartTransaction();
  // Padded with a space and a tab, and containing a quote, the number is still found.
  TZVRFuncoesAcesso::RegistraSaidaVuvavMovto(tr.get(), " 77'01\t");
  EXPECT_TRUE(tr->Active());
  EXPECT_EQ(B().Movto(id, "FL_STATUS_ACESSO"), "1");  // not visible before the commit
  tr->Rollback();
  EXPECT_EQ(B().Movto(id, "FL_STATUS_ACESSO"), "1");
  EXPECT_EQ(B().Movto(id, "DH_SAIDA"), QString());

  auto tr2 = B().Conn().NewTransaction();
  tr2->StartTransaction();
  // Exit time bracketed by Agora before and after the call. The user recorded is "1", and VL_CP
  // and VL_TOTAL stay null for a plain ticket.
  const TDateTime antes = Agora();
  TZVRFuncoesAcesso::RegistraSaidaVuvavMovto(tr2.get(), "77'01");
  const TDateTime depois = Agora();
  tr2->Commit();
  EXPECT_EQ(B().Movto(id, "FL_STATUS_ACESSO"), "4");
  EXPECT_EQ(B().Movto(id, "SEG_USUARIO_ID_SAIDA"), "1");
  EXPECT_GE(B().MovtoDateTime(id, "DH_SAIDA"), antes);
  EXPECT_LE(B().MovtoDateTime(id, "DH_SAIDA"), depois);
  EXPECT_EQ(B().Movto(id, "VL_CP"), QString());
  EXPECT_EQ(B().Movto(id, "VL_TOTAL"), QString());
}

struct ConvenioCase {
  const char* nome;
  // Value passed to AddCredential. Only the case with 4 expects a receivable.
  int fca;  // 0: the contract has no credential row
  bool recebivel;
};

TEST_F(SaidaTest, ExitUnderContract_AgreementCredentialWritesShareAndReceivable) {
  const ConvenioCase cases[] = {
      {"agreement credential", 4, true},
      {"plain credential", 1, false},
      {"balance credential", 2, false},
      {"contract without a credential", 0, false},
  };
  int n = 0;
  for (const ConvenioCase& c : cases) {
    SCOPED_TRACE(c.nome);
    // ++n padded to four digits gives each case its own number, 780001 to 780004.
    const QString numero = QString("78%1").arg(++n, 4, 10, QChar('0'));
    QString contrato;
    if (c.fca > 0) {
      contrato = B().AddCredential({.numero = numero, .fca = c.fca, .produtoID = seed.produtoConvenio}).contratoID;
    } else {
      // For fca 0 a bare contract is inserted with no credential row.
      contrato = B().Insert("FAT_CONTRATO", "GEN_FAT_CONTRATO_ID", {{"GEN_SITUACAO_ID", 1}});
    }
    const TDateTime agora = Agora();
    const QString id = B().AddMovto({.numero = numero, .entrada = agora.AddMinutes(-30), .contratoID = contrato});
    const QString receber = "select count(*) from VUVAV_CONVENIORECEBER where VUVAV_MOVTO_ID = :M";

    // A rollback takes the receivable with the exit.
    auto tr = B().Conn().NewTransaction();
    // The first pass is rolled back, and neither the receivable nor the exit may remain.
    tr->StartTransaction();
    TZVRFuncoesAcesso::RegistraSaidaVuvavMovto(tr.get(), numero);
    tr->Rollback();
    EXPECT_EQ(B().Scalar(receber, {{"M", id.toLongLong()}}), "0");
    EXPECT_EQ(B().Movto(id, "FL_STATUS_ACESSO"), "1");

    auto tr2 = B().Conn().NewTransaction();
    tr2->StartTransaction();
    TZVRFuncoesAcesso::RegistraSaidaVuvavMovto(tr2.get(), numero);
    tr2->Commit();
    EXPECT_EQ(B().Movto(id, "FL_STATUS_ACESSO"), "4");
    // After commit only the agreement credential yields a receivable and zero VL_CP and VL_TOTAL;
    // the others leave both null.
    EXPECT_EQ(B().Scalar(receber, {{"M", id.toLongLong()}}), c.recebivel ? "1" : "0");
    EXPECT_EQ(B().Movto(id, "VL_CP"), c.recebivel ? "0" : "");
    EXPECT_EQ(B().Movto(id, "VL_TOTAL"), c.recebivel ? "0" : "");
    if (c.recebivel) {
      auto q = B().Conn().NewQuery(
          "select VL_RECEBER, DH_LANC, FL_STATUS_RECEB, GEN_SITUACAO_ID from VUVAV_CONVENIORECEBER "
          "where VUVAV_MOVTO_ID = :M");
      q->ParamByName("M").SetAsInteger(id.toLongLong());
      q->Open();
      // The receivable is zero, dated at the movement's exit time, with FL_STATUS_RECEB 101 and
      // GEN_SITUACAO_ID 1.
      EXPECT_EQ(q->FieldByName("VL_RECEBER").AsMoney(), TMoney());
      EXPECT_EQ(q->FieldByName("DH_LANC").AsDateTime(), B().MovtoDateTime(id, "DH_SAIDA"));
      EXPECT_EQ(q->FieldByName("FL_STATUS_RECEB").AsInteger(), 101);
      EXPECT_EQ(q->FieldByName("GEN_SITUACAO_ID").AsInteger(), 1);
    }
  }
}

TEST_F(SaidaTest, RegistraSaida_UpdateFails_MessageNamesTheRoutine) {
  // The check forbids status 4 for number 790001 only, so the exit update fails inside the
  // database without touching other tests' rows.
  B().db.Exec(
      "alter table VUVAV_MOVTO add constraint CK_TESTE_SAIDA check (NU_SMARTCARD <> '790001' or FL_STATUS_ACESSO <> "
      "4)");
  const QString id = B().AddMovto({.numero = "790001", .entrada = Agora().AddMinutes(-5)});
  auto tr = B().Conn().NewTransaction();
  tr->StartTransaction();
  // The routine must throw an Exception whose message starts with its name and a carriage return
  // and names the failing constraint.
  try {
    TZVRFuncoesAcesso::RegistraSaidaVuvavMovto(tr.get(), "790001");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("RegistraSaidaVuvavMovto\r")) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains("CK_TESTE_SAIDA")) << e.Message().toStdString();
  }
  EXPECT_TRUE(tr->Active());  // left for the caller to roll back
  tr->Rollback();
  EXPECT_EQ(B().Movto(id, "FL_STATUS_ACESSO"), "1");
  // Dropped at the end so later tests on the shared database are not held by it.
  B().db.Exec("alter table VUVAV_MOVTO drop constraint CK_TESTE_SAIDA");
}

// True only for exactly twelve digit characters, the shape of a yymmddhhnnss number.
// "250101120000" passes; eleven digits or any letter fails.
bool DozeDigitos(const QString& s) {
  if (s.size() != 12) return false;
  for (QChar c : s)
    if (!c.isDigit()) return false;
  return true;
}

TEST_F(SaidaTest, GerarNumeroTicket_ServerTimeAsYymmddhhnnss) {
  // Every field has a fixed width, so comparing the strings orders them like the times; the number
  // must fall between the server time before and after the call.
  const QString antes = Agora().Format("yymmddhhnnss");
  QString numero;
  auto reserva = TZVRFuncoesAcesso::GerarNumeroTicket(numero);
  const QString depois = Agora().Format("yymmddhhnnss");
  EXPECT_TRUE(DozeDigitos(numero)) << numero.toStdString();
  EXPECT_GE(numero, antes);
  EXPECT_LE(numero, depois);
  EXPECT_EQ(reserva.Numero(), numero);
}

TEST_F(SaidaTest, GerarNumeroTicket_NumberOfAMovement_Skipped) {
  QString primeiro;
  // Released at once, then taken by a committed movement.
  TZVRFuncoesAcesso::GerarNumeroTicket(primeiro).Liberar();
  // The number now belongs to a committed movement: the next call moves on to a later second.
  B().AddMovto({.numero = primeiro, .entrada = Agora()});
  QString segundo;
  // The next call must move past the taken number to a later one.
  auto reserva = TZVRFuncoesAcesso::GerarNumeroTicket(segundo);
  EXPECT_GT(segundo, primeiro);
}

TEST_F(SaidaTest, GerarNumeroTicket_HeldNumberOfAnUncommittedMovement_NotHandedOutAgain) {
  QString primeiro;
  auto reserva = TZVRFuncoesAcesso::GerarNumeroTicket(primeiro);
  auto tr = B().Conn().NewTransaction();
  QString id;
  // An entry with the held number, inserted in a transaction that is never committed.
  TZVRFuncoesCaixa::addEntradaVuvavMovto(tr.get(), id, primeiro, Agora(), nullptr, 2, false);

  QString segundo;
  // While that number is held, another call must hand out a different one.
  auto outra = TZVRFuncoesAcesso::GerarNumeroTicket(segundo);
  EXPECT_NE(segundo, primeiro);
  // Rollback first, then release; afterwards the reservation reports not reserved.
  tr->Rollback();
  reserva.Liberar();
  EXPECT_FALSE(reserva.Reservado());
}

TEST_F(SaidaTest, GerarNumeroTicket_EightTotemsInTheSameSecond_DistinctNumbers) {
  constexpr int kTotens = 8;
  // The latch lets all eight threads start together, so their calls fall within the same second.
  std::latch largada(kTotens);
  std::mutex mutex;
  std::vector<QString> numeros;
  std::vector<QString> erros;
  std::vector<std::thread> totens;
  for (int i = 0; i < kTotens; ++i) {
    totens.emplace_back([&] {
      try {
        largada.arrive_and_wait();
        // As an entry totem does it: a number, the entry in the totem's transaction, commit, release.
        auto tr = B().Conn().NewTransaction();
        QString numero;
        auto reserva = TZVRFuncoesAcesso::GerarNumeroTicket(numero);
        QString id;
        TZVRFuncoesCaixa::addEntradaVuvavMovto(tr.get(), id, numero, B().Now(), nullptr, 2, false);
        tr->Commit();
        reserva.Liberar();
        // The lock guards the shared vectors written by every thread.
        std::lock_guard lock(mutex);
        numeros.push_back(numero);
      } catch (const std::exception& e) {
        std::lock_guard lock(mutex);
        erros.push_back(ExceptionMessage(e));
      }
    });
  }
  for (auto& t : totens) t.join();
  // gtest streams the message only on failure, so erros.front() is read only when the list is not
  // empty.
  ASSERT_TRUE(erros.empty()) << erros.front().toStdString();
  ASSERT_EQ(numeros.size(), size_t(kTotens));
  const std::set<QString> distintos(numeros.begin(), numeros.end());
  EXPECT_EQ(distintos.size(), size_t(kTotens));
  for (const QString& n : numeros) {
    EXPECT_TRUE(DozeDigitos(n)) << n.toStdString();
    // Every number is on exactly one committed movement.
    EXPECT_EQ(B().Scalar("select count(*) from VUVAV_MOVTO where NU_SMARTCARD = :N", {{"N", n}}), "1");
  }
}

TEST(SaidaSqliteTest, GetMovtoLiberado_SqliteDialect_OldestReleased) {
  TestDatabase db(TestDatabase::Kind::SQLite, "saida_sqlite");
  TestApp app(db);
  app.DialetoSQL = dbnSQLite;
  // Two released rows and one unreleased row share '123'. ID 2 is older than ID 1 by both entry
  // and release.
  db.Exec(
      "insert into VUVAV_MOVTO (ID, NU_SMARTCARD, DH_ENTRADA, DH_LIBERADO) values (1, '123', '2024-01-01 11:00:00', "
      "'2024-01-01 11:30:00');"
      "insert into VUVAV_MOVTO (ID, NU_SMARTCARD, DH_ENTRADA, DH_LIBERADO) values (2, '123', '2024-01-01 10:00:00', "
      "'2024-01-01 10:30:00');"
      "insert into VUVAV_MOVTO (ID, NU_SMARTCARD, DH_ENTRADA) values (3, '123', '2024-01-01 09:00:00')");
  auto q = TZVRFuncoesAcesso::GetMovtoLiberado(123);
  ASSERT_FALSE(q->IsEmpty());
  // The oldest released movement is returned, as a single row.
  EXPECT_EQ(q->FieldByName("ID").AsString(), "2");
  EXPECT_EQ(q->RecordCount(), 1);
}

}  // namespace
