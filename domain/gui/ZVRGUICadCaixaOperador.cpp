/*
 * Form that inserts one FIN_CAIXAOPERADOR row through the editing base class. When a row is
 * created, qry_DadosNewRecord fills in the opening time from the server, the current user and the
 * general register, using the open register when none was given. Gravar remembers the saved row's
 * ID. Abrir shows the dialog and returns that ID only after a confirmed save, while
 * AbrirAutomatico creates and saves the row directly, with error boxes off, and throws the errors
 * it collected. The free functions build a new dialog-layout form for each call.
 */
#include "domain/gui/ZVRGUICadCaixaOperador.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "domain/NV31FinFuncoes.h"
#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"
#include "framework/gui/BRXMensagens.h"
#include "framework/gui/DBEditLink.h"
#include "framework/gui/DBLookupComboLink.h"
#include "framework/gui/KeyPressHandler.h"
#include "platform/Exception.h"
#include "platform/Money.h"
#include "platform/sql/DataSource.h"
#include "platform/sql/SqlQuery.h"

namespace {

// Permission code used both for the screen function and for the insert function.
const QString kFuncaoAbrir = QStringLiteral("FN_CAIXA_OPERADOR_ABRIR");

// Makes a label with an object name, owned by the given parent.
QLabel* Rotulo(const QString& texto, const QString& nome, QWidget* pai) {
  auto* rotulo = new QLabel(texto, pai);
  rotulo->setObjectName(nome);
  return rotulo;
}

}  // namespace

// The widgets are built in the initializer list under tabs from the base class; the operator combo
// is bound to SEG_USUARIO_ID and lists NM_LOGIN by ID.
TZVRGUICADCAIXAOPERADOR::TZVRGUICADCAIXAOPERADOR(int tipo, QWidget* parent)
    : TBRXGUIBasicoEdicao(tipo, parent),
      lblOperador(Rotulo(QStringLiteral("Operador:"), QStringLiteral("lblOperador"), tabDadosGeral)),
      dblkpOperador(new QComboBox(tabDadosGeral)),
      lblAbertura(Rotulo(QStringLiteral("Abertura:"), QStringLiteral("lblAbertura"), tabDadosGeral)),
      lblDataHoraAbertura(Rotulo(QString(), QStringLiteral("lblDataHoraAbertura"), tabDadosGeral)),
      Label4(Rotulo(QStringLiteral("Saldo Inicial:"), QStringLiteral("Label4"), tabDadosGeral)),
      dbEditSaldoInicial(new QLineEdit(tabDadosGeral)),
      Label1(Rotulo(QString(), QStringLiteral("Label1"), tabConsulta)),
      operador_(new TDBLookupComboLink(dblkpOperador, ds_Dados, QStringLiteral("SEG_USUARIO_ID"), nullptr,
                                       QStringLiteral("NM_LOGIN"), QStringLiteral("ID"))) {
  resize(412, 325);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  dblkpOperador->setObjectName(QStringLiteral("dblkpOperador"));
  dbEditSaldoInicial->setObjectName(QStringLiteral("dbEditSaldoInicial"));
  for (QWidget* controle : {static_cast<QWidget*>(dblkpOperador), static_cast<QWidget*>(dbEditSaldoInicial)})
    controle->setStyleSheet(QStringLiteral("background-color: yellow; color: black;"));
  // The opening balance edit is bound to VL_ABERTURA of the data source.
  new TDBEditLink(dbEditSaldoInicial, ds_Dados, QStringLiteral("VL_ABERTURA"));

  auto* grade = new QGridLayout(tabDadosGeral);
  grade->addWidget(lblOperador, 0, 0);
  grade->addWidget(dblkpOperador, 0, 1);
  grade->addWidget(lblAbertura, 1, 0);
  grade->addWidget(lblDataHoraAbertura, 1, 1);
  grade->addWidget(Label4, 2, 0);
  grade->addWidget(dbEditSaldoInicial, 2, 1);
  grade->setColumnStretch(1, 1);
  grade->setRowStretch(3, 1);

  LigarKeyPress(dbEditSaldoInicial, [this](int& key) { dbEditSaldoInicialKeyPress(key); });
  // Every new row gets its defaults from qry_DadosNewRecord.
  qry_Dados->Events.OnNewRecord = [this](TSQLQuery& q) { qry_DadosNewRecord(q); };
}

TZVRGUICADCAIXAOPERADOR::~TZVRGUICADCAIXAOPERADOR() = default;

QString TZVRGUICADCAIXAOPERADOR::GetTabela() { return QStringLiteral("FIN_CAIXAOPERADOR"); }

QString TZVRGUICADCAIXAOPERADOR::GetGenerator() { return QStringLiteral("GEN_FIN_CAIXAOPERADOR_ID"); }

void TZVRGUICADCAIXAOPERADOR::FormCreate() {
  CodigoTela = QStringLiteral("FRM_CAIXA_OPERADOR");
  CodigoFuncaoIncluir = kFuncaoAbrir;
  CodigoFuncao = kFuncaoAbrir;
  TBRXGUIBasicoEdicao::FormCreate();
  SetTitulo(QStringLiteral("Abertura de caixa do operador"));
  OcultarAbas(pgDados);
  OcultarAbas(pgGeral);
  SetExibeTitulo(true);
  // After the tabs are hidden, the form is shortened by 20 pixels.
  resize(width(), height() - 20);
}

