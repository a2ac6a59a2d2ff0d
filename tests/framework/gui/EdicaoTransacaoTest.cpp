// The form's transaction when the database refuses its commit or the beginning of the next one, and
// the reads the form starts for itself, which end when they are done.

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include "tests/framework/gui/EdicaoFixture.h"
#include "tests/support/RecusaDoBanco.h"

namespace {

using namespace edicao_fixture;
using Tipo = TBRXGUIBasicoEdicao::TTipo;

/// What a corrected save may take at most: a transaction left open would keep it about 10 s.
constexpr qint64 kSemEsperaMs = 5000;

/// The product form with its items saved with it, and a moment just before a save commits.
class FormComItens : public FormTeste {
 public:
  explicit FormComItens(int tipo)
      : FormTeste(tipo, "FRM_PRODUTO", "T_PRODUTO_TESTE", "GEN_T_PRODUTO_TESTE_ID", {"NM_PRODUTO"}) {
    entrada_.CampoChaveFilho = "ID";
    entrada_.CampoLigacao = "T_PRODUTO_ID";
    entrada_.TabelaOuGerador = "GEN_T_ITEM_TESTE_ID";
    entrada_.AoCarregar = entrada_.AoGravar = entrada_.AoEditar = entrada_.AoCancelar = true;
    entrada_.DataSet = &itens;
  }
  TSQLQuery itens;
  /// Runs once, on the form's transaction, after the record and its items were written and before
  /// the save commits them.
  std::function<void(TSQLTransaction&)> antesDoCommit;

 protected:
  void FormCreate() override {
    FormTeste::FormCreate();
    itens.SetSQL("select * from T_ITEM_TESTE where T_PRODUTO_ID = :cod");
    AdicionarFilho(&entrada_);
  }
  bool HookGravarFilhos1() override {
    if (antesDoCommit) std::exchange(antesDoCommit, nullptr)(*Transacao);
    return true;
  }

 private:
  TBRXFilhoEdicao entrada_;
};

class EdicaoTransacaoTest : public EdicaoTest {
 protected:
  void SetUp() override {
    EdicaoTest::SetUp();
    recusa_do_banco::Preparar(*db_);
    // Firebird sessions opened before the triggers were made do not run them: the form's open anew.
    app_->connection->Connect();
  }

