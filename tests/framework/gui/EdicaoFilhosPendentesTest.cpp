// A save writes every pending change of the children saved with the record, whatever the operator did
// in their grid before confirming; a save refused over rows changed or deleted meanwhile reads every
// row it checks again, so that the next confirm goes through.
#include <gtest/gtest.h>

#include <functional>

#include <QTest>

#include "tests/domain/QStringPrint.h"
#include "tests/framework/gui/FilhosFixture.h"
#include "tests/support/gui/JanelaAtiva.h"

namespace {

using namespace edicao_fixture;
using namespace filhos_fixture;

// Adds two helpers to the FilhosTest fixture: one reads the stored name, the other puts a product
// with two items in edit.
class FilhosPendentesTest : public FilhosTest {
 protected:
  /// What a form sets in each new item as it is added: its defaults, not the operator's typing.
  static void PadroesDoItem(TSQLQuery& itens) { itens.FieldByName("GEN_SITUACAO_ID").SetAsInteger(1); }
  // Reads the table directly, not the form's datasets, so the result reflects the database rather
  // than the form's cache.
  QString NomeGuardado(const QString& produto) {
    return Scalar("select NM_PRODUTO from T_PRODUTO_TESTE where ID = " + produto);
  }
  /// A stored product with the items "a" and "b", in edit on the shown form.
  QString EmEdicao(FormComFilho& form) {
    // The items are inserted before AlterarRegistro so the form reads both when it opens the
    // children.
    const QString produto = Produto("Lido");
    Item(produto, "a");
    Item(produto, "b");
    EXPECT_TRUE(ExibirAtiva(form));
    EXPECT_TRUE(form.AlterarRegistro(produto));
    return produto;
  }
};

TEST_P(FilhosPendentesTest, EveryPendingChangeOfTheChildren_IsStoredByTheToolbarsSave_AndNothingStaysPending) {
  struct Caso {
    const char* nome;
    bool novo;  // a new product, else the stored one with the items "a" and "b" in edit
    std::function<void(FormComFilho&)> passos;
    QStringList itens;  // the product's items once saved
  };
  // Each case leaves a different child row current or pending when Gravar is clicked: a changed
  // row left for another, a removed row, or a new row typed or left blank. The last kind includes
  // a new row holding only its OnNewRecord defaults; the blank ones must not be stored.
  const Caso casos[] = {
      {"UmItemMudado_DepoisOutroEscolhido", false,
       [](FormComFilho& form) {
         EscolherItem(form, 0);
         Digitar(form.editItem, "a mudado");
         EscolherItem(form, 1);
       },
       {"a mudado|1", "b|1"}},
      {"UmItemRemovido", false,
       [](FormComFilho& form) {
         EscolherItem(form, 0);
         QTest::mouseClick(form.btnExcluirItem, Qt::LeftButton);
       },
       {"b|1"}},
      {"UmItemNovo_DepoisOutroEscolhido", false,
       [](FormComFilho& form) {
         QTest::mouseClick(form.btnIncluirItem, Qt::LeftButton);
         Digitar(form.editItem, "c");
         EscolherItem(form, 1);
       },
       {"a|1", "b|1", "c|1"}},
      {"UmItemNovoDeixadoEmBranco", false,
       [](FormComFilho& form) {
         // A new item left untouched before moving to another row must not become a stored row.
         QTest::mouseClick(form.btnIncluirItem, Qt::LeftButton);
         EscolherItem(form, 1);
       },
       {"a|1", "b|1"}},
      {"UmItemNovoSoComOsPadroesDoEventoDeNovaLinha", false,
       [](FormComFilho& form) {
         // OnNewRecord fills GEN_SITUACAO_ID, so the new row is not empty yet holds nothing typed;
         // the expected items show it is still not stored.
         form.itens.Events.OnNewRecord = PadroesDoItem;
         QTest::mouseClick(form.btnIncluirItem, Qt::LeftButton);
         EscolherItem(form, 1);
       },
       {"a|1", "b|1"}},
      {"UmItemNovoComOsPadroes_Digitado", false,
       [](FormComFilho& form) {
         form.itens.Events.OnNewRecord = PadroesDoItem;
         QTest::mouseClick(form.btnIncluirItem, Qt::LeftButton);
         Digitar(form.editItem, "c");
         EscolherItem(form, 1);
       },
       {"a|1", "b|1", "c|1"}},
      {"NenhumItemDigitadoNumProdutoNovo", true, [](FormComFilho&) {}, {}},
      {"DoisItensNovosNumProdutoNovo", true,
       [](FormComFilho& form) {
         // In a new product the child is already in insert, so the first typing fills an item
         // without clicking Incluir.
         Digitar(form.editItem, "primeiro");
         QTest::mouseClick(form.btnIncluirItem, Qt::LeftButton);
         Digitar(form.editItem, "segundo");
       },
       {"primeiro|1", "segundo|1"}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    auto form = Form();
    QString produto;
    // A new product's ID is read right after Novo so its items can be queried after the save.
    if (caso.novo) {
      ASSERT_TRUE(ExibirAtiva(*form));
      ASSERT_TRUE(form->Novo());
      produto = form->qry_Dados->FieldByName("ID").AsString();
    } else {
      produto = EmEdicao(*form);
    }
    caso.passos(*form);
    Digitar(form->edits[0], "Gravado");
    mensagens_.Limpar();

    QTest::mouseClick(form->btnGravar, Qt::LeftButton);

    EXPECT_EQ(mensagens_.Textos(), QStringList()) << "no box";
    EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(NomeGuardado(produto), "Gravado");
    EXPECT_EQ(ItensGuardados(produto), caso.itens);
    EXPECT_FALSE(form->itens.HasPendingUpdates()) << "nothing left to store";
    // The row count matching the stored items shows no dropped or leftover row in the dataset.
    EXPECT_EQ(form->itens.RecordCount(), caso.itens.size());
  }
}

TEST_P(FilhosPendentesTest, AChildWhosePendingChangesCannotBeWritten_FailsTheSave_AndNothingIsStored) {
  auto form = Form();
  const QString produto = Produto("Lido");
  Item(produto, "preso");  // the database refuses to change or delete it while its product exists
  Item(produto, "b");
  ASSERT_TRUE(ExibirAtiva(*form));
  ASSERT_TRUE(form->AlterarRegistro(produto));
  // Changing 'b' first and then removing 'preso' gives the save one update that could succeed and
  // one the database refuses.
  EscolherItem(*form, 1);
  Digitar(form->editItem, "b mudado");
  EscolherItem(*form, 0);
  QTest::mouseClick(form->btnExcluirItem, Qt::LeftButton);
  Digitar(form->edits[0], "Gravado");
  mensagens_.Limpar();

  QTest::mouseClick(form->btnGravar, Qt::LeftButton);

  ASSERT_EQ(mensagens_.Exibidas.size(), 1u);
  EXPECT_TRUE(mensagens_.Textos()[0].contains("item preso")) << mensagens_.Textos()[0].toStdString();
  // Neither the name nor 'b mudado' was stored and 'preso' remains, so the refusal undid the whole
  // save.
  EXPECT_EQ(NomeGuardado(produto), "Lido");
  EXPECT_EQ(ItensGuardados(produto), (QStringList{"b|1", "preso|1"}));
  EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsEdit) << "left as typed, for correction";
}

TEST_P(FilhosPendentesTest, ASaveRefusedOverChildRowsChangedOrDeletedMeanwhile_IsRefusedOnce_ThenSavesTheRest) {
  struct Caso {
    const char* nome;
    std::function<void(FormComFilho&)> passos;  // the operator's change of the items
    const char* mudanca;                        // what another user saved meanwhile (%1: the product)
    QStringList itens;                          // the product's items once the second confirm saved
  };
  const auto removerB = [](FormComFilho& form) {
    EscolherItem(form, 1);
    QTest::mouseClick(form.btnExcluirItem, Qt::LeftButton);
  };
  // Each case pairs the operator's pending change of an item with another user's change or delete
  // of that same row, so the save's check finds the row different or gone.
  const Caso casos[] = {
      {"ItemRemovido_MudadoPorOutro", removerB,
       "update T_ITEM_TESTE set DE_ITEM = 'b do outro' where DE_ITEM = 'b' and T_PRODUTO_ID = %1", {"a|1"}},
      {"ItemRemovido_ExcluidoPorOutro", removerB, "delete from T_ITEM_TESTE where DE_ITEM = 'b' and T_PRODUTO_ID = %1",
       {"a|1"}},
      {"ItemMudado_ExcluidoPorOutro",
       [](FormComFilho& form) {
         EscolherItem(form, 0);
         Digitar(form.editItem, "a mudado");
         EscolherItem(form, 1);
       },
       "delete from T_ITEM_TESTE where DE_ITEM = 'a' and T_PRODUTO_ID = %1", {"b|1"}},
      {"ItemEmEdicao_ExcluidoPorOutro",
       [](FormComFilho& form) {
         EscolherItem(form, 0);
         Digitar(form.editItem, "a mudado");
       },
       "delete from T_ITEM_TESTE where DE_ITEM = 'a' and T_PRODUTO_ID = %1", {"b|1"}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    auto form = Form();
    const QString produto = EmEdicao(*form);
    caso.passos(*form);
    Digitar(form->edits[0], "Gravado");
    // Runs after the operator's changes and before Gravar, so the form's cached rows are stale
    // when it saves.
    db_->Exec(QString(caso.mudanca).arg(produto));
    mensagens_.Limpar();

    QTest::mouseClick(form->btnGravar, Qt::LeftButton);

    EXPECT_EQ(mensagens_.Textos(), QStringList{ERecordChanged().Message() + "\rVerificar a função Gravar."});
    EXPECT_EQ(NomeGuardado(produto), "Lido") << "nothing written";
    EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsEdit);
    EXPECT_EQ(form->edits[0]->text(), "Gravado");

    // The refused save reread the rows it checked, so this click goes through. The other user's
    // delete stands over the operator's change of that row, while the operator's removal still
    // removes a row the other user changed.
    QTest::mouseClick(form->btnGravar, Qt::LeftButton);

    // Exibidas still holds only the first box.
    EXPECT_EQ(mensagens_.Exibidas.size(), 1u) << mensagens_.Textos().join("|").toStdString();
    EXPECT_EQ(NomeGuardado(produto), "Gravado");
    EXPECT_EQ(ItensGuardados(produto), caso.itens);
    EXPECT_FALSE(form->itens.HasPendingUpdates());
  }
}

TEST_P(FilhosPendentesTest, ASaveOverARecordDeletedMeanwhile_SaysSo_WritesNothing_AndLeavesTheEdit) {
  auto form = Form();
  const QString produto = EmEdicao(*form);
  EscolherItem(*form, 0);
  Digitar(form->editItem, "a mudado");
  Digitar(form->edits[0], "Gravado");
  // Only the product is deleted; its items stay, as the check of the stored items confirms.
  db_->Exec("delete from T_PRODUTO_TESTE where ID = " + produto);
  mensagens_.Limpar();

  QTest::mouseClick(form->btnGravar, Qt::LeftButton);

  EXPECT_EQ(mensagens_.Textos(),
            QStringList{"O registro não existe mais: foi excluído por outro usuário depois de lido; nada foi "
                        "gravado.\rVerificar a função Gravar."});
  // A count of 0 shows the form did not insert again the row its update missed.
  EXPECT_EQ(Scalar("select count(*) from T_PRODUTO_TESTE"), "0") << "not written back";
  EXPECT_EQ(ItensGuardados(produto), (QStringList{"a|1", "b|1"}));
  // The form leaves the edit with an empty record and no pending child updates, which is why the
  // next Gravar has nothing to save.
  EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsBrowse);
  EXPECT_TRUE(form->qry_Dados->IsEmpty());
  EXPECT_FALSE(form->itens.HasPendingUpdates());
  EXPECT_EQ(form->itens.State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(form->pnlEdit->isVisibleTo(form.get())) << "the buttons of a form at rest";
  EXPECT_EQ(form->edits[0]->text(), "");

  mensagens_.Limpar();
  EXPECT_FALSE(form->Gravar()) << "nothing left to save";
  EXPECT_TRUE(mensagens_.Textos().isEmpty());
}

// Runs each FilhosPendentesTest once per entry of kDatabaseKinds.
INSTANTIATE_TEST_SUITE_P(Kinds, FilhosPendentesTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
