// Saves that change their own record: the next save compares against the record as the last one left
// it, whatever the database's triggers or the form's own steps wrote in it.
#include <gtest/gtest.h>

#include <utility>

#include <QTest>

#include "platform/Money.h"
#include "tests/framework/gui/FilhosFixture.h"

namespace {

using namespace edicao_fixture;
using namespace filhos_fixture;

inline Registro Pedidos() { return {"T_PEDIDO_TESTE", "GEN_T_PEDIDO_TESTE_ID", {"NM_PEDIDO"}, "T_PEDIDO_ID"}; }

/// The items of an order, following it in every operation.
TBRXFilhoEdicao ItensDoPedido() {
  TBRXFilhoEdicao f = Itens();
  f.CampoLigacao = "T_PEDIDO_ID";
  f.TabelaOuGerador = "GEN_T_PEDIDO_ITEM_TESTE_ID";
  return f;
}

/// The order form with its items; its own step after the record is written, before the items are,
/// counts the saves in the order and in its stored items.
class FormPedido : public FormComFilho {
 public:
  FormPedido() : FormComFilho(ItensDoPedido(), "T_PEDIDO_ITEM_TESTE", Pedidos()) {}
  bool HookGravar1() override {
    const std::pair<const char*, const char*> linhas[] = {{"T_PEDIDO_TESTE", "ID"},
                                                          {"T_PEDIDO_ITEM_TESTE", "T_PEDIDO_ID"}};
    for (const auto& [tabela, pedido] : linhas) {
      TSQLQuery contagem(Transacao->Database(), Transacao.get());
      contagem.SetSQL(QStringLiteral("update %1 set NU_GRAVACOES = coalesce(NU_GRAVACOES, 0) + 1 where %2 = :ID")
                          .arg(tabela, pedido));
      contagem.ParamByName("ID").SetAsString(qry_Dados->FieldByName("ID").AsString());
      contagem.ExecSQL();
    }
    return true;
  }
};

class PedidoTest : public EdicaoTest {
 protected:
  void Renomear(FormTeste& form, const QString& nome) {
    form.edits[0]->selectAll();
    QTest::keyClicks(form.edits[0], nome);
  }
  QString Pedido(const QString& id) {
    return Scalar(
        "select NM_PEDIDO || '|' || cast(VL_TOTAL * 100 as integer) || '|' || NU_GRAVACOES || '|' || "
        "GEN_SITUACAO_ID from T_PEDIDO_TESTE where ID = " +
        id);
  }
};

TEST_P(PedidoTest, ARecordStampedByItsOwnTrigger_IsSavedAgainAndAgain) {
  auto form = CriarForm<FormTeste>(TBRXGUIBasicoEdicao::tpNormal, "FRM_PRODUTO", "T_PEDIDO_TESTE",
                                   "GEN_T_PEDIDO_TESTE_ID", QStringList{"NM_PEDIDO"});
  form->show();
  ASSERT_TRUE(form->Novo());
  const QString id = form->qry_Dados->FieldByName("ID").AsString();
  QTest::keyClicks(form->edits[0], "Pedido");
  ASSERT_TRUE(form->Gravar()) << mensagens_.Textos().join("|").toStdString();

  for (const char* nome : {"Segundo", "Terceiro"}) {
    SCOPED_TRACE(nome);
    ASSERT_TRUE(form->Alterar());
    Renomear(*form, nome);
    EXPECT_TRUE(form->Gravar()) << mensagens_.Textos().join("|").toStdString();
  }
  EXPECT_TRUE(mensagens_.Textos().isEmpty());
  EXPECT_EQ(Scalar("select NM_PEDIDO || '|' || NU_VERSAO from T_PEDIDO_TESTE where ID = " + id), "Terceiro|3");
  EXPECT_EQ(form->qry_Dados->FieldByName("NU_VERSAO").AsInteger(), 3) << "the form holds the stamp as stored";
}

TEST_P(PedidoTest, AnOrderWhoseItemsKeepItsTotal_IsSavedThreeTimesInARow_AndThenDeleted) {
  for (const bool exclusaoLogica : {true, false}) {
    SCOPED_TRACE(exclusaoLogica ? "ExclusaoLogica" : "ExclusaoFisica");
    auto form = CriarForm<FormPedido>();
    form->ExclusaoLogica = exclusaoLogica;
    form->show();
    mensagens_.Limpar();

    // A new order with an item: the item's trigger writes the order's total after the order was written.
    ASSERT_TRUE(form->Novo());
    const QString id = form->qry_Dados->FieldByName("ID").AsString();
    QTest::keyClicks(form->edits[0], "Pedido");
    form->itens.FieldByName("DE_ITEM").SetAsString("item");
    form->itens.FieldByName("VL_ITEM").SetAsMoney(TMoney::FromCents(1000));
    ASSERT_TRUE(form->Gravar()) << mensagens_.Textos().join("|").toStdString();
    EXPECT_EQ(Pedido(id), "Pedido|1000|1|1");

    // Only the order's name.
    ASSERT_TRUE(form->Alterar());
    Renomear(*form, "Renomeado");
    ASSERT_TRUE(form->Gravar()) << mensagens_.Textos().join("|").toStdString();
    EXPECT_EQ(Pedido(id), "Renomeado|1000|2|1");

    // Only the item, which the form's own step changed after it was read.
    ASSERT_TRUE(form->Alterar());
    form->itens.FieldByName("VL_ITEM").SetAsMoney(TMoney::FromCents(2500));
    ASSERT_TRUE(form->Gravar()) << mensagens_.Textos().join("|").toStdString();
    EXPECT_EQ(Pedido(id), "Renomeado|2500|3|1");
    EXPECT_EQ(Scalar("select NU_GRAVACOES from T_PEDIDO_ITEM_TESTE"), "2") << "counted before the item was written";
    EXPECT_EQ(form->qry_Dados->FieldByName("VL_TOTAL").AsMoney(), TMoney::FromCents(2500))
        << "the form holds the order as stored";

    // The items' deletion rewrites the total before the order's own deletion is written.
    mensagens_.Respostas = {mrYes};
    ASSERT_TRUE(form->Excluir()) << mensagens_.Textos().join("|").toStdString();
    EXPECT_EQ(mensagens_.Textos().size(), 1) << "the confirmation alone";
    EXPECT_EQ(Pedido(id), exclusaoLogica ? "Renomeado|0|3|2" : "");
    EXPECT_EQ(Scalar("select count(*) from T_PEDIDO_ITEM_TESTE where GEN_SITUACAO_ID = 1"), "0");
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PedidoTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
