/*
 * Builds the generic one-table editing form and wires its parts together. The constructor lays out
 * the bar buttons, the search and record pages and the footer, then attaches the record query's
 * events. FormCreate, run later, binds both queries to one new transaction on the main connection
 * and adapts the layout to Tipo; children can only be added after that. Record-query events check
 * permissions, fill the audit columns, carry the children along and refresh the bar through
 * AtualizarBotoes. The virtual getters and hooks give neutral defaults: empty texts, and true so
 * that every operation goes on.
 */
#include "framework/gui/BRXGUIBasicoEdicao.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "framework/BRX_App.h"
#include "framework/BRX_SecSistemaBase.h"
#include "framework/VekDBConnection.h"
#include "framework/gui/BRXGUIConfigurarGrid.h"
#include "framework/gui/BRXMensagens.h"
#include "framework/gui/DBGridLink.h"
#include "framework/gui/PageTurns.h"
#include "platform/Exception.h"
#include "platform/sql/ControlEditListener.h"
#include "platform/sql/DataSource.h"
#include "platform/sql/SqlQuery.h"

namespace {

// Height of the footer panel. SetExibeRodape grows or shrinks the form by exactly this amount, so
// it must stay equal to the fixed height MontarRodape gives pnlRodape.
constexpr int kAlturaRodape = 39;

/// A panel of the button bar holding bar buttons side by side.
QFrame* PainelDeBotoes(QWidget* pai, const QString& nome, int largura, std::initializer_list<QToolButton*> botoes) {
  auto* painel = new QFrame(pai);
  painel->setObjectName(nome);
  painel->setFixedWidth(largura);
  auto* layout = new QHBoxLayout(painel);
  layout->setContentsMargins(0, 0, 0, 0);
  // The stretch before the buttons pushes them to the right edge of the fixed-width panel; each
  // button is reparented into the panel here.
  layout->addStretch(1);
  for (QToolButton* botao : botoes) {
    botao->setParent(painel);
    layout->addWidget(botao);
  }
  return painel;
}

}  // namespace

// Members are initialised in declaration order, so each query exists before the data source that
// takes its pointer. The queries are owned by their unique_ptrs, and the data sources are children
// of the form.
TBRXGUIBasicoEdicao::TBRXGUIBasicoEdicao(int tipo, QWidget* parent)
    : TBRXGUIBasicoBotoes(parent),
      qry_Pesquisa(std::make_unique<TSQLQuery>()),
      ds_Pesquisa(new TDataSource(qry_Pesquisa.get(), this)),
      qry_Dados(std::make_unique<TSQLQuery>()),
      ds_Dados(new TDataSource(qry_Dados.get(), this)),
      Tipo(tipo) {
  resize(1035, 589);
  setStyleSheet(QStringLiteral("TBRXGUIBasicoEdicao { background: white; }"));
  // Order matters: the bar needs the base's pnlBarraBotoesTop, and the pages go into
  // pnl_FormBasico before the footer so the footer ends up below them. Events are attached last,
  // once every widget the handlers touch exists.
  MontarBarra();
  MontarPaginas();
  MontarRodape();
  LigarEventos();
}

TBRXGUIBasicoEdicao::~TBRXGUIBasicoEdicao() {
  // The queries go before the widgets: nothing they still announce may reach the form.
  qry_Dados->Events = TDataSetEvents();
  qry_Pesquisa->Events = TDataSetEvents();
}

