/*
 * Tests how an amount typed into an edit of the editing form is rounded, stored, shown and
 * refused, once for each database kind. The text is rounded once to the decimals of its column,
 * half away from zero, and a comma or a dot is accepted as the decimal mark. A rounded amount that
 * exceeds the range is refused like any text that is not a number: the field stays null, and the
 * edit keeps the text and the focus. A save through the toolbar judges the text still in the edit
 * and refuses it with the save's own message.
 */
#include <gtest/gtest.h>

#include <string>

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <QToolButton>

#include "platform/Money.h"
#include "tests/framework/gui/EdicaoFixture.h"
#include "tests/support/gui/JanelaAtiva.h"

namespace {

using namespace edicao_fixture;

class DinheiroTest : public EdicaoTest {};

TEST_P(DinheiroTest, TypedAmount_IsStoredRoundedToItsColumnsDecimals_AsTheFieldShowsIt) {
  struct Caso {
    const char* digitado;
    // Half-cents round away from zero: 12,345 gives 1235 and -12,345 gives -1235, while 0,005
    // gives 1 cent.
    qint64 centavos;  // VL_PRECO is numeric(15,2)
  };
  const Caso casos[] = {
      {"12,345", 1235}, {"-12,345", -1235}, {"12,344", 1234}, {"0,005", 1}, {"-0,005", -1}, {"1234.5", 123450},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.digitado);
    auto form = FormProduto();
    ASSERT_TRUE(form->Novo());
    // Read before saving, to find the new row again afterwards.
    const QString id = form->qry_Dados->FieldByName("ID").AsString();
    form->show();
    QTest::keyClicks(form->edits[0], "Com preco");
    QTest::keyClicks(form->edits[1], caso.digitado);
    ASSERT_TRUE(form->Gravar()) << mensagens_.Textos().join("|").toStdString();

    auto preco = app_->connection->NewQuery("select VL_PRECO from T_PRODUTO_TESTE where ID = " + id);
    preco->Open();
    EXPECT_EQ(preco->Fields(0).AsMoney(), TMoney::FromCents(caso.centavos));
    // After the save the record holds the rounded amount, so it matches the database.
    EXPECT_EQ(form->qry_Dados->FieldByName("VL_PRECO").AsMoney(), TMoney::FromCents(caso.centavos))
        << "the record holds what was stored";
  }
}

/// A form over T_VALOR_TESTE with one edit for each of its amounts, of 1 to 4 decimals.
std::unique_ptr<FormTeste> FormValores() {
  return CriarForm<FormTeste>(TBRXGUIBasicoEdicao::tpNormal, "FRM_PRODUTO", "T_VALOR_TESTE", "GEN_T_VALOR_TESTE_ID",
                              QStringList{"VL_1", "VL_2", "VL_3", "VL_4"});
}

TEST_P(DinheiroTest, TypedAmount_IsRoundedOnceFromTheTextAsTyped_ToItsColumn_AndShownAsStored) {
  struct Caso {
    const char* coluna;
    const char* digitado;
    const char* guardado;  // the stored amount
    const char* exibido;   // what the edit shows once saved
  };
  // Each text is rounded straight to the column: 12,34499 at 2 decimals is 12,34 and never 12,345
  // then 12,35. Likewise 1,0005 at 3 decimals is 1,001, and -2,45 at 1 decimal is -2,5. The edit
  // then shows every decimal of the column, such as 0,5000.
  const Caso casos[] = {
      {"VL_2", "12,34499", "12.34", "12,34"},
      {"VL_2", "0,00499", "0", "0,00"},
      {"VL_2", "-12,345", "-12.35", "-12,35"},
      {"VL_2", "1234.5", "1234.5", "1234,50"},
      {"VL_3", "1,00049", "1", "1,000"},
      {"VL_3", "1,0005", "1.001", "1,001"},
      {"VL_3", "-7,12349", "-7.123", "-7,123"},
      {"VL_4", "1,000049999", "1", "1,0000"},
      {"VL_4", "-1,00005", "-1.0001", "-1,0001"},
      {"VL_4", "0,5", "0.5", "0,5000"},
      {"VL_1", "2,449", "2.4", "2,4"},
      {"VL_1", "-2,45", "-2.5", "-2,5"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.coluna) + " " + caso.digitado);
    auto form = FormValores();
    ASSERT_TRUE(form->Novo());
    const QString id = form->qry_Dados->FieldByName("ID").AsString();
    form->show();
    QLineEdit* edit = form->Edit(caso.coluna);
    QTest::keyClicks(edit, caso.digitado);
    ASSERT_TRUE(form->Gravar()) << mensagens_.Textos().join("|").toStdString();

    auto guardado =
        app_->connection->NewQuery(QStringLiteral("select %1 from T_VALOR_TESTE where ID = %2").arg(caso.coluna, id));
    guardado->Open();
    EXPECT_EQ(guardado->Fields(0).AsMoney(), TMoney::Parse(caso.guardado));
    // The edit shows the stored amount in the column's format, not the text as typed.
    EXPECT_EQ(edit->text(), caso.exibido);
  }
}

