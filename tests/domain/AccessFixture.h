#pragma once

// A seeded car-park database for tests of the access, entry and exit routines and of the drivers
// that call them. Header-only, so any test binary can include it without build changes.
//
//   AccessDatabase base("henry");            // fresh Firebird database + App() over it (or SQLite:
//                                            // AccessDatabase base("henry", TestDatabase::Kind::SQLite))
//   AccessSeed seed = base.SeedStandard();   // price tables, settings, one active credential
//   base.AddCredential({.numero = "555", .fca = 3, .validade = QDate::currentDate()});
//   base.AddMovto({.numero = "250101120000", .entrada = base.Now().AddMinutes(-30)});

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

#include "framework/VekDBConnection.h"
#include "framework/ZVRParametroGlobal.h"
#include "platform/DateTime.h"
#include "platform/Money.h"
#include "platform/sql/SqlValue.h"
#include "tests/support/TestDatabase.h"

namespace access_fixture {

/// A card bound to a credentialed customer, as AddCredential makes it.
struct CredentialRow {
  QString numero{};          // the card number as registered
  int fca = 1;               // credential kind: 1 plain, 2 balance, 3 validity date, 4 agreement
  int saldo = 0;             // VL_SALDOACESSOS
  QDate inicio{2020, 1, 1};  // DT_INICIO
  QDate validade{};          // DT_VALIDADE; null when not given
  bool cartaoAtivo = true;
  bool vinculoAtivo = true;  // the ACS_CRED_SMARTCARD binding
  bool credenciadoAtivo = true;
  bool contratoAtivo = true;
  bool comPessoa = true;           // the customer's PES_PESSOA row exists
  bool comContratoVinculo = true;  // the binding is used under the contract (VUVAV_CONTRATO_SMARTCARD)
  QString produtoID{};             // the contract's product (its price table serves agreement entries)
  QString smartcardID{};           // bind an existing card instead of registering a new one
};

struct Credential {
  QString smartcardID{};
  QString credSmartcardID{};
  QString credenciadoID{};
  QString contratoID{};
  QString pessoaID{};
  qint64 SmartcardID() const { return smartcardID.toLongLong(); }
};

/// One VUVAV_MOVTO row; an empty exit time makes it open (status 1), otherwise exited (status 4).
struct MovtoRow {
  QString numero{};
  TDateTime entrada{};
  TDateTime liberado{};
  TDateTime saida{};
  QString contratoID{};
  QString tabelaID{};
  bool tolerancia = false;
};

/// One hour band of a price table; times are durations from the start of the stay.
struct BandRow {
  QTime inicio{};
  QTime fim{};
  TMoney valor{};
  bool tolerancia = false;
};

/// What SeedStandard made.
struct AccessSeed {
  QString tabelaCarro{};      // entry kind 2 and credentials: a 15-minute tolerance band, then paid bands
  QString tabelaMoto{};       // entry kind 1: paid bands, no tolerance
  QString tabelaTipo3{};      // entry kind 3: no tolerance
  QString tabelaPerdido{};    // lost tickets: one paid band
  QString produtoConvenio{};  // product of agreement contracts
  QString tabelaConvenio{};   // the product's price table: a 10-minute tolerance band
  QString cartaoNumero{};     // an active card of an active plain credential (kind 1)
  Credential cartao{};
  qint64 toleranciaSaida = 5;  // minutes after DH_LIBERADO an exit is still accepted
};

/// A fresh database (Firebird unless asked otherwise) with an application object over it:
/// App()->Conexao is its main connection, App()->DialetoSQL its kind's and App()->ParametroGlobal the
/// product's settings.
class AccessDatabase {
 public:
  explicit AccessDatabase(const QString& name, TestDatabase::Kind kind = TestDatabase::Kind::Firebird)
      : db(kind, name), app(std::make_unique<TestApp>(db)), parametros(std::make_unique<TZVRParametroGlobal>()) {
    app->DialetoSQL = db.Dialect();
    app->ParametroGlobal = parametros.get();
  }
  ~AccessDatabase() {
    if (app) app->ParametroGlobal = nullptr;
  }