void TBRXGUIBasicoEdicao::MontarBarra() {
  btnGravar = NovoBotaoBarra(this, QStringLiteral("btnGravar"), QStringLiteral("Gravar"), QStyle::SP_DialogSaveButton);
  btnCancelar =
      NovoBotaoBarra(this, QStringLiteral("btnCancelar"), QStringLiteral("Cancelar"), QStyle::SP_DialogCancelButton);
  btnNovo = NovoBotaoBarra(this, QStringLiteral("btnNovo"), QStringLiteral("Novo"), QStyle::SP_FileIcon);
  btnAlterar =
      NovoBotaoBarra(this, QStringLiteral("btnAlterar"), QStringLiteral("Alterar"), QStyle::SP_FileDialogContentsView);
  btnExcluir = NovoBotaoBarra(this, QStringLiteral("btnExcluir"), QStringLiteral("Excluir"), QStyle::SP_TrashIcon);
  pnlEdit = PainelDeBotoes(pnlBarraBotoesTop, QStringLiteral("pnlEdit"), 110, {btnGravar, btnCancelar});
  pnlBrowser = PainelDeBotoes(pnlBarraBotoesTop, QStringLiteral("pnlBrowser"), 184, {btnNovo, btnAlterar, btnExcluir});
  // Assumes the base gave the bar a QHBoxLayout. Each insert lands just before btnSair, so the bar
  // reads pnlBrowser, pnlEdit, btnSair: after the first insert btnSair moves one place right, and
  // the second insert goes in front of it again.
  auto* barra = static_cast<QHBoxLayout*>(pnlBarraBotoesTop->layout());
  barra->insertWidget(barra->indexOf(btnSair), pnlBrowser);
  barra->insertWidget(barra->indexOf(btnSair), pnlEdit);

  // The lambdas drop the bool results; a click only starts the operation, which reports for
  // itself.
  connect(btnNovo, &QToolButton::clicked, this, [this] { Novo(); });
  connect(btnAlterar, &QToolButton::clicked, this, [this] { Alterar(); });
  connect(btnExcluir, &QToolButton::clicked, this, [this] { Excluir(); });
  connect(btnGravar, &QToolButton::clicked, this, [this] { Gravar(); });
  connect(btnCancelar, &QToolButton::clicked, this, [this] { Cancelar(); });
}

void TBRXGUIBasicoEdicao::MontarPaginas() {
  Panel3 = new QFrame(pnl_FormBasico);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  pgGeral = new QTabWidget(Panel3);
  pgGeral->setObjectName(QStringLiteral("pgGeral"));
  auto* layout = new QVBoxLayout(Panel3);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pgGeral);

  // The pages are created without a parent; addTab reparents them into their tab widget.
  tabConsulta = new QWidget;
  tabConsulta->setObjectName(QStringLiteral("tabConsulta"));
  pgConsulta = new QTabWidget(tabConsulta);
  pgConsulta->setObjectName(QStringLiteral("pgConsulta"));
  (new QVBoxLayout(tabConsulta))->addWidget(pgConsulta);
  tabConsultaRegistros = new QWidget;
  tabConsultaRegistros->setObjectName(QStringLiteral("tabConsultaRegistros"));
  dbGridPesquisaBase = new QTableView(tabConsultaRegistros);
  dbGridPesquisaBase->setObjectName(QStringLiteral("dbGridPesquisaBase"));
  (new QVBoxLayout(tabConsultaRegistros))->addWidget(dbGridPesquisaBase);
  gridPesquisa_ = new TDBGridLink(dbGridPesquisaBase, ds_Pesquisa);
  tabConsultaFiltros = new QWidget;
  tabConsultaFiltros->setObjectName(QStringLiteral("tabConsultaFiltros"));
  btnAplicarFiltroPesquisa = new QPushButton(QStringLiteral("Aplicar Filtro"), tabConsultaFiltros);
  btnAplicarFiltroPesquisa->setObjectName(QStringLiteral("btnAplicarFiltroPesquisa"));
  CbxListaInativo = new QCheckBox(QStringLiteral("Listar excluidos?"), tabConsultaFiltros);
  CbxListaInativo->setObjectName(QStringLiteral("CbxListaInativo"));
  auto* filtros = new QVBoxLayout(tabConsultaFiltros);
  filtros->addWidget(CbxListaInativo);
  filtros->addWidget(btnAplicarFiltroPesquisa, 0, Qt::AlignLeft);
  filtros->addStretch(1);
  pgConsulta->addTab(tabConsultaRegistros, QStringLiteral("Registros"));
  pgConsulta->addTab(tabConsultaFiltros, QStringLiteral("Filtros"));

  tabDados = new QWidget;
  tabDados->setObjectName(QStringLiteral("tabDados"));
  pgDados = new QTabWidget(tabDados);
  pgDados->setObjectName(QStringLiteral("pgDados"));
  (new QVBoxLayout(tabDados))->addWidget(pgDados);
  tabDadosGeral = new QWidget;
  tabDadosGeral->setObjectName(QStringLiteral("tabDadosGeral"));
  pgDados->addTab(tabDadosGeral, QStringLiteral("Geral"));

  pgGeral->addTab(tabConsulta, QStringLiteral("Consulta"));
  pgGeral->addTab(tabDados, QStringLiteral("Ficha"));
  // An edit that keeps the focus for a text to be corrected keeps its page too.
  for (QTabWidget* paginas : {pgGeral, pgConsulta, pgDados}) TurnPagesThroughTheTabs(paginas);
  // Stretch factor 1 gives the page control all the spare height, leaving the footer added later
  // at its fixed height.
  static_cast<QVBoxLayout*>(pnl_FormBasico->layout())->addWidget(Panel3, 1);

  connect(pgGeral, &QTabWidget::currentChanged, this, [this] { pgGeralChange(); });
  connect(dbGridPesquisaBase, &QTableView::doubleClicked, this, [this] { dbGridPesquisaBaseDblClick(); });
  connect(btnAplicarFiltroPesquisa, &QPushButton::clicked, this, [this] { Pesquisar(); });
}

