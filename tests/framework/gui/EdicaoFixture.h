#pragma once

// Small tables edited by test forms of the generic editing form, and their child tables:
//
//   T_PRODUTO_TESTE      keyed by ID from GEN_T_PRODUTO_TESTE_ID, status GEN_SITUACAO_ID, audit columns
//   T_NOTA_TESTE         keyed by HANDLE25, status FL_STATUS, insert audit columns
//   T_ITEM_TESTE         child rows of a product: ID from GEN_T_ITEM_TESTE_ID, T_PRODUTO_ID links them
//   T_ANEXO_TESTE        child rows of a product keyed by HANDLE25
//   T_PEDIDO_TESTE       an order whose trigger stamps NU_VERSAO at each write of it, and whose
//                        VL_TOTAL a trigger of its items keeps (the sum of its active items)
//   T_PEDIDO_ITEM_TESTE  the items of an order: ID from GEN_T_PEDIDO_ITEM_TESTE_ID, T_PEDIDO_ID
//   T_VALOR_TESTE        amounts of 1 to 4 decimals (VL_1 to VL_4), a count, a date, a time and a
//                        date-time, keyed by ID from GEN_T_VALOR_TESTE_ID
//
// Screen FRM_PRODUTO and FRM_NOTA with the functions FN_VER, FN_INCLUIR, FN_ALTERAR and FN_EXCLUIR:
// profile 10 holds them all, profile 20 only FN_VER, profile 30 FN_VER and FN_INCLUIR. The
// logged-in user is 7 of profile 10. The database refuses the product name "Nome recusado", and
// refuses to change or delete the item "preso" of a stored product.

#include <QLineEdit>
#include <QVBoxLayout>

#include "framework/gui/BRXGUIBasicoEdicao.h"
#include "framework/gui/DBEditLink.h"
#include "platform/sql/SqlQuery.h"
#include "tests/support/DatabaseKinds.h"
#include "tests/support/OutrosEscritores.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/gui/MensagensRoteiro.h"
#include "tests/support/gui/TelasFixture.h"

namespace edicao_fixture {

constexpr qint64 kUsuario = 7;
constexpr qint64 kPerfilTotal = 10;
constexpr qint64 kPerfilSoVer = 20;
constexpr qint64 kPerfilInclui = 30;

/// The kiosk's HANDLE25 keys: a 15-character prefix and a 10-digit number from getgenerator, or on
/// SQLite, which has no procedures, from a sequence of the table.
class AppComChaves : public TestApp {
 public:
  using TestApp::TestApp;
  QString GerarID(const QString& tabela) override {
    qint64 numero = 0;
    if (connection->DBType() == dbtSQLite3) {
      numero = connection->GetSequence("HANDLE25_" + tabela).toLongLong();
    } else {
      auto q = connection->NewQuery("select R_ID from GETGENERATOR(:CD, :TB)");
      q->ParamByName("CD").SetAsString("100000000000000");
      q->ParamByName("TB").SetAsString(tabela);
      q->Open();
      numero = q->Fields(0).AsLargeInt();
    }
    return "100000000000000" + QStringLiteral("%1").arg(numero, 10, 10, QChar('0'));
  }
};

/// An editing form over a test table whose fields are edited in line edits on the record page.
class FormTeste : public TBRXGUIBasicoEdicao {
 public:
  FormTeste(int tipo, QString tela, QString tabela, QString gerador, QStringList campos)
      : TBRXGUIBasicoEdicao(tipo), tela_(std::move(tela)), tabela_(std::move(tabela)), gerador_(std::move(gerador)) {
    auto* layout = new QVBoxLayout(tabDadosGeral);
    for (const QString& campo : campos) {
      auto* edit = new QLineEdit(tabDadosGeral);
      edit->setObjectName(campo);
      new TDBEditLink(edit, ds_Dados, campo);
      layout->addWidget(edit);
      edits << edit;
    }
  }
  QString GetTabela() override { return tabela_; }
  QString GetGenerator() override { return gerador_; }
  QString GetValorHandle25() override { return gerador_.isEmpty() ? App()->GerarID(tabela_) : QString(); }

