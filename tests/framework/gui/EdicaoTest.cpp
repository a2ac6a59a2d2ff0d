/*
 * Tests of the generic editing form, run once per database kind, that drive the fixture's test
 * forms through their operations and through simulated keystrokes and clicks. Each test checks the
 * stored rows with SQL, and also checks the dataset state, the form's Operacao and the boxes
 * recorded by mensagens_. Every test starts with emptied tables and user 7 logged in with the full
 * profile. Some tests log in again with a restricted profile before making their form. Answers
 * queued in mensagens_.Respostas are given in order to the boxes that ask a question.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "platform/Exception.h"
#include "tests/framework/gui/EdicaoFixture.h"

namespace {

using namespace edicao_fixture;
using Tipo = TBRXGUIBasicoEdicao::TTipo;

// ---------------------------------------------------------------- new and save

TEST_P(EdicaoTest, Novo_IdTable_GetsGeneratorIdAndAuditBeforeTyping_AndGravarCommitsItActive) {
  auto form = FormProduto();
  ASSERT_TRUE(form->Novo());
  const QString id = form->qry_Dados->FieldByName("ID").AsString();
  // The next value of the generator is one past the new row's ID, so Novo drew the ID before
  // anything was typed. For example, an ID of 5 makes the next value 6.
  EXPECT_EQ(id.toLongLong() + 1, app_->connection->GetSequence("GEN_T_PRODUTO_TESTE_ID").toLongLong());
  EXPECT_EQ(form->qry_Dados->FieldByName("COD_USUARIO_INCLUIU").AsLargeInt(), kUsuario);
  EXPECT_FALSE(form->qry_Dados->FieldByName("DT_INCLUIU").IsNull());
  // The test expects Operacao to be 0 right after Novo, 3 after a save, and 4 after a cancelled
  // insert or a delete.
  EXPECT_EQ(form->Operacao, 0);
  EXPECT_EQ(form->pgGeral->currentWidget(), form->tabDados);

  form->show();
  QTest::keyClicks(form->edits[0], "Lavagem");
  // The price is typed with a decimal comma. It is stored as 12.50, which the cast below reads
  // back as 1250 cents.
  QTest::keyClicks(form->edits[1], "12,5");
  ASSERT_TRUE(form->Gravar());

  // The expected row holds the typed name, the price in cents, status 1 (active) and user 7 from
  // the insert audit.
  EXPECT_EQ(Scalar("select NM_PRODUTO || '|' || cast(VL_PRECO * 100 as integer) || '|' || GEN_SITUACAO_ID || '|' || "
                   "COD_USUARIO_INCLUIU "
                   "from T_PRODUTO_TESTE where ID = " +
                   id),
            "Lavagem|1250|1|7");
  EXPECT_EQ(form->Operacao, 3);
  EXPECT_TRUE(mensagens_.Exibidas.empty()) << mensagens_.Textos().join("|").toStdString();
}

TEST_P(EdicaoTest, Novo_Handle25Table_Gets25CharacterKeyAndSavesWithStatusZero) {
  auto form = FormNota();
  ASSERT_TRUE(form->Novo());
  const QString chave = form->qry_Dados->FieldByName("HANDLE25").AsString();
  // AppComChaves::GerarID gives a 15-character prefix plus a 10-digit zero-padded number, which
  // makes 25 characters.
  EXPECT_EQ(chave.size(), 25);
  EXPECT_TRUE(chave.startsWith("100000000000000"));
  QTest::keyClicks(form->edits[0], "nota um");
  ASSERT_TRUE(form->Gravar());
  EXPECT_EQ(
      Scalar("select DE_NOTA || '|' || FL_STATUS || '|' || COD_USUARIO_INCLUIU from T_NOTA_TESTE where HANDLE25 = '" +
             chave + "'"),
      "nota um|0|7");

  // Records are read by their HANDLE25.
  auto outro = FormNota();
  // FormCreate set CampoChave to HANDLE25 for this form, so CarregarRegistro takes the
  // 25-character key instead of an ID.
  ASSERT_TRUE(outro->CarregarRegistro(chave));
  EXPECT_EQ(outro->qry_Dados->FieldByName("DE_NOTA").AsString(), "nota um");
  EXPECT_EQ(outro->edits[0]->text(), "nota um");
}

TEST_P(EdicaoTest, Gravar_Failing_ReportsRollsBackAndCanBeRetried) {
  auto form = FormProduto();
  ASSERT_TRUE(form->Novo());
  const QString id = form->qry_Dados->FieldByName("ID").AsString();
  // NM_PRODUTO is declared not null, so the insert of a row with no name fails in the database.
  EXPECT_FALSE(form->Gravar()) << "NM_PRODUTO is required";
  ASSERT_EQ(mensagens_.Exibidas.size(), 1u);
  // The reported text ends with a carriage return and the name of the failing operation.
  EXPECT_TRUE(mensagens_.Textos()[0].endsWith("\rVerificar a função Gravar.")) << mensagens_.Textos()[0].toStdString();
  // The failed save left no row, so its transaction was rolled back.
  EXPECT_EQ(Scalar("select count(*) from T_PRODUTO_TESTE"), "0");

  // The same row stays in insert with its ID, so the retry is written under the ID drawn at Novo.
  QTest::keyClicks(form->edits[0], "Agora sim");
  EXPECT_TRUE(form->Gravar());
  EXPECT_EQ(Scalar("select NM_PRODUTO from T_PRODUTO_TESTE where ID = " + id), "Agora sim");
}

TEST_P(EdicaoTest, ConfirmarRefusedByTheDatabase_KeepsTheRowAsTyped_AndConfirmsTheCorrection) {
  struct Caso {
    const char* nome;
    qint64 perfil;  // a new row needs no edit function, not even after a refused save
    bool novo;
    TDataSetState estado;
  };
  const Caso casos[] = {
      {"Novo", kPerfilInclui, true, TDataSetState::dsInsert},
      {"Alterar", kPerfilTotal, false, TDataSetState::dsEdit},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Each case inserts its own product. Only the Alterar case edits it; the Novo case inserts a
    // further row.
    const QString existente = Produto(QStringLiteral("Antes %1").arg(caso.nome));
    telas_fixture::Logar(seguranca_, kUsuario, caso.perfil);
    mensagens_.Limpar();
    // On a simple dialog, Confirmar saves the record and closes the form only when the save
    // succeeds.
    auto form = FormProduto(Tipo::tpDialogoSimples);
    ASSERT_TRUE(caso.novo ? form->Novo() : form->AlterarRegistro(existente));
    const QString id = form->qry_Dados->FieldByName("ID").AsString();
    form->show();
    form->edits[0]->selectAll();
    // The fixture's rule refuses this name on both insert and update, so the refusal comes from
    // the server.
    QTest::keyClicks(form->edits[0], "Nome recusado");
    QTest::mouseClick(form->btnConfirmarTelaSimples, Qt::LeftButton);

    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(mensagens_.Exibidas.size(), 1u);
    EXPECT_TRUE(mensagens_.Textos()[0].contains("produto recusado")) << mensagens_.Textos()[0].toStdString();
    EXPECT_TRUE(mensagens_.Textos()[0].endsWith("\rVerificar a função Gravar."));
    // A refused save leaves the dataset in insert or edit, as it was, so the typed value can be
    // corrected in place.
    EXPECT_EQ(form->qry_Dados->State(), caso.estado) << "the record is left as it was before the save";
    EXPECT_EQ(form->edits[0]->text(), "Nome recusado");

    form->edits[0]->selectAll();
    QTest::keyClicks(form->edits[0], "Corrigido");
    QTest::mouseClick(form->btnConfirmarTelaSimples, Qt::LeftButton);

    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(mensagens_.Exibidas.size(), 1u) << mensagens_.Textos().join("|").toStdString();
    // A new row gets no edit audit, so coalesce gives 'sem'. An edited row gets user 7.
    EXPECT_EQ(Scalar("select NM_PRODUTO || '|' || coalesce(COD_USUARIO_ALTEROU, 'sem') from T_PRODUTO_TESTE "
                     "where ID = " +
                     id),
              caso.novo ? "Corrigido|sem" : "Corrigido|7");
    // Exactly one row holds the corrected name, so the refused attempt wrote nothing and the retry
    // wrote the row once.
    EXPECT_EQ(Scalar("select count(*) from T_PRODUTO_TESTE where NM_PRODUTO = 'Corrigido'"), "1");
    // The table is emptied so that the next case's count sees only its own row.
    db_->Exec("delete from T_PRODUTO_TESTE");
  }
}

// Profile 20 holds only FN_VER. Clearing CodigoFuncaoAlterar leaves no edit function to check, so
// typing begins the edit without any box.
TEST_P(EdicaoTest, TypingIntoARecordAtRest_OnAFormThatNamesNoEditFunction_BeginsTheEdit) {
  const QString id = Produto("Livre");
  telas_fixture::Logar(seguranca_, kUsuario, kPerfilSoVer);
  auto form = FormProduto();
  form->CodigoFuncaoAlterar.clear();
  form->show();
  ASSERT_TRUE(form->CarregarRegistro(id));
  form->edits[0]->selectAll();
  QTest::keyClicks(form->edits[0], "Mudado");
  EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsEdit);
  EXPECT_TRUE(mensagens_.Exibidas.empty()) << mensagens_.Textos().join("|").toStdString();
  ASSERT_TRUE(form->Gravar());
  EXPECT_EQ(Scalar("select NM_PRODUTO from T_PRODUTO_TESTE where ID = " + id), "Mudado");
}

// ---------------------------------------------------------------- the write lock of an open form

TEST_P(EdicaoTest, AnOpenForm_LetsOtherWritersWriteWhileItReads_AndAfterItsSaveOrCancel) {
  const QString id = Produto("Aberto");
  auto form = FormProduto();
  form->show();
  ASSERT_TRUE(form->Pesquisar());
  ASSERT_TRUE(form->CarregarRegistro(id));
  // OutrosGravam returns an empty string when the other writers managed to write their rows while
  // the form holds this state.
  EXPECT_EQ(OutrosGravam(), "") << "with a record loaded";

  ASSERT_TRUE(form->Novo());
  QTest::keyClicks(form->edits[0], "Novo produto");
  EXPECT_EQ(OutrosGravam(), "") << "while a new row is typed";
  ASSERT_TRUE(form->Gravar()) << mensagens_.Textos().join("|").toStdString();
  EXPECT_EQ(OutrosGravam(), "") << "after its save, the form still open";

  ASSERT_TRUE(form->Alterar());
  QTest::keyClicks(form->edits[0], " alterado");
  ASSERT_TRUE(form->Cancelar());
  EXPECT_EQ(OutrosGravam(), "") << "after its cancel";

  mensagens_.Respostas = {mrYes};
  ASSERT_TRUE(form->Excluir());
  EXPECT_EQ(OutrosGravam(), "") << "after its delete";
  // The five calls above all left their 'de fora' rows committed. The expected count differs by
  // kind: ten on SQLite, five elsewhere.
  EXPECT_EQ(Scalar("select count(*) from T_ITEM_TESTE where DE_ITEM = 'de fora'"),
            GetParam() == TestDatabase::Kind::SQLite ? "10" : "5");
  // The only box shown is the delete confirmation, which was answered yes.
  EXPECT_TRUE(mensagens_.Exibidas.size() == 1u) << mensagens_.Textos().join("|").toStdString();
}

// ---------------------------------------------------------------- edit and cancel

TEST_P(EdicaoTest, Alterar_FromTheSearchRow_WritesTypedValueAndEditAudit) {
  Produto("Primeiro");
  const QString id = Produto("Segundo");
  auto form = FormProduto();
  form->show();
  ASSERT_TRUE(form->AbrirPesquisa(id));
  // The second product inserted is found at row 1 of the search, and it is current there.
  EXPECT_EQ(form->dbGridPesquisaBase->currentIndex().row(), 1) << "the search relocates on the value";

  // Alterar takes the current search row and switches to the record page.
  ASSERT_TRUE(form->Alterar());
  EXPECT_EQ(form->pgGeral->currentWidget(), form->tabDados);
  EXPECT_EQ(form->edits[0]->text(), "Segundo");
  form->edits[0]->selectAll();
  QTest::keyClicks(form->edits[0], "Renomeado");
  ASSERT_TRUE(form->Gravar());

  EXPECT_EQ(Scalar("select NM_PRODUTO || '|' || COD_USUARIO_ALTEROU from T_PRODUTO_TESTE where ID = " + id),
            "Renomeado|7");
  // The edit audit also stamps a time, so DT_ALTEROU is not empty.
  EXPECT_NE(Scalar("select DT_ALTEROU from T_PRODUTO_TESTE where ID = " + id), "");
  // After the save, the search query shows the new name on the same record.
  EXPECT_EQ(form->qry_Pesquisa->FieldByName("NM_PRODUTO").AsString(), "Renomeado")
      << "the search is refreshed and relocated";
}

TEST_P(EdicaoTest, Cancelar_DiscardsNewAndEditedRows) {
  const QString id = Produto("Original");
  auto form = FormProduto();
  ASSERT_TRUE(form->Novo());
  QTest::keyClicks(form->edits[0], "Descartado");
  ASSERT_TRUE(form->Cancelar());
  // Cancelling a new row sets Cancelado and Operacao 4. Cancelling an edit leaves the record
  // loaded and gives Operacao 3.
  EXPECT_TRUE(form->Cancelado);
  EXPECT_EQ(form->Operacao, 4);

  ASSERT_TRUE(form->AlterarRegistro(id));
  form->edits[0]->selectAll();
  QTest::keyClicks(form->edits[0], "Mudado");
  ASSERT_TRUE(form->Cancelar());
  EXPECT_EQ(form->edits[0]->text(), "Original");
  EXPECT_EQ(form->Operacao, 3);
  // Neither insert nor edit is open after the cancel, so Gravar has nothing to write and fails.
  EXPECT_FALSE(form->Gravar()) << "nothing left to save";

  EXPECT_EQ(Scalar("select count(*) from T_PRODUTO_TESTE"), "1");
  EXPECT_EQ(Scalar("select NM_PRODUTO from T_PRODUTO_TESTE where ID = " + id), "Original");
}

// ---------------------------------------------------------------- delete

struct CasoExclusao {
  // One delete scenario: the form's two permission flags, the answer to the confirmation, whether
  // the row ends up deleted, and the error expected after the confirmation.
  const char* nome;
  bool permiteAlterar;
  bool permiteExcluir;
  // This answer is queued for the confirmation box that every case shows first.
  TModalResult resposta;
  bool exclui;
  QString erro;  // the error box shown, if any
};

TEST_P(EdicaoTest, Excluir_MarksTheRowDeletedOnlyWhenAllowedAndConfirmed) {
  const CasoExclusao casos[] = {
      {"Confirmado", true, true, mrYes, true, ""},
      {"Recusado", true, true, mrNo, false, ""},
      {"AlterarDesabilitado", false, true, mrYes, false,
       "A opção de alterar está desabilitada neste formulário.\rVerificar a função Excluir."},
      {"ExcluirDesabilitado", true, false, mrYes, false,
       "A opção de excluir está desabilitada neste formulário.\rVerificar a função Excluir."},
  };
  for (const CasoExclusao& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const QString id = Produto(caso.nome);
    auto form = FormProduto();
    form->PermiteAlterar = caso.permiteAlterar;
    form->PermiteExcluir = caso.permiteExcluir;
    mensagens_.Limpar();
    mensagens_.Respostas = {caso.resposta};

    // ExcluirRegistro loads the record by ID and then runs the delete, returning true only when
    // the row was marked.
    EXPECT_EQ(form->ExcluirRegistro(id), caso.exclui);

    ASSERT_GE(mensagens_.Exibidas.size(), 1u);
    EXPECT_EQ(mensagens_.Exibidas[0].Texto, "Confirma a exclusão do registro selecionado?");
    // The confirmation comes before the permission checks and defaults to No, so even the refused
    // cases show it.
    EXPECT_EQ(mensagens_.Exibidas[0].Padrao, mbNo);
    EXPECT_EQ(mensagens_.Textos().mid(1), caso.erro.isEmpty() ? QStringList() : QStringList{caso.erro});
    // A logical delete sets GEN_SITUACAO_ID to 2 and writes user 7 to the edit audit. The other
    // cases keep 1 and a null audit, which reads as an empty string.
    EXPECT_EQ(Scalar("select GEN_SITUACAO_ID from T_PRODUTO_TESTE where ID = " + id), caso.exclui ? "2" : "1");
    EXPECT_EQ(Scalar("select COD_USUARIO_ALTEROU from T_PRODUTO_TESTE where ID = " + id), caso.exclui ? "7" : "");
    // Operacao ends at 4 in every case, whether or not the delete happened.
    EXPECT_EQ(form->Operacao, 4);
  }
}

TEST_P(EdicaoTest, Excluir_Handle25Table_SetsFlStatusOne) {
  auto form = FormNota();
  ASSERT_TRUE(form->Novo());
  QTest::keyClicks(form->edits[0], "a excluir");
  ASSERT_TRUE(form->Gravar());
  const QString chave = form->qry_Dados->FieldByName("HANDLE25").AsString();
  mensagens_.Respostas = {mrYes};
  ASSERT_TRUE(form->Excluir());
  // On a HANDLE25 table, the delete mark is FL_STATUS 1, against the 0 given by a save.
  EXPECT_EQ(Scalar("select FL_STATUS from T_NOTA_TESTE where HANDLE25 = '" + chave + "'"), "1");
}

// ---------------------------------------------------------------- permissions

TEST_P(EdicaoTest, OperationsWithoutTheirFunction_AreRefusedBeforeTouchingTheRecord) {
  const QString id = Produto("Protegido");
  telas_fixture::Logar(seguranca_, kUsuario, kPerfilSoVer);
  auto form = FormProduto();
  form->show();

  // The permission check comes before the dataset is opened, so a refused Novo leaves qry_Dados
  // inactive.
  EXPECT_FALSE(form->Novo());
  EXPECT_FALSE(form->qry_Dados->Active());
  ASSERT_TRUE(form->CarregarRegistro(id));
  EXPECT_FALSE(form->Alterar());
  EXPECT_FALSE(form->Excluir());
  // Each of the three refused operations shows its own warning, with the same text.
  EXPECT_EQ(mensagens_.Textos(), QStringList(3, "Sem permissão para essa função."));
  EXPECT_EQ(mensagens_.Exibidas[0].Tipo, TMsgDlgType::mtWarning);

  // Typing into a data control needs the edit permission too: the text comes back, no edit begins.
  mensagens_.Limpar();
  // Typing into a data control asks for the edit function too. The edit restores the stored text
  // and no edit begins.
  QTest::keyClicks(form->edits[0], "x");
  EXPECT_EQ(form->edits[0]->text(), "Protegido");
  EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(mensagens_.Textos(), QStringList{"Sem permissão para essa função."});
}

TEST_P(EdicaoTest, TypingWithEditingDisabled_IsRefusedWithTheFormsMessage) {
  const QString id = Produto("Fixo");
  auto form = FormProduto();
  form->PermiteAlterar = false;
  form->show();
  ASSERT_TRUE(form->CarregarRegistro(id));
  QTest::keyClicks(form->edits[0], "x");
  EXPECT_EQ(form->edits[0]->text(), "Fixo");
  EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsBrowse);
  // With PermiteAlterar off, the refusal uses the form's own message instead of the permission
  // warning.
  EXPECT_EQ(mensagens_.Textos(), QStringList{"A opção de alterar está desabilitada neste formulário."});
}

// ---------------------------------------------------------------- search

TEST_P(EdicaoTest, Search_ListsRowsAndDoubleClickLoadsTheRecord) {
  Produto("Um");
  const QString id = Produto("Dois");
  auto form = FormProduto();
  form->show();
  ASSERT_TRUE(form->Pesquisar());
  ASSERT_EQ(form->dbGridPesquisaBase->model()->rowCount(), 2);
  // The search page shows the Alterar button and hides the record's edit panel.
  EXPECT_TRUE(form->btnAlterar->isVisibleTo(form.get()));
  EXPECT_FALSE(form->pnlEdit->isVisibleTo(form.get()));

  // This is the centre of row 1, column 1. The click makes that row current, and the double-click
  // then loads it.
  const QRect linha = form->dbGridPesquisaBase->visualRect(form->dbGridPesquisaBase->model()->index(1, 1));
  QTest::mouseClick(form->dbGridPesquisaBase->viewport(), Qt::LeftButton, {}, linha.center());
  QTest::mouseDClick(form->dbGridPesquisaBase->viewport(), Qt::LeftButton, {}, linha.center());

  EXPECT_EQ(form->pgGeral->currentWidget(), form->tabDados);
  EXPECT_EQ(form->qry_Dados->FieldByName("ID").AsString(), id);
  EXPECT_EQ(form->edits[0]->text(), "Dois");
}

TEST_P(EdicaoTest, DoubleClickOnTheSearchListWhileEditing_AsksBeforeDiscarding_AndKeepsTheEditOnNo) {
  Produto("Um");
  Produto("Dois");
  auto form = FormProduto();
  form->show();
  ASSERT_TRUE(form->Pesquisar());
  // Clicking Alterar on the search page begins an edit of the current search row.
  QTest::mouseClick(form->btnAlterar, Qt::LeftButton);
  ASSERT_EQ(form->qry_Dados->State(), TDataSetState::dsEdit);
  const QString editado = form->qry_Dados->FieldByName("ID").AsString();
  const QString nome = form->edits[0]->text();
  form->edits[0]->selectAll();
  QTest::keyClicks(form->edits[0], "Digitado");
  form->pgGeral->setCurrentWidget(form->tabConsulta);
  // This picks the row that is not current, so the double-click would load a different record.
  const int outra = form->qry_Pesquisa->RowIndex() == 0 ? 1 : 0;
  const QRect linha = form->dbGridPesquisaBase->visualRect(form->dbGridPesquisaBase->model()->index(outra, 1));
  const QString pergunta = "Existe um registro em edição.\rDeseja descartar as alterações?";

  mensagens_.Respostas = {mrNo};
  QTest::mouseClick(form->dbGridPesquisaBase->viewport(), Qt::LeftButton, {}, linha.center());
  QTest::mouseDClick(form->dbGridPesquisaBase->viewport(), Qt::LeftButton, {}, linha.center());

  EXPECT_EQ(mensagens_.Textos(), QStringList{pergunta});
  EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsEdit) << "a no keeps the edit";
  EXPECT_EQ(form->qry_Dados->FieldByName("ID").AsString(), editado);
  EXPECT_EQ(form->edits[0]->text(), "Digitado");
  EXPECT_TRUE(form->pnlEdit->isVisibleTo(form.get()));

  mensagens_.Limpar();
  mensagens_.Respostas = {mrYes};
  // The row was already made current by the first click, so a double-click alone repeats the
  // request.
  QTest::mouseDClick(form->dbGridPesquisaBase->viewport(), Qt::LeftButton, {}, linha.center());

  EXPECT_EQ(mensagens_.Textos(), QStringList{pergunta});
  EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsBrowse);
  EXPECT_NE(form->qry_Dados->FieldByName("ID").AsString(), editado) << "the chosen record";
  EXPECT_EQ(form->pgGeral->currentWidget(), form->tabDados);
  // The yes cancelled the edit, so the stored name is still the one shown before typing.
  EXPECT_EQ(Scalar("select NM_PRODUTO from T_PRODUTO_TESTE where ID = " + editado), nome) << "discarded as asked";
}

TEST_P(EdicaoTest, SearchWhileInserting_AsksFirstAndKeepsTheRowOnNo) {
  Produto("Existente");
  auto form = FormProduto();
  ASSERT_TRUE(form->Novo());
  QTest::keyClicks(form->edits[0], "Em digitacao");

  mensagens_.Respostas = {mrNo};
  // A no to the question makes Pesquisar return false, and the row being inserted keeps its typed
  // text.
  EXPECT_FALSE(form->Pesquisar());
  EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsInsert);
  EXPECT_EQ(form->edits[0]->text(), "Em digitacao");
  ASSERT_EQ(mensagens_.Exibidas.size(), 1u);
  EXPECT_EQ(mensagens_.Exibidas[0].Padrao, mbNo);

  mensagens_.Respostas = {mrYes};
  EXPECT_TRUE(form->Pesquisar());
  // A yes discards the insert and closes qry_Dados. The search then lists the single stored
  // product.
  EXPECT_FALSE(form->qry_Dados->Active());
  EXPECT_EQ(form->qry_Pesquisa->RecordCount(), 1);
}

TEST_P(EdicaoTest, GoingBackToTheRecordTab_KeepsTheRecordBeingInserted) {
  Produto("Existente");
  auto form = FormProduto();
  form->show();
  ASSERT_TRUE(form->Pesquisar());
  ASSERT_TRUE(form->Novo());
  QTest::keyClicks(form->edits[0], "Novo produto");

  // Switching to the search tab and back neither cancels nor reloads the row being inserted.
  form->pgGeral->setCurrentWidget(form->tabConsulta);
  form->pgGeral->setCurrentWidget(form->tabDados);

  EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsInsert);
  EXPECT_EQ(form->edits[0]->text(), "Novo produto");
  ASSERT_TRUE(form->Gravar());
  // The save adds the new product to the existing one.
  EXPECT_EQ(Scalar("select count(*) from T_PRODUTO_TESTE"), "2");
}

TEST_P(EdicaoTest, Lookup_ConfirmReturnsTheChosenKey_AndAnEmptyListKeepsTheFormOpen) {
  Produto("A");
  const QString id = Produto("B");
  auto form = FormProduto(Tipo::tpPesquisa);
  // SelecionarValor runs its own event loop. The zero-delay timer fires inside that loop, selects
  // row 1 (product B) and confirms.
  QTimer::singleShot(0, form.get(), [&] {
    form->dbGridPesquisaBase->selectRow(1);
    QTest::mouseClick(form->btnConfirmarTelaSimples, Qt::LeftButton);
  });
  QString valor;
  EXPECT_TRUE(form->SelecionarValor(valor));
  EXPECT_EQ(valor, id);

  db_->Exec("delete from T_PRODUTO_TESTE");
  auto vazio = FormProduto(Tipo::tpPesquisa);
  bool abertoAposConfirmar = false;
  QTimer::singleShot(0, vazio.get(), [&] {
    QTest::mouseClick(vazio->btnConfirmarTelaSimples, Qt::LeftButton);
    // On an empty list, Confirmar shows a message and leaves the form open. Escape then closes it.
    abertoAposConfirmar = vazio->isVisible();
    QTest::keyClick(vazio->dbGridPesquisaBase, Qt::Key_Escape);
  });
  EXPECT_FALSE(vazio->SelecionarValor(valor));
  EXPECT_TRUE(abertoAposConfirmar);
  // SelecionarValor returns false and clears valor, even though valor held the first key.
  EXPECT_TRUE(valor.isEmpty());
  EXPECT_EQ(mensagens_.Textos(), QStringList{"Não existe um registro selecionado."});
}

// ---------------------------------------------------------------- error list

class FormSemTabela : public TBRXGUIBasicoEdicao {
 public:
  // The table named here does not exist, so every statement the form builds over it fails in the
  // database.
  FormSemTabela() : TBRXGUIBasicoEdicao(tpNormal) {}
  QString GetTabela() override { return "T_NAO_EXISTE"; }
  QString GetGenerator() override { return "GEN_T_PRODUTO_TESTE_ID"; }

 protected:
  void FormCreate() override {
    CodigoTela = "FRM_PRODUTO";
    // Only the include function is named, so Novo passes its permission check and then fails in
    // the database.
    CodigoFuncaoIncluir = "FN_INCLUIR";
    TBRXGUIBasicoEdicao::FormCreate();
  }
};

TEST_P(EdicaoTest, ErrorsOff_ListsEachFailureWithItsOperationAndShowsNothing) {
  auto form = CriarForm<FormSemTabela>();
  // With error display off, each failure is added to ListaErros and no box is shown.
  form->SetExibirErros(false);

  EXPECT_FALSE(form->Pesquisar());
  EXPECT_FALSE(form->Novo());

  ASSERT_EQ(form->ListaErros->size(), 2);
  // Each entry ends with the name of the step that failed. The failure of Novo comes from GetSQL
  // and does not ask to retry.
  EXPECT_TRUE((*form->ListaErros)[0].endsWith("\rVerificar a função abreDataSetPesquisa."));
  EXPECT_TRUE((*form->ListaErros)[1].endsWith("\rVerificar a função GetSQL.")) << "a failed load asks no retry";
  // The database's own error text is kept in the entry, and it names the missing table.
  EXPECT_GT((*form->ListaErros)[0].indexOf("T_NAO_EXISTE"), 0) << (*form->ListaErros)[0].toStdString();

  // A refusal is listed as well.
  telas_fixture::Logar(seguranca_, kUsuario, kPerfilSoVer);
  EXPECT_FALSE(form->Novo());
  EXPECT_EQ(form->ListaErros->last(), "Sem permissão para essa função.");
  EXPECT_TRUE(mensagens_.Exibidas.empty());
}

TEST_P(EdicaoTest, NovoFailing_AsksToRetry_AndOnNoReportsWithANoButton) {
  auto form = FormProduto();
  int tentativas = 0;
  // The handler throws on the first two attempts; from the third attempt on, the new record is
  // created.
  form->qry_Dados->Events.OnNewRecord = [&](TSQLQuery&) {
    if (++tentativas < 3) throw Exception("sem caixa");
  };
  // Trace: attempt 1 throws, the retry question is answered yes; attempt 2 throws, the retry
  // question is answered no; the error report is then shown. That makes two attempts and three
  // boxes.
  mensagens_.Respostas = {mrYes, mrNo, mrNo};
  EXPECT_FALSE(form->Novo());
  EXPECT_EQ(tentativas, 2);
  ASSERT_EQ(mensagens_.Exibidas.size(), 3u);
  EXPECT_EQ(mensagens_.Exibidas[0].Texto,
            "Ocorreu algum erro durante a inclusão de um novo registro.\rDeseja tentas novamente?");
  EXPECT_EQ(mensagens_.Exibidas[2].Texto, "sem caixa\rVerificar a função Novo.");
  // The closing report offers only a No button.
  EXPECT_EQ(mensagens_.Exibidas[2].Botoes, TMsgDlgButtons(mbNo));
  EXPECT_EQ(form->qry_Dados->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(form->Operacao, 4);

  // The counter reaches 3 on this call, so the handler does not throw.
  EXPECT_TRUE(form->Novo()) << "the third attempt succeeds";
}

// ---------------------------------------------------------------- layouts

TEST_P(EdicaoTest, Layouts_FinalHeightsAndFooterButtons) {
  const std::pair<Tipo, int> alturas[] = {{Tipo::tpNormal, 589 - 32},
                                          {Tipo::tpDialogoSimples, 589 - 66},
                                          {Tipo::tpEdicaoSimples, 589 - 46},
                                          {Tipo::tpPesquisa, 589 - 13}};
  // A fresh form of each layout is checked for its final height; the streamed type names the
  // layout that failed.
  for (const auto& [tipo, altura] : alturas) EXPECT_EQ(FormProduto(tipo)->height(), altura) << tipo;

  // Simple dialog: Confirmar saves and closes only when the save succeeded.
  auto dialogo = FormProduto(Tipo::tpDialogoSimples);
  ASSERT_TRUE(dialogo->Novo());
  dialogo->show();
  // No name was typed, so the save fails and the dialog stays open.
  QTest::mouseClick(dialogo->btnConfirmarTelaSimples, Qt::LeftButton);
  EXPECT_TRUE(dialogo->isVisible()) << "the name is missing: the save failed";
  QTest::keyClicks(dialogo->edits[0], "Salvo");
  QTest::mouseClick(dialogo->btnConfirmarTelaSimples, Qt::LeftButton);
  EXPECT_FALSE(dialogo->isVisible());
  EXPECT_EQ(Scalar("select NM_PRODUTO from T_PRODUTO_TESTE"), "Salvo");

  // Simple edit: Confirmar closes without saving; typing does not start an edit by itself.
  const QString id = Produto("Intocado");
  auto edicao = FormProduto(Tipo::tpEdicaoSimples);
  ASSERT_TRUE(edicao->CarregarRegistro(id));
  edicao->show();
  // On a simple edit, typing begins no edit, and Confirmar closes the form without writing.
  QTest::keyClicks(edicao->edits[0], "x");
  EXPECT_EQ(edicao->qry_Dados->State(), TDataSetState::dsBrowse);
  QTest::mouseClick(edicao->btnConfirmarTelaSimples, Qt::LeftButton);
  EXPECT_FALSE(edicao->isVisible());
  EXPECT_EQ(Scalar("select NM_PRODUTO from T_PRODUTO_TESTE where ID = " + id), "Intocado");
}

// Each test runs once for each kind in kDatabaseKinds, and DatabaseKindName names each run.
INSTANTIATE_TEST_SUITE_P(Kinds, EdicaoTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
