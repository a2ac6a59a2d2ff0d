// Text that is no value of its field, typed into an edit of the editing form: whatever the operator
// clicks or presses to leave the edit, the text stays for correction, the field keeps what it held and
// nothing is saved while it stands; once corrected, it is saved as typed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "tests/domain/QStringPrint.h"
#include "tests/framework/gui/FilhosFixture.h"
#include "tests/support/gui/JanelaAtiva.h"

namespace {

using namespace edicao_fixture;
using namespace filhos_fixture;

const QString kPrecoSemValor = "\"1.234,56\" is not a valid number";

class TextoSemValorTest : public FilhosTest {
 protected:
  /// The product form with its name and price edits and the items of the product, in `tipo`, shown
  /// in the active window and in edit on a stored product priced 10,00 with the items "a" and "b".
  std::unique_ptr<FormComFilho> FormEmEdicao(int tipo) {
    produto_ = Produto("Lido", "10.00");
    Item(produto_, "a");
    Item(produto_, "b");
    auto form = CriarForm<FormComFilho>(Itens(), "T_ITEM_TESTE",
                                        Registro{"T_PRODUTO_TESTE", "GEN_T_PRODUTO_TESTE_ID",
                                                 {"NM_PRODUTO", "VL_PRECO"}, "T_PRODUTO_ID"},
                                        tipo);
    EXPECT_TRUE(ExibirAtiva(*form));
    EXPECT_TRUE(form->AlterarRegistro(produto_));
    return form;
  }
  QString PrecoGuardado() {
    return Scalar("select cast(VL_PRECO * 100 as integer) from T_PRODUTO_TESTE where ID = " + produto_);
  }

  QString produto_;
};

TEST_P(TextoSemValorTest, TextThatIsNoAmount_StaysUnsaved_WhateverTheOperatorUsesToLeaveTheEdit_ThenIsSavedCorrected) {
  struct Saida {
    const char* nome;
    int tipo;
    std::function<void(FormComFilho&)> sair;
    const char* linha;  // what the box says after the field's message: the operation that refused it
  };
  const Saida saidas[] = {
      {"ConfirmarDoRodape", TBRXGUIBasicoEdicao::tpDialogoSimples,
       [](FormComFilho& f) { QTest::mouseClick(f.btnConfirmarTelaSimples, Qt::LeftButton); }, ""},
      {"CancelarDoRodape", TBRXGUIBasicoEdicao::tpDialogoSimples,
       [](FormComFilho& f) { QTest::mouseClick(f.btnCancelarTelaSimples, Qt::LeftButton); }, ""},
      {"OutroEdit", TBRXGUIBasicoEdicao::tpDialogoSimples,
       [](FormComFilho& f) { QTest::mouseClick(f.edits[0], Qt::LeftButton); }, ""},
      {"EditDoItem", TBRXGUIBasicoEdicao::tpNormal,
       [](FormComFilho& f) { QTest::mouseClick(f.editItem, Qt::LeftButton); }, ""},
      {"Tab", TBRXGUIBasicoEdicao::tpDialogoSimples,
       [](FormComFilho& f) { QTest::keyClick(f.edits[1], Qt::Key_Tab); }, ""},
      {"LinhaDaGradeDosItens", TBRXGUIBasicoEdicao::tpNormal, [](FormComFilho& f) { EscolherItem(f, 1); }, ""},
      {"GravarDaBarra", TBRXGUIBasicoEdicao::tpNormal,
       [](FormComFilho& f) { QTest::mouseClick(f.btnGravar, Qt::LeftButton); }, "\rVerificar a função Gravar."},
      {"AbaConsulta", TBRXGUIBasicoEdicao::tpNormal, [](FormComFilho& f) { ClicarAba(f.pgGeral, f.tabConsulta); },
       ""},
      {"CliqueDireitoNoOutroEdit", TBRXGUIBasicoEdicao::tpDialogoSimples,
       [](FormComFilho& f) {
         // Through the window, as a real click comes: the window makes a context menu of it.
         QWindow* janela = f.windowHandle();
         const QPoint ponto = janela->mapFromGlobal(f.edits[0]->mapToGlobal(f.edits[0]->rect().center()));
         QTest::mouseClick(janela, Qt::RightButton, {}, ponto);
       },
       ""},
  };
  for (const Saida& saida : saidas) {
    SCOPED_TRACE(saida.nome);
    auto form = FormEmEdicao(saida.tipo);
    QLineEdit* preco = form->edits[1];
    preco->setFocus();
    preco->selectAll();
    QTest::keyClicks(preco, "1.234,56");  // "1.234" alone would read as 1,234
    mensagens_.Limpar();

    saida.sair(*form);

    EXPECT_EQ(mensagens_.Textos(), QStringList{kPrecoSemValor + saida.linha});
    EXPECT_EQ(PrecoGuardado(), "1000") << "nothing saved";
    EXPECT_EQ(preco->text(), "1.234,56") << "never replaced by the price it held";
    EXPECT_EQ(form->qry_Dados->FieldByName("VL_PRECO").AsMoney(), TMoney::FromCents(1000));
    EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsEdit);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->itens.RowIndex(), 0) << "the click chose nothing";
    EXPECT_EQ(form->pgGeral->currentWidget(), form->tabDados) << "nor turned the page";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "nor opened a menu";
    EXPECT_TRUE(preco->hasFocus()) << "the operator stays in the edit";