void TBRXGUIBasicoEdicao::MontarRodape() {
  pnlRodape = new QFrame(pnl_FormBasico);
  pnlRodape->setObjectName(QStringLiteral("pnlRodape"));
  pnlRodape->setFixedHeight(kAlturaRodape);
  btnConfirmarTelaSimples = new QPushButton(QStringLiteral("Confirmar"), pnlRodape);
  btnConfirmarTelaSimples->setObjectName(QStringLiteral("btnConfirmarTelaSimples"));
  btnCancelarTelaSimples = new QPushButton(QStringLiteral("Cancelar"), pnlRodape);
  btnCancelarTelaSimples->setObjectName(QStringLiteral("btnCancelarTelaSimples"));
  auto* layout = new QHBoxLayout(pnlRodape);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addStretch(1);
  for (QPushButton* botao : {btnConfirmarTelaSimples, btnCancelarTelaSimples}) {
    // 27 pixels of button plus the 6-pixel top and bottom margins give 39, which is kAlturaRodape.
    botao->setFixedSize(110, 27);
    layout->addWidget(botao);
  }
  static_cast<QVBoxLayout*>(pnl_FormBasico->layout())->addWidget(pnlRodape);

  connect(btnConfirmarTelaSimples, &QPushButton::clicked, this, [this] { btnConfirmarTelaSimplesClick(); });
  connect(btnCancelarTelaSimples, &QPushButton::clicked, this, [this] { btnCancelarTelaSimplesClick(); });
}

void TBRXGUIBasicoEdicao::LigarEventos() {
  TDataSetEvents& dados = qry_Dados->Events;
  dados.BeforeEdit = [this](TSQLQuery& q) { qry_DadosBeforeEdit(q); };
  dados.AfterEdit = [this](TSQLQuery& q) { qry_DadosAfterEdit(q); };
  dados.AfterInsert = [this](TSQLQuery& q) { qry_DadosAfterInsert(q); };
  dados.BeforeDelete = [this](TSQLQuery& q) { qry_DadosBeforeDelete(q); };
  // One handler is shared by seven after-events, so the bar buttons follow every state change of
  // the record query.
  const auto atualizar = [this](TSQLQuery&) { AtualizarBotoes(); };
  for (auto* evento : {&dados.AfterDelete, &dados.AfterOpen, &dados.AfterPost, &dados.AfterRefresh,
                       &dados.AfterScroll, &dados.AfterCancel, &dados.AfterClose})
    *evento = atualizar;
  // The search query gets only AfterOpen, passed on to the PesquisaAposAbrir hook.
  qry_Pesquisa->Events.AfterOpen = [this](TSQLQuery& q) { PesquisaAposAbrir(q); };
}

