// The operations of the generic editing form: loading, searching, new, edit, save, cancel, delete
// and view. Each reports its own failure and answers a Boolean.
#include <QTabWidget>

#include "framework/VekDBConnection.h"
#include "framework/gui/BRXGUIBasicoEdicao.h"
#include "framework/gui/BRXMensagens.h"
#include "platform/Exception.h"
#include "platform/sql/SqlQuery.h"

namespace {

/// Marks an edit as coming from an operation that tested its permission itself.
class EdicaoAutorizada {
 public:
  explicit EdicaoAutorizada(bool& marca) : marca_(marca) { marca_ = true; }
  ~EdicaoAutorizada() { marca_ = false; }
  EdicaoAutorizada(const EdicaoAutorizada&) = delete;
  EdicaoAutorizada& operator=(const EdicaoAutorizada&) = delete;

 private:
  bool& marca_;
};

/// The record and the children saved with it as they stood before a save: a save that fails puts
/// them back, in insert or edit with what was typed, so the user corrects them and confirms again.
class AntesDeGravar {
 public:
  explicit AntesDeGravar(const std::vector<TSQLQuery*>& dataSets) {
    for (TSQLQuery* dataSet : dataSets) retratos_.emplace_back(dataSet, dataSet->Snapshot());
  }
  void Restaurar() const {
    for (const auto& [dataSet, retrato] : retratos_) dataSet->Restore(retrato);
  }
  /// After a save refused because another user changed the rows meanwhile: they are read again as
  /// stored, with what was typed on top, so that a second save writes it knowingly; rows deleted
  /// meanwhile leave their datasets. False when the record itself (the first) is no longer stored.
  bool Reler() const {
    bool registroGuardado = true;
    try {
      for (const auto& [dataSet, retrato] : retratos_) {
        const bool todasGuardadas = dataSet->RereadStoredRows();
        if (dataSet == retratos_.front().first) registroGuardado = todasGuardadas;
      }
    } catch (const std::exception&) {
      // The refusal is the error reported; the next save finds the rows changed again.
    }
    return registroGuardado;
  }

 private:
  std::vector<std::pair<TSQLQuery*, TSQLQuery::TSnapshot>> retratos_;
};

bool PerguntaNaoPadrao(const QString& texto) {
  return MessageDlg(QString(), texto, TMsgDlgType::mtConfirmation, mbYes | mbNo, mbNo) == mrYes;
}

}  // namespace

bool TBRXGUIBasicoEdicao::PermissaoOperacao(const QString& codigoFuncao) {
  const QString recusa = QStringLiteral("Sem permissão para essa função.");
  try {
    if (TemPermissaoFuncao(codigoFuncao)) return true;
  } catch (const std::exception& e) {
    ReportarErro(e, QStringLiteral("Verificar a permissão da função ") + codigoFuncao + ".");
    return false;
  }
  if (ExibirErros)
    MensagemAviso(recusa);
  else
    ListaErros->append(recusa);
  return false;
}

void TBRXGUIBasicoEdicao::ReportarErro(const std::exception& erro, const QString& linha) {
  if (dynamic_cast<const EAbort*>(&erro) != nullptr) return;
  const QString texto = ExceptionMessage(erro) + "\r" + linha;
  if (ExibirErros)
    MensagemErro(texto);
  else
    ListaErros->append(texto);
}

bool TBRXGUIBasicoEdicao::CarregarDaPesquisa() {
  if (pgGeral->currentWidget() != tabConsulta || !qry_Pesquisa->Active() || qry_Pesquisa->IsEmpty()) return true;
  if (!DescartarEdicao()) return false;
  CarregarRegistro(ChavePesquisa());
  return true;
}

void TBRXGUIBasicoEdicao::DesfazerTransacao() {
  try {
    Transacao->RollbackRetaining();
  } catch (const std::exception&) {
    // The operation's own error is the one reported.
  }
}

