#pragma once

// The product form of the editing-form fixture with one child dataset: the items of a product.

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
/// by `cod`.
class FormComFilho : public FormTeste {
 public:
  FormComFilho(TBRXFilhoEdicao entrada, QString tabela, const Registro& registro = Produtos())
      : FormTeste(tpNormal, "FRM_PRODUTO", registro.tabela, registro.gerador, registro.campos),
        filho(std::move(entrada)),
        tabela_(std::move(tabela)),
        ligacao_(registro.ligacao) {
    filho.DataSet = &itens;
  }
  TSQLQuery itens;
  TBRXFilhoEdicao filho;

 protected:
  void FormCreate() override {
    FormTeste::FormCreate();
    itens.SetSQL("select * from " + tabela_ + " where " + ligacao_ + " = :cod order by 1");
    AdicionarFilho(&filho);
  }

 private:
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
};

}  // namespace filhos_fixture