void TBRXGUIBasicoEdicao::FormCreate() {
  SetExibirErros(true);
  // SetExibeRodape resizes at every call. Hiding the footer here takes 39 pixels off, and the
  // layouts that show it again below put the same 39 back, so only tpNormal ends up shorter by the
  // footer.
  SetExibeRodape(false);
  // 4 marks no operation in progress.
  Operacao = 4;
  ListaFilhos.clear();
  // The inherited FormCreate runs after the reset above; a descendant sets its codes before
  // calling this one, so CodigoFuncao and the other codes are filled when they are added to
  // ListaFuncoes below.
  TBRXGUIBasicoBotoes::FormCreate();
  CampoChave = QStringLiteral("ID");
  Selecionado = false;
  TVekDBConnection& conexao = ConexaoPrincipal();
  // Transacao stays null until this point, and AdicionarFilho raises while it is null.
  Transacao = conexao.NewTransaction();
  // The form reads most of its life (a dialog left open, a search): on SQLite it holds the file's
  // write lock only from its first write to its commit or rollback.
  Transacao->ReadOnlyUntilWrite = true;
  // Both queries share the form's transaction, so a commit or rollback covers the search and the
  // record together.
  for (TSQLQuery* q : {qry_Pesquisa.get(), qry_Dados.get()}) {
    q->SetDatabase(conexao.Connection());
    q->SetTransaction(Transacao.get());
  }
  // The record was read in one transaction and is written in another: a save never overwrites what
  // another user saved in between.
  qry_Dados->UpdateMode = TUpdateMode::upWhereAll;
  *ListaFuncoes << CodigoFuncao << CodigoFuncaoIncluir << CodigoFuncaoAlterar << CodigoFuncaoExcluir;
  PermiteAlterar = true;
  PermiteExcluir = true;
  ExclusaoLogica = true;
  ManterConsultaAberta = false;
  Cancelado = false;
  pgGeral->setCurrentWidget(tabConsulta);
  pgDados->setCurrentWidget(tabDadosGeral);
  pgConsulta->setCurrentWidget(tabConsultaRegistros);
  // Only the two footer-driven layouts close after a successful confirm or cancel.
  FecharAoConfirmar = Tipo == tpDialogoSimples || Tipo == tpEdicaoSimples;
  switch (Tipo) {
    // Simple dialog: record page only, footer instead of the bar, no tabs, fixed size and 20
    // pixels shorter.
    case tpDialogoSimples:
      setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
      pgGeral->setTabVisible(pgGeral->indexOf(tabConsulta), false);
      SetExibeRodape(true);
      SetExibeBarraBotoes(false);
      OcultarAbas(pgGeral);
      resize(width(), height() - 20);
      break;
    case tpEdicaoSimples:
      SetExibeRodape(true);
      SetExibeBarraBotoes(false);
      // With AutoEdit off, data controls cannot put the record in edit, and AntesDeEditarFilho
      // then aborts typing into the children as well.
      ds_Dados->AutoEdit = false;
      break;
    case tpPesquisa:
      // The lookup hides the bar directly and gives it zero height, without the resize
      // SetExibeBarraBotoes does; Repintar hides it again after each repaint.
      pnlBarraBotoesTop->hide();
      pnlBarraBotoesTop->setFixedHeight(0);
      SetExibeRodape(true);
      pgGeral->setCurrentWidget(tabConsulta);
      pgConsulta->setCurrentWidget(tabConsultaRegistros);
      OcultarAbas(pgGeral);
      ds_Dados->AutoEdit = false;
      resize(width(), height() - 20);
      break;
    default:
      break;
  }
  ConfigurarGrid(dbGridPesquisaBase);
}

void TBRXGUIBasicoEdicao::FormShow() {
  TBRXGUIBasicoBotoes::FormShow();
  // The bar is set only after the base has shown the form, so it matches the query state at that
  // moment.
  AtualizarBotoes();
}

void TBRXGUIBasicoEdicao::OcultarAbas(QTabWidget* paginas) {
  paginas->tabBar()->hide();
  paginas->setDocumentMode(true);  // without tabs, no frame of its own either
  // Its hidden tabs would be a stop of the Tab key that takes no focus, where the key goes no further.
  paginas->setFocusPolicy(Qt::NoFocus);
}

