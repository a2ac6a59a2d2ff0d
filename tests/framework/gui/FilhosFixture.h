#pragma once

// The product form of the editing-form fixture with one child dataset: the items of a product.

#include <algorithm>

#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "framework/gui/BRXMensagens.h"
#include "framework/gui/DBGridLink.h"
#include "platform/sql/DataSetModel.h"
#include "platform/sql/DataSource.h"
#include "tests/framework/gui/EdicaoFixture.h"

namespace filhos_fixture {

using edicao_fixture::FormTeste;

/// The record side of a form with a child: its table, generator and edited fields, and the child's
/// column that holds the record's ID.
struct Registro {
  QString tabela;
  QString gerador;
  QStringList campos;
  QString ligacao;
};

inline Registro Produtos() { return {"T_PRODUTO_TESTE", "GEN_T_PRODUTO_TESTE_ID", {"NM_PRODUTO"}, "T_PRODUTO_ID"}; }

/// A form over `registro` (the product form by default) with one child dataset over `tabela`, selected
/// by `cod`, in the normal layout unless told otherwise. The record page lists the children in a grid,
/// edits the chosen one's DE_ITEM in a line edit, and adds or removes a child with two tool buttons,
/// which take no focus.
class FormComFilho : public FormTeste {
 public:
  FormComFilho(TBRXFilhoEdicao entrada, QString tabela, const Registro& registro = Produtos(), int tipo = tpNormal)
      : FormTeste(tipo, "FRM_PRODUTO", registro.tabela, registro.gerador, registro.campos),
        filho(std::move(entrada)),
        ds_Itens(new TDataSource(&itens, this)),
        gradeItens(new QTableView(tabDadosGeral)),
        editItem(new QLineEdit(tabDadosGeral)),
        btnIncluirItem(new QToolButton(tabDadosGeral)),
        btnExcluirItem(new QToolButton(tabDadosGeral)),
        tabela_(std::move(tabela)),
        ligacao_(registro.ligacao) {
    filho.DataSet = &itens;
    new TDBGridLink(gradeItens, ds_Itens);
    new TDBEditLink(editItem, ds_Itens, "DE_ITEM");
    for (QWidget* controle : {static_cast<QWidget*>(gradeItens), static_cast<QWidget*>(editItem),
                              static_cast<QWidget*>(btnIncluirItem), static_cast<QWidget*>(btnExcluirItem)})
      tabDadosGeral->layout()->addWidget(controle);
    btnIncluirItem->setFocusPolicy(Qt::NoFocus);
    btnExcluirItem->setFocusPolicy(Qt::NoFocus);
    connect(btnIncluirItem, &QToolButton::clicked, this, [this] { NoItem([this] { itens.Append(); }); });
    connect(btnExcluirItem, &QToolButton::clicked, this, [this] { NoItem([this] { itens.Delete(); }); });
  }
  TSQLQuery itens;
  TBRXFilhoEdicao filho;
  TDataSource* ds_Itens;
  QTableView* gradeItens;
  QLineEdit* editItem;
  QToolButton* btnIncluirItem;
  QToolButton* btnExcluirItem;

 protected:
  void FormCreate() override {
    FormTeste::FormCreate();
    itens.SetSQL("select * from " + tabela_ + " where " + ligacao_ + " = :cod order by 1");
    AdicionarFilho(&filho);
  }

 private:
  template <typename F>
  void NoItem(F passo) {
    try {
      passo();
    } catch (const std::exception& e) {
      MensagemErro(ExceptionMessage(e));
    }
  }

  QString tabela_, ligacao_;
};

/// Items keyed by ID from their generator, linked to the product, following it in every operation.
inline TBRXFilhoEdicao Itens() {
  TBRXFilhoEdicao f;
  f.CampoChaveFilho = "ID";
  f.CampoLigacao = "T_PRODUTO_ID";
  f.TabelaOuGerador = "GEN_T_ITEM_TESTE_ID";
  f.AoCarregar = f.AoGravar = f.AoEditar = f.AoExcluir = f.AoCancelar = true;
  return f;
}

class FilhosTest : public edicao_fixture::EdicaoTest {
 protected:
  std::unique_ptr<FormComFilho> Form(TBRXFilhoEdicao entrada = Itens(), const QString& tabela = "T_ITEM_TESTE") {
    return CriarForm<FormComFilho>(std::move(entrada), tabela);
  }
  void Item(const QString& produto, const QString& descricao) {
    db_->Exec("insert into T_ITEM_TESTE (ID, T_PRODUTO_ID, DE_ITEM, GEN_SITUACAO_ID) values (" +
              app_->connection->GetSequence("GEN_T_ITEM_TESTE_ID") + ", " + produto + ", '" + descricao + "', 1)");
  }
  /// Chooses a child row in the grid with the mouse, as an operator does.
  static void EscolherItem(FormComFilho& form, int linha) {
    auto* modelo = static_cast<TDataSetModel*>(form.gradeItens->model());
    const QRect celula = form.gradeItens->visualRect(modelo->index(linha, std::max(0, modelo->ColumnOf("DE_ITEM"))));
    QTest::mouseClick(form.gradeItens->viewport(), Qt::LeftButton, {}, celula.center());
  }
  /// The product's stored items, each with its own key, in order of description: "description|status".
  QStringList ItensGuardados(const QString& produto) {
    auto q = app_->connection->NewQuery(
        "select DE_ITEM, GEN_SITUACAO_ID from T_ITEM_TESTE where ID is not null and T_PRODUTO_ID = " + produto +
        " order by DE_ITEM");
    q->Open();
    QStringList itens;
    for (; !q->Eof(); q->Next()) itens << q->Fields(0).AsString() + "|" + q->Fields(1).AsString();
    return itens;
  }
  /// Clicks the tab of a page, as an operator turns it.
  static void ClicarAba(QTabWidget* paginas, QWidget* pagina) {
    QTabBar* abas = paginas->tabBar();
    QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(paginas->indexOf(pagina)).center());
  }
  /// Types into a line edit key by key, over what it showed.
  static void Digitar(QLineEdit* edit, const QString& texto) {
    edit->selectAll();
    QTest::keyClicks(edit, texto);
  }
};

}  // namespace filhos_fixture