bool TBRXGUIBasicoEdicao::CarregarRegistro(const QString& chave) {
  bool resultado = false;
  try {
    qry_Dados->Close();
    qry_Dados->SetSQL(QString());
    qry_Dados->SetSQL("SELECT * FROM " + GetTabela().trimmed() +
                      (ChaveHandle25() ? " WHERE HANDLE25 = :COD " : " WHERE ID = :COD "));
    qry_Dados->ParamByName(QStringLiteral("COD")).SetAsString(chave);
    HookCarregarRegistro2();
    qry_Dados->Open();
    if (!qry_Dados->IsEmpty()) Operacao = 3;
    HookCarregarRegistro1();
    if (qry_Dados->Active()) CarregarFilhos();
    resultado = true;
    pgDados->setCurrentWidget(tabDadosGeral);
  } catch (const std::exception& e) {
    ReportarErro(e, QStringLiteral("Verificar a função GetSQL."));
  }
  return resultado;
}

bool TBRXGUIBasicoEdicao::Pesquisar() { return AbrirPesquisa(QString()); }

bool TBRXGUIBasicoEdicao::DescartarEdicao() {
  if (!EmEdicao(*qry_Dados) && !FilhoAlterado()) return true;
  if (!PerguntaNaoPadrao(QStringLiteral("Existe um registro em edição.\rDeseja descartar as alterações?")))
    return false;
  if (EmEdicao(*qry_Dados)) Cancelar();
  if (EmEdicao(*qry_Dados)) return false;
  // Also what children not cancelled with the record hold, or changed while the record was at rest.
  for (TBRXFilhoEdicao* filho : ListaFilhos) filho->DataSet->CancelUpdates();
  return true;
}

bool TBRXGUIBasicoEdicao::FilhoAlterado() {
  for (const TBRXFilhoEdicao* filho : ListaFilhos) {
    const TSQLQuery& dataSet = *filho->DataSet;
    if (dataSet.Active() && (dataSet.Modified() || dataSet.HasPendingUpdates())) return true;
  }
  return false;
}

bool TBRXGUIBasicoEdicao::AbrirPesquisa(const QString& valor) {
  // A new search starts on a fresh transaction, which would drop the record being edited: ask first.
  if (!DescartarEdicao()) return false;
  bool resultado = false;
  try {
    AntesPesquisar();
    QString sql = GetSQLPesquisa();
    if (sql.isEmpty()) sql = "select * from " + GetTabela();
    Transacao->Rollback();
    qry_Pesquisa->Close();
    qry_Pesquisa->SetSQL(sql);
    qry_Pesquisa->Open();
    if (!qry_Pesquisa->IsEmpty() && !valor.isEmpty()) qry_Pesquisa->Locate(CampoChave, valor);
    if (pgConsulta->currentWidget() == tabConsultaFiltros) pgConsulta->setCurrentWidget(tabConsultaRegistros);
    DepoisPesquisar();
    AtualizarBotoes();
    resultado = true;
  } catch (const std::exception& e) {
    ReportarErro(e, QStringLiteral("Verificar a função abreDataSetPesquisa."));
  }
  return resultado;
}