void TBRXGUIBasicoEdicao::SetExibirErros(bool exibir) {
  ExibirErros = exibir;
  // ListaErros is made once, the first time this is called with true, and kept afterwards.
  if (exibir && ListaErros == nullptr) ListaErros = std::make_unique<QStringList>();
}

void TBRXGUIBasicoEdicao::SetExibeRodape(bool exibir) {
  ExibeRodape = exibir;
  pnlRodape->setVisible(exibir);
  // No check against the current state: two calls with true grow the form by 78 pixels.
  resize(width(), exibir ? height() + kAlturaRodape : height() - kAlturaRodape);
}

void TBRXGUIBasicoEdicao::AdicionarFilho(TBRXFilhoEdicao* filho) {
  // Children need the transaction that FormCreate makes, so they are added after the inherited
  // FormCreate.
  if (Transacao == nullptr) throw Exception(QStringLiteral("Filho adicionado antes da criação do formulário"));
  filho->DataSet->SetDatabase(ConexaoPrincipal().Connection());
  filho->DataSet->SetTransaction(Transacao.get());
  filho->DataSet->UpdateMode = TUpdateMode::upWhereAll;
  // The listener keeps the raw child pointer; AntesDeEditarFilho checks it is still in ListaFilhos
  // before using it.
  edicoesDosFilhos_.push_back(
      std::make_unique<TControlEditListener>(*filho->DataSet, [this, filho] { AntesDeEditarFilho(filho); }));
  ListaFilhos.push_back(filho);
}

void TBRXGUIBasicoEdicao::Repintar() {
  TBRXGUIBasicoBotoes::Repintar();
  // The base repaint may show the bar again; the lookup layout never shows it.
  if (Tipo == tpPesquisa) pnlBarraBotoesTop->hide();
}

void TBRXGUIBasicoEdicao::AtualizarBotoes() {
  TBRXGUIBasicoBotoes::AtualizarBotoes();
  // Only tpNormal switches bar buttons here; the other layouts keep what FormCreate set.
  if (Tipo != tpNormal) return;
  const bool editando = EmEdicao(*qry_Dados);
  pnlEdit->setVisible(editando);
  btnSair->setVisible(!editando);
  pnlBrowser->setVisible(!editando);
  // isVisibleTo(this) checks the panel's own flags, so the test also holds before the form itself
  // is shown.
  if (pnlBrowser->isVisibleTo(this)) {
    // Alterar and Excluir need a search row: with a closed or empty search only Novo stays
    // visible.
    const bool comLinhas = qry_Pesquisa->Active() && !qry_Pesquisa->IsEmpty();
    btnExcluir->setVisible(comLinhas);
    btnAlterar->setVisible(comLinhas);
    btnNovo->setVisible(true);
  }
}

TVekDBConnection& TBRXGUIBasicoEdicao::ConexaoPrincipal() {
  TBRX_App* app = App();
  // Raises instead of returning null, so callers can use the reference without a check.
  if (app == nullptr || app->Conexao == nullptr) throw Exception(QStringLiteral("Sem conexão com o banco de dados"));
  return *app->Conexao;
}

qint64 TBRXGUIBasicoEdicao::UsuarioAtualID() {
  TBRX_App* app = App();
  if (app == nullptr || app->Seguranca == nullptr || app->Seguranca->Usuario == nullptr)
    throw Exception(QStringLiteral("Nenhum usuário logado"));
  return app->Seguranca->Usuario->ID;
}

bool TBRXGUIBasicoEdicao::TemRegistro(const TSQLQuery& dataSet) {
  // A dataset inserting into an empty result still counts as having a record.
  return dataSet.Active() && (!dataSet.IsEmpty() || dataSet.State() == TDataSetState::dsInsert);
}

bool TBRXGUIBasicoEdicao::EmEdicao(const TSQLQuery& dataSet) {
  return dataSet.State() == TDataSetState::dsEdit || dataSet.State() == TDataSetState::dsInsert;
}

// A generator made only of spaces counts as none, so such a form uses HANDLE25 keys.
bool TBRXGUIBasicoEdicao::ChaveHandle25() { return GetGenerator().trimmed().isEmpty(); }