  /// The edit of a column.
  QLineEdit* Edit(const QString& coluna) const {
    for (QLineEdit* edit : edits)
      if (edit->objectName() == coluna) return edit;
    return nullptr;
  }

  QList<QLineEdit*> edits;

 protected:
  void FormCreate() override {
    CodigoTela = tela_;
    CodigoFuncao = "FN_VER";
    CodigoFuncaoIncluir = "FN_INCLUIR";
    CodigoFuncaoAlterar = "FN_ALTERAR";
    CodigoFuncaoExcluir = "FN_EXCLUIR";
    TBRXGUIBasicoEdicao::FormCreate();
    if (gerador_.isEmpty()) CampoChave = "HANDLE25";
  }

 private:
  QString tela_, tabela_, gerador_;
};

inline std::unique_ptr<FormTeste> FormProduto(int tipo = TBRXGUIBasicoEdicao::tpNormal) {
  return CriarForm<FormTeste>(tipo, "FRM_PRODUTO", "T_PRODUTO_TESTE", "GEN_T_PRODUTO_TESTE_ID",
                              QStringList{"NM_PRODUTO", "VL_PRECO"});
}

inline std::unique_ptr<FormTeste> FormNota(int tipo = TBRXGUIBasicoEdicao::tpNormal) {
  return CriarForm<FormTeste>(tipo, "FRM_NOTA", "T_NOTA_TESTE", QString(), QStringList{"DE_NOTA"});
}

/// The tables of the test forms, in the kind's own DDL: SQLite has no generators (its sequences are
/// made at their first use) and names its date-times DATETIME.
inline QString TabelasDeTeste(TestDatabase::Kind kind) {
  const bool firebird = kind == TestDatabase::Kind::Firebird;
  const QString dataHora = firebird ? "timestamp" : "datetime";
  QString ddl =
      "create table T_PRODUTO_TESTE (ID bigint not null primary key, NM_PRODUTO varchar(60) not null, "
      "  VL_PRECO numeric(15,2), GEN_SITUACAO_ID integer, COD_USUARIO_INCLUIU bigint, DT_INCLUIU " +
      dataHora +
      ", "
      "  COD_USUARIO_ALTEROU varchar(20), DT_ALTEROU " +
      dataHora +
      ");"
      "create table T_NOTA_TESTE (HANDLE25 char(25) not null primary key, DE_NOTA varchar(60), "
      "  FL_STATUS smallint, COD_USUARIO_INCLUIU bigint, DT_INCLUIU " +
      dataHora +
      ");"
      "create table T_ITEM_TESTE (ID bigint not null primary key, T_PRODUTO_ID bigint, DE_ITEM varchar(60), "
      "  GEN_SITUACAO_ID integer);"
      "create table T_ANEXO_TESTE (HANDLE25 char(25) not null primary key, T_PRODUTO_ID bigint, "
      "  DE_ANEXO varchar(60));"
      "create table T_PEDIDO_TESTE (ID bigint not null primary key, NM_PEDIDO varchar(60), "
      "  VL_TOTAL numeric(15,2), NU_VERSAO integer, NU_GRAVACOES integer, GEN_SITUACAO_ID integer);"
      "create table T_PEDIDO_ITEM_TESTE (ID bigint not null primary key, T_PEDIDO_ID bigint, "
      "  DE_ITEM varchar(60), VL_ITEM numeric(15,2), NU_GRAVACOES integer, GEN_SITUACAO_ID integer);"
      "create table T_VALOR_TESTE (ID bigint not null primary key, VL_1 numeric(15,1), VL_2 numeric(15,2), "
      "  VL_3 numeric(15,3), VL_4 numeric(15,4), NU_QTDE integer, DT_DIA date, HR_HORA time, DH_MOMENTO " +
      dataHora + ", GEN_SITUACAO_ID integer)";
  if (firebird)
    ddl +=
        ";create generator GEN_T_PRODUTO_TESTE_ID;create generator GEN_T_ITEM_TESTE_ID;"
        "create generator GEN_T_PEDIDO_TESTE_ID;create generator GEN_T_PEDIDO_ITEM_TESTE_ID;"
        "create generator GEN_T_VALOR_TESTE_ID";
  return ddl;
}

/// The triggers of the orders, in the kind's own dialect (one statement each: their bodies hold
/// semicolons). SQLite's triggers cannot change the row being written: they write it again.
inline QStringList GatilhosDosPedidos(TestDatabase::Kind kind) {
  const QString total =
      "update T_PEDIDO_TESTE set VL_TOTAL = (select coalesce(sum(i.VL_ITEM), 0) from T_PEDIDO_ITEM_TESTE i "
      "where i.T_PEDIDO_ID = %1 and i.GEN_SITUACAO_ID = 1) where ID = %1";
  if (kind == TestDatabase::Kind::Firebird)
    return {
        "create trigger T_PEDIDO_CARIMBO for T_PEDIDO_TESTE before insert or update as "
        "begin new.NU_VERSAO = coalesce(old.NU_VERSAO, 0) + 1; end",
        "create trigger T_PEDIDO_TOTAL for T_PEDIDO_ITEM_TESTE after insert or update or delete as begin " +
            total.arg("coalesce(new.T_PEDIDO_ID, old.T_PEDIDO_ID)") + "; end"};
  QStringList gatilhos{
      "create trigger T_PEDIDO_CARIMBO_insert after insert on T_PEDIDO_TESTE "
      "begin update T_PEDIDO_TESTE set NU_VERSAO = 1 where ID = new.ID; end",
      "create trigger T_PEDIDO_CARIMBO_update after update on T_PEDIDO_TESTE "
      "begin update T_PEDIDO_TESTE set NU_VERSAO = coalesce(old.NU_VERSAO, 0) + 1 where ID = new.ID; end"};
  for (const auto& [evento, linha] : {std::pair{"insert", "new"}, {"update", "new"}, {"delete", "old"}})
    gatilhos << QStringLiteral("create trigger T_PEDIDO_TOTAL_%1 after %1 on T_PEDIDO_ITEM_TESTE begin %2; end")
                    .arg(evento, total.arg(QString(linha) + ".T_PEDIDO_ID"));
  return gatilhos;
}

/// A rule of the database that refuses the `eventos` of `tabela` when `condicao` holds, with
/// `mensagem`: a write that fails on the server. One statement each (their bodies hold semicolons).
inline QStringList RegraQueRecusa(TestDatabase::Kind kind, const QString& nome, const QString& tabela,
                                  const QStringList& eventos, const QString& condicao, const QString& mensagem) {
  if (kind == TestDatabase::Kind::Firebird)
    return {QStringLiteral("create exception E_%1 '%2'").arg(nome, mensagem),
            QStringLiteral("create trigger T_%1 for %2 before %3 as begin if (%4) then exception E_%1; end")
                .arg(nome, tabela, eventos.join(" or "), condicao)};
  QStringList regras;
  for (const QString& evento : eventos)
    regras << QStringLiteral("create trigger T_%1_%2 before %2 on %3 when %4 begin select raise(abort, '%5'); end")
                  .arg(nome, evento, tabela, condicao, mensagem);
  return regras;
}

/// The database refuses the product name "Nome recusado" and keeps the item "preso" of a stored
/// product as it is (once the product is gone, the item may go).
inline QStringList RegrasDeRecusa(TestDatabase::Kind kind) {
  return RegraQueRecusa(kind, "PRODUTO_RECUSADO", "T_PRODUTO_TESTE", {"insert", "update"},
                        "new.NM_PRODUTO = 'Nome recusado'", "produto recusado") +
         RegraQueRecusa(
             kind, "ITEM_PRESO", "T_ITEM_TESTE", {"update", "delete"},
             "old.DE_ITEM = 'preso' and exists (select 1 from T_PRODUTO_TESTE p where p.ID = old.T_PRODUTO_ID)",
             "item preso");
}

/// A database of each kind for the suite (made at its first test), the tables emptied before each test.
class EdicaoTest : public testing::TestWithParam<TestDatabase::Kind> {
 protected:
  static std::unique_ptr<TestDatabase> CriarBase(TestDatabase::Kind kind) {
    auto db = std::make_unique<TestDatabase>(kind, "form_edicao");
    db->Exec(TabelasDeTeste(kind));
    auto conn = db->Connect();
    for (const QString& regra : RegrasDeRecusa(kind) + GatilhosDosPedidos(kind)) conn->NewQuery(regra)->ExecSQL();
    using namespace telas_fixture;
    RegistrarPerfil(*conn, kPerfilTotal);
    RegistrarPerfil(*conn, kPerfilSoVer);
    RegistrarPerfil(*conn, kPerfilInclui);
    const QStringList funcoes{"FN_VER", "FN_INCLUIR", "FN_ALTERAR", "FN_EXCLUIR"};
    for (const char* tela : {"FRM_PRODUTO", "FRM_NOTA"}) RegistrarTela(*conn, 1, tela, funcoes, kPerfilTotal, funcoes);
    // The restricted profiles are granted viewing alone, or viewing and including.
    const std::pair<qint64, QString> concessoes[] = {{kPerfilSoVer, "'FN_VER'"},
                                                     {kPerfilInclui, "'FN_VER', 'FN_INCLUIR'"}};
    for (const auto& [perfil, siglas] : concessoes)
      conn->NewQuery(QStringLiteral("insert into SEG_PERFIL_TELA_FUNCAO (ID, SEG_PERFIL_ID, SEG_TELA_FUNCAO_ID, "
                                    "GEN_SITUACAO_ID, FL_LIBERADO) select %1 + f.ID, %2, f.ID, 1, 1 "
                                    "from SEG_TELA_FUNCAO f where f.NM_SIGLA_FUNCAO in (%3)")
                         .arg(perfil * 100)
                         .arg(perfil)
                         .arg(siglas))
          ->ExecSQL();
    return db;
  }
  static void TearDownTestSuite() {
    for (auto& base : bases_) base.reset();
  }