bool TBRXGUIBasicoEdicao::Novo() {
  if (!PermissaoOperacao(CodigoFuncaoIncluir)) return false;
  // A new record is prepared on the record query loaded empty, which would drop what is unsaved.
  if (!(ManterConsultaAberta && qry_Dados->Active()) && !DescartarEdicao()) return false;
  if (pgGeral->currentWidget() == tabConsulta) pgGeral->setCurrentWidget(tabDados);
  bool resultado = false;
  for (bool repetir = true; repetir;) {
    repetir = false;
    try {
      Operacao = 0;
      const bool pronto = (ManterConsultaAberta && qry_Dados->Active()) || CarregarRegistro(QStringLiteral("-1"));
      if (pronto) {
        AntesNovo();
        qry_Dados->Append();
        const QString handle25 = GetValorHandle25();
        TField* campoHandle25 = qry_Dados->FindField(QStringLiteral("HANDLE25"));
        if (!handle25.isEmpty() && campoHandle25 != nullptr) campoHandle25->SetAsString(handle25);
        TField* campoID = qry_Dados->FindField(QStringLiteral("ID"));
        if (!GetGenerator().isEmpty() && campoID != nullptr)
          campoID->SetAsString(ConexaoPrincipal().GetSequence(GetGenerator()));
        resultado = true;
        DepoisNovo();
      }
    } catch (const std::exception& e) {
      // A form that shows no boxes asks nothing either: the error is listed and the row dropped.
      if (ExibirErros && PerguntaNaoPadrao(QStringLiteral(
                             "Ocorreu algum erro durante a inclusão de um novo registro.\rDeseja tentas novamente?"))) {
        qry_Dados->Cancel();
        repetir = true;
      } else {
        const QString texto = ExceptionMessage(e) + QStringLiteral("\rVerificar a função Novo.");
        if (ExibirErros)
          MessageDlg(QString(), texto, TMsgDlgType::mtError, mbNo);
        else
          ListaErros->append(texto);
        qry_Dados->Cancel();
        resultado = false;
      }
    }
    AtualizarBotoes();
    if (!resultado) Operacao = 4;
  }
  return resultado;
}

bool TBRXGUIBasicoEdicao::NovoExibir(bool exibir) { return Novo() && (!exibir || Visualizar()); }

bool TBRXGUIBasicoEdicao::Alterar() {
  if (!PermissaoOperacao(CodigoFuncaoAlterar)) return false;
  Operacao = 1;
  bool resultado = false;
  try {
    if (CarregarDaPesquisa() && qry_Dados->Active() && !qry_Dados->IsEmpty()) {
      if (pgGeral->currentWidget() == tabConsulta) pgGeral->setCurrentWidget(tabDados);
      EdicaoAutorizada autorizada(edicaoAutorizada_);
      qry_Dados->Edit();
      resultado = true;
    }
  } catch (const std::exception& e) {
    MensagemErro(ExceptionMessage(e) + QStringLiteral("\rVerificar a função alterar."));
  }
  AtualizarBotoes();
  if (!resultado) Operacao = 4;
  return resultado;
}

bool TBRXGUIBasicoEdicao::AlterarRegistro(const QString& chave) { return CarregarRegistro(chave) && Alterar(); }

bool TBRXGUIBasicoEdicao::AlterarExibir(const QString& chave, bool exibir) {
  return AlterarRegistro(chave) && (!exibir || Visualizar());
}

void TBRXGUIBasicoEdicao::MarcarSituacaoAtiva() {
  TField* situacao = qry_Dados->FindField(ChaveHandle25() ? QStringLiteral("fl_status") : QStringLiteral("GEN_SITUACAO_ID"));
  if (situacao != nullptr) situacao->SetAsInteger(ChaveHandle25() ? 0 : 1);
}