  TVekDBConnection& Conn() { return *app->connection; }
  /// The database server's time.
  TDateTime Now() { return Conn().GetServerDateTime(); }
  QString NextID(const QString& generator) { return Conn().GetSequence(generator); }

  /// Inserts one row, committed; the ID comes from `generator` unless `values` has one. Returns the ID.
  QString Insert(const QString& table, const QString& generator, std::vector<std::pair<QString, QVariant>> values) {
    QString id;
    for (const auto& [col, value] : values)
      if (col.compare("ID", Qt::CaseInsensitive) == 0) id = value.toString();
    if (id.isEmpty()) {
      id = NextID(generator);
      values.insert(values.begin(), {"ID", id.toLongLong()});
    }
    QStringList cols, marks;
    for (const auto& [col, value] : values) {
      cols << col;
      marks << ":" + col;
    }
    auto q = Conn().NewQuery("insert into " + table + " (" + cols.join(", ") + ") values (" + marks.join(", ") + ")");
    for (const auto& [col, value] : values) q->ParamByName(col).SetValue(value);
    q->ExecSQL();
    return id;
  }

  /// Runs a statement with bound values, committed.
  void Exec(const QString& sql, const std::vector<std::pair<QString, QVariant>>& params = {}) {
    auto q = Conn().NewQuery(sql);
    for (const auto& [name, value] : params) q->ParamByName(name).SetValue(value);
    q->ExecSQL();
  }

  /// The first column of the first row as text, read in a transaction of its own (committed rows only);
  /// empty when there is no row or the value is null.
  QString Scalar(const QString& sql, const std::vector<std::pair<QString, QVariant>>& params = {}) {
    auto q = Conn().NewQuery(sql);
    for (const auto& [name, value] : params) q->ParamByName(name).SetValue(value);
    q->Open();
    return q->IsEmpty() ? QString() : q->Fields(0).AsString();
  }
  /// A column of a movement, as Scalar.
  QString Movto(const QString& id, const QString& column) {
    return Scalar("select " + column + " from VUVAV_MOVTO where ID = :ID", {{"ID", id.toLongLong()}});
  }
  TDateTime MovtoDateTime(const QString& id, const QString& column) {
    auto q = Conn().NewQuery("select " + column + " from VUVAV_MOVTO where ID = :ID");
    q->ParamByName("ID").SetAsInteger(id.toLongLong());
    q->Open();
    return q->IsEmpty() ? TDateTime() : q->Fields(0).AsDateTime();
  }

  /// Sets (or replaces) a SYS_PARAMS row's PR_INT.
  void SetParamInt(const QString& key, qint32 value) { SetParam(key, "PR_INT", value); }
  void SetParamBigInt(const QString& key, qint64 value) { SetParam(key, "PR_BIGINT", value); }
  void RemoveParam(const QString& key) {
    Exec("delete from SYS_PARAMS where MM_PARAM = :MM_PARAM", {{"MM_PARAM", key}});
  }

  QString AddProduct(const QString& nome) {
    return Insert("FAT_PRODUTO", "GEN_FAT_PRODUTO_ID",
                  {{"NM_PRODUTO", nome}, {"VL_PRODUTO", QString("0")}, {"GEN_SITUACAO_ID", 1}});
  }

  QString AddPriceTable(const std::vector<BandRow>& bands, const QString& produtoID = QString(), int situacao = 1) {
    const QString id = Insert("VUVAV_TABELAPRECO", "GEN_VUVAV_TABELAPRECO_ID",
                              {{"NU_VIASTICKETSAIDA", 1},
                               {"FAT_PRODUTO_ID", produtoID.isEmpty() ? QVariant() : QVariant(produtoID.toLongLong())},
                               {"GEN_SITUACAO_ID", situacao}});
    for (const BandRow& b : bands) AddBand(id, b);
    return id;
  }

