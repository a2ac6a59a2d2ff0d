#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "framework/gui/BRXFilhoEdicao.h"
#include "framework/gui/BRXGUIBasicoBotoes.h"

class QCheckBox;
class QPushButton;
class QTabWidget;
class QTableView;
class TControlEditListener;
class TDataSource;
class TDBGridLink;
class TSQLQuery;
class TSQLTransaction;
class TVekDBConnection;

/// The generic form over one table: a search list of its rows and a record page for one row, with
/// new, edit, save, cancel, delete and view, each guarded by the user's permission for a function of
/// the screen. It fills the audit columns, deletes logically by default and keeps child datasets in
/// step with the record. A concrete form names its table and key generator (GetTabela,
/// GetGenerator; no generator means HANDLE25 keys), places its data controls on `tabDadosGeral`
/// bound to `ds_Dados`, and sets its codes in FormCreate before the inherited one.
///
/// The search and the record share the form's own transaction (a session of its own): saving and
/// deleting commit it with retaining, cancelling and failures roll it back with retaining.
class TBRXGUIBasicoEdicao : public TBRXGUIBasicoBotoes {
  Q_OBJECT

 public:
  /// Layouts chosen at construction.
  enum TTipo { tpDialogoSimples = 0, tpNormal = 1, tpEdicaoSimples = 2, tpPesquisa = 3 };

  /// The form in one of the layouts (CreateTipo); FormCreate sees the layout.
  explicit TBRXGUIBasicoEdicao(int tipo, QWidget* parent = nullptr);
  ~TBRXGUIBasicoEdicao() override;

  // Components.
  QFrame* pnlEdit;
  QToolButton* btnGravar;
  QToolButton* btnCancelar;
  QFrame* pnlBrowser;
  QToolButton* btnNovo;
  QToolButton* btnAlterar;
  QToolButton* btnExcluir;
  QFrame* Panel3;
  QTabWidget* pgGeral;
  QWidget* tabConsulta;
  QTabWidget* pgConsulta;
  QWidget* tabConsultaRegistros;
  QTableView* dbGridPesquisaBase;
  QWidget* tabConsultaFiltros;
  QPushButton* btnAplicarFiltroPesquisa;
  QCheckBox* CbxListaInativo;
  QWidget* tabDados;
  QTabWidget* pgDados;
  QWidget* tabDadosGeral;
  QFrame* pnlRodape;
  QPushButton* btnConfirmarTelaSimples;
  QPushButton* btnCancelarTelaSimples;
  std::unique_ptr<TSQLQuery> qry_Pesquisa;
  TDataSource* ds_Pesquisa;
  std::unique_ptr<TSQLQuery> qry_Dados;
  TDataSource* ds_Dados;

  /// Field of the search rows that identifies a record.
  QString CampoChave;
  /// Set when a row was chosen in the lookup layout.
  bool Selecionado = false;
  /// The transaction of the search and the record; made by FormCreate.
  std::unique_ptr<TSQLTransaction> Transacao;
  /// Novo appends to an open record query instead of loading it empty.
  bool ManterConsultaAberta = false;
  /// The operation in progress: 0 new, 1 edit, 2 delete, 3 a record is loaded, 4 none.
  int Operacao = 4;
  /// Child datasets kept in step with the record (entries not owned); see AdicionarFilho.
  std::vector<TBRXFilhoEdicao*> ListaFilhos;
  /// Operation errors and refusals are shown in boxes; when off they are listed in ListaErros and the
  /// form asks nothing.
  bool ExibirErros = false;
  bool ExclusaoLogica = true;
  /// Set by Cancelar; Visualizar then answers false.
  bool Cancelado = false;
  bool PermiteAlterar = true;
  bool PermiteExcluir = true;
  QString CodigoFuncaoAlterar;
  QString CodigoFuncaoExcluir;
  QString CodigoFuncaoIncluir;
  const int Tipo;
  /// The footer buttons close the form after a successful save or cancel.
  bool FecharAoConfirmar = false;
  bool ExibeRodape = true;
  /// Error texts collected while ExibirErros is off.
  std::unique_ptr<QStringList> ListaErros;

  void SetExibirErros(bool exibir);
  /// Shows or hides the footer; the form grows or shrinks by its height at every call.
  void SetExibeRodape(bool exibir);
  /// The lookup's confirmation: closes with the current search row chosen, unless the list is empty.
  void ConfirmarSelecao();
  /// Registers a child dataset and binds it to the main connection and the form's transaction, so the
  /// record's save and delete commit the children too; a data control that changes a child saved with
  /// the record puts the record in edit first. After the inherited FormCreate.
  void AdicionarFilho(TBRXFilhoEdicao* filho);

  void Repintar() override;
  void AtualizarBotoes() override;

