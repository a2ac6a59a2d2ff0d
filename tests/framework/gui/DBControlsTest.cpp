/*
 * Tests the links that bind a QLineEdit or a QComboBox to a field of a query, once for each
 * database kind. Each test works on a product row in a query with its own uncommitted transaction,
 * and it can pair that row with a list query of two users. The combo shows the list row whose ID
 * equals the field, and choosing a row writes that ID. The edit writes each number as it is typed;
 * text that is not a number keeps the field at its earlier value and is reported when the user
 * tries to leave the edit.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QVBoxLayout>

#include "framework/VekDBConnection.h"
#include "framework/gui/DBEditLink.h"
#include "framework/gui/DBLookupComboLink.h"
#include "platform/Exception.h"
#include "platform/sql/DataSource.h"
#include "tests/framework/gui/EdicaoFixture.h"
#include "tests/support/gui/JanelaAtiva.h"

namespace {

using namespace edicao_fixture;

// A product row in a query of its own transaction, never committed.
class DBControlsTest : public EdicaoTest {
 protected:
  void SetUp() override {
    EdicaoTest::SetUp();
    // Removes users 31 and 32 left from an earlier run so Usuarios can register them again.
    db_->Exec("delete from SEG_USUARIO where ID in (31, 32)");
    Produto("Lavagem", "10.00");
    produto_ = app_->connection->NewQuery("select * from T_PRODUTO_TESTE");
    produto_->Options = {};
    produto_->Open();
  }
  /// The users "ana" (31) and "bia" (32), listed by ID, the product included by `usuario`.
  std::unique_ptr<TSQLQuery> Usuarios(qint64 usuario) {
    telas_fixture::RegistrarUsuario(*app_->connection, 31, "ana", kPerfilTotal);
    telas_fixture::RegistrarUsuario(*app_->connection, 32, "bia", kPerfilTotal);
    auto usuarios = app_->connection->NewQuery("select * from SEG_USUARIO order by ID");
    usuarios->Open();
    // Edits and posts the product so the key stored in COD_USUARIO_INCLUIU is the given user when
    // a link is built.
    produto_->Edit();
    produto_->FieldByName("COD_USUARIO_INCLUIU").SetAsInteger(usuario);
    produto_->Post();
    return usuarios;
  }
  std::unique_ptr<TSQLQuery> produto_;
};

TEST_P(DBControlsTest, LookupCombo_ShowsTheRowOfTheKeyAndWritesTheChosenKey) {
  auto usuarios = Usuarios(32);
  TDataSource fonte(produto_.get());
  TDataSource lista(usuarios.get());
  QComboBox combo;
  new TDBLookupComboLink(&combo, &fonte, "COD_USUARIO_INCLUIU", &lista, "NM_LOGIN", "ID");
  // Key 32 is looked up by ID in the list, so the combo shows bia's NM_LOGIN.
  EXPECT_EQ(combo.currentText(), "bia");

  combo.setCurrentIndex(combo.findText("ana"));
  // setCurrentIndex alone does not emit activated, and the link writes the key only on a user's
  // choice.
  emit combo.activated(combo.currentIndex());
  EXPECT_EQ(produto_->State(), TDataSetState::dsEdit) << "choosing puts the row in edit";
  EXPECT_EQ(produto_->FieldByName("COD_USUARIO_INCLUIU").AsLargeInt(), 31);

  produto_->Cancel();
  EXPECT_EQ(combo.currentText(), "bia") << "a cancelled change shows the stored key again";
  usuarios->Refresh();
  EXPECT_EQ(combo.currentText(), "bia") << "and so does a list read again";
}

TEST_P(DBControlsTest, Edit_WritesTypedNumbers_AndKeepsTextThatIsNoNumber_ReportingItWhenLeft) {
  auto usuarios = Usuarios(31);
  TDataSource fonte(produto_.get());
  TDataSource lista(usuarios.get());
  QWidget janela;
  auto* edit = new QLineEdit(&janela);
  auto* outro = new QLineEdit(&janela);
  auto* combo = new QComboBox(&janela);
  auto* layout = new QVBoxLayout(&janela);
  for (QWidget* controle : {static_cast<QWidget*>(edit), static_cast<QWidget*>(outro), static_cast<QWidget*>(combo)})
    layout->addWidget(controle);
  new TDBEditLink(edit, &fonte, "VL_PRECO");
  new TDBLookupComboLink(combo, &fonte, "COD_USUARIO_INCLUIU", &lista, "NM_LOGIN", "ID");
  combo->setFocusPolicy(Qt::WheelFocus);
  // The stored 10.00 is shown with a comma as decimal separator.
  EXPECT_EQ(edit->text(), "10,00");
  ASSERT_TRUE(ExibirAtiva(janela));
  edit->setFocus();

  edit->clear();
  QTest::keyClicks(edit, "12,5");
  // Each keystroke is written as it comes: "12,5" reaches the field as 1250 cents.
  EXPECT_EQ(produto_->FieldByName("VL_PRECO").AsMoney(), TMoney::FromCents(1250));

  QTest::keyClicks(edit, "x");
  // The field goes back to 10.00, the value it held before this edit began, and not to 12.50 from
  // the keystroke before.
  EXPECT_EQ(produto_->FieldByName("VL_PRECO").AsMoney(), TMoney::FromCents(1000))
      << "while wrong, the field holds what it held before the typing";
  EXPECT_THROW(produto_->Post(), EConvertError) << "a post judges the text first";
  EXPECT_EQ(produto_->State(), TDataSetState::dsEdit);
  EXPECT_EQ(edit->text(), "12,5x") << "kept for correction";

  QTest::mouseClick(outro, Qt::LeftButton);
  EXPECT_EQ(mensagens_.Textos(), QStringList{"\"12,5x\" is not a valid number"});
  EXPECT_EQ(edit->text(), "12,5x") << "never replaced by the field's value";
  EXPECT_TRUE(edit->hasFocus()) << "the user stays in the edit";
  EXPECT_EQ(produto_->FieldByName("VL_PRECO").AsMoney(), TMoney::FromCents(1000));

  // A turn of the wheel over the combo takes the focus there too, and would choose another user.
  mensagens_.Limpar();
  const QPoint centro = combo->rect().center();
  // A single notch downward (-120) at the combo's centre.
  QWheelEvent roda(centro, combo->mapToGlobal(centro), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  // Marked as spontaneous, so the application treats it as a window-system event, which is when a
  // WheelFocus policy moves the focus.
  QSpontaneKeyEvent::setSpontaneous(&roda);
  QApplication::instance()->notify(combo, &roda);
  EXPECT_EQ(mensagens_.Textos(), QStringList{"\"12,5x\" is not a valid number"});
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_EQ(produto_->FieldByName("COD_USUARIO_INCLUIU").AsLargeInt(), 31) << "the wheel did nothing more";
  // Processes the events queued by the refusal before the next keystroke.
  QTest::qWait(0);

  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::mouseClick(outro, Qt::LeftButton);
  // Removing "x" gives "12,5" again, so leaving the edit adds no box and the field is back to 1250
  // cents.
  EXPECT_EQ(mensagens_.Exibidas.size(), 1u) << "corrected, it is left without a word";
  EXPECT_TRUE(outro->hasFocus());
  EXPECT_EQ(produto_->FieldByName("VL_PRECO").AsMoney(), TMoney::FromCents(1250));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DBControlsTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