  QString AddBand(const QString& tabelaID, const BandRow& b, int situacao = 1) {
    return Insert("VUVAV_TABPRECOHORARIO", "GEN_VUVAV_TABPRECOHORARIO_ID",
                  {{"VUVAV_TABELAPRECO_ID", tabelaID.toLongLong()},
                   {"HR_INICIO", b.inicio},
                   {"HR_FIM", b.fim},
                   {"VL_TABPRECOHORARIO", b.valor.ToDecimalString(2)},
                   {"FL_TOLERANCIA", b.tolerancia ? 1 : 0},
                   {"GEN_SITUACAO_ID", situacao}});
  }

  Credential AddCredential(const CredentialRow& s) {
    Credential c;
    c.pessoaID = NextID("GEN_PES_PESSOA_ID");
    if (s.comPessoa)
      Insert("PES_PESSOA", "",
             {{"ID", c.pessoaID.toLongLong()}, {"NM_PESSOA", "Cliente " + s.numero}, {"GEN_SITUACAO_ID", 1}});
    c.contratoID = Insert("FAT_CONTRATO", "GEN_FAT_CONTRATO_ID",
                          {{"DE_CONTRATO", "Contrato " + s.numero},
                           {"PES_PESSOA_ID", c.pessoaID.toLongLong()},
                           {"FAT_PRODUTO_ID", s.produtoID.isEmpty() ? QVariant() : QVariant(s.produtoID.toLongLong())},
                           {"GEN_SITUACAO_ID", s.contratoAtivo ? 1 : 2}});
    c.credenciadoID = Insert("ACS_CREDENCIADO", "GEN_ACS_CREDENCIADO_ID",
                             {{"ACS_FCA_ID", s.fca},
                              {"VL_SALDOACESSOS", s.saldo},
                              {"DT_INICIO", s.inicio},
                              {"DT_VALIDADE", s.validade.isValid() ? QVariant(s.validade) : QVariant()},
                              {"NU_ACESSOSSIMULTANEOS", 1},
                              {"PES_PESSOA_ID", c.pessoaID.toLongLong()},
                              {"FAT_CONTRATO_ID", c.contratoID.toLongLong()},
                              {"GEN_SITUACAO_ID", s.credenciadoAtivo ? 1 : 2}});
    c.smartcardID = s.smartcardID;
    if (c.smartcardID.isEmpty())
      c.smartcardID = Insert("ACS_SMARTCARD", "GEN_ACS_SMARTCARD_ID",
                             {{"NU_SMARTCARD", s.numero}, {"GEN_SITUACAO_ID", s.cartaoAtivo ? 1 : 2}});
    c.credSmartcardID = Insert("ACS_CRED_SMARTCARD", "GEN_ACS_CRED_SMARTCARD_ID",
                               {{"ACS_SMARTCARD_ID", c.smartcardID.toLongLong()},
                                {"ACS_CREDENCIADO_ID", c.credenciadoID.toLongLong()},
                                {"GEN_SITUACAO_ID", s.vinculoAtivo ? 1 : 2}});
    if (s.comContratoVinculo)
      Insert("VUVAV_CONTRATO_SMARTCARD", "GEN_VUVAV_CONTRATO_SMARTCARD_ID",
             {{"ACS_CRED_SMARTCARD_ID", c.credSmartcardID.toLongLong()},
              {"FAT_CONTRATO_ID", c.contratoID.toLongLong()},
              {"GEN_SITUACAO_ID", 1}});
    return c;
  }

  /// A registered card without any binding.
  QString AddSmartcard(const QString& numero, bool ativo = true) {
    return Insert("ACS_SMARTCARD", "GEN_ACS_SMARTCARD_ID",
                  {{"NU_SMARTCARD", numero}, {"GEN_SITUACAO_ID", ativo ? 1 : 2}});
  }

