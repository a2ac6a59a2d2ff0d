#include <gtest/gtest.h>

#include <QTest>

#include "platform/Money.h"
#include "tests/framework/gui/EdicaoFixture.h"

namespace {

using namespace edicao_fixture;

class DinheiroTest : public EdicaoTest {};

TEST_P(DinheiroTest, TypedAmount_IsStoredRoundedToItsColumnsDecimals_AsTheFieldShowsIt) {
  struct Caso {
    const char* digitado;
    qint64 centavos;  // VL_PRECO is numeric(15,2)
  };
  const Caso casos[] = {
      {"12,345", 1235}, {"-12,345", -1235}, {"12,344", 1234}, {"0,005", 1}, {"-0,005", -1}, {"1234.5", 123450},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.digitado);
    auto form = FormProduto();
    ASSERT_TRUE(form->Novo());
    const QString id = form->qry_Dados->FieldByName("ID").AsString();
    form->show();
    QTest::keyClicks(form->edits[0], "Com preco");
    QTest::keyClicks(form->edits[1], caso.digitado);
    ASSERT_TRUE(form->Gravar()) << mensagens_.Textos().join("|").toStdString();

    auto preco = app_->connection->NewQuery("select VL_PRECO from T_PRODUTO_TESTE where ID = " + id);
    preco->Open();
    EXPECT_EQ(preco->Fields(0).AsMoney(), TMoney::FromCents(caso.centavos));
    EXPECT_EQ(form->qry_Dados->FieldByName("VL_PRECO").AsMoney(), TMoney::FromCents(caso.centavos))
        << "the record holds what was stored";
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DinheiroTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
