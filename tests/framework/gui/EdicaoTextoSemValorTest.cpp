// Text that is no value of its field, typed into an edit of the editing form: whatever the operator
// clicks or presses to leave the edit, the text stays for correction, the field keeps what it held and
// nothing is saved while it stands; once corrected, it is saved as typed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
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

/// A form over T_VALOR_TESTE with an amount, a count and a day edit, in edit on a stored row, in the
/// active window.
struct ValoresEmEdicao {
  /// A key pressed in the window, as a keyboard presses it: it goes to the control that has the focus.
  void Tecla(Qt::Key tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier) const {
    QTest::keyClick(form->windowHandle(), tecla, modificadores);
  }
  /// A click into an edit, then keys typed one by one: over its text when the click took the focus
  /// there, into the control that kept it otherwise.
  static void ClicarEDigitar(QLineEdit* edit, const QString& texto) {
    QTest::mouseClick(edit, Qt::LeftButton);
    if (edit->hasFocus()) edit->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), texto);
  }

  QString id;
  std::unique_ptr<FormValores> form;
  QLineEdit* valor = nullptr;
  QLineEdit* quantidade = nullptr;
  QLineEdit* dia = nullptr;
};

class TextoSemValorEntreEditsTest : public TextoSemValorTest {
 protected:
  /// The row amount 10,00, count 5, day 05/06/2024, in edit in a form of `tipo`.
  ValoresEmEdicao EmEdicao(int tipo) {
    ValoresEmEdicao v;
    v.id = app_->connection->GetSequence("GEN_T_VALOR_TESTE_ID");
    db_->Exec("insert into T_VALOR_TESTE (ID, VL_2, NU_QTDE, DT_DIA, GEN_SITUACAO_ID) values (" + v.id +
              ", 10, 5, '2024-06-05', 1)");
    v.form = CriarForm<FormValores>(tipo);
    EXPECT_TRUE(ExibirAtiva(*v.form));
    EXPECT_TRUE(v.form->AlterarRegistro(v.id));
    v.valor = v.form->Edit("VL_2");
    v.quantidade = v.form->Edit("NU_QTDE");
    v.dia = v.form->Edit("DT_DIA");
    return v;
  }
  /// What is stored, as another form shows it: "amount|count|day".
  QString Guardado(const ValoresEmEdicao& v) {
    auto lido = CriarForm<FormValores>();
    lido->ExibirRegistro(v.id);
    return QStringList{lido->Edit("VL_2")->text(), lido->Edit("NU_QTDE")->text(), lido->Edit("DT_DIA")->text()}.join(
        "|");
  }
};

const QString kQuantidadeSemValor = "\"12,5\" is not a valid integer";
const QString kDiaSemValor = "\"31/02/2024\" is not a valid date";

