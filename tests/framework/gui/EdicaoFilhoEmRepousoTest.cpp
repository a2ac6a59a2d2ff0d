// A child of a record at rest (loaded, not in edit) changed by the operator: typing into it puts the
// record in edit as typing into the record's own controls does; a change made by the form's own tool
// buttons stays on the child. Either way nothing that loads another record drops it without asking,
// the operator can save it, and a delete of the record writes each child's change in its own row.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QPushButton>
#include <QTest>

#include "tests/domain/QStringPrint.h"
#include "tests/framework/gui/FilhosFixture.h"
#include "tests/support/gui/JanelaAtiva.h"

namespace {

using namespace edicao_fixture;
using namespace filhos_fixture;

const QString kPergunta = "Existe um registro em edição.\rDeseja descartar as alterações?";

/// A change of Lido's items made while the record is at rest.
struct Mudanca {
  const char* nome;
  std::function<void(FormComFilho&)> fazer;
  bool registroEmEdicao;  // the record follows the child into edit
  QStringList itens;      // Lido's items once the change is saved
};

class FilhoEmRepousoTest : public FilhosTest {
 protected:
  void SetUp() override {
    FilhosTest::SetUp();
    lido_ = Produto("Lido");
    Item(lido_, "a");
    Item(lido_, "b");
    outro_ = Produto("Outro");
  }

  /// The form shown in the active window with the search list open and the product "Lido" loaded
  /// from it by a double-click, at rest.
  std::unique_ptr<FormComFilho> FormComLido() {
    auto form = Form();
    EXPECT_TRUE(ExibirAtiva(*form));
    EXPECT_TRUE(form->Pesquisar());
    DuploCliqueNaPesquisa(*form, lido_);
    EXPECT_EQ(form->qry_Dados->FieldByName("ID").AsString(), lido_);
    EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsBrowse);
    return form;
  }

  static void DuploCliqueNaPesquisa(FormComFilho& form, const QString& produto) {
    ClicarAba(form.pgGeral, form.tabConsulta);
    TSQLQuery& pesquisa = *form.qry_Pesquisa;
    const int coluna = pesquisa.FieldByName("ID").Index();
    int linha = 0;
    while (linha < pesquisa.RecordCount() && pesquisa.RowValue(linha, coluna).toString() != produto) ++linha;
    const QRect celula = form.dbGridPesquisaBase->visualRect(form.dbGridPesquisaBase->model()->index(linha, 1));
    QTest::mouseClick(form.dbGridPesquisaBase->viewport(), Qt::LeftButton, {}, celula.center());
    QTest::mouseDClick(form.dbGridPesquisaBase->viewport(), Qt::LeftButton, {}, celula.center());
  }

  /// Typed into an item (the record follows into edit), or an item removed by the form's tool button.
  static std::vector<Mudanca> Mudancas() {
    return {
        {"ItemDigitado",
         [](FormComFilho& f) {
           EscolherItem(f, 0);
           f.editItem->setFocus();
           f.editItem->selectAll();
           QTest::keyClicks(f.editItem, "a mudado");
         },
         true, {"a mudado|1", "b|1"}},
        {"ItemRemovidoPelaBarra",
         [](FormComFilho& f) {
           EscolherItem(f, 1);
           QTest::mouseClick(f.btnExcluirItem, Qt::LeftButton);
         },
         false, {"a|1"}},
    };
  }

  QString lido_, outro_;
};

struct Descarte {
  const char* nome;
  std::function<void(FormComFilho&, const QString& outro)> fazer;
};

TEST_P(FilhoEmRepousoTest, AChildChanged_IsAskedAboutBeforeAnythingDropsIt_NoKeepsIt_AndItIsSaved) {
  const Descarte descartes[] = {
      {"DuploCliqueEmOutraLinha", [](FormComFilho& f, const QString& outro) { DuploCliqueNaPesquisa(f, outro); }},
      {"NovaPesquisa",
       [](FormComFilho& f, const QString&) {
         ClicarAba(f.pgGeral, f.tabConsulta);
         ClicarAba(f.pgConsulta, f.tabConsultaFiltros);
         QTest::mouseClick(f.btnAplicarFiltroPesquisa, Qt::LeftButton);
       }},
      {"Novo", [](FormComFilho& f, const QString&) { f.Novo(); }},
  };
  for (const Mudanca& mudanca : Mudancas()) {
    for (const Descarte& descarte : descartes) {
      SCOPED_TRACE(std::string(mudanca.nome) + " " + descarte.nome);
      db_->Exec("delete from T_ITEM_TESTE where T_PRODUTO_ID = " + lido_);
      Item(lido_, "a");
      Item(lido_, "b");
      auto form = FormComLido();
      mensagens_.Limpar();

      mudanca.fazer(*form);
      EXPECT_EQ(form->qry_Dados->State(), mudanca.registroEmEdicao ? TDataSetState::dsEdit : TDataSetState::dsBrowse);
      EXPECT_EQ(form->pnlEdit->isVisibleTo(form.get()), mudanca.registroEmEdicao) << "Gravar offered with the edit";

      mensagens_.Respostas = {mrNo};
      descarte.fazer(*form, outro_);

      EXPECT_EQ(mensagens_.Textos(), QStringList{kPergunta});
      EXPECT_EQ(form->qry_Dados->FieldByName("ID").AsString(), lido_) << "a no keeps the record";
      EXPECT_TRUE(form->itens.Modified() || form->itens.HasPendingUpdates()) << "and the child's change";

      // Back on the record page: what is shown is what was changed, and it is saved.
      mensagens_.Limpar();
      ClicarAba(form->pgGeral, form->tabDados);
      if (form->qry_Dados->State() == TDataSetState::dsBrowse) QTest::mouseClick(form->btnAlterar, Qt::LeftButton);
      QTest::mouseClick(form->btnGravar, Qt::LeftButton);
      EXPECT_EQ(mensagens_.Textos(), QStringList());
      EXPECT_EQ(ItensGuardados(lido_), mudanca.itens);
      EXPECT_EQ(Scalar("select NM_PRODUTO from T_PRODUTO_TESTE where ID = " + lido_), "Lido");
    }
  }
}

