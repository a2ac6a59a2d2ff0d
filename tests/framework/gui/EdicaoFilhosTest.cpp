/*
 * Tests a child dataset saved together with its form's record. A new record's child takes its ID
 * from a generator and its link from the record. The child's key field is recognised by its name.
 * Children load by the record's key and follow the record into insert, edit and cancel, and a
 * logical delete marks each child row. The tests call the form's methods directly and check the
 * stored rows with Scalar, once per database kind.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "framework/gui/DBEditLink.h"
#include "platform/Exception.h"
#include "platform/sql/DataSource.h"
#include "tests/framework/gui/FilhosFixture.h"

namespace {

using namespace edicao_fixture;
using namespace filhos_fixture;

TEST_P(FilhosTest, NewRecord_SavesItsChildWithGeneratorIdLinkAndActiveStatusInTheSameCommit) {
  auto form = Form();
  ASSERT_TRUE(form->Novo());
  ASSERT_EQ(form->itens.State(), TDataSetState::dsInsert) << "the child follows the record into insert";
  const QString produto = form->qry_Dados->FieldByName("ID").AsString();
  form->itens.FieldByName("DE_ITEM").SetAsString("primeiro item");
  QTest::keyClicks(form->edits[0], "Com itens");

  ASSERT_TRUE(form->Gravar()) << mensagens_.Textos().join("|").toStdString();

  const QString item = Scalar("select ID from T_ITEM_TESTE");
  // The item's ID plus one equals the generator's value, so the ID came from GEN_T_ITEM_TESTE_ID;
  // for example, item 5 leaves the sequence reporting 6.
  EXPECT_EQ(item.toLongLong() + 1, app_->connection->GetSequence("GEN_T_ITEM_TESTE_ID").toLongLong());
  EXPECT_EQ(Scalar("select T_PRODUTO_ID || '|' || DE_ITEM || '|' || GEN_SITUACAO_ID from T_ITEM_TESTE"),
            produto + "|primeiro item|1");
}

TEST_P(FilhosTest, ChildKeys_ByKindOfKeyField) {
  struct Caso {
    const char* nome;
    QString chave;
    QString tabela;
    QString descricao;  // the child's column filled in
    bool grava;
  };
  // A HANDLE25 key field gets a generated key and no link value, and the lower-case 'id' case is
  // expected to fail the save.
  const Caso casos[] = {
      {"Handle25", "HANDLE25", "T_ANEXO_TESTE", "DE_ANEXO", true},
      {"IdMinusculo", "id", "T_ITEM_TESTE", "DE_ITEM", false},  // matches neither kind: no key, and ID is required
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TBRXFilhoEdicao entrada = Itens();
    entrada.CampoChaveFilho = caso.chave;
    entrada.TabelaOuGerador = caso.tabela;
    auto form = Form(entrada, caso.tabela);
    mensagens_.Limpar();
    ASSERT_TRUE(form->Novo());
    form->itens.FieldByName(caso.descricao).SetAsString("filho");
    QTest::keyClicks(form->edits[0], caso.nome);
    EXPECT_EQ(form->Gravar(), caso.grava);
    if (caso.grava) {
      // A trimmed length of 25 shows a generated key filling the column.
      EXPECT_EQ(Scalar("select HANDLE25 from T_ANEXO_TESTE").trimmed().size(), 25);
      EXPECT_EQ(Scalar("select count(*) from T_ANEXO_TESTE where T_PRODUTO_ID is null"), "1") << "no link value";
    } else {
      EXPECT_EQ(Scalar(QString("select count(*) from T_PRODUTO_TESTE where NM_PRODUTO = '%1'").arg(caso.nome)), "0")
          << "the record is not committed without its child";
      // Exactly one box is shown, the failed save's.
      ASSERT_EQ(mensagens_.Exibidas.size(), 1u);
      EXPECT_TRUE(mensagens_.Textos()[0].endsWith("\rVerificar a função Gravar."));
    }
  }
}

TEST_P(FilhosTest, LoadingARecord_OpensItsChildrenByTheRecordsKey) {
  const QString produto = Produto("Pai");
  const QString outro = Produto("Outro");
  Item(produto, "a");
  Item(produto, "b");
  Item(outro, "c");
  auto form = Form();

  ASSERT_TRUE(form->CarregarRegistro(produto));
  // The child's parameter cod carries the record's ID, which limits the items to that product: 2,
  // not the 3 stored.
  EXPECT_EQ(form->itens.ParamByName("cod").AsString(), produto);
  EXPECT_EQ(form->itens.RecordCount(), 2);

  // For an ID with no record the child is opened with cod -1, so it is active but empty rather
  // than closed.
  ASSERT_TRUE(form->CarregarRegistro("999999"));
  EXPECT_EQ(form->itens.ParamByName("cod").AsString(), "-1") << "no record: no children";
  EXPECT_TRUE(form->itens.Active());
  EXPECT_TRUE(form->itens.IsEmpty());

  // With ApenasFechar the child is closed when a record loads instead of being reopened.
  form->filho.ApenasFechar = true;
  ASSERT_TRUE(form->CarregarRegistro(produto));
  EXPECT_FALSE(form->itens.Active());
}

TEST_P(FilhosTest, EditAndCancel_TheChildFollowsAndItsChangesAreDiscarded) {
  const QString produto = Produto("Pai");
  Item(produto, "original");
  auto form = Form();
  ASSERT_TRUE(form->AlterarRegistro(produto));
  ASSERT_EQ(form->itens.State(), TDataSetState::dsEdit);
  form->itens.FieldByName("DE_ITEM").SetAsString("mudado");

  ASSERT_TRUE(form->Cancelar());
  EXPECT_EQ(form->itens.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(form->itens.FieldByName("DE_ITEM").AsString(), "original");
  EXPECT_EQ(Scalar("select DE_ITEM from T_ITEM_TESTE"), "original");
}

TEST_P(FilhosTest, EditingARecordWithoutChildren_StoresNoChildNobodyFilledIn) {
  const QString produto = Produto("Sem itens");
  auto form = Form();
  ASSERT_TRUE(form->AlterarRegistro(produto));
  // A record without children puts the child in insert, not edit, ready for a first item.
  ASSERT_EQ(form->itens.State(), TDataSetState::dsInsert);
  QTest::keyClicks(form->edits[0], " mudado");
  // The child's insert row that nobody filled is dropped at save, so no item is stored.
  ASSERT_TRUE(form->Gravar()) << mensagens_.Textos().join("|").toStdString();
  EXPECT_EQ(Scalar("select NM_PRODUTO from T_PRODUTO_TESTE"), "Sem itens mudado");
  EXPECT_EQ(Scalar("select count(*) from T_ITEM_TESTE"), "0");
}

TEST_P(FilhosTest, EditingARecordWithoutChildren_AppendsOneLinkedAtSave) {
  const QString produto = Produto("Sem itens");
  auto form = Form();
  ASSERT_TRUE(form->AlterarRegistro(produto));
  ASSERT_EQ(form->itens.State(), TDataSetState::dsInsert);
  form->itens.FieldByName("DE_ITEM").SetAsString("novo");
  ASSERT_TRUE(form->Gravar());
  EXPECT_EQ(Scalar("select T_PRODUTO_ID || '|' || DE_ITEM from T_ITEM_TESTE"), produto + "|novo");
}

TEST_P(FilhosTest, LogicalDelete_MarksEveryChildRowAndCommitsThemWithTheRecord) {
  const QString produto = Produto("Pai");
  Item(produto, "a");
  Item(produto, "b");
  auto form = Form();
  mensagens_.Respostas = {mrYes};

  ASSERT_TRUE(form->ExcluirRegistro(produto));

  // Marking walks the child from its first row to the end, leaving it at Eof.
  EXPECT_TRUE(form->itens.Eof()) << "left at the end";
  EXPECT_EQ(Scalar("select count(*) from T_ITEM_TESTE where GEN_SITUACAO_ID = 2"), "2");
  EXPECT_EQ(Scalar("select GEN_SITUACAO_ID from T_PRODUTO_TESTE where ID = " + produto), "2");
}

TEST_P(FilhosTest, AChildRowThatCannotBeDeleted_FailsTheDelete_AndLeavesTheChildsControlsWorking) {
  struct Caso {
    const char* nome;
    bool exclusaoLogica;
  };
  const Caso casos[] = {{"Logica", true}, {"Fisica", false}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const QString produto = Produto(caso.nome);
    Item(produto, "a");
    Item(produto, "b");
    TBRXFilhoEdicao entrada = Itens();
    entrada.AoEditar = false;  // the record's own edit leaves the child alone: only the deletion touches it
    auto form = Form(entrada);
    form->ExclusaoLogica = caso.exclusaoLogica;
    // The child refuses to let its rows go, whether marked or deleted.
    const auto recusa = [](TSQLQuery&) { throw Exception("item bloqueado"); };
    form->itens.Events.BeforeEdit = recusa;
    form->itens.Events.BeforeDelete = recusa;
    // A data-aware edit bound to the child shows whether the failed delete re-enabled the child's
    // controls: had they stayed disabled, it would not follow itens.Last().
    TDataSource fonte(&form->itens);
    QLineEdit item;
    new TDBEditLink(&item, &fonte, "DE_ITEM");
    mensagens_.Limpar();
    mensagens_.Respostas = {mrYes};

    EXPECT_FALSE(form->ExcluirRegistro(produto));

    // .mid(1) skips the confirmation answered with mrYes.
    EXPECT_EQ(mensagens_.Textos().mid(1), QStringList{"item bloqueado\rVerificar a função Excluir."});
    EXPECT_FALSE(form->itens.Links.ControlsDisabled());
    form->itens.Last();
    EXPECT_EQ(item.text(), "b") << "the child's control follows its dataset again";
    // For both delete kinds the record and both items keep situation 1.
    EXPECT_EQ(Scalar("select GEN_SITUACAO_ID from T_PRODUTO_TESTE where ID = " + produto), "1");
    EXPECT_EQ(Scalar("select count(*) from T_ITEM_TESTE where T_PRODUTO_ID = " + produto + " and GEN_SITUACAO_ID = 1"),
              "2");
  }
}

// Runs each FilhosTest once per entry of kDatabaseKinds, named by DatabaseKindName.
INSTANTIATE_TEST_SUITE_P(Kinds, FilhosTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