QString TBRXGUIBasicoEdicao::ChaveRegistro() {
  // A record query without the key column gives an empty key instead of raising.
  const TField* campo = qry_Dados->FindField(ChaveHandle25() ? QStringLiteral("HANDLE25") : QStringLiteral("ID"));
  return campo != nullptr ? campo->AsString() : QString();
}

// The pointer to member picks the flag: with &TBRXFilhoEdicao::AoGravar the result is qry_Dados
// followed by every child whose AoGravar is true, in ListaFilhos order.
std::vector<TSQLQuery*> TBRXGUIBasicoEdicao::RegistroEFilhos(bool TBRXFilhoEdicao::*operacao) {
  std::vector<TSQLQuery*> dataSets{qry_Dados.get()};
  for (TBRXFilhoEdicao* filho : ListaFilhos)
    if (filho->*operacao) dataSets.push_back(filho->DataSet);
  return dataSets;
}

// FieldByName is used here, unlike ChaveRegistro, so a CampoChave that is not a search column
// raises.
QString TBRXGUIBasicoEdicao::ChavePesquisa() { return qry_Pesquisa->FieldByName(CampoChave).AsString(); }

// ---------------------------------------------------------------- questions the descendants answer

QString TBRXGUIBasicoEdicao::GetParametroExtra() { return QString(); }
// Empty defaults; a concrete form overrides the ones its table needs.
QString TBRXGUIBasicoEdicao::GetTabela() { return QString(); }
QString TBRXGUIBasicoEdicao::GetValorHandle25() { return QString(); }
QString TBRXGUIBasicoEdicao::GetGenerator() { return QString(); }
QString TBRXGUIBasicoEdicao::GetSQLPesquisa() { return QString(); }
QString TBRXGUIBasicoEdicao::GetMsgConfirmaExclusao() {
  return QStringLiteral("Confirma a exclusão do registro selecionado?");
}
QString TBRXGUIBasicoEdicao::GetMsgExcluirDesabilitado() {
  return QStringLiteral("A opção de excluir está desabilitada neste formulário.");
}
QString TBRXGUIBasicoEdicao::GetMsgAlterarDesabilitado() {
  return QStringLiteral("A opção de alterar está desabilitada neste formulário.");
}
void TBRXGUIBasicoEdicao::DepoisExibir() {}
void TBRXGUIBasicoEdicao::AntesExibir() {}
void TBRXGUIBasicoEdicao::DepoisNovo() {}
void TBRXGUIBasicoEdicao::AntesNovo() {}
// The hooks answer true by default, so the calling operation is never stopped here.
bool TBRXGUIBasicoEdicao::HookCancelar1() { return true; }
bool TBRXGUIBasicoEdicao::HookCancelar2() { return true; }
bool TBRXGUIBasicoEdicao::HookGravar1() { return true; }
bool TBRXGUIBasicoEdicao::HookGravar2() { return true; }
bool TBRXGUIBasicoEdicao::HookGravarFilhos1() { return true; }
bool TBRXGUIBasicoEdicao::HookGravarFilhos2() { return true; }
bool TBRXGUIBasicoEdicao::HookCarregarFilhos1() { return true; }
bool TBRXGUIBasicoEdicao::HookCarregarFilhos2() { return true; }
bool TBRXGUIBasicoEdicao::HookCarregarRegistro1() { return true; }
bool TBRXGUIBasicoEdicao::HookCarregarRegistro2() { return true; }
void TBRXGUIBasicoEdicao::DepoisPesquisar() {}
void TBRXGUIBasicoEdicao::AntesPesquisar() {}
void TBRXGUIBasicoEdicao::PesquisaAposAbrir(TSQLQuery&) {}

// ---------------------------------------------------------------- page, grid and footer handlers

void TBRXGUIBasicoEdicao::pgGeralChange() {
  // The record being edited stays, and so does one whose children hold a change; only a record at
  // rest is replaced by the search row.
  if (pgGeral->currentWidget() != tabDados || EmEdicao(*qry_Dados) || FilhoAlterado()) return;
  // The record is replaced only while the search is browsing and has rows; an empty or closed
  // search leaves the record page as it is.
  if (qry_Pesquisa->State() == TDataSetState::dsBrowse && !qry_Pesquisa->IsEmpty())
    CarregarRegistro(ChavePesquisa());
}