TEST_P(DinheiroTest, AnAmountThatNoLongerFitsOnceRoundedToItsColumn_IsRefusedAsNoAmount_NeverWrapped) {
  struct Caso {
    const char* coluna;
    const char* digitado;
    const char* valor;  // the field's amount; empty: refused, the field keeps no value
  };
  // In each pair the first text rounds past the largest amount the column can hold, for example
  // ",56" at 1 decimal rounds up to ",6", and is refused. The second text rounds down to an amount
  // that still fits, for example ",54" to ",5".
  const Caso casos[] = {
      {"VL_1", "922337203685477,56", ""},    {"VL_1", "922337203685477,54", "922337203685477.5"},
      {"VL_2", "922337203685477,585", ""},   {"VL_2", "-922337203685477,584", "-922337203685477.58"},
      {"VL_3", "-922337203685477,5805", ""}, {"VL_3", "922337203685477,58049", "922337203685477.58"},
      {"VL_4", "922337203685477,5808", ""},  {"VL_4", "922337203685477,58074", "922337203685477.5807"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.coluna) + " " + caso.digitado);
    auto form = FormValores();
    ASSERT_TRUE(form->Novo());
    ASSERT_TRUE(ExibirAtiva(*form));
    QLineEdit* edit = form->Edit(caso.coluna);
    edit->setFocus();
    mensagens_.Limpar();
    // setText puts the whole text in at once; the Tab then leaves the edit and makes the link
    // judge it.
    edit->setText(caso.digitado);
    QTest::keyClick(edit, Qt::Key_Tab);  // leaves the edit: a text that is no amount is reported

    TField& campo = form->qry_Dados->FieldByName(caso.coluna);
    if (QString(caso.valor).isEmpty()) {
      EXPECT_EQ(mensagens_.Textos(), QStringList{QStringLiteral("\"%1\" is not a valid number").arg(caso.digitado)});
      EXPECT_TRUE(campo.IsNull()) << campo.AsString().toStdString();
      EXPECT_EQ(edit->text(), caso.digitado) << "kept for correction";
      EXPECT_TRUE(edit->hasFocus());
    } else {
      EXPECT_TRUE(mensagens_.Textos().isEmpty()) << mensagens_.Textos().join("|").toStdString();
      EXPECT_EQ(campo.AsMoney(), TMoney::Parse(caso.valor));
    }
  }
}

TEST_P(DinheiroTest, TextThatIsNoAmount_TypedKeyByKey_RefusesTheToolbarsSave_AndStaysForCorrection) {
  const QString id = Produto("Com preco", "10.00");
  auto form = FormProduto();
  form->show();
  ASSERT_TRUE(form->AlterarRegistro(id));
  QLineEdit* preco = form->edits[1];
  preco->setFocus();
  preco->selectAll();
  // Typed key by key, and only the full text is judged; an earlier keystroke's reading is never
  // written either.
  QTest::keyClicks(preco, "1.234,56");  // "1.234" alone would read as 1,234
  EXPECT_EQ(form->qry_Dados->FieldByName("VL_PRECO").AsMoney(), TMoney::FromCents(1000))
      << "the field holds nothing read from an earlier keystroke";
  mensagens_.Limpar();

  // The toolbar button leaves the focus in the edit, so only the save judges the text, and the
  // refusal carries the function's message.
  QTest::mouseClick(form->btnGravar, Qt::LeftButton);  // takes no focus: the edit is never left

  EXPECT_EQ(mensagens_.Textos(), (QStringList{"\"1.234,56\" is not a valid number\rVerificar a função Gravar."}));
  // The price stays 10.00, read back as 1000 hundredths.
  EXPECT_EQ(Scalar("select cast(VL_PRECO * 100 as integer) from T_PRODUTO_TESTE"), "1000");
  EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsEdit);
  EXPECT_EQ(preco->text(), "1.234,56");

  // The box takes the focus to its own window: the text stays, judged by the next save.
  QFocusEvent paraOutraJanela(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  // Focus lost to another window, such as the message box, passes no judgement, so no second box
  // appears.
  QApplication::sendEvent(preco, &paraOutraJanela);
  EXPECT_EQ(mensagens_.Exibidas.size(), 1u);
  EXPECT_EQ(preco->text(), "1.234,56");

  preco->selectAll();
  QTest::keyClicks(preco, "1234,56");
  QTest::mouseClick(form->btnGravar, Qt::LeftButton);

  EXPECT_EQ(mensagens_.Exibidas.size(), 1u) << mensagens_.Textos().join("|").toStdString();
  // Corrected to "1234,56", the save goes through without another box and stores 1234.56.
  EXPECT_EQ(Scalar("select cast(VL_PRECO * 100 as integer) from T_PRODUTO_TESTE"), "123456");
}

INSTANTIATE_TEST_SUITE_P(Kinds, DinheiroTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