  virtual QString GetParametroExtra();
  virtual QString GetTabela();
  virtual QString GetValorHandle25();
  virtual QString GetGenerator();
  virtual QString GetSQLPesquisa();
  virtual QString GetMsgConfirmaExclusao();
  virtual QString GetMsgExcluirDesabilitado();
  virtual QString GetMsgAlterarDesabilitado();
  virtual bool CarregarRegistro(const QString& chave);
  virtual bool Pesquisar();
  virtual bool AbrirPesquisa(const QString& valor);
  virtual bool Novo();
  virtual bool NovoExibir(bool exibir);
  virtual bool Alterar();
  virtual bool AlterarRegistro(const QString& chave);
  virtual bool AlterarExibir(const QString& chave, bool exibir);
  /// Saves the record and its children; true only once the form's transaction has committed them.
  /// A save that fails leaves them as they were typed, in insert or edit, to be corrected and saved again.
  virtual bool Gravar();
  virtual bool Cancelar();
  virtual bool Excluir();
  virtual bool ExcluirRegistro(const QString& chave);
  virtual bool Visualizar();
  virtual void DepoisExibir();
  virtual void AntesExibir();
  virtual void DepoisNovo();
  virtual void AntesNovo();
  virtual bool HookCancelar1();
  virtual bool HookCancelar2();
  virtual bool HookGravar1();
  virtual bool HookGravar2();
  virtual bool HookGravarFilhos1();
  virtual bool HookGravarFilhos2();
  virtual bool HookCarregarFilhos1();
  virtual bool HookCarregarFilhos2();
  virtual bool HookCarregarRegistro1();
  virtual bool HookCarregarRegistro2();
  virtual void DepoisPesquisar();
  virtual void AntesPesquisar();
  virtual void ExibirRegistro(const QString& chave);
  virtual bool Selecionar();
  virtual bool SelecionarValor(QString& valor);
  virtual void PesquisaAposAbrir(TSQLQuery& sender);

 protected:
  void FormCreate() override;
  void FormShow() override;

  void pgGeralChange();
  void dbGridPesquisaBaseDblClick();
  void btnConfirmarTelaSimplesClick();
  void btnCancelarTelaSimplesClick();
  void qry_DadosBeforeEdit(TSQLQuery& dataSet);
  void qry_DadosAfterEdit(TSQLQuery& dataSet);
  void qry_DadosAfterInsert(TSQLQuery& dataSet);
  void qry_DadosBeforeDelete(TSQLQuery& dataSet);

  /// The operation's permission test: false, after the refusal was shown (or listed), when the user's
  /// profile lacks the function.
  bool PermissaoOperacao(const QString& codigoFuncao);
  /// The error report of an operation: the message, a carriage return and the operation's line, in an
  /// error box or in ListaErros. A silent abort reports nothing.
  void ReportarErro(const std::exception& erro, const QString& linha);
  /// Loads the current search row's record when the search page is shown and has rows, once what
  /// would be dropped is discarded (DescartarEdicao); false when the user keeps it.
  bool CarregarDaPesquisa();
  /// Before something that would drop the record being edited or a child's unsaved change: asks
  /// whether to discard them, and discards them on yes. True when nothing is left unsaved.
  bool DescartarEdicao();
  /// Whether a child holds a change not yet saved: a row typed into, posted or removed.
  bool FilhoAlterado();
  /// Rolls the form's transaction back with retaining after a failed operation; a failure of the
  /// rollback itself leaves the operation's error as the one reported.
  void DesfazerTransacao();
  /// The key (CampoChave) of the current search row.
  QString ChavePesquisa();
  /// Hides the tabs of a page control whose pages the form turns itself.
  static void OcultarAbas(QTabWidget* paginas);
  /// The program's main connection; raises when there is none.
  static TVekDBConnection& ConexaoPrincipal();
  /// The logged-in user's ID, in whose name rows are filled; raises when nobody is logged in.
  static qint64 UsuarioAtualID();
  /// Whether the dataset has a current row (also the row being inserted).
  static bool TemRegistro(const TSQLQuery& dataSet);
  static bool EmEdicao(const TSQLQuery& dataSet);

  void CarregarFilhos();
  void IncluirFilhos();
  void EditarFilhos();
  void GravarFilhos();
  void CancelarFilhos();
  void ExcluirFilhos();

 private:
  void MontarBarra();
  void MontarPaginas();
  void MontarRodape();
  void LigarEventos();
  /// The status column of a saved row: fl_status 0 (HANDLE25 keys) or GEN_SITUACAO_ID 1.
  void MarcarSituacaoAtiva();
  bool ChaveHandle25();
  /// The loaded record's key as CarregarRegistro takes it: its HANDLE25 or its ID (empty without one).
  QString ChaveRegistro();
  /// The record query and the datasets of the children that follow it in one operation (`AoGravar`,
  /// `AoExcluir`), the record first.
  std::vector<TSQLQuery*> RegistroEFilhos(bool TBRXFilhoEdicao::*operacao);
  /// After a failed delete, or a save over a record deleted meanwhile: the record and the children
  /// the operation writes (`AoExcluir`, `AoGravar`) are read again as stored, with none of its
  /// changes left pending for a later save.
  void RecarregarComoGuardado(const QString& chave, bool TBRXFilhoEdicao::*operacao);
  /// After a save refused because another user deleted the record meanwhile: the form leaves the
  /// edit and shows what is stored (no record).
  void SairDoRegistroExcluido(const QString& chave);
  /// Each new row of a child saved with the record gets its key, its status and the link to the
  /// record, whether still being inserted or already posted (another row added or chosen after it).
  void PrepararNovosFilhos(const TBRXFilhoEdicao& filho);
  /// Before a data control changes a child: see AdicionarFilho.
  void AntesDeEditarFilho(const TBRXFilhoEdicao* filho);

  /// Set while Alterar or Excluir put the record in edit after their own permission test.
  bool edicaoAutorizada_ = false;
  TDBGridLink* gridPesquisa_ = nullptr;
  std::vector<std::unique_ptr<TControlEditListener>> edicoesDosFilhos_;
  /// The child a data control is typing into while the record follows it into edit.
  TSQLQuery* filhoEmDigitacao_ = nullptr;
};