    // Corrected and confirmed as the layout confirms.
    preco->setFocus();
    preco->selectAll();
    QTest::keyClicks(preco, "1234,56");
    mensagens_.Limpar();
    if (saida.tipo == TBRXGUIBasicoEdicao::tpDialogoSimples) {
      QTest::mouseClick(form->btnConfirmarTelaSimples, Qt::LeftButton);
      EXPECT_FALSE(form->isVisible()) << "saved and closed";
    } else {
      QTest::mouseClick(form->btnGravar, Qt::LeftButton);
    }
    EXPECT_EQ(mensagens_.Textos(), QStringList());
    EXPECT_EQ(PrecoGuardado(), "123456");
    EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsBrowse);
  }
}

/// A form over T_VALOR_TESTE in the dialog layout with an edit for each kind of value.
class FormValores : public FormTeste {
 public:
  explicit FormValores(int tipo = tpDialogoSimples)
      : FormTeste(tipo, "FRM_PRODUTO", "T_VALOR_TESTE", "GEN_T_VALOR_TESTE_ID",
                  {"VL_2", "NU_QTDE", "DT_DIA", "HR_HORA", "DH_MOMENTO"}) {}
};

TEST_P(TextoSemValorTest, EveryKindOfEdit_HoldingTextThatIsNoValue_KeepsItWhenConfirmarIsClicked_AndSavesTheCorrection) {
  struct Caso {
    const char* coluna;
    const char* semValor;
    const char* mensagem;
    const char* corrigido;
    const char* exibido;  // what the edit shows of the stored correction
  };
  const Caso casos[] = {
      {"VL_2", "1.234,56", "\"1.234,56\" is not a valid number", "1234,56", "1234,56"},
      {"NU_QTDE", "12,5", "\"12,5\" is not a valid integer", "125", "125"},
      {"DT_DIA", "31/02/2024", "\"31/02/2024\" is not a valid date", "29/02/2024", "29/02/2024"},
      {"HR_HORA", "25:00", "\"25:00\" is not a valid time", "23:15", "23:15:00"},
      {"DH_MOMENTO", "05/06/2024 10h", "\"05/06/2024 10h\" is not a valid date and time", "05/06/2024 11:30",
       "05/06/2024 11:30:00"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.coluna);
    db_->Exec("delete from T_VALOR_TESTE");
    const QString id = app_->connection->GetSequence("GEN_T_VALOR_TESTE_ID");
    db_->Exec("insert into T_VALOR_TESTE (ID, VL_2, NU_QTDE, DT_DIA, HR_HORA, DH_MOMENTO, GEN_SITUACAO_ID) values (" +
              id + ", 10, 5, '2024-06-05', '10:00:00', '2024-06-05 10:00:00', 1)");
    const auto exibido = [&] {
      auto lido = CriarForm<FormValores>();
      lido->ExibirRegistro(id);
      return lido->Edit(caso.coluna)->text();
    };
    const QString antes = exibido();
    auto form = CriarForm<FormValores>();
    ASSERT_TRUE(ExibirAtiva(*form));
    ASSERT_TRUE(form->AlterarRegistro(id));
    QLineEdit* edit = form->Edit(caso.coluna);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromUtf8(caso.semValor));
    mensagens_.Limpar();

    QTest::mouseClick(form->btnConfirmarTelaSimples, Qt::LeftButton);

    EXPECT_EQ(mensagens_.Textos(), QStringList{QString::fromUtf8(caso.mensagem)});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsEdit);
    EXPECT_EQ(edit->text(), QString::fromUtf8(caso.semValor));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(exibido(), antes) << "nothing saved";

    edit->selectAll();
    QTest::keyClicks(edit, caso.corrigido);
    mensagens_.Limpar();
    QTest::mouseClick(form->btnConfirmarTelaSimples, Qt::LeftButton);

    EXPECT_EQ(mensagens_.Textos(), QStringList());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(exibido(), caso.exibido);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TextoSemValorTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