  void SetUp() override {
    std::unique_ptr<TestDatabase>& base = bases_[static_cast<int>(GetParam())];
    if (base == nullptr) base = CriarBase(GetParam());
    db_ = base.get();
    db_->Exec(
        "delete from T_PRODUTO_TESTE; delete from T_ITEM_TESTE; delete from T_ANEXO_TESTE; "
        "delete from T_NOTA_TESTE; delete from T_PEDIDO_ITEM_TESTE; delete from T_PEDIDO_TESTE; "
        "delete from T_VALOR_TESTE");
    app_ = std::make_unique<AppComChaves>(*db_);
    app_->SistemaID = 1;
    app_->Seguranca = &seguranca_;
    telas_fixture::Logar(seguranca_, kUsuario, kPerfilTotal);
  }

  /// Inserts a committed product and returns its ID.
  QString Produto(const QString& nome, const QString& preco = "1.00") {
    const QString id = app_->connection->GetSequence("GEN_T_PRODUTO_TESTE_ID");
    db_->Exec("insert into T_PRODUTO_TESTE (ID, NM_PRODUTO, VL_PRECO, GEN_SITUACAO_ID) values (" + id + ", '" + nome +
              "', " + preco + ", 1)");
    return id;
  }
  QString Scalar(const QString& sql) { return db_->Scalar(sql); }

  /// Other writers beside the form, see OutrosGravam: empty when they wrote their rows.
  QString OutrosGravam() {
    return ::OutrosGravam(*db_, [] {
      return QStringLiteral("insert into T_ITEM_TESTE (ID, DE_ITEM) values (%1, 'de fora')").arg(++linhasDeFora_);
    });
  }

  static inline std::unique_ptr<TestDatabase> bases_[std::size(kDatabaseKinds)];
  static inline TestDatabase* db_ = nullptr;
  std::unique_ptr<AppComChaves> app_;
  TBRXSecSistemaBase seguranca_;
  MensagensRoteiro mensagens_;
  static inline int linhasDeFora_ = 900000;
};

}  // namespace edicao_fixture