bool TBRXGUIBasicoEdicao::Gravar() {
  if (!EmEdicao(*qry_Dados) || !HookGravar2()) return false;
  const std::vector<TSQLQuery*> gravados = RegistroEFilhos(&TBRXFilhoEdicao::AoGravar);
  try {
    // What the data controls hold and their fields do not (a text that is no value) refuses the save
    // before anything changes, the text left for correction: the toolbar's buttons take no focus, so
    // the controls were never left.
    for (TSQLQuery* dataSet : gravados) dataSet->UpdateRecord();
  } catch (const std::exception& e) {
    ReportarErro(e, QStringLiteral("Verificar a função Gravar."));
    return false;
  }
  try {
    MarcarSituacaoAtiva();
  } catch (const std::exception&) {
    const QString aviso =
        QStringLiteral("Campo status do registro não localizado.\rReincie o formulário e tente novamente.");
    if (ExibirErros)
      MensagemAviso(aviso);
    else
      ListaErros->append(aviso);
  }
  const AntesDeGravar antes(gravados);
  const QString chaveLida = ChaveRegistro();
  bool resultado = false;
  bool confirmado = false;
  try {
    qry_Dados->Post();
    // Nothing is written over a change saved meanwhile: the record and its children are checked
    // before any of them is written, since writing one may change the others.
    for (TSQLQuery* dataSet : gravados) dataSet->CheckStoredRows();
    qry_Dados->ApplyUpdates();
    const bool aceito = HookGravar1();
    GravarFilhos();
    // What the save itself changed in them (triggers, the hooks) is no other user's change later on.
    for (TSQLQuery* dataSet : gravados) dataSet->TakeStoredRows();
    Transacao->CommitRetaining();
    confirmado = true;
    resultado = aceito;
    const QString chave = qry_Dados->FieldByName(CampoChave).AsString();
    if (Tipo == tpNormal && qry_Pesquisa->Active()) {
      qry_Pesquisa->Refresh();
      qry_Pesquisa->Locate(CampoChave, chave);
    }
    Operacao = 3;
  } catch (const std::exception& e) {
    DesfazerTransacao();
    // Once committed the row is stored: putting it back in insert would store it twice.
    if (!confirmado) {
      antes.Restaurar();
      if (dynamic_cast<const ERecordChanged*>(&e) != nullptr && !antes.Reler()) {
        SairDoRegistroExcluido(chaveLida);
        ReportarErro(Exception(QStringLiteral("O registro não existe mais: foi excluído por outro usuário depois de "
                                              "lido; nada foi gravado.")),
                     QStringLiteral("Verificar a função Gravar."));
        return false;
      }
      AtualizarBotoes();
    }
    ReportarErro(e, QStringLiteral("Verificar a função Gravar."));
  }
  return resultado;
}

void TBRXGUIBasicoEdicao::SairDoRegistroExcluido(const QString& chave) {
  try {
    CancelarFilhos();
  } catch (const std::exception&) {
    // The record is read again below, and its children with it.
  }
  RecarregarComoGuardado(chave, &TBRXFilhoEdicao::AoGravar);
  Operacao = 4;
  if (Tipo == tpNormal && qry_Pesquisa->Active()) {
    try {
      qry_Pesquisa->Refresh();
    } catch (const std::exception&) {
      // The list shows the record until the next search.
    }
  }
  AtualizarBotoes();
}

bool TBRXGUIBasicoEdicao::Cancelar() {
  if (!EmEdicao(*qry_Dados) || !HookCancelar2()) return false;
  bool resultado = false;
  try {
    qry_Dados->Cancel();
    qry_Dados->CancelUpdates();
    CancelarFilhos();
    resultado = HookCancelar1();
    Cancelado = true;
    Operacao = TemRegistro(*qry_Dados) ? 3 : 4;
    Transacao->RollbackRetaining();
  } catch (const std::exception& e) {
    // Rolled back before the box waits for the operator: no lock is held meanwhile.
    DesfazerTransacao();
    MensagemErro(ExceptionMessage(e) + QStringLiteral("\rVerificar a função Cancelar."));
  }
  return resultado;
}

