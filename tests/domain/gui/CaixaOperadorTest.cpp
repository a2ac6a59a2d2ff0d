/*
 * Tests, against each database kind in kDatabaseKinds, the dialog that opens an operator's cash
 * register and the automatic opening that writes the row without any dialog. The fixture builds
 * each kind's database once, with two profiles, two users, a screen registered for kPerfilCaixa
 * and a trigger that refuses an opening balance of 13. SetUp then empties that database, makes its
 * application current and restores the profile and the finance routines. Dialog tests drive the
 * modal form through AbrirNoDialogo and read the stored row back through Operador, Saldo and
 * Operadores. mensagens_ records the messages shown and supplies scripted answers to questions.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "domain/gui/NV31FinFuncoesGUI.h"
#include "domain/gui/ZVRGUICadCaixaOperador.h"
#include "platform/Exception.h"
#include "tests/domain/FinCaixaFixture.h"
#include "tests/domain/QStringPrint.h"
#include "tests/support/DatabaseKinds.h"
#include "tests/support/OutrosEscritores.h"
#include "tests/support/gui/JanelaAtiva.h"
#include "tests/support/gui/MensagensRoteiro.h"
#include "tests/support/gui/TelasFixture.h"

namespace {

using fin_fixture::CaixaDatabase;

// The profile given the screen's function; both registered users belong to it.
constexpr qint64 kPerfilCaixa = 10;
// Registered but never given the screen, so switching the user to it makes the permission check
// fail.
constexpr qint64 kPerfilSemCaixa = 20;

/// A database of each kind (made at its first test), emptied of registers before each test.
class CaixaOperadorTest : public testing::TestWithParam<TestDatabase::Kind> {
 protected:
  // Called from SetUp only the first time a test of this kind runs, so the registrations and the
  // refusing trigger are made once per kind.
  static std::unique_ptr<CaixaDatabase> CriarBase(TestDatabase::Kind kind) {
    auto base = std::make_unique<CaixaDatabase>("caixa_operador", kind);
    using namespace telas_fixture;
    TVekDBConnection& conn = base->Conn();
    RegistrarPerfil(conn, kPerfilCaixa);
    RegistrarPerfil(conn, kPerfilSemCaixa);
    RegistrarUsuario(conn, 6, "supervisor", kPerfilCaixa);
    RegistrarUsuario(conn, CaixaDatabase::UsuarioID, "operador1", kPerfilCaixa);
    RegistrarTela(conn, 1, "FRM_CAIXA_OPERADOR", {"FN_CAIXA_OPERADOR_ABRIR"}, kPerfilCaixa,
                  {"FN_CAIXA_OPERADOR_ABRIR"});
    base->app->SistemaID = 1;
    // The database refuses an opening balance of 13: a save that fails on the server.
    if (kind == TestDatabase::Kind::Firebird) {
      // Firebird needs a named exception for the trigger to raise; its text, "saldo recusado", is
      // what the refusal tests look for in the messages.
      base->Exec("create exception E_TESTE_RECUSA 'saldo recusado'");
      base->Exec(
          "create trigger T_TESTE_RECUSA for FIN_CAIXAOPERADOR before insert as begin "
          "if (new.VL_ABERTURA = 13) then exception E_TESTE_RECUSA; end");
    } else {
      // The cast makes the comparison numeric, whatever type the balance was bound with;
      // raise(abort) cancels the insert with the same text as Firebird.
      base->Exec(
          "create trigger T_TESTE_RECUSA before insert on FIN_CAIXAOPERADOR "
          "when cast(new.VL_ABERTURA as real) = 13 begin select raise(abort, 'saldo recusado'); end");
    }
    return base;
  }
  // Destroys every kind's database when the suite ends, rather than leaving them to static
  // destruction.
  static void TearDownTestSuite() {
    for (auto& base : bases_) base.reset();
  }

  void SetUp() override {
    // Indexes bases_ by the enum value, so the Kind values must run from 0 to below the size of
    // kDatabaseKinds.
    std::unique_ptr<CaixaDatabase>& base = bases_[static_cast<int>(GetParam())];
    if (base == nullptr) base = CriarBase(GetParam());
    base_ = base.get();
    // Each kind's database has an application object of its own: this test's is made current.
    SetApp(base_->app.get());
    // The profile and FinFuncoes are reset on every test because the permission and failure tests
    // change them; funcoes_ is a member, so the pointer must be set again to this test's object.
    base_->Limpar();
    base_->seguranca.Usuario->Perfil->ID = kPerfilCaixa;
    base_->app->FinFuncoes = &funcoes_;
  }

  /// A general register opened now, as the caller of the form passes it.
  QString CaixaGeral() { return base_->AddCaixa(base_->Now()); }
  // The column name is pasted into the SQL, so callers pass only fixed column names; the ID is
  // bound as a parameter.
  QString Operador(const QString& id, const QString& coluna) {
    return base_->Scalar("select " + coluna + " from FIN_CAIXAOPERADOR where ID = :ID", {{"ID", id.toLongLong()}});
  }
  int Operadores() { return base_->Count("FIN_CAIXAOPERADOR"); }
  // Returned as TMoney so balances compare exactly, e.g. "150,5" typed is checked as
  // FromCents(15050).
  TMoney Saldo(const QString& id) {
    return base_->Money("select VL_ABERTURA from FIN_CAIXAOPERADOR where ID = :ID", {{"ID", id.toLongLong()}});
  }

  /// Runs `passos` on the dialog once it is shown modally by Abrir and is the active window, the one
  /// the operator works in, and answers the ID Abrir gave.
  QString AbrirNoDialogo(const QString& caixa, const std::function<void(TZVRGUICADCAIXAOPERADOR&)>& passos) {
    // The zero-delay timer fires only once Abrir has entered the modal dialog's event loop, so the
    // steps run while the dialog is shown; Abrir returns once the dialog closes. With form as the
    // timer's context, the callback is dropped if the form is destroyed first.
    auto form = CriarFormCaixaOperador(TBRXGUIBasicoEdicao::tpDialogoSimples);
    bool deixadoAberto = false;
    QTimer::singleShot(0, form.get(), [&] {
      EXPECT_TRUE(ExibirAtiva(*form));
      passos(*form);
      // Steps that left the dialog open (a Confirmar that did nothing) fail the test instead of hanging it.
      deixadoAberto = form->isVisible();
      if (deixadoAberto) form->close();
    });
    // Starts as a non-empty marker so the tests can tell that Abrir cleared or set the ID.
    QString id = "nao mudou";
    form->Abrir(id, caixa);
    EXPECT_FALSE(deixadoAberto) << "the steps left the dialog open";
    return id;
  }

  /// Other writers beside the dialog, see OutrosGravam: empty when they wrote their rows.
  QString OutrosGravam() {
    // linhasDeFora_ is static, so each row's ID keeps rising across tests and kinds, 900001,
    // 900002 and so on, and never collides with an earlier one.
    return ::OutrosGravam(base_->db, [] {
      ++linhasDeFora_;
      return QStringLiteral("insert into SYS_PARAMS (ID, MM_PARAM) values (%1, 'de fora %1')").arg(linhasDeFora_);
    });
  }

  // One slot per database kind, filled lazily by SetUp; base_ points to the current test's
  // database.
  static inline std::unique_ptr<CaixaDatabase> bases_[std::size(kDatabaseKinds)];
  static inline CaixaDatabase* base_ = nullptr;
  static inline int linhasDeFora_ = 900000;
  TNV31FinFuncoesGUI funcoes_;
  // Records every message shown during the test (read through Exibidas and Textos) and answers
  // questions from Respostas.
  MensagensRoteiro mensagens_;
};

// ---------------------------------------------------------------- the dialog

TEST_P(CaixaOperadorTest, Dialog_ShowsTheOperatorFixedTheOpeningTimeAndZeroSelected) {
  const QString caixa = CaixaGeral();
  QString operador, dataHora, saldo, selecionado;
  bool operadorMudavel = true;
  QWidget* foco = nullptr;
  QString idNaTela;
  // Cancel makes Abrir return an empty ID even though the pending row already holds a generator
  // ID.
  const QString id = AbrirNoDialogo(caixa, [&](TZVRGUICADCAIXAOPERADOR& form) {
    operador = form.dblkpOperador->currentText();
    operadorMudavel = form.dblkpOperador->isEnabled();
    dataHora = form.lblDataHoraAbertura->text();
    saldo = form.dbEditSaldoInicial->text();
    selecionado = form.dbEditSaldoInicial->selectedText();
    // Reduced to a pointer or null so the check outside the dialog needs no widget that is already
    // gone.
    foco = form.focusWidget() == form.dbEditSaldoInicial ? form.dbEditSaldoInicial : nullptr;
    idNaTela = form.qry_Dados->FieldByName("ID").AsString();
    QTest::mouseClick(form.btnCancelarTelaSimples, Qt::LeftButton);
  });
  EXPECT_EQ(operador, "operador1");
  EXPECT_FALSE(operadorMudavel);
  EXPECT_TRUE(QRegularExpression(R"(^\d\d/\d\d/\d{4} - \d\d:\d\d:\d\d$)").match(dataHora).hasMatch())
      << dataHora.toStdString();
  // "0" is shown and wholly selected, so the first typing replaces it; later tests depend on this.
  EXPECT_EQ(saldo, "0");
  EXPECT_EQ(selecionado, "0");
  EXPECT_NE(foco, nullptr);
  EXPECT_FALSE(idNaTela.isEmpty()) << "the row has its generator ID while shown";
  EXPECT_TRUE(id.isEmpty());
}

TEST_P(CaixaOperadorTest, Dialog_EnterMovesToConfirmarWithoutSaving_AndConfirmarSavesTheTypedBalance) {
  const QString caixa = CaixaGeral();
  bool focoEmConfirmar = false, abertoAposEnter = false;
  int linhasAposEnter = -1;
  QString dataHora;
  const QString id = AbrirNoDialogo(caixa, [&](TZVRGUICADCAIXAOPERADOR& form) {
    // The comma is the decimal separator here: "150,5" is stored as 15050 cents.
    QTest::keyClicks(form.dbEditSaldoInicial, "150,5");
    QTest::keyClick(form.dbEditSaldoInicial, Qt::Key_Return);
    // Return in the balance only moves focus to Confirmar; the row count is read at this point to
    // prove nothing was inserted yet.
    focoEmConfirmar = form.focusWidget() == form.btnConfirmarTelaSimples;
    abertoAposEnter = form.isVisible();
    linhasAposEnter = Operadores();
    dataHora = form.lblDataHoraAbertura->text();
    QTest::keyClick(form.btnConfirmarTelaSimples, Qt::Key_Return);
  });
  EXPECT_TRUE(focoEmConfirmar);
  EXPECT_TRUE(abertoAposEnter);
  EXPECT_EQ(linhasAposEnter, 0);

  ASSERT_FALSE(id.isEmpty()) << mensagens_.Textos().join("|").toStdString();
  EXPECT_EQ(Saldo(id), TMoney::FromCents(15050));
  EXPECT_EQ(Operador(id, "SEG_USUARIO_ID"), QString::number(CaixaDatabase::UsuarioID));
  EXPECT_EQ(Operador(id, "FIN_CAIXA_ID"), caixa);
  EXPECT_EQ(Operador(id, "GEN_SITUACAO_ID"), "1");
  EXPECT_EQ(Operador(id, "COD_USUARIO_INCLUIU"), QString::number(CaixaDatabase::UsuarioID));
  auto abertura = base_->Conn().NewQuery("select DH_ABERTURA from FIN_CAIXAOPERADOR where ID = :ID");
  abertura->ParamByName("ID").SetAsInteger(id.toLongLong());
  abertura->Open();
  // The stored DH_ABERTURA, formatted like the label, must equal the label to the second, so the
  // time shown is the time written.
  EXPECT_EQ(abertura->Fields(0).AsDateTime().ToQDateTime().toString("dd/MM/yyyy - HH:mm:ss"), dataHora)
      << "the time shown is the time stored";
  EXPECT_TRUE(mensagens_.Exibidas.empty());
}

// The trigger refuses 13: one message with the server's text and the "Gravar" hint, the dialog
// stays open in dsInsert with 13,00 kept, and correcting it to 14 saves a single row under the
// same ID.
TEST_P(CaixaOperadorTest, Dialog_ConfirmarRefusedByTheDatabase_KeepsTheBalanceTyped_AndConfirmsTheCorrection) {
  const QString caixa = CaixaGeral();
  QString idNaTela;
  bool abertoAposRecusa = false;
  TDataSetState estadoAposRecusa = TDataSetState::dsInactive;
  TMoney saldoAposRecusa;
  const QString id = AbrirNoDialogo(caixa, [&](TZVRGUICADCAIXAOPERADOR& form) {
    idNaTela = form.qry_Dados->FieldByName("ID").AsString();
    QTest::keyClicks(form.dbEditSaldoInicial, "13");
    QTest::mouseClick(form.btnConfirmarTelaSimples, Qt::LeftButton);
    abertoAposRecusa = form.isVisible();
    estadoAposRecusa = form.qry_Dados->State();
    saldoAposRecusa = form.qry_Dados->FieldByName("VL_ABERTURA").AsMoney();

    form.dbEditSaldoInicial->setFocus();
    // Selecting all makes "14" replace "13" instead of being appended to it.
    form.dbEditSaldoInicial->selectAll();
    QTest::keyClicks(form.dbEditSaldoInicial, "14");
    QTest::mouseClick(form.btnConfirmarTelaSimples, Qt::LeftButton);
  });
  EXPECT_TRUE(abertoAposRecusa);
  EXPECT_EQ(estadoAposRecusa, TDataSetState::dsInsert);
  EXPECT_EQ(saldoAposRecusa, TMoney::FromCents(1300)) << "the balance typed is kept";
  ASSERT_EQ(mensagens_.Exibidas.size(), 1u) << mensagens_.Textos().join("|").toStdString();
  EXPECT_TRUE(mensagens_.Textos()[0].contains("saldo recusado")) << mensagens_.Textos()[0].toStdString();
  EXPECT_TRUE(mensagens_.Textos()[0].endsWith("\rVerificar a função Gravar."));

  EXPECT_EQ(id, idNaTela) << "the ID of the row confirmed";
  EXPECT_EQ(Saldo(id), TMoney::FromCents(1400));
  EXPECT_EQ(Operador(id, "FIN_CAIXA_ID"), caixa);
  EXPECT_EQ(Operadores(), 1);
}

// Each of three ways out of the balance must reject "1.234,56" (the dot is not accepted as a
// thousands separator) with one exact message. Nothing may be saved, the text and focus must stay
// put and the field must keep its old zero. Then "1234,56" is confirmed through the same path and
// stored as 123456 cents.
TEST_P(CaixaOperadorTest, Dialog_BalanceThatIsNoNumber_LeftByConfirmarEnterOrTab_StaysForCorrection_ThenIsSaved) {
  struct Saida {
    const char* nome;
    std::function<void(TZVRGUICADCAIXAOPERADOR&)> sair;       // leaves the balance edit
    std::function<void(TZVRGUICADCAIXAOPERADOR&)> confirmar;  // confirms from the balance edit
  };
  const auto cliqueEmConfirmar = [](TZVRGUICADCAIXAOPERADOR& f) {
    QTest::mouseClick(f.btnConfirmarTelaSimples, Qt::LeftButton);
  };
  // A key that leaves the balance for Confirmar; once there, Return presses it.
  const auto teclaParaConfirmar = [](Qt::Key tecla) {
    return std::pair{[tecla](TZVRGUICADCAIXAOPERADOR& f) { QTest::keyClick(f.dbEditSaldoInicial, tecla); },
                     [tecla](TZVRGUICADCAIXAOPERADOR& f) {
                       QTest::keyClick(f.dbEditSaldoInicial, tecla);
                       EXPECT_EQ(QApplication::focusWidget(), f.btnConfirmarTelaSimples);
                       // A null widget sends the key to whichever control has the focus, here
                       // Confirmar.
                       QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);  // to the control with the focus
                     }};
  };
  const auto [enterNoSaldo, enterEmConfirmar] = teclaParaConfirmar(Qt::Key_Return);
  const auto [tabNoSaldo, tabEmConfirmar] = teclaParaConfirmar(Qt::Key_Tab);
  const Saida saidas[] = {
      {"CliqueEmConfirmar", cliqueEmConfirmar, cliqueEmConfirmar},
      {"EnterNoSaldo", enterNoSaldo, enterEmConfirmar},
      {"TabNoSaldo", tabNoSaldo, tabEmConfirmar},
  };
  for (const Saida& saida : saidas) {
    SCOPED_TRACE(saida.nome);
    // Cleared on each pass so the row and message counts belong to this exit alone.
    base_->Limpar();
    mensagens_.Limpar();
    const QString caixa = CaixaGeral();
    QStringList aoSair;
    int linhasAoSair = -1;
    bool abertoAoSair = false, focoNoSaldo = false;
    QString textoAoSair;
    TDataSetState estadoAoSair = TDataSetState::dsInactive;
    TMoney saldoAoSair;
    QString idNaTela;
    const QString id = AbrirNoDialogo(caixa, [&](TZVRGUICADCAIXAOPERADOR& form) {
      idNaTela = form.qry_Dados->FieldByName("ID").AsString();
      QTest::keyClicks(form.dbEditSaldoInicial, "1.234,56");  // over the "0" selected
      saida.sair(form);
      aoSair = mensagens_.Textos();
      linhasAoSair = Operadores();
      abertoAoSair = form.isVisible();
      textoAoSair = form.dbEditSaldoInicial->text();
      focoNoSaldo = form.dbEditSaldoInicial->hasFocus();
      estadoAoSair = form.qry_Dados->State();
      saldoAoSair = form.qry_Dados->FieldByName("VL_ABERTURA").AsMoney();
      // If the exit closed the dialog, there is nothing to correct; the expectations below then
      // report the failure.
      if (!abertoAoSair) return;

      form.dbEditSaldoInicial->selectAll();
      QTest::keyClicks(form.dbEditSaldoInicial, "1234,56");
      saida.confirmar(form);
    });
    EXPECT_EQ(aoSair, QStringList{"\"1.234,56\" is not a valid number"});
    EXPECT_EQ(linhasAoSair, 0) << "nothing saved";
    EXPECT_TRUE(abertoAoSair);
    EXPECT_EQ(textoAoSair, QStringLiteral("1.234,56")) << "kept for correction";
    EXPECT_TRUE(focoNoSaldo) << "the operator stays in the balance";
    EXPECT_EQ(estadoAoSair, TDataSetState::dsInsert);
    EXPECT_EQ(saldoAoSair, TMoney())
        << "the balance before the typing, no part of the text (\"1.234\" alone is a number)";

    EXPECT_EQ(id, idNaTela) << mensagens_.Textos().join("|").toStdString();
    EXPECT_EQ(Saldo(id), TMoney::FromCents(123456));
    EXPECT_EQ(Operadores(), 1);
    // Only the invalid-number message; the confirmed correction adds none.
    EXPECT_EQ(mensagens_.Exibidas.size(), 1u) << mensagens_.Textos().join("|").toStdString();
  }
}

// Other writers must be able to commit while the dialog's row is pending insert, both right after
// opening and after typing, and the row is still saved afterwards.
TEST_P(CaixaOperadorTest, Dialog_Open_LetsOtherWritersWrite) {
  const QString caixa = CaixaGeral();
  QString aoAbrir, aoDigitar;
  const QString id = AbrirNoDialogo(caixa, [&](TZVRGUICADCAIXAOPERADOR& form) {
    aoAbrir = OutrosGravam();
    QTest::keyClicks(form.dbEditSaldoInicial, "5");
    aoDigitar = OutrosGravam();
    QTest::mouseClick(form.btnConfirmarTelaSimples, Qt::LeftButton);
  });
  EXPECT_EQ(aoAbrir, "");
  EXPECT_EQ(aoDigitar, "");
  ASSERT_FALSE(id.isEmpty()) << mensagens_.Textos().join("|").toStdString();
  EXPECT_EQ(Saldo(id), TMoney::FromCents(500));
}

// Both exits use the same general register; each must leave no operator row and return an empty
// ID.
TEST_P(CaixaOperadorTest, Dialog_CancelarOrEsc_SavesNothingAndGivesNoId) {
  const std::pair<const char*, std::function<void(TZVRGUICADCAIXAOPERADOR&)>> saidas[] = {
      {"Cancelar", [](TZVRGUICADCAIXAOPERADOR& f) { QTest::mouseClick(f.btnCancelarTelaSimples, Qt::LeftButton); }},
      {"Esc", [](TZVRGUICADCAIXAOPERADOR& f) { QTest::keyClick(f.dbEditSaldoInicial, Qt::Key_Escape); }},
  };
  const QString caixa = CaixaGeral();
  for (const auto& [nome, sair] : saidas) {
    SCOPED_TRACE(nome);
    const QString id = AbrirNoDialogo(caixa, [&](TZVRGUICADCAIXAOPERADOR& form) {
      QTest::keyClicks(form.dbEditSaldoInicial, "99");
      sair(form);
    });
    EXPECT_TRUE(id.isEmpty());
    EXPECT_EQ(Operadores(), 0);
  }
}

// Without the function the free AbrirCaixaOperador shows only the permission message, never the
// dialog, and clears the marker ID.
TEST_P(CaixaOperadorTest, Dialog_WithoutThePermission_IsNotShownAndGivesNoId) {
  base_->seguranca.Usuario->Perfil->ID = kPerfilSemCaixa;
  QString id = "nao mudou";
  AbrirCaixaOperador(id, CaixaGeral());
  EXPECT_TRUE(id.isEmpty());
  EXPECT_EQ(mensagens_.Textos(), QStringList{"Sem permissão para essa função."});
  EXPECT_EQ(Operadores(), 0);
}

TEST_P(CaixaOperadorTest, PerguntarAberturaCaixa_NoTouchesNothing_YesOpensTheGeneralRegisterAndTheDialog) {
  // The scripted No answers the single Yes/No question; nothing is created, not even a general
  // register.
  mensagens_.Respostas = {mrNo};
  QString id = "nao mudou";
  funcoes_.PerguntarAberturaCaixa(id);
  EXPECT_TRUE(id.isEmpty());
  ASSERT_EQ(mensagens_.Exibidas.size(), 1u);
  EXPECT_EQ(mensagens_.Exibidas[0].Titulo, "Abertura de Caixa");
  EXPECT_EQ(mensagens_.Exibidas[0].Texto, "É necessário fazer a abertura do caixa.\rDeseja fazer agora?");
  EXPECT_EQ(mensagens_.Exibidas[0].Botoes, mbYes | mbNo);
  EXPECT_EQ(base_->Count("FIN_CAIXA"), 0);

  mensagens_.Respostas = {mrYes};
  // The form is created inside PerguntarAberturaCaixa, so the timer finds it as the active modal
  // widget.
  QTimer::singleShot(0, [] {
    auto* form = qobject_cast<TZVRGUICADCAIXAOPERADOR*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(ExibirAtiva(*form));
    QTest::keyClicks(form->dbEditSaldoInicial, "20");
    QTest::mouseClick(form->btnConfirmarTelaSimples, Qt::LeftButton);
  });
  funcoes_.PerguntarAberturaCaixa(id);
  ASSERT_FALSE(id.isEmpty());
  // Yes first creates the general register, then the dialog saves "20" as 2000 cents against it.
  EXPECT_EQ(base_->Count("FIN_CAIXA"), 1);
  EXPECT_EQ(Operador(id, "FIN_CAIXA_ID"), base_->Scalar("select ID from FIN_CAIXA"));
  EXPECT_EQ(Saldo(id), TMoney::FromCents(2000));
}

// ---------------------------------------------------------------- the automatic opening

TEST_P(CaixaOperadorTest, Automatico_WritesTheRowWithGeneratorIdUserRegisterAndAudit) {
  const QString caixa = CaixaGeral();
  // The row's ID is expected to be one past the value NextID returns, that is, the generator's
  // following value.
  const qint64 proximo = base_->NextID("GEN_FIN_CAIXAOPERADOR_ID").toLongLong() + 1;
  QString id;
  AbrirCaixaOperadorAutomatico(id, caixa, 0);
  EXPECT_EQ(id.toLongLong(), proximo);
  // A zero balance is stored as zero, not left null.
  EXPECT_FALSE(Operador(id, "VL_ABERTURA").isEmpty());
  EXPECT_EQ(Saldo(id), TMoney());
  EXPECT_EQ(Operador(id, "SEG_USUARIO_ID"), QString::number(CaixaDatabase::UsuarioID));
  EXPECT_EQ(Operador(id, "FIN_CAIXA_ID"), caixa);
  EXPECT_EQ(Operador(id, "GEN_SITUACAO_ID"), "1");
  EXPECT_EQ(Operador(id, "COD_USUARIO_INCLUIU"), QString::number(CaixaDatabase::UsuarioID));
  EXPECT_FALSE(Operador(id, "DT_INCLUIU").isEmpty());
  // An empty close time means the register is still open.
  EXPECT_FALSE(Operador(id, "DH_FECHAMENTO").size()) << "open";
  EXPECT_TRUE(mensagens_.Exibidas.empty());

  // The kiosk's terminal check then finds it.
  QString aberto;
  // GetCaixaOperadorAberto must find the new row for the same user.
  funcoes_.GetCaixaOperadorAberto(aberto, CaixaDatabase::UsuarioID);
  EXPECT_EQ(aberto, id);
}

TEST_P(CaixaOperadorTest, Automatico_WithAnEmptyGeneralRegisterId_UsesTheOpenOneOrOpensOne) {
  struct Caso {
    const char* nome;
    bool caixaAberto;
  };
  // An empty general register ID makes the opening use the open register when there is one, and
  // otherwise create one; either way exactly one FIN_CAIXA row exists.
  const Caso casos[] = {{"CaixaGeralAberto", true}, {"SemCaixaGeral", false}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    base_->Limpar();
    const QString aberto = caso.caixaAberto ? CaixaGeral() : QString();
    QString id;
    AbrirCaixaOperadorAutomatico(id, QString(), 3);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(base_->Count("FIN_CAIXA"), 1);
    const QString caixa = base_->Scalar("select ID from FIN_CAIXA where DH_FECHAMENTO is null");
    if (caso.caixaAberto) {
      EXPECT_EQ(caixa, aberto);
    }
    EXPECT_EQ(Operador(id, "FIN_CAIXA_ID"), caixa);
    // The balance 3 passed in is stored as 300 cents.
    EXPECT_EQ(Saldo(id), TMoney::FromCents(300));
    EXPECT_TRUE(mensagens_.Exibidas.empty()) << mensagens_.Textos().join("|").toStdString();
  }
}

TEST_P(CaixaOperadorTest, Automatico_WithNoGeneralRegisterOpen_OpensOneFirst) {
  QString id;
  // This member form takes the user ID explicitly instead of the general register ID.
  funcoes_.AbrirCaixaOperadorAutomatico(id, CaixaDatabase::UsuarioID, 12.345);
  ASSERT_FALSE(id.isEmpty());
  EXPECT_EQ(base_->Count("FIN_CAIXA"), 1);
  EXPECT_EQ(Operador(id, "FIN_CAIXA_ID"), base_->Scalar("select ID from FIN_CAIXA where DH_FECHAMENTO is null"));
  // Firebird's money column keeps 2 decimals; SQLite keeps the 4 the form wrote.
  EXPECT_EQ(Saldo(id),
            GetParam() == TestDatabase::Kind::Firebird ? TMoney::FromCents(1235) : TMoney::FromDouble(12.345));
}

// Every failure must reach the caller as an Exception carrying the reason, with no message box, no
// row and the marker ID cleared. Without permission only the permission text appears. Without
// finance routines the failure comes at the new-row step ("Novo"). The trigger's refusal of 13
// comes at the save step ("Gravar").
TEST_P(CaixaOperadorTest, Automatico_RefusedOrFailing_RaisesTheReasonWithoutABox) {
  struct Caso {
    const char* nome;
    qint64 perfil;
    bool comRotinas;  // the finance routines that find the open general register
    double valor;
    QStringList razao;  // parts of the exception's message
  };
  const Caso casos[] = {
      {"SemPermissao", kPerfilSemCaixa, true, 0, {"Sem permissão para essa função."}},
      {"LinhaNaoPreparada", kPerfilCaixa, false, 0, {"Sem rotinas financeiras", "\rVerificar a função Novo."}},
      {"GravacaoRecusada", kPerfilCaixa, true, 13, {"saldo recusado", "\rVerificar a função Gravar."}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Both settings are set on each pass because the cases differ in them; SetUp restores them for
    // the next test.
    base_->seguranca.Usuario->Perfil->ID = caso.perfil;
    base_->app->FinFuncoes = caso.comRotinas ? &funcoes_ : nullptr;
    QString id = "nao mudou";
    try {
      AbrirCaixaOperadorAutomatico(id, QString(), caso.valor);
      // Reached only if no exception was thrown.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      for (const QString& parte : caso.razao) EXPECT_TRUE(e.Message().contains(parte)) << e.Message().toStdString();
    }
    EXPECT_TRUE(id.isEmpty());
    EXPECT_EQ(Operadores(), 0);
    EXPECT_TRUE(mensagens_.Exibidas.empty());
  }
}

// One instance of every test per database kind, named by DatabaseKindName.
INSTANTIATE_TEST_SUITE_P(Kinds, CaixaOperadorTest, testing::ValuesIn(kDatabaseKinds), DatabaseKindName);

}  // namespace