  /// A dialog with a new product, or an existing one in edit, named `nome` with one item, confirmed
  /// while the database refuses what `recusa` arms on the form's transaction just before the commit.
  std::unique_ptr<FormComItens> Confirmado(bool novo, const QString& nome, void (*recusa)(TSQLTransaction&)) {
    mensagens_.Limpar();
    auto form = CriarForm<FormComItens>(Tipo::tpDialogoSimples);
    EXPECT_TRUE(novo ? form->Novo() : form->AlterarRegistro(Produto("Antes")));
    form->show();
    form->edits[0]->selectAll();
    QTest::keyClicks(form->edits[0], nome);
    form->itens.FieldByName("DE_ITEM").SetAsString("item de " + nome);
    form->antesDoCommit = recusa;
    QTest::mouseClick(form->btnConfirmarTelaSimples, Qt::LeftButton);
    EXPECT_FALSE(form->antesDoCommit) << "the refusal was armed";
    return form;
  }
  std::string Itens(const QString& produto) {
    return Scalar("select count(*) from T_ITEM_TESTE where T_PRODUTO_ID = " + produto).toStdString();
  }
};

struct Caso {
  const char* nome;
  bool novo;
  TDataSetState estado;
};
const Caso kCasos[] = {{"Novo", true, TDataSetState::dsInsert}, {"Alterar", false, TDataSetState::dsEdit}};

TEST_P(EdicaoTransacaoTest, ConfirmarWhoseNextTransactionCannotBegin_IsASave_StoredOnce) {
  for (const Caso& caso : kCasos) {
    SCOPED_TRACE(caso.nome);
    auto form = Confirmado(caso.novo, "Gravado", recusa_do_banco::RecusarInicio);
    const QString id = form->qry_Dados->FieldByName("ID").AsString();

    EXPECT_FALSE(form->isVisible()) << "the commit went through: the dialog closes";
    EXPECT_TRUE(mensagens_.Exibidas.empty()) << mensagens_.Textos().join("|").toStdString();
    EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(form->Transacao->Active());
    EXPECT_EQ(OutrosGravam().toStdString(), "");
    EXPECT_FALSE(form->Gravar()) << "nothing is left to store again";
    EXPECT_EQ(Scalar("select count(*) from T_PRODUTO_TESTE where NM_PRODUTO = 'Gravado'"), "1");
    EXPECT_EQ(Itens(id), "1");

    // The form goes on, on a fresh transaction.
    ASSERT_TRUE(form->AlterarRegistro(id));
    form->edits[0]->selectAll();
    QTest::keyClicks(form->edits[0], "Depois");
    EXPECT_TRUE(form->Gravar()) << mensagens_.Textos().join("|").toStdString();
    EXPECT_EQ(Scalar("select NM_PRODUTO from T_PRODUTO_TESTE where ID = " + id), "Depois");
    EXPECT_EQ(Itens(id), "1");
    db_->Exec("delete from T_ITEM_TESTE; delete from T_PRODUTO_TESTE");
  }
}

TEST_P(EdicaoTransacaoTest, ConfirmarRefusedAtItsCommit_KeepsTheRowAsTyped_AndTheCorrectionIsStoredOnceAtOnce) {
  for (const Caso& caso : kCasos) {
    SCOPED_TRACE(caso.nome);
    auto form = Confirmado(caso.novo, "Recusado", recusa_do_banco::RecusarCommit);
    const QString id = form->qry_Dados->FieldByName("ID").AsString();

    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(mensagens_.Exibidas.size(), 1u);
    EXPECT_TRUE(mensagens_.Textos()[0].endsWith("\rVerificar a função Gravar."))
        << mensagens_.Textos()[0].toStdString();
    EXPECT_EQ(form->qry_Dados->State(), caso.estado);
    EXPECT_EQ(form->edits[0]->text(), "Recusado");
    EXPECT_EQ(form->itens.State(), TDataSetState::dsInsert);
    EXPECT_EQ(form->itens.FieldByName("DE_ITEM").AsString(), "item de Recusado");
    EXPECT_FALSE(form->Transacao->Active()) << "the refused transaction was ended";
    EXPECT_EQ(OutrosGravam().toStdString(), "");
    EXPECT_EQ(Scalar("select count(*) from T_PRODUTO_TESTE where NM_PRODUTO = 'Recusado'"), "0");
    EXPECT_EQ(Itens(id), "0");

    form->edits[0]->selectAll();
    QTest::keyClicks(form->edits[0], "Corrigido");
    QElapsedTimer relogio;
    relogio.start();
    QTest::mouseClick(form->btnConfirmarTelaSimples, Qt::LeftButton);

    EXPECT_LT(relogio.elapsed(), kSemEsperaMs);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(mensagens_.Exibidas.size(), 1u) << mensagens_.Textos().join("|").toStdString();
    EXPECT_EQ(Scalar("select NM_PRODUTO from T_PRODUTO_TESTE where ID = " + id), "Corrigido");
    EXPECT_EQ(Scalar("select count(*) from T_PRODUTO_TESTE where NM_PRODUTO = 'Corrigido'"), "1");
    EXPECT_EQ(Itens(id), "1");
    EXPECT_EQ(Scalar("select count(*) from T_ITEM_TESTE where DE_ITEM like 'item de %'"), "1");
    db_->Exec("delete from T_ITEM_TESTE; delete from T_PRODUTO_TESTE");
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EdicaoTransacaoTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

// ---------------------------------------------------------------- reads that end

/// SQLite only: a read left open keeps SQLite from folding its write-ahead log back into the file.
class LeiturasDoFormTest : public EdicaoTest {
 protected:
  /// The log folded back from another process: its answer ("busy|log|checkpointed"), busy 0 when done.
  QString Checkpoint() { return SqliteOutroProcesso(db_->Path(), "PRAGMA wal_checkpoint(TRUNCATE);"); }
};

TEST_P(LeiturasDoFormTest, ARecordLoadedIntoDataControls_LeavesNoReadOpen_WhileTheDialogIsOpen) {
  const QString id = Produto("Com item");
  db_->Exec("insert into T_ITEM_TESTE (ID, T_PRODUTO_ID, DE_ITEM) values (1, " + id + ", 'item')");
  auto form = CriarForm<FormComItens>(Tipo::tpNormal);
  form->show();
  const std::pair<const char*, std::function<bool()>> passos[] = {
      {"search listed", [&] { return form->Pesquisar(); }},
      {"record and items loaded", [&] { return form->CarregarRegistro(id); }},
      {"record in edit, typed",
       [&] {
         const bool alterado = form->Alterar();
         QTest::keyClicks(form->edits[0], " mudado");
         return alterado;
       }},
      {"saved", [&] { return form->Gravar(); }},
  };
  for (const auto& [nome, passo] : passos) {
    SCOPED_TRACE(nome);
    ASSERT_TRUE(passo()) << mensagens_.Textos().join("|").toStdString();
    EXPECT_EQ(OutrosGravam().toStdString(), "");
    const QString checkpoint = Checkpoint();
    EXPECT_TRUE(checkpoint.startsWith("0|")) << checkpoint.toStdString();
  }
  EXPECT_EQ(form->edits[0]->text(), "Com item mudado");
  EXPECT_EQ(Scalar("select NM_PRODUTO from T_PRODUTO_TESTE where ID = " + id), "Com item mudado");
}

INSTANTIATE_TEST_SUITE_P(Kinds, LeiturasDoFormTest, testing::Values(TestDatabase::Kind::SQLite), DatabaseKindName);

}  // namespace