bool TBRXGUIBasicoEdicao::Excluir() {
  if (!PermissaoOperacao(CodigoFuncaoExcluir)) return false;
  Operacao = 2;
  bool resultado = false;
  QString chave;
  try {
    if (CarregarDaPesquisa() && qry_Dados->Active() && !qry_Dados->IsEmpty() &&
        PerguntaNaoPadrao(GetMsgConfirmaExclusao())) {
      chave = ChaveRegistro();
      // A logical delete is a delete too: it needs the form to allow deleting.
      if (!PermiteExcluir) throw Exception(GetMsgExcluirDesabilitado());
      if (ExclusaoLogica) {
        EdicaoAutorizada autorizada(edicaoAutorizada_);
        qry_Dados->Edit();
        if (ChaveHandle25())
          qry_Dados->FieldByName(QStringLiteral("fl_status")).SetAsInteger(1);
        else
          qry_Dados->FieldByName(QStringLiteral("GEN_SITUACAO_ID")).SetAsInteger(2);
        qry_Dados->Post();
      } else {
        qry_Dados->Delete();
      }
      ExcluirFilhos();
      // As for a save: a delete over a change saved meanwhile deletes nothing, the record and its
      // children all checked before any is written. The children are written first: their rows
      // refer to the record.
      const std::vector<TSQLQuery*> excluidos = RegistroEFilhos(&TBRXFilhoEdicao::AoExcluir);
      for (TSQLQuery* dataSet : excluidos) dataSet->CheckStoredRows();
      for (TSQLQuery* dataSet : excluidos)
        if (dataSet != qry_Dados.get()) dataSet->ApplyUpdates();
      qry_Dados->ApplyUpdates();
      for (TSQLQuery* dataSet : excluidos) dataSet->TakeStoredRows();
      Transacao->CommitRetaining();
      if (Tipo == tpNormal && qry_Pesquisa->Active()) qry_Pesquisa->Refresh();
      resultado = true;
      Operacao = 4;
    }
  } catch (const std::exception& e) {
    // Rolled back before the box waits for the operator: no lock is held meanwhile.
    DesfazerTransacao();
    if (!chave.isEmpty()) RecarregarComoGuardado(chave, &TBRXFilhoEdicao::AoExcluir);
    MensagemErro(ExceptionMessage(e) + QStringLiteral("\rVerificar a função Excluir."));
  }
  if (!resultado) Operacao = 4;
  return resultado;
}

void TBRXGUIBasicoEdicao::RecarregarComoGuardado(const QString& chave, bool TBRXFilhoEdicao::*operacao) {
  // Nothing the failed operation left pending may stay: a later save would apply it.
  qry_Dados->CancelUpdates();
  for (TBRXFilhoEdicao* filho : ListaFilhos) {
    if (!(filho->*operacao)) continue;
    TSQLQuery& dataSet = *filho->DataSet;
    dataSet.CancelUpdates();
    // Rows written before the failure were rolled back: only a new read shows them as stored.
    // Those loaded with the record are read again with it.
    if (dataSet.Active() && !filho->AoCarregar) {
      try {
        dataSet.Close();
        dataSet.Open();
      } catch (const std::exception&) {
        // Left closed, with nothing pending; the delete's own error is the one reported.
      }
    }
  }
  CarregarRegistro(chave);
}

bool TBRXGUIBasicoEdicao::ExcluirRegistro(const QString& chave) { return CarregarRegistro(chave) && Excluir(); }

bool TBRXGUIBasicoEdicao::Visualizar() {
  if (!PermissaoOperacao(CodigoFuncao)) return false;
  bool resultado = false;
  try {
    if (TemRegistro(*qry_Dados)) {
      AntesExibir();
      ShowModal();
      DepoisExibir();
      resultado = !Cancelado;
    }
  } catch (const std::exception& e) {
    MensagemErro(ExceptionMessage(e) + QStringLiteral("\rVerificar a função visualizar."));
  }
  AtualizarBotoes();
  return resultado;
}

void TBRXGUIBasicoEdicao::ExibirRegistro(const QString& chave) {
  if (CarregarRegistro(chave) && TemRegistro(*qry_Dados)) pgGeral->setCurrentWidget(tabDados);
}

bool TBRXGUIBasicoEdicao::Selecionar() {
  QString valor;
  return SelecionarValor(valor);
}

bool TBRXGUIBasicoEdicao::SelecionarValor(QString& valor) {
  valor.clear();
  if (!Pesquisar()) return false;
  Selecionado = false;
  ShowModal();
  if (!Selecionado) return false;
  if (qry_Pesquisa->Active() && !qry_Pesquisa->IsEmpty()) valor = ChavePesquisa();
  return true;
}
