// A date-time edited in a line edit of the editing form: what the user types is stored as the
// moment it names, or refused with the field's message, never passed on as text for the database to
// guess at.

#include <gtest/gtest.h>

#include <string>

#include <QTest>
#include <QToolButton>

#include "platform/DateTime.h"
#include "tests/framework/gui/EdicaoFixture.h"
#include "tests/support/gui/JanelaAtiva.h"

namespace {

using namespace edicao_fixture;

/// Types `texto` key by key; a letter beyond ASCII ("ã") is a key press that carries its text, as a
/// keyboard with that key sends it.
void Digitar(QLineEdit* edit, const QString& texto) {
  for (const QChar letra : texto) {
    if (letra.unicode() < 0x80)
      QTest::keyClick(edit, letra.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(letra), Qt::NoModifier);
  }
}

class DataHoraTest : public EdicaoTest {
 protected:
  /// A stored product whose DT_INCLUIU is 2024-06-05 10:00:00.
  QString ProdutoDasDez() {
    const QString id = Produto("Com data");
    db_->Exec("update T_PRODUTO_TESTE set DT_INCLUIU = '2024-06-05 10:00:00' where ID = " + id);
    return id;
  }
  /// The product's DT_INCLUIU as the database holds it, read as a date-time ("2024-06-05 10:00:00").
  std::string Guardado(const QString& id) {
    auto q = app_->connection->NewQuery("select DT_INCLUIU from T_PRODUTO_TESTE where ID = " + id);
    q->Open();
    return Iso(q->Fields(0).AsDateTime());
  }
  static std::string Iso(const TDateTime& momento) {
    return momento.ToQDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
  }
  /// A product form editing the name and DT_INCLUIU, opened on the product and shown.
  std::unique_ptr<FormTeste> FormAberto(const QString& id) {
    auto form = CriarForm<FormTeste>(TBRXGUIBasicoEdicao::tpNormal, "FRM_PRODUTO", "T_PRODUTO_TESTE",
                                     "GEN_T_PRODUTO_TESTE_ID", QStringList{"NM_PRODUTO", "DT_INCLUIU"});
    EXPECT_TRUE(form->AlterarRegistro(id));
    form->show();
    return form;
  }
};

TEST_P(DataHoraTest, TypedDateTime_IsStoredAsTheMomentItNames_AndShownAsTheEditShowsDates) {
  struct Caso {
    const char* nome;
    int inicio, tamanho;  // the part selected before typing; a length of -1 selects everything
    const char* digitado;
  };
  const Caso casos[] = {
      {"HourTypedOverTheShownText", 11, 2, "11"},
      {"ShownFormRetyped", 0, -1, "05/06/2024 11:00:00"},
      {"IsoForm", 0, -1, "2024-06-05 11:00:00"},
      {"IsoFormWithT_WithoutSeconds", 0, -1, "2024-06-05T11:00"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const QString id = ProdutoDasDez();
    auto form = FormAberto(id);
    QLineEdit* edit = form->edits[1];
    ASSERT_EQ(edit->text().toStdString(), "05/06/2024 10:00:00");

    edit->setFocus();
    if (caso.tamanho < 0)
      edit->selectAll();
    else
      edit->setSelection(caso.inicio, caso.tamanho);
    QTest::keyClicks(edit, caso.digitado);
    QTest::mouseClick(form->btnGravar, Qt::LeftButton);

    EXPECT_TRUE(mensagens_.Textos().isEmpty()) << mensagens_.Textos().join("|").toStdString();
    EXPECT_EQ(Guardado(id), "2024-06-05 11:00:00");
    EXPECT_EQ(edit->text().toStdString(), "05/06/2024 11:00:00");
    mensagens_.Limpar();
  }
}

TEST_P(DataHoraTest, TextThatIsNoDateTime_IsReportedWhenTheEditIsLeft_KeptThere_AndNeverStored) {
  for (const char* digitado : {"31/02/2024 10:00:00", "amanhã"}) {
    SCOPED_TRACE(digitado);
    const QString id = ProdutoDasDez();
    auto form = FormAberto(id);
    ASSERT_TRUE(ExibirAtiva(*form));
    QLineEdit* edit = form->edits[1];
    edit->setFocus();
    edit->selectAll();
    Digitar(edit, QString::fromUtf8(digitado));
    mensagens_.Limpar();
    QTest::mouseClick(form->edits[0], Qt::LeftButton);  // leaves the edit: a text that is no date-time is reported

    const std::string mensagem = "\"" + std::string(digitado) + "\" is not a valid date and time";
    EXPECT_EQ(mensagens_.Textos().join("|").toStdString(), mensagem);
    EXPECT_EQ(edit->text(), QString::fromUtf8(digitado)) << "kept for correction";
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(Iso(form->qry_Dados->FieldByName("DT_INCLUIU").AsDateTime()), "2024-06-05 10:00:00");

    mensagens_.Limpar();
    QTest::mouseClick(form->btnGravar, Qt::LeftButton);
    EXPECT_EQ(mensagens_.Textos().join("|").toStdString(), mensagem + "\rVerificar a função Gravar.");
    EXPECT_EQ(Guardado(id), "2024-06-05 10:00:00");
    EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsEdit);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DataHoraTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
