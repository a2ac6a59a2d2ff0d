/*
 * Checks that each failure of the product form's Cancelar, Excluir or save is rolled back before
 * its error box appears, so other writers can reach the database while the operator reads the box.
 * It also checks that the form is then left showing the data as stored. MensagensComEscritores
 * runs a write through the fixture at the moment each error box is displayed and records what that
 * write met. The cases then compare the box texts, the rows read back with Scalar, and the state
 * of the form's datasets. Each test runs once per database kind.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QPushButton>
#include <QTest>

#include "platform/Exception.h"
#include "tests/framework/gui/FilhosFixture.h"

namespace {

using namespace edicao_fixture;
using namespace filhos_fixture;
using Tipo = TBRXGUIBasicoEdicao::TTipo;

/// Answers the boxes as MensagensRoteiro does and, while each error box waits for the operator, lets
/// other writers try the database: what they met is kept, one entry per error box ("" = written).
class MensagensComEscritores : public MensagensRoteiro {
 public:
  explicit MensagensComEscritores(std::function<QString()> escrever) : escrever_(std::move(escrever)) {}
  TModalResult MessageDlg(const TMensagem& mensagem) override {
    // Only error boxes run the write, so the delete confirmation answered with mrYes adds nothing
    // here; one failing operation yields exactly one entry.
    if (mensagem.Tipo == TMsgDlgType::mtError) Escritas << escrever_();
    // Delegating after the write keeps the scripted answers and the recorded texts of the base
    // class, so Textos() still lists this box.
    return MensagensRoteiro::MessageDlg(mensagem);
  }
  // Filled in the order the error boxes appear; an entry other than "" is the text of whatever
  // stopped the concurrent write.
  QStringList Escritas;

 private:
  std::function<QString()> escrever_;
};

/// A product form whose cancel writes a note in the form's transaction and then fails.
class FormCancelamentoAnotado : public FormTeste {
 public:
  FormCancelamentoAnotado()
      : FormTeste(tpNormal, "FRM_PRODUTO", "T_PRODUTO_TESTE", "GEN_T_PRODUTO_TESTE_ID", {"NM_PRODUTO"}) {}
  // Writing through the form's own Transacao before throwing leaves uncommitted work behind, so
  // the test can tell whether the failure path undid it: row 800001 must be absent and the write
  // made during the box must succeed.
  bool HookCancelar1() override {
    TSQLQuery nota(Transacao->Database(), Transacao.get());
    nota.SetSQL("insert into T_ITEM_TESTE (ID, DE_ITEM) values (800001, 'cancelamento')");
    nota.ExecSQL();
    throw Exception("cancelamento recusado");
  }
};

// Reuses the FilhosTest fixture (Form, Produto, Item, Scalar, db_) under its own name so this
// suite gets its own instantiation below.
class FalhasTest : public FilhosTest {};

// ---------------------------------------------------------------- failures roll back before their box

TEST_P(FalhasTest, CancelarFailingAfterAWriteInTheFormsTransaction_RollsBackBeforeTheBox) {
  const QString produto = Produto("Cancelado");
  auto form = CriarForm<FormCancelamentoAnotado>();
  // Captures the fixture so OutrosGravam runs from inside the error box, while the failed Cancelar
  // is still on the stack.
  MensagensComEscritores mensagens([this] { return OutrosGravam(); });
  ASSERT_TRUE(form->AlterarRegistro(produto));

  // Cancelar returns false because HookCancelar1 throws; the exception text becomes the box text
  // with the function's name appended.
  EXPECT_FALSE(form->Cancelar());

  EXPECT_EQ(mensagens.Textos(), QStringList{"cancelamento recusado\rVerificar a função Cancelar."});
  ASSERT_EQ(mensagens.Escritas.size(), 1u);
  EXPECT_EQ(mensagens.Escritas[0], "") << "others write while the box is up";
  // A count of 0 read after Cancelar returned shows that the hook's insert was undone, not left
  // pending or committed.
  EXPECT_EQ(Scalar("select count(*) from T_ITEM_TESTE where ID = 800001"), "0") << "the note was rolled back";
}

TEST_P(FalhasTest, FailedDelete_RollsBackBeforeItsBox_PutsTheRecordAndChildrenBackAsStored_AndALaterSaveAppliesNone) {
  struct Caso {
    const char* nome;
    bool exclusaoLogica;
    const char* segundo;  // "preso" is refused by the database, after the first item was written
  };
  // Crosses the two delete kinds with two refusal points: the database refusing the 'preso' row,
  // and the events below refusing the 'recusado' row. In each case 'primeiro' is handled before
  // the refusal.
  const Caso casos[] = {
      {"LogicaRecusadaNoBanco", true, "preso"},
      {"FisicaRecusadaNoBanco", false, "preso"},
      {"LogicaRecusadaNoDataSet", true, "recusado"},
      {"FisicaRecusadaNoDataSet", false, "recusado"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const QString produto = Produto(caso.nome);
    Item(produto, "primeiro");
    Item(produto, caso.segundo);
    auto form = Form();
    // A logical delete marks rows through an edit and a physical one deletes them, so the same
    // refusal is bound to both BeforeEdit and BeforeDelete.
    form->ExclusaoLogica = caso.exclusaoLogica;
    const auto recusa = [](TSQLQuery& itens) {
      if (itens.FieldByName("DE_ITEM").AsString() == "recusado") throw Exception("item recusado");
    };
    form->itens.Events.BeforeEdit = recusa;
    form->itens.Events.BeforeDelete = recusa;
    MensagensComEscritores mensagens([this] { return OutrosGravam(); });
    // The single mrYes answers the delete confirmation so the delete actually runs.
    mensagens.Respostas = {mrYes};

    EXPECT_FALSE(form->ExcluirRegistro(produto));

    ASSERT_EQ(mensagens.Escritas.size(), 1u) << mensagens.Textos().join("|").toStdString();
    EXPECT_EQ(mensagens.Escritas[0], "") << "others write while the box is up";
    // The error box comes last, after the confirmation.
    const QString caixa = mensagens.Textos().last();
    EXPECT_TRUE(caixa.contains(QStringLiteral("item ") + caso.segundo)) << caixa.toStdString();
    EXPECT_TRUE(caixa.endsWith("\rVerificar a função Excluir."));
    // After the rollback neither dataset holds cached updates. The record and both items still
    // show situation 1, so the marking of 'primeiro' done before the refusal is not kept in memory
    // either.
    EXPECT_FALSE(form->qry_Dados->HasPendingUpdates());
    EXPECT_FALSE(form->itens.HasPendingUpdates());
    EXPECT_EQ(form->qry_Dados->FieldByName("GEN_SITUACAO_ID").AsInteger(), 1);
    ASSERT_EQ(form->itens.RecordCount(), 2) << "the children as stored";
    for (form->itens.First(); !form->itens.Eof(); form->itens.Next())
      EXPECT_EQ(form->itens.FieldByName("GEN_SITUACAO_ID").AsInteger(), 1);

    // The user renames the record: only the new name is saved.
    form->itens.Events = TDataSetEvents();
    // The events were cleared so the save is not refused by the same lambda; the form is shown so
    // the keystrokes reach edits[0].
    form->show();
    ASSERT_TRUE(form->Alterar());
    form->edits[0]->selectAll();
    QTest::keyClicks(form->edits[0], "Renomeado");
    // The save must write only the rename: had the failed delete left 'primeiro' marked in the
    // cache, fewer than 2 items would keep GEN_SITUACAO_ID = 1.
    ASSERT_TRUE(form->Gravar()) << mensagens.Textos().join("|").toStdString();
    EXPECT_EQ(Scalar("select NM_PRODUTO || '|' || GEN_SITUACAO_ID from T_PRODUTO_TESTE where ID = " + produto),
              "Renomeado|1");
    EXPECT_EQ(Scalar("select count(*) from T_ITEM_TESTE where T_PRODUTO_ID = " + produto + " and GEN_SITUACAO_ID = 1"),
              "2");
    form->hide();
  }
}

// ---------------------------------------------------------------- a change saved meanwhile is not overwritten

TEST_P(FalhasTest, ConfirmarOverAChangeSavedMeanwhile_IsRefused_ShowsTheStoredRowUnderWhatWasTyped_ThenSavesIt) {
  struct Caso {
    const char* nome;
    const char* mudanca;       // what another user saved after the form read the row
    const char* precoExibido;  // the price the form shows after the refusal: the stored one
    const char* gravado;       // the row after the second Confirmar
  };
  const Caso casos[] = {
      {"AColunaDigitada", "NM_PRODUTO = 'Do outro'", "1,00", "Digitado|100"},
      {"OutraColuna", "VL_PRECO = 7", "7,00", "Digitado|700"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const QString id = Produto("Lido", "1.00");
    auto form = FormProduto(Tipo::tpDialogoSimples);
    ASSERT_TRUE(form->AlterarRegistro(id));
    form->show();
    // The other user's update goes through db_ after AlterarRegistro read the row, making the
    // form's copy stale.
    db_->Exec(QStringLiteral("update T_PRODUTO_TESTE set %1 where ID = %2").arg(caso.mudanca, id));
    // Takes a snapshot of the only row in cents after the other user's change. For example,
    // OutraColuna gives 'Lido|700' and AColunaDigitada gives 'Do outro|100'.
    const QString outro = Scalar("select NM_PRODUTO || '|' || cast(VL_PRECO * 100 as integer) from T_PRODUTO_TESTE");
    form->edits[0]->selectAll();
    QTest::keyClicks(form->edits[0], "Digitado");
    mensagens_.Limpar();

    // The first confirm is refused with ERecordChanged, and the dialog stays open in dsEdit.
    QTest::mouseClick(form->btnConfirmarTelaSimples, Qt::LeftButton);

    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(mensagens_.Textos(), QStringList{ERecordChanged().Message() + "\rVerificar a função Gravar."});
    EXPECT_EQ(Scalar("select NM_PRODUTO || '|' || cast(VL_PRECO * 100 as integer) from T_PRODUTO_TESTE"), outro)
        << "the other user's change stands";
    EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsEdit);
    EXPECT_EQ(form->edits[0]->text(), "Digitado");
    // The refusal reloads the stored price (7,00 in OutraColuna) but keeps the typed name, so the
    // second confirm writes Digitado over the refreshed row: 'Digitado|700'.
    EXPECT_EQ(form->edits[1]->text(), caso.precoExibido);

    QTest::mouseClick(form->btnConfirmarTelaSimples, Qt::LeftButton);

    EXPECT_FALSE(form->isVisible());
    // Still one box, because the second confirm raised none.
    EXPECT_EQ(mensagens_.Exibidas.size(), 1u) << mensagens_.Textos().join("|").toStdString();
    EXPECT_EQ(Scalar("select NM_PRODUTO || '|' || cast(VL_PRECO * 100 as integer) from T_PRODUTO_TESTE"), caso.gravado);
    // Empties the table so the next case's selects without a WHERE see a single row.
    db_->Exec("delete from T_PRODUTO_TESTE");
  }
}

TEST_P(FalhasTest, LogicalDeleteOverAChangeSavedMeanwhile_IsRefused_AndShowsTheStoredRecord) {
  const QString id = Produto("Lido");
  auto form = FormProduto();
  ASSERT_TRUE(form->CarregarRegistro(id));
  db_->Exec("update T_PRODUTO_TESTE set NM_PRODUTO = 'Do outro' where ID = " + id);
  mensagens_.Respostas = {mrYes};

  EXPECT_FALSE(form->Excluir());

  // .mid(1) skips the confirmation answered with mrYes.
  EXPECT_EQ(mensagens_.Textos().mid(1), QStringList{ERecordChanged().Message() + "\rVerificar a função Excluir."});
  // Situation 1 means the logical delete wrote nothing over the other user's name.
  EXPECT_EQ(Scalar("select NM_PRODUTO || '|' || GEN_SITUACAO_ID from T_PRODUTO_TESTE"), "Do outro|1");
  EXPECT_EQ(form->qry_Dados->FieldByName("NM_PRODUTO").AsString(), "Do outro");
  EXPECT_EQ(form->edits[0]->text(), "Do outro");
}

TEST_P(FalhasTest, PhysicalDeleteOverAChangeSavedMeanwhile_DeletesNothing_AndShowsTheRecordAsStored) {
  struct Caso {
    const char* nome;
    const char* mudanca;    // what another user saved after the form read the record and its items
    bool depoisDeCancelar;  // the form went into edit and cancelled before deleting (a new transaction)
  };
  // registro and filho are later compared by pointer to choose the expected name and items.
  const char* registro = "update T_PRODUTO_TESTE set NM_PRODUTO = 'Do outro' where ID = %1";
  const char* filho = "update T_ITEM_TESTE set DE_ITEM = 'do outro' where DE_ITEM = 'segundo' and T_PRODUTO_ID = %1";
  const Caso casos[] = {
      {"RegistroAoExcluir", registro, false},
      {"RegistroDepoisDeAlterarECancelar", registro, true},
      {"FilhoAoExcluir", filho, false},
      {"FilhoDepoisDeAlterarECancelar", filho, true},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const QString produto = Produto("Lido");
    Item(produto, "primeiro");
    Item(produto, "segundo");
    auto form = Form();
    form->ExclusaoLogica = false;
    ASSERT_TRUE(form->CarregarRegistro(produto));
    db_->Exec(QString(caso.mudanca).arg(produto));
    // Alterar followed by Cancelar ends one transaction and starts another before the delete, so
    // the stale-row check must hold across that boundary.
    if (caso.depoisDeCancelar) {
      ASSERT_TRUE(form->Alterar());
      ASSERT_TRUE(form->Cancelar());
    }
    mensagens_.Limpar();
    mensagens_.Respostas = {mrYes};

    EXPECT_FALSE(form->Excluir());

    EXPECT_EQ(mensagens_.Textos().mid(1), QStringList{ERecordChanged().Message() + "\rVerificar a função Excluir."});
    const QString guardado = Scalar("select NM_PRODUTO from T_PRODUTO_TESTE where ID = " + produto);
    // Only the RegistroAoExcluir-style cases changed the name; the child cases keep 'Lido'.
    EXPECT_EQ(guardado, caso.mudanca == registro ? "Do outro" : "Lido") << "the record is not deleted";
    EXPECT_EQ(Scalar("select count(*) from T_ITEM_TESTE where T_PRODUTO_ID = " + produto), "2")
        << "nor any of its items";
    EXPECT_EQ(form->edits[0]->text(), guardado);
    QStringList itens;
    for (form->itens.First(); !form->itens.Eof(); form->itens.Next())
      itens << form->itens.FieldByName("DE_ITEM").AsString();
    // The items come back in load order, with 'segundo' replaced only when the other user changed
    // it.
    EXPECT_EQ(itens, (QStringList{"primeiro", caso.mudanca == filho ? "do outro" : "segundo"}));
    EXPECT_FALSE(form->qry_Dados->HasPendingUpdates());
    EXPECT_FALSE(form->itens.HasPendingUpdates());
  }
}

// Runs each FalhasTest once per entry of kDatabaseKinds, named by DatabaseKindName.
INSTANTIATE_TEST_SUITE_P(Kinds, FalhasTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