void TZVRGUICADCAIXAOPERADOR::FormShow() {
  TBRXGUIBasicoEdicao::FormShow();
  // The operator combo is display only: the user on the row is always the current one, set in
  // qry_DadosNewRecord.
  dblkpOperador->setEnabled(false);
  try {
    ConsultaUsuarios = ConexaoPrincipal().NewQuery(QStringLiteral("select * from SEG_USUARIO where GEN_SITUACAO_ID = 1"));
    ConsultaUsuarios->Open();
    // Each show builds a new list source; the previous one is deleted first.
    delete FonteUsuarios;
    FonteUsuarios = new TDataSource(ConsultaUsuarios.get(), this);
    operador_->SetListSource(FonteUsuarios);
  } catch (const std::exception& e) {
    // Without the operator list the register cannot be opened here.
    MensagemErro(ExceptionMessage(e));
    FecharDepois();
    return;
  }
  dbEditSaldoInicial->setFocus();
  // The balance starts at 0 and is selected, so typing replaces it.
  dbEditSaldoInicial->setText(QStringLiteral("0"));
  dbEditSaldoInicial->selectAll();
}

void TZVRGUICADCAIXAOPERADOR::qry_DadosNewRecord(TSQLQuery& dataSet) {
  // The opening time comes from the database server, not the local clock, and is shown as
  // day/month/year - hours:minutes:seconds.
  const TDateTime abertura = ConexaoPrincipal().GetServerDateTime();
  dataSet.FieldByName(QStringLiteral("dh_abertura")).SetAsDateTime(abertura);
  dataSet.FieldByName(QStringLiteral("SEG_USUARIO_ID")).SetAsInteger(UsuarioAtualID());
  QString caixa = CaixaID.trimmed();
  // A blank CaixaID means the general register that is currently open; with no finance routines,
  // creating the record throws.
  if (caixa.isEmpty()) {
    TBRX_App* app = App();
    if (app->FinFuncoes == nullptr) throw Exception(QStringLiteral("Sem rotinas financeiras para achar o caixa aberto"));
    app->FinFuncoes->GetCaixaAberto(caixa);
  }
  dataSet.FieldByName(QStringLiteral("FIN_CAIXA_ID")).SetAsString(caixa);
  lblDataHoraAbertura->setText(abertura.ToQDateTime().toString(QStringLiteral("dd/MM/yyyy - HH:mm:ss")));
}

void TZVRGUICADCAIXAOPERADOR::dbEditSaldoInicialKeyPress(int& key) {
  // Enter or Return moves focus to the confirm button rather than saving straight away.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) btnConfirmarTelaSimples->setFocus();
}

bool TZVRGUICADCAIXAOPERADOR::Gravar() {
  if (!TBRXGUIBasicoEdicao::Gravar()) return false;
  // The ID is read from the row only after the base save has succeeded.
  idGravado_ = qry_Dados->FieldByName(QStringLiteral("ID")).AsString();
  return true;
}

void TZVRGUICADCAIXAOPERADOR::Abrir(QString& ID, const QString& caixaID) {
  ID.clear();
  CaixaID = caixaID;
  // Cleared first, so an ID from an earlier call never carries over.
  idGravado_.clear();
  // Only a row that was saved and committed counts: Esc, Cancelar or a failed save leave ID empty.
  if (NovoExibir(true)) ID = idGravado_;
}

void TZVRGUICADCAIXAOPERADOR::AbrirAutomatico(QString& ID, const QString& caixaID, double valor) {
  ID.clear();
  CaixaID = caixaID;
  idGravado_.clear();
  // Nobody is there to answer a box: failures are collected and raised.
  SetExibirErros(false);
  ListaErros->clear();
  // Joins the collected errors with carriage returns, or uses a generic message when none was
  // recorded.
  const auto falha = [this] {
    return Exception(ListaErros->isEmpty() ? QStringLiteral("Não foi possível abrir o caixa do operador.")
                                           : ListaErros->join(QStringLiteral("\r")));
  };
  if (!Novo()) throw falha();
  // Set after Novo, so it overrides the balance the new record started with.
  qry_Dados->FieldByName(QStringLiteral("VL_ABERTURA")).SetAsMoney(TMoney::FromDouble(valor));
  if (!Gravar()) throw falha();
  ID = idGravado_;
}

std::unique_ptr<TZVRGUICADCAIXAOPERADOR> CriarFormCaixaOperador(int tipo) {
  return CriarForm<TZVRGUICADCAIXAOPERADOR>(tipo);
}

void AbrirCaixaOperador(QString& ID, const QString& caixaID) {
  // The form exists only for this call and is destroyed when it returns.
  CriarFormCaixaOperador(TBRXGUIBasicoEdicao::tpDialogoSimples)->Abrir(ID, caixaID);
}

void AbrirCaixaOperadorAutomatico(QString& ID, const QString& caixaID, double valor) {
  // Same as above, with no dialog shown.
  CriarFormCaixaOperador(TBRXGUIBasicoEdicao::tpDialogoSimples)->AbrirAutomatico(ID, caixaID, valor);
}
