/*
 * Tests the behaviour shared by the framework's base forms, driven through real Qt events.
 * MensagensRoteiro collects the message boxes shown, in Exibidas and as Textos, and answers them
 * from the queue in Respostas, so each test acts first and checks the boxes afterwards. The
 * permission fixture builds one Firebird database for the whole suite, and each test gets its own
 * TestApp logged in with the kPerfil profile. Tests that are not about permissions turn
 * VerificarPermissao off, so showing a form performs no lookup.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "framework/BRX_App.h"
#include "framework/gui/BRXGUIBasicoBotoes.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/gui/MensagensRoteiro.h"
#include "tests/support/gui/TelasFixture.h"

namespace {

using namespace telas_fixture;

// Profile id used both when registering the screen's grants and when logging in, so the two must
// match for FN_VER to be granted.
constexpr qint64 kPerfil = 10;

/// A base form with one edit control that holds the focus.
template <class TBase>
class FormComEdicao : public TBase {
 public:
  // The edit is a child of the form, so the form owns it and deletes it; the object name lets it
  // be found by name.
  FormComEdicao() : edit(new QLineEdit(this)) { edit->setObjectName("edit"); }
  QLineEdit* edit;
};

// ---------------------------------------------------------------- permission check when shown

struct CasoPermissao {
  const char* nome;
  QString tela;
  // Assigned through the form's ListaFuncoes pointer, replacing the whole list.
  QStringList funcoes;  // the form's ListaFuncoes
  QString funcao;       // CodigoFuncao
  bool segurancaAtiva;
  // Exact text of the single error box expected; an empty text means no box at all and a visible
  // form.
  QString recusa;  // the box shown; empty: the form opens
};

class PermissaoAoExibirTest : public testing::TestWithParam<CasoPermissao> {
 protected:
  static void SetUpTestSuite() {
    // Created once per suite and shared by every case; TearDownTestSuite deletes it.
    db_ = new TestDatabase(TestDatabase::Kind::Firebird, "form_permissao");
    auto conn = db_->Connect();
    RegistrarPerfil(*conn, kPerfil);
    // Screen 1 "FRM_TESTE" has two functions, and the profile is granted only FN_VER, so FN_NEGADA
    // is refused whenever security is active.
    RegistrarTela(*conn, 1, "FRM_TESTE", {"FN_VER", "FN_NEGADA"}, kPerfil, {"FN_VER"});
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }

  void SetUp() override {
    app_ = std::make_unique<TestApp>(*db_);
    // Matches the screen's system id 1 registered in SetUpTestSuite.
    app_->SistemaID = 1;
    app_->Seguranca = &seguranca_;
    // Logs in user 7 with kPerfil on the fresh security object each test uses.
    Logar(seguranca_, 7, kPerfil);
  }

  static TestDatabase* db_;
  std::unique_ptr<TestApp> app_;
  TBRXSecSistemaBase seguranca_;
  MensagensRoteiro mensagens_;
};
TestDatabase* PermissaoAoExibirTest::db_ = nullptr;

TEST_P(PermissaoAoExibirTest, Show_RefusesAndClosesOrOpens) {
  const CasoPermissao& caso = GetParam();
  // Set after SetUp's login, so each case decides whether the grants are consulted at all.
  seguranca_.SegurancaAtiva = caso.segurancaAtiva;
  auto form = CriarForm<FormComEdicao<TBRXGUIBase>>();
  form->CodigoTela = caso.tela;
  *form->ListaFuncoes = caso.funcoes;
  form->CodigoFuncao = caso.funcao;

  form->show();
  // Lets any check or close queued by show() run before the form's visibility is read.
  QCoreApplication::processEvents();

  if (caso.recusa.isEmpty()) {
    EXPECT_TRUE(mensagens_.Exibidas.empty()) << mensagens_.Textos().join("|").toStdString();
    EXPECT_TRUE(form->isVisible());
  } else {
    // ASSERT so that Exibidas[0] below is known to exist.
    ASSERT_EQ(mensagens_.Textos(), QStringList{caso.recusa});
    EXPECT_EQ(mensagens_.Exibidas[0].Tipo, TMsgDlgType::mtError);
    EXPECT_EQ(mensagens_.Exibidas[0].Botoes, TMsgDlgButtons(mbOK));
    EXPECT_TRUE(mensagens_.Exibidas[0].Titulo.isEmpty());
    EXPECT_FALSE(form->isVisible());
  }
}

// With security active, a function granted on another screen or with no screen code is refused
// with the function message. A screen code of only blanks and a list of only blank functions count
// as neither, which gives the screen message instead. With security inactive, every case opens.
INSTANTIATE_TEST_SUITE_P(
    Casos, PermissaoAoExibirTest,
    testing::Values(
        CasoPermissao{"FuncaoConcedida", "FRM_TESTE", {"FN_VER"}, "FN_VER", true, ""},
        CasoPermissao{"FuncaoNegada", "FRM_TESTE", {"FN_NEGADA"}, "FN_NEGADA", true, "Sem permissão para essa função."},
        CasoPermissao{"FuncaoDeOutraTela", "FRM_OUTRA", {"FN_VER"}, "FN_VER", true, "Sem permissão para essa função."},
        CasoPermissao{"SemTelaComFuncoes", "", {"FN_VER"}, "FN_VER", true, "Sem permissão para essa função."},
        CasoPermissao{"SemTelaComFuncoesSegurancaInativa", "", {"FN_VER"}, "FN_VER", false, ""},
        CasoPermissao{"SegurancaInativa", "FRM_TESTE", {"FN_NEGADA"}, "FN_NEGADA", false, ""},
        CasoPermissao{"SemTelaNemFuncoes", " \t", {"", "  "}, "FN_VER", true, "Tela sem permissão de acesso."}),
    [](const testing::TestParamInfo<CasoPermissao>& info) { return std::string(info.param.nome); });

// Runs the "SemTelaNemFuncoes" refusal with no security object at all.
TEST_F(PermissaoAoExibirTest, Show_WithoutScreenOrFunctions_RefusesWithoutAnyLookup) {
  // No security object: any lookup would fail with a different message.
  app_->Seguranca = nullptr;
  auto form = CriarForm<FormComEdicao<TBRXGUIBase>>();
  form->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(mensagens_.Textos(), QStringList{"Tela sem permissão de acesso."});
  EXPECT_FALSE(form->isVisible());
}

TEST_F(PermissaoAoExibirTest, ShowModal_Refused_EndsTheModalShowCancelled) {
  auto form = CriarForm<FormComEdicao<TBRXGUIBase>>();
  form->CodigoTela = "FRM_TESTE";
  form->CodigoFuncao = "FN_NEGADA";
  // The refusal ends the modal show with mrCancel instead of leaving a hidden form in a modal
  // loop.
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_EQ(mensagens_.Textos(), QStringList{"Sem permissão para essa função."});
}

TEST_F(PermissaoAoExibirTest, FormNeverCreated_ChecksNothing) {
  // A form whose creation event did not run (as the kiosk's main form) shows without a check.
  FormComEdicao<TBRXGUIBase> form;
  form.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(mensagens_.Exibidas.empty());
}

// ---------------------------------------------------------------- closing with Esc

struct CasoEsc {
  const char* nome;
  bool confirmar;
  std::optional<TModalResult> resposta;
  bool fecha;
};

template <class TForm>
class EscTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = CriarForm<TForm>();
    // Turned off so Esc behaviour is tested apart from the permission check made on show.
    form_->VerificarPermissao = false;
  }
  void Abrir() {
    form_->show();
    form_->edit->setFocus();
    QCoreApplication::processEvents();
  }
  std::unique_ptr<TForm> form_;
  MensagensRoteiro mensagens_;
};

using FormsComEsc = testing::Types<FormComEdicao<TBRXGUIBase>, FormComEdicao<TBRXGUIBasico>,
                                   FormComEdicao<TBRXGUIBasicoBotoes>>;
// Every Esc test runs once for each of the three base form types.
TYPED_TEST_SUITE(EscTest, FormsComEsc);

TYPED_TEST(EscTest, EscInAControl_ClosesAsTheConfirmationAnswers) {
  // Without confirmation Esc closes silently; with confirmation the Yes or No answer decides.
  const CasoEsc casos[] = {
      {"SemConfirmacao", false, std::nullopt, true},
      {"ConfirmadoSim", true, mrYes, true},
      {"ConfirmadoNao", true, mrNo, false},
  };
  for (const CasoEsc& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Clears boxes left by the previous case, because the same form is reused and reopened by
    // Abrir.
    this->mensagens_.Limpar();
    this->form_->ConfirmarFechamento = caso.confirmar;
    // Queued only when a box is expected to ask.
    if (caso.resposta) this->mensagens_.Respostas = {*caso.resposta};
    this->Abrir();

    QTest::keyClick(this->form_->edit, Qt::Key_Escape);

    EXPECT_EQ(this->form_->isVisible(), !caso.fecha);
    if (caso.confirmar) {
      ASSERT_EQ(this->mensagens_.Textos(), QStringList{"Deseja fecha o formulário?"});
      EXPECT_EQ(this->mensagens_.Exibidas[0].Tipo, TMsgDlgType::mtWarning);
      EXPECT_EQ(this->mensagens_.Exibidas[0].Botoes, mbYes | mbNo);
    } else {
      EXPECT_TRUE(this->mensagens_.Exibidas.empty());
    }
  }
}

TYPED_TEST(EscTest, ModalForm_EscAnsweredNoThenYes_StaysThenEndsCancelled) {
  this->form_->ConfirmarFechamento = true;
  this->mensagens_.Respostas = {mrNo, mrYes};
  bool abertoAposNao = false;
  // Runs once ShowModal's loop is running, so both Esc presses reach the form while it is modal.
  QTimer::singleShot(0, this->form_.get(), [this, &abertoAposNao] {
    this->form_->edit->setFocus();
    QTest::keyClick(this->form_->edit, Qt::Key_Escape);
    abertoAposNao = this->form_->isVisible();
    QTest::keyClick(this->form_->edit, Qt::Key_Escape);
  });
  EXPECT_EQ(this->form_->ShowModal(), mrCancel);
  EXPECT_TRUE(abertoAposNao);
  // One box per Esc: the No keeps the form open, and the Yes ends the modal show with mrCancel.
  EXPECT_EQ(this->mensagens_.Exibidas.size(), 2u);
}

TYPED_TEST(EscTest, SetModalResult_ClosesWithThatResultThroughTheCloseQuery) {
  this->form_->ConfirmarFechamento = true;
  this->mensagens_.Respostas = {mrNo, mrYes};
  int resultadoAposNao = -1;
  // The first call is answered No, so the close query refuses and the result goes back to mrNone;
  // the second is answered Yes and ends ShowModal with mrOk.
  QTimer::singleShot(0, this->form_.get(), [this, &resultadoAposNao] {
    this->form_->SetModalResult(mrOk);
    resultadoAposNao = this->form_->ModalResult();
    this->form_->SetModalResult(mrOk);
  });
  EXPECT_EQ(this->form_->ShowModal(), mrOk);
  EXPECT_EQ(resultadoAposNao, mrNone);
}

TYPED_TEST(EscTest, EnterInAControl_PressesNoDefaultButton) {
  auto* botao = new QPushButton("OK", this->form_.get());
  // A default button that would normally take Return or Enter from a child control.
  botao->setDefault(true);
  int cliques = 0;
  QObject::connect(botao, &QPushButton::clicked, [&cliques] { ++cliques; });
  this->Abrir();
  // Both the main Return key and the keypad Enter are tried.
  QTest::keyClick(this->form_->edit, Qt::Key_Return);
  QTest::keyClick(this->form_->edit, Qt::Key_Enter);
  EXPECT_EQ(cliques, 0);
  EXPECT_TRUE(this->form_->isVisible());
}

// ---------------------------------------------------------------- key preview

class FormQueVeTeclas : public FormComEdicao<TBRXGUIBasico> {
 public:
  QList<int> vistas;

 protected:
  // Sees each key before the focused control does; setting key to 0 keeps it from reaching the
  // control.
  void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override {
    vistas << key;
    if (key == Qt::Key_X) key = 0;  // stopped here: the edit never gets it
    FormComEdicao<TBRXGUIBasico>::FormKeyDown(key, shift);
  }
};

TEST(KeyPreviewTest, KeysReachTheFormFirstAndOnce_AndAStoppedKeyNeverReachesTheControl) {
  auto form = CriarForm<FormQueVeTeclas>();
  form->VerificarPermissao = false;
  form->show();
  form->edit->setFocus();

  // "axb": x is zeroed in FormKeyDown, so the edit receives only a and b.
  QTest::keyClicks(form->edit, "axb");
  // Return is not used by the edit and travels up to the form; the form still sees it only once.
  QTest::keyClick(form->edit, Qt::Key_Return);

  EXPECT_EQ(form->edit->text(), "ab");
  EXPECT_EQ(form->vistas, (QList<int>{Qt::Key_A, Qt::Key_X, Qt::Key_B, Qt::Key_Return}));
}

// ---------------------------------------------------------------- caption, placement, bars

TEST(BaseFormTest, Caption_IsTheEmptyApplicationNameDashTitle) {
  // The application object is given no name, so the caption starts with an empty name.
  TBRX_App app;
  SetApp(&app);
  auto form = CriarForm<TBRXGUIBasicoBotoes>();
  form->SetTitulo("X");
  EXPECT_NE(form->windowTitle(), " - X");  // storing the title changes nothing yet
  form->AtualizarCaption();
  // Empty application name, then " - ", then the title: " - X".
  EXPECT_EQ(form->windowTitle(), " - X");
  EXPECT_EQ(form->pnlTitulo->text(), "X");
  SetApp(nullptr);
}

// The form is 101x81 and the edit 50x30.
TEST(BaseFormTest, CentralizarPainel_CentresByTruncatedHalvesOrMovesOutOfSight) {
  auto form = CriarForm<FormComEdicao<TBRXGUIBase>>();
  form->resize(101, 81);
  form->edit->resize(50, 30);

  form->CentralizarPainel(form->edit, true);
  // Halves are truncated: 101/2 - 50/2 = 50 - 25 = 25 and 81/2 - 30/2 = 40 - 15 = 25.
  EXPECT_EQ(form->edit->pos(), QPoint(25, 25));  // 50 - 25, 40 - 15

  form->CentralizarPainel(form->edit, false);
  // Off-centre placement puts the edit at the form's width plus 100 and its height plus 100: 201,
  // 181.
  EXPECT_EQ(form->edit->pos(), QPoint(201, 181));
}

TEST(BaseFormTest, ButtonForm_GrowsBy7AndHidesEachBarOnceWithItsHeight) {
  auto form = CriarForm<TBRXGUIBasicoBotoes>();
  // The button form is built at 647x404 and grows by 7 in each direction.
  EXPECT_EQ(form->size(), QSize(647 + 7, 404 + 7));
  const int altura = form->height();

  form->SetExibeTitulo(true);
  EXPECT_EQ(form->height(), altura);
  form->SetExibeTitulo(false);
  // Hiding the title bar twice takes its 32 pixels off only once.
  form->SetExibeTitulo(false);
  EXPECT_EQ(form->height(), altura - 32);
  EXPECT_TRUE(form->pnlTitulo->isHidden());

  form->SetExibeBarraBotoes(false);
  // The button bar takes 53 more; showing it again gives those 53 back.
  EXPECT_EQ(form->height(), altura - 32 - 53);
  form->SetExibeBarraBotoes(true);
  EXPECT_EQ(form->height(), altura - 32);
  EXPECT_FALSE(form->pnlBarraBotoesTop->isHidden());
}

class FormComOpcoes : public TBRXGUIBasicoBotoes {
 public:
  // An item added in the constructor is enough to make BtnMais visible.
  FormComOpcoes() { popMais->addAction("Imprimir"); }
};

TEST(BaseFormTest, OptionsButton_ShownOnlyWhenTheMenuHasItems) {
  EXPECT_TRUE(CriarForm<TBRXGUIBasicoBotoes>()->BtnMais->isHidden());
  EXPECT_FALSE(CriarForm<FormComOpcoes>()->BtnMais->isHidden());
}

TEST(BaseFormTest, CloseButton_ClosesThenCallsOnSair) {
  auto form = CriarForm<TBRXGUIBasicoBotoes>();
  form->VerificarPermissao = false;
  bool fechadoAntes = false;
  // Records whether the form is already hidden when OnSair runs.
  form->OnSair = [&] { fechadoAntes = !form->isVisible(); };
  form->show();
  QTest::mouseClick(form->btnSair, Qt::LeftButton);
  EXPECT_TRUE(fechadoAntes);
}

}  // namespace