TEST_P(FilhoEmRepousoTest, AChildChanged_IsDiscardedOnYes_AndTheOtherRecordLoaded) {
  for (const Mudanca& mudanca : Mudancas()) {
    SCOPED_TRACE(mudanca.nome);
    auto form = FormComLido();
    mudanca.fazer(*form);
    mensagens_.Limpar();
    mensagens_.Respostas = {mrYes};

    DuploCliqueNaPesquisa(*form, outro_);

    EXPECT_EQ(mensagens_.Textos(), QStringList{kPergunta});
    EXPECT_EQ(form->qry_Dados->FieldByName("ID").AsString(), outro_);
    EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(form->itens.RecordCount(), 0) << "the other record's items";
    EXPECT_FALSE(form->itens.Modified() || form->itens.HasPendingUpdates());
    EXPECT_EQ(ItensGuardados(lido_), (QStringList{"a|1", "b|1"})) << "nothing saved";
  }
}

TEST_P(FilhoEmRepousoTest, TypingIntoAChild_IsRefusedLikeTypingIntoTheRecord_WithoutThePermissionToEdit) {
  auto form = FormComLido();
  telas_fixture::Logar(seguranca_, kUsuario, kPerfilSoVer);
  EscolherItem(*form, 0);
  form->editItem->setFocus();
  mensagens_.Limpar();

  QTest::keyClicks(form->editItem, "x");

  EXPECT_EQ(mensagens_.Textos().value(0), "Sem permissão para essa função.");
  EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(form->itens.State(), TDataSetState::dsBrowse) << "the item stays as read";
  EXPECT_EQ(form->editItem->text(), "a");
}

TEST_P(FilhoEmRepousoTest, AnEmptyChild_TypedIntoAtRest_TakesTheKeystrokeInANewRow_KeepingWhatItHeld) {
  struct Caso {
    const char* nome;
    bool comItens;                                // Lido has the items "a" and "b" when loaded
    std::function<void(FormComFilho&)> depois;  // once loaded, until the child shows no row
    QStringList itens;                            // Lido's items once saved
  };
  const Caso casos[] = {
      {"ItensRemovidosPelaBarra", true,
       [](FormComFilho& f) {
         EscolherItem(f, 0);
         QTest::mouseClick(f.btnExcluirItem, Qt::LeftButton);
         QTest::mouseClick(f.btnExcluirItem, Qt::LeftButton);
       },
       {"novo|1"}},
      {"SemItens_UmGravadoPorOutroNesseMeioTempo", false, [this](FormComFilho&) { Item(lido_, "do outro"); },
       {"do outro|1", "novo|1"}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    db_->Exec("delete from T_ITEM_TESTE");
    if (caso.comItens) {
      Item(lido_, "a");
      Item(lido_, "b");
    }
    auto form = FormComLido();
    caso.depois(*form);
    ASSERT_EQ(form->itens.RecordCount(), 0);

    form->editItem->setFocus();
    QTest::keyClicks(form->editItem, "novo");
    EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsEdit);
    mensagens_.Limpar();
    QTest::mouseClick(form->btnGravar, Qt::LeftButton);

    EXPECT_EQ(mensagens_.Textos(), QStringList());
    EXPECT_EQ(ItensGuardados(lido_), caso.itens);
  }
}

TEST_P(FilhoEmRepousoTest, DeletingTheRecord_WritesEachChildsChangeInItsOwnRow_AndStoresNoNewRow) {
  struct Caso {
    const char* nome;
    std::function<void(FormComFilho&)> mudar;
    QStringList itens;  // Lido's items once deleted
  };
  const Caso casos[] = {
      {"SegundoItemDigitado",
       [](FormComFilho& f) {
         EscolherItem(f, 1);
         Digitar(f.editItem, "b mudado");
       },
       {"a|2", "b mudado|2"}},
      {"ItemNovoDigitado",
       [](FormComFilho& f) {
         QTest::mouseClick(f.btnIncluirItem, Qt::LeftButton);
         Digitar(f.editItem, "c");
       },
       {"a|2", "b|2"}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    db_->Exec("delete from T_ITEM_TESTE where T_PRODUTO_ID = " + lido_);
    Item(lido_, "a");
    Item(lido_, "b");
    auto form = FormComLido();
    caso.mudar(*form);
    mensagens_.Limpar();
    mensagens_.Respostas = {mrYes};

    EXPECT_TRUE(form->Excluir());

    EXPECT_EQ(mensagens_.Textos(), QStringList{"Confirma a exclusão do registro selecionado?"});
    EXPECT_EQ(Scalar("select GEN_SITUACAO_ID from T_PRODUTO_TESTE where ID = " + lido_), "2");
    EXPECT_EQ(ItensGuardados(lido_), caso.itens);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FilhoEmRepousoTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
