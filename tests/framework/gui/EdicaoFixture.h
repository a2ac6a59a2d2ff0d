#pragma once

// Two small tables edited by test forms of the generic editing form, and a child table:
//
//   T_PRODUTO_TESTE  keyed by ID from GEN_T_PRODUTO_TESTE_ID, status GEN_SITUACAO_ID, audit columns
//   T_NOTA_TESTE     keyed by HANDLE25, status FL_STATUS, insert audit columns
//   T_ITEM_TESTE     child rows of a product: ID from GEN_T_ITEM_TESTE_ID, T_PRODUTO_ID links them
//   T_ANEXO_TESTE    child rows of a product keyed by HANDLE25
//
// Screen FRM_PRODUTO and FRM_NOTA with the functions FN_VER, FN_INCLUIR, FN_ALTERAR and FN_EXCLUIR:
// profile 10 holds them all, profile 20 only FN_VER. The logged-in user is 7 of profile 10.

#include <QLineEdit>
#include <QVBoxLayout>

#include "framework/gui/BRXGUIBasicoEdicao.h"
#include "framework/gui/DBEditLink.h"
#include "platform/sql/SqlQuery.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/gui/MensagensRoteiro.h"
#include "tests/support/gui/TelasFixture.h"

namespace edicao_fixture {

constexpr qint64 kUsuario = 7;
constexpr qint64 kPerfilTotal = 10;
constexpr qint64 kPerfilSoVer = 20;

/// The kiosk's HANDLE25 keys: a 15-character prefix and a 10-digit number from getgenerator.
class AppComChaves : public TestApp {
 public:
  using TestApp::TestApp;
  QString GerarID(const QString& tabela) override {
    auto q = connection->NewQuery("select R_ID from GETGENERATOR(:CD, :TB)");
    q->ParamByName("CD").SetAsString("100000000000000");
    q->ParamByName("TB").SetAsString(tabela);
    q->Open();
    return "100000000000000" + QStringLiteral("%1").arg(q->Fields(0).AsLargeInt(), 10, 10, QChar('0'));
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

/// One Firebird database for the suite, the tables emptied before each test.
class EdicaoTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = new TestDatabase(TestDatabase::Kind::Firebird, "form_edicao");
    db_->Exec(
        "create table T_PRODUTO_TESTE (ID bigint not null primary key, NM_PRODUTO varchar(60) not null, "
        "  VL_PRECO numeric(15,2), GEN_SITUACAO_ID integer, COD_USUARIO_INCLUIU bigint, DT_INCLUIU timestamp, "
        "  COD_USUARIO_ALTEROU varchar(20), DT_ALTEROU timestamp);"
        "create generator GEN_T_PRODUTO_TESTE_ID;"
        "create table T_NOTA_TESTE (HANDLE25 char(25) not null primary key, DE_NOTA varchar(60), "
        "  FL_STATUS smallint, COD_USUARIO_INCLUIU bigint, DT_INCLUIU timestamp);"
        "create table T_ITEM_TESTE (ID bigint not null primary key, T_PRODUTO_ID bigint, DE_ITEM varchar(60), "
        "  GEN_SITUACAO_ID integer);"
        "create generator GEN_T_ITEM_TESTE_ID;"
        "create table T_ANEXO_TESTE (HANDLE25 char(25) not null primary key, T_PRODUTO_ID bigint, "
        "  DE_ANEXO varchar(60))");
    auto conn = db_->Connect();
    using namespace telas_fixture;
    RegistrarPerfil(*conn, kPerfilTotal);
    RegistrarPerfil(*conn, kPerfilSoVer);
    const QStringList funcoes{"FN_VER", "FN_INCLUIR", "FN_ALTERAR", "FN_EXCLUIR"};
    for (const char* tela : {"FRM_PRODUTO", "FRM_NOTA"}) RegistrarTela(*conn, 1, tela, funcoes, kPerfilTotal, funcoes);
    // The restricted profile is granted viewing alone.
    conn->NewQuery(
            "insert into SEG_PERFIL_TELA_FUNCAO (ID, SEG_PERFIL_ID, SEG_TELA_FUNCAO_ID, GEN_SITUACAO_ID, FL_LIBERADO) "
            "select 1000 + f.ID, 20, f.ID, 1, 1 from SEG_TELA_FUNCAO f where f.NM_SIGLA_FUNCAO = 'FN_VER'")
        ->ExecSQL();
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }

  void SetUp() override {
    db_->Exec("delete from T_ITEM_TESTE; delete from T_ANEXO_TESTE; delete from T_PRODUTO_TESTE; "
              "delete from T_NOTA_TESTE");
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

  static TestDatabase* db_;
  std::unique_ptr<AppComChaves> app_;
  TBRXSecSistemaBase seguranca_;
  MensagensRoteiro mensagens_;
};
inline TestDatabase* EdicaoTest::db_ = nullptr;

}  // namespace edicao_fixture