TEST_P(TextoSemValorEntreEditsTest, EditsHoldingTextThatIsNoValue_NoMoveBetweenThemRecurses_OneBoxAndTheOperatorStaysInOne) {
  struct Movimento {
    const char* nome;
    std::function<void(ValoresEmEdicao&)> mover;
  };
  const Movimento movimentos[] = {
      {"CliqueNaQuantidade", [](ValoresEmEdicao& v) { QTest::mouseClick(v.quantidade, Qt::LeftButton); }},
      {"CliqueNoDia", [](ValoresEmEdicao& v) { QTest::mouseClick(v.dia, Qt::LeftButton); }},
      {"Tab", [](ValoresEmEdicao& v) { v.Tecla(Qt::Key_Tab); }},
      {"ShiftTab", [](ValoresEmEdicao& v) { v.Tecla(Qt::Key_Backtab, Qt::ShiftModifier); }},
      {"CtrlTab", [](ValoresEmEdicao& v) { v.Tecla(Qt::Key_Tab, Qt::ControlModifier); }},
      {"AbaConsulta", [](ValoresEmEdicao& v) { FilhosTest::ClicarAba(v.form->pgGeral, v.form->tabConsulta); }},
  };
  for (const bool tresEdits : {false, true}) {
    for (const Movimento& movimento : movimentos) {
      SCOPED_TRACE(std::string(movimento.nome) + (tresEdits ? " com tres edits" : " com dois edits"));
      ValoresEmEdicao v = EmEdicao(TBRXGUIBasicoEdicao::tpNormal);
      QTest::mouseClick(v.valor, Qt::LeftButton);
      Digitar(v.valor, "1.234,56");
      // The form fills the other edits itself, as typed: text that is no value stands in them too.
      v.quantidade->setText("12,5");
      if (tresEdits) v.dia->setText("31/02/2024");
      mensagens_.Limpar();

      movimento.mover(v);

      EXPECT_EQ(mensagens_.Textos(), QStringList{kPrecoSemValor}) << "one box, for the edit being left";
      EXPECT_TRUE(v.valor->hasFocus()) << "the operator stays in the edit he was leaving";
      EXPECT_EQ(v.valor->text(), "1.234,56");
      EXPECT_EQ(v.quantidade->text(), "12,5");
      EXPECT_EQ(v.dia->text(), tresEdits ? "31/02/2024" : "05/06/2024");
      EXPECT_EQ(v.form->pgGeral->currentWidget(), v.form->tabDados);
      EXPECT_EQ(v.form->qry_Dados->State(), TDataSetState::dsEdit);
      EXPECT_EQ(Guardado(v), "10,00|5|05/06/2024") << "nothing saved";

      // Corrected one after the other, each edit left by Tab for the next, which keeps the operator
      // until it is corrected in turn; the save then stores every corrected value.
      Digitar(v.valor, "1234,56");
      v.Tecla(Qt::Key_Tab);
      ASSERT_TRUE(v.quantidade->hasFocus());
      mensagens_.Limpar();
      v.Tecla(Qt::Key_Tab);
      EXPECT_EQ(mensagens_.Textos(), QStringList{kQuantidadeSemValor});
      EXPECT_TRUE(v.quantidade->hasFocus());
      Digitar(v.quantidade, "125");
      v.Tecla(Qt::Key_Tab);
      ASSERT_TRUE(v.dia->hasFocus());
      if (tresEdits) {
        mensagens_.Limpar();
        v.Tecla(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(mensagens_.Textos(), QStringList{kDiaSemValor});
        EXPECT_TRUE(v.dia->hasFocus());
        Digitar(v.dia, "29/02/2024");
      }
      mensagens_.Limpar();
      QTest::mouseClick(v.form->btnGravar, Qt::LeftButton);
      EXPECT_EQ(mensagens_.Textos(), QStringList());
      EXPECT_EQ(Guardado(v), tresEdits ? "1234,56|125|29/02/2024" : "1234,56|125|05/06/2024");
      EXPECT_EQ(v.form->qry_Dados->State(), TDataSetState::dsBrowse);
    }
  }
}

TEST_P(TextoSemValorEntreEditsTest, EditsHoldingTextThatIsNoValue_AreDiscardedByCancelarOrEsc_WithoutABoxOrASave) {
  struct Descarte {
    const char* nome;
    std::function<void(ValoresEmEdicao&)> descartar;
    bool fecha;
  };
  const Descarte descartes[] = {
      {"CancelarDaBarra", [](ValoresEmEdicao& v) { QTest::mouseClick(v.form->btnCancelar, Qt::LeftButton); }, false},
      {"Esc", [](ValoresEmEdicao& v) { v.Tecla(Qt::Key_Escape); }, true},
  };
  for (const Descarte& descarte : descartes) {
    SCOPED_TRACE(descarte.nome);
    ValoresEmEdicao v = EmEdicao(TBRXGUIBasicoEdicao::tpNormal);
    ValoresEmEdicao::ClicarEDigitar(v.valor, "1.234,56");
    v.quantidade->setText("12,5");
    v.dia->setText("31/02/2024");
    mensagens_.Limpar();

    descarte.descartar(v);

    EXPECT_EQ(mensagens_.Textos(), QStringList());
    EXPECT_EQ(v.form->isVisible(), !descarte.fecha);
    EXPECT_EQ(Guardado(v), "10,00|5|05/06/2024");
    if (descarte.fecha) continue;
    EXPECT_EQ(v.form->qry_Dados->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(QStringList({v.valor->text(), v.quantidade->text(), v.dia->text()}).join("|"), "10,00|5|05/06/2024")
        << "the edits show the record as stored";
  }
}

TEST_P(TextoSemValorEntreEditsTest, AmountAndCountHoldingNoValue_ThePageKeysClicksAndShiftTabBetweenThem_NeverEndTheProgram) {
  // Text that is no amount, Ctrl+Tab, the record's page clicked again, the count clicked and text that
  // is no count typed, then the amount reached by a click or by Shift+Tab.
  struct Fim {
    const char* nome;
    std::function<void(ValoresEmEdicao&)> irAoValor;
  };
  const Fim fins[] = {
      {"CliqueNoValor", [](ValoresEmEdicao& v) { QTest::mouseClick(v.valor, Qt::LeftButton); }},
      {"ShiftTab", [](ValoresEmEdicao& v) { v.Tecla(Qt::Key_Backtab, Qt::ShiftModifier); }},
  };
  for (const Fim& fim : fins) {
    SCOPED_TRACE(fim.nome);
    ValoresEmEdicao v = EmEdicao(TBRXGUIBasicoEdicao::tpNormal);
    ValoresEmEdicao::ClicarEDigitar(v.valor, "1.234,56");
    mensagens_.Limpar();
    v.Tecla(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(mensagens_.Textos(), QStringList{kPrecoSemValor});
    ClicarAba(v.form->pgGeral, v.form->tabDados);
    ValoresEmEdicao::ClicarEDigitar(v.quantidade, "12,5");
    mensagens_.Limpar();

    fim.irAoValor(v);

    EXPECT_LE(mensagens_.Textos().size(), 1);
    QWidget* foco = QApplication::focusWidget();
    EXPECT_TRUE(foco == v.valor || foco == v.quantidade) << "the operator is in one of the edits";
    EXPECT_EQ(v.form->pgGeral->currentWidget(), v.form->tabDados);
    EXPECT_EQ(v.form->qry_Dados->State(), TDataSetState::dsEdit);
    EXPECT_EQ(Guardado(v), "10,00|5|05/06/2024") << "nothing saved";

    ValoresEmEdicao::ClicarEDigitar(v.valor, "1234,56");
    ValoresEmEdicao::ClicarEDigitar(v.quantidade, "125");
    mensagens_.Limpar();
    QTest::mouseClick(v.form->btnGravar, Qt::LeftButton);
    EXPECT_EQ(mensagens_.Textos(), QStringList());
    EXPECT_EQ(Guardado(v), "1234,56|125|05/06/2024");
  }
}

TEST_P(TextoSemValorEntreEditsTest, ThePageKeys_NeverLeaveAnEditHoldingTextThatIsNoValue_NorTurnPagesWhoseTabsAreHidden) {
  struct Tecla {
    const char* nome;
    Qt::Key tecla;
    Qt::KeyboardModifiers modificadores;
  };
  const Tecla teclas[] = {
      {"CtrlTab", Qt::Key_Tab, Qt::ControlModifier},
      {"CtrlShiftTab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
      {"CtrlPageDown", Qt::Key_PageDown, Qt::ControlModifier},
      {"CtrlPageUp", Qt::Key_PageUp, Qt::ControlModifier},
  };
  for (const int tipo : {TBRXGUIBasicoEdicao::tpNormal, TBRXGUIBasicoEdicao::tpDialogoSimples}) {
    const bool abasOcultas = tipo == TBRXGUIBasicoEdicao::tpDialogoSimples;
    for (const Tecla& tecla : teclas) {
      SCOPED_TRACE(std::string(tecla.nome) + (abasOcultas ? " no dialogo" : " no formulario normal"));
      ValoresEmEdicao v = EmEdicao(tipo);
      ValoresEmEdicao::ClicarEDigitar(v.valor, "1.234,56");
      mensagens_.Limpar();

      v.Tecla(tecla.tecla, tecla.modificadores);

      // Where the tabs show, the key tries to leave the edit as a click on the tab does; where they are
      // hidden, it does nothing.
      const bool deixaOEdit = !abasOcultas && tecla.tecla != Qt::Key_PageDown && tecla.tecla != Qt::Key_PageUp;
      EXPECT_EQ(mensagens_.Textos(), deixaOEdit ? QStringList{kPrecoSemValor} : QStringList());
      EXPECT_EQ(v.form->pgGeral->currentWidget(), v.form->tabDados) << "the page stays";
      EXPECT_EQ(v.valor->text(), "1.234,56");
      EXPECT_TRUE(v.valor->hasFocus());

      // The record's controls are still reached from the keyboard: corrected, the edit is left by Tab and
      // the record saved.
      Digitar(v.valor, "1234,56");
      v.Tecla(Qt::Key_Tab);
      EXPECT_TRUE(v.quantidade->hasFocus());
      Digitar(v.quantidade, "125");
      mensagens_.Limpar();
      if (abasOcultas) {
        QTest::mouseClick(v.form->btnConfirmarTelaSimples, Qt::LeftButton);
        EXPECT_FALSE(v.form->isVisible()) << "saved and closed";
      } else {
        QTest::mouseClick(v.form->btnGravar, Qt::LeftButton);
      }
      EXPECT_EQ(mensagens_.Textos(), QStringList());
      EXPECT_EQ(Guardado(v), "1234,56|125|05/06/2024");
    }
  }
}

TEST_P(TextoSemValorEntreEditsTest, ThePageKeys_TurnShownTabs_AndNeverHiddenOnes_WhenNothingHoldsTextThatIsNoValue) {
  for (const int tipo : {TBRXGUIBasicoEdicao::tpNormal, TBRXGUIBasicoEdicao::tpDialogoSimples}) {
    const bool abasOcultas = tipo == TBRXGUIBasicoEdicao::tpDialogoSimples;
    SCOPED_TRACE(abasOcultas ? "no dialogo" : "no formulario normal");
    ValoresEmEdicao v = EmEdicao(tipo);
    ValoresEmEdicao::ClicarEDigitar(v.valor, "1234,56");

    v.Tecla(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(v.form->pgGeral->currentWidget(), abasOcultas ? v.form->tabDados : v.form->tabConsulta);
    v.Tecla(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(v.form->pgGeral->currentWidget(), v.form->tabDados);

    ValoresEmEdicao::ClicarEDigitar(v.quantidade, "125");
    EXPECT_TRUE(v.quantidade->hasFocus()) << "the record's controls are reached";
    EXPECT_EQ(mensagens_.Textos(), QStringList());
    EXPECT_EQ(v.form->qry_Dados->State(), TDataSetState::dsEdit) << "the edit goes on";
    EXPECT_EQ(v.valor->text(), "1234,56");
  }
}

TEST_P(TextoSemValorEntreEditsTest, AWheelTurnOverTheTabs_NeverLeavesAnEditHoldingTextThatIsNoValue) {
  ValoresEmEdicao v = EmEdicao(TBRXGUIBasicoEdicao::tpNormal);
  ValoresEmEdicao::ClicarEDigitar(v.valor, "1.234,56");
  mensagens_.Limpar();

  QTabBar* abas = v.form->pgGeral->tabBar();
  const QPoint centro = abas->tabRect(v.form->pgGeral->indexOf(v.form->tabDados)).center();
  QWheelEvent roda(centro, abas->mapToGlobal(centro), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&roda);
  QApplication::instance()->notify(abas, &roda);
  QTest::qWait(0);

  EXPECT_EQ(mensagens_.Textos(), QStringList{kPrecoSemValor});
  EXPECT_EQ(v.form->pgGeral->currentWidget(), v.form->tabDados) << "the page stays";
  EXPECT_TRUE(v.valor->hasFocus());
  EXPECT_EQ(v.valor->text(), "1.234,56");
}

INSTANTIATE_TEST_SUITE_P(Kinds, TextoSemValorTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);
INSTANTIATE_TEST_SUITE_P(Kinds, TextoSemValorEntreEditsTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