void TBRXGUIBasicoEdicao::dbGridPesquisaBaseDblClick() {
  // In tpEdicaoSimples a double click does nothing.
  if (Tipo == tpDialogoSimples || Tipo == tpNormal) {
    if (!qry_Pesquisa->Active() || qry_Pesquisa->IsEmpty()) return;
    // Loading the chosen row would drop the record being edited: ask first.
    if (!DescartarEdicao()) return;
    pgGeral->setCurrentWidget(tabDados);
    CarregarRegistro(ChavePesquisa());
  } else if (Tipo == tpPesquisa) {
    ConfirmarSelecao();
  }
}

void TBRXGUIBasicoEdicao::btnConfirmarTelaSimplesClick() {
  switch (Tipo) {
    case tpDialogoSimples:
      // The dialog closes only when Gravar succeeds; a failed save keeps it open to be corrected.
      if (Gravar() && FecharAoConfirmar) close();
      break;
    case tpEdicaoSimples:
      // The simple edit closes at once and leaves saving to the record's own controls.
      close();
      break;
    case tpPesquisa:
      ConfirmarSelecao();
      break;
    default:
      break;
  }
}

void TBRXGUIBasicoEdicao::btnCancelarTelaSimplesClick() {
  // The simple edit closes without Cancelar; the other layouts cancel first and close only when
  // that succeeds and FecharAoConfirmar is set.
  if (Tipo == tpEdicaoSimples) close();
  else if (Cancelar() && FecharAoConfirmar) close();
}

void TBRXGUIBasicoEdicao::ConfirmarSelecao() {
  // Only an open and empty search refuses; a search never opened still closes with Selecionado
  // set.
  if (qry_Pesquisa->Active() && qry_Pesquisa->IsEmpty()) {
    MensagemAviso(QStringLiteral("Não existe um registro selecionado."));
    return;
  }
  Selecionado = true;
  close();
}

// ---------------------------------------------------------------- record query events

void TBRXGUIBasicoEdicao::qry_DadosBeforeEdit(TSQLQuery&) {
  // Raising refuses the edit before the record leaves browse, with the form's own message.
  if (!PermiteAlterar) throw Exception(GetMsgAlterarDesabilitado());
  // A data control that puts the record in edit needs the same permission as Alterar; a form that
  // names no edit function asks for none.
  if (!edicaoAutorizada_ && !SemTexto(CodigoFuncaoAlterar) && !PermissaoOperacao(CodigoFuncaoAlterar)) throw EAbort();
}

void TBRXGUIBasicoEdicao::qry_DadosAfterEdit(TSQLQuery& dataSet) {
  // The audit columns are filled only when the record query has them, with the server's time and
  // the logged-in user.
  if (TField* f = dataSet.FindField(QStringLiteral("COD_USUARIO_ALTEROU")))
    f->SetAsString(QString::number(UsuarioAtualID()));
  if (TField* f = dataSet.FindField(QStringLiteral("DT_ALTEROU"))) f->SetAsDateTime(ConexaoPrincipal().GetServerDateTime());
  // The children go into edit with the record, before the bar switches to save and cancel.
  EditarFilhos();
  AtualizarBotoes();
}

void TBRXGUIBasicoEdicao::qry_DadosAfterInsert(TSQLQuery& dataSet) {
  if (TField* f = dataSet.FindField(QStringLiteral("COD_USUARIO_INCLUIU"))) f->SetAsInteger(UsuarioAtualID());
  if (TField* f = dataSet.FindField(QStringLiteral("DT_INCLUIU"))) f->SetAsDateTime(ConexaoPrincipal().GetServerDateTime());
  // Children saved with the record get a new row of their own for the new record.
  IncluirFilhos();
  AtualizarBotoes();
}

void TBRXGUIBasicoEdicao::qry_DadosBeforeDelete(TSQLQuery&) {
  // Raising here stops the delete before any row is touched.
  if (!PermiteExcluir) throw Exception(GetMsgExcluirDesabilitado());
}