  QString AddMovto(const MovtoRow& m) {
    auto dt = [](const TDateTime& t) { return t.IsEmpty() ? QVariant() : SqlValue::FromDateTime(t); };
    auto key = [](const QString& k) { return k.isEmpty() ? QVariant() : QVariant(k.toLongLong()); };
    return Insert("VUVAV_MOVTO", "GEN_VUVAV_MOVTO_ID",
                  {{"DE_PLACA", "SEMPLACA"},
                   {"NU_SMARTCARD", m.numero},
                   {"DH_ENTRADA", dt(m.entrada)},
                   {"DH_LIBERADO", dt(m.liberado)},
                   {"DH_SAIDA", dt(m.saida)},
                   {"FL_STATUS_ACESSO", m.saida.IsEmpty() ? 1 : 4},
                   {"FL_TOLERANCIA", m.tolerancia ? 1 : 0},
                   {"GEN_SITUACAO_ID", 1},
                   {"SEG_USUARIO_ID_ENTRADA", 1},
                   {"VUVAV_TABELAPRECO_ID", key(m.tabelaID)},
                   {"FAT_CONTRATO_ID", key(m.contratoID)},
                   {"FK_EMPRESA", "i000000000000000000000001"}});
  }

  /// Price tables for each entry kind and lost tickets with the settings that choose them, the
  /// exit tolerance, an agreement product with its table, and one active plain credential.
  AccessSeed SeedStandard() {
    AccessSeed s;
    const TMoney cinco = TMoney::FromCents(500), dez = TMoney::FromCents(1000), vinte = TMoney::FromCents(2000);
    s.tabelaCarro = AddPriceTable({{QTime(0, 0), QTime(0, 15), TMoney(), true},
                                   {QTime(0, 15), QTime(1, 0), cinco},
                                   {QTime(1, 0), QTime(23, 59, 59), dez}});
    s.tabelaMoto =
        AddPriceTable({{QTime(0, 0), QTime(1, 0), TMoney::FromCents(300)}, {QTime(1, 0), QTime(23, 59, 59), cinco}});
    s.tabelaTipo3 = AddPriceTable({{QTime(0, 0), QTime(23, 59, 59), vinte}});
    s.tabelaPerdido = AddPriceTable({{QTime(0, 0), QTime(23, 59, 59), TMoney::FromCents(5000)}});
    s.produtoConvenio = AddProduct("Convenio");
    s.tabelaConvenio = AddPriceTable(
        {{QTime(0, 0), QTime(0, 10), TMoney(), true}, {QTime(0, 10), QTime(23, 59, 59), cinco}}, s.produtoConvenio);
    ApplySettings(s);
    s.cartaoNumero = "3000000001";
    s.cartao = AddCredential({.numero = s.cartaoNumero});
    return s;
  }

  /// The SYS_PARAMS rows that choose the seed's tables and the exit tolerance (again, after a test
  /// removed or changed them).
  void ApplySettings(const AccessSeed& s) {
    SetParamInt(TZVRParametroGlobal::kParam33D277C0, s.tabelaMoto.toInt());
    SetParamInt(TZVRParametroGlobal::kParam43C0D69E, s.tabelaCarro.toInt());
    SetParamInt(TZVRParametroGlobal::kParam43C1F6B5, s.tabelaTipo3.toInt());
    SetParamInt(TZVRParametroGlobal::kCodCartaoPerdido, s.tabelaPerdido.toInt());
    SetParamBigInt(TZVRParametroGlobal::kParam85E1BC48, s.toleranciaSaida);
  }

  TestDatabase db;
  std::unique_ptr<TestApp> app;
  std::unique_ptr<TZVRParametroGlobal> parametros;

 private:
  void SetParam(const QString& key, const QString& column, const QVariant& value) {
    RemoveParam(key);
    Insert("SYS_PARAMS", "GEN_SYS_PARAMS_ID", {{"MM_PARAM", key}, {column, value}});
  }
};

}  // namespace access_fixture
