// The child datasets of the generic editing form follow its record: loaded, appended to, edited,
// saved, cancelled and deleted with it. Nothing is caught here: the calling operation reports.
#include <algorithm>

#include <QScopedValueRollback>

#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"
#include "framework/gui/BRXGUIBasicoEdicao.h"
#include "platform/Exception.h"
#include "platform/sql/DataSource.h"
#include "platform/sql/SqlQuery.h"

namespace {

/// A child row's logical deletion: fl_status 1 under a form keyed by HANDLE25, otherwise
/// GEN_SITUACAO_ID 2 when the child has that column.
void MarcarFilhoExcluido(TSQLQuery& dataSet, bool chaveHandle25) {
  if (chaveHandle25)
    dataSet.FieldByName(QStringLiteral("fl_status")).SetAsInteger(1);
  else if (TField* situacao = dataSet.FindField(QStringLiteral("GEN_SITUACAO_ID")))
    situacao->SetAsInteger(2);
}

}  // namespace

void TBRXGUIBasicoEdicao::CarregarFilhos() {
  if (!HookCarregarFilhos2()) return;
  for (TBRXFilhoEdicao* filho : ListaFilhos) {
    if (!filho->AoCarregar) continue;
    filho->DataSet->Close();
    if (filho->ApenasFechar) continue;
    const QString campo = !filho->CampoChaveFilho.isEmpty() ? filho->CampoChaveFilho
                          : ChaveHandle25()                 ? QStringLiteral("HANDLE25")
                                                            : QStringLiteral("ID");
    const QString valor = TemRegistro(*qry_Dados) ? qry_Dados->FieldByName(campo).AsString() : QStringLiteral("-1");
    filho->DataSet->ParamByName(QStringLiteral("cod")).SetAsString(valor);
    filho->DataSet->Open();
    qry_Dados->UpdateFieldDefs();
  }
  HookCarregarFilhos1();
}

void TBRXGUIBasicoEdicao::IncluirFilhos() {
  for (TBRXFilhoEdicao* filho : ListaFilhos)
    if (filho->AoGravar) filho->DataSet->Append();
}

void TBRXGUIBasicoEdicao::EditarFilhos() {
  for (TBRXFilhoEdicao* filho : ListaFilhos) {
    if (!filho->AoEditar) continue;
    TSQLQuery& dataSet = *filho->DataSet;
    if (EmEdicao(dataSet)) continue;
    if (!dataSet.IsEmpty()) {
      dataSet.Edit();
      continue;
    }
    // An empty child is read again for the record, unless that would drop its removals not yet saved,
    // or it is the child being typed into: the keystroke goes to a new row, not to one read meanwhile.
    if (dataSet.HasPendingUpdates() || &dataSet == filhoEmDigitacao_) continue;
    dataSet.Close();
    const QString campo = ChaveHandle25() ? QStringLiteral("handle25") : QStringLiteral("ID");
    dataSet.ParamByName(QStringLiteral("cod")).SetAsString(qry_Dados->FieldByName(campo).AsString());
    dataSet.Open();
    if (dataSet.IsEmpty()) dataSet.Append();
  }
}

// Every pending change of a child is saved, not only the row at hand: rows posted before (another
// row chosen or added after them, a row removed) are written with it.
void TBRXGUIBasicoEdicao::GravarFilhos() {
  if (!HookGravarFilhos2()) return;
  for (TBRXFilhoEdicao* filho : ListaFilhos) {
    if (!filho->AoGravar) continue;
    TSQLQuery& dataSet = *filho->DataSet;
    // The row at hand is stored, but not a new one nobody typed into (its new-row defaults aside).
    dataSet.CheckBrowseMode();
    PrepararNovosFilhos(*filho);
    dataSet.ApplyUpdates();
  }
  HookGravarFilhos1();
}

void TBRXGUIBasicoEdicao::PrepararNovosFilhos(const TBRXFilhoEdicao& filho) {
  const QString chave = filho.CampoChaveFilho.trimmed();
  if (chave != QStringLiteral("HANDLE25") && chave != QStringLiteral("ID")) return;
  TSQLQuery& dataSet = *filho.DataSet;
  if (!dataSet.Active()) return;
  const int atual = dataSet.RowIndex();
  const TControlsHeld controles(dataSet.Links);
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
    if (dataSet.UpdateStatus() != TUpdateStatus::usInserted) continue;
    dataSet.Edit();
    if (chave == QStringLiteral("HANDLE25")) {
      dataSet.FieldByName(QStringLiteral("handle25")).SetAsString(App()->GerarID(filho.TabelaOuGerador));
      if (ChaveHandle25()) dataSet.FieldByName(QStringLiteral("FL_STATUS")).SetAsInteger(0);
    } else {
      dataSet.FieldByName(QStringLiteral("ID")).SetAsString(ConexaoPrincipal().GetSequence(filho.TabelaOuGerador));
      if (TField* situacao = dataSet.FindField(QStringLiteral("GEN_SITUACAO_ID"))) situacao->SetAsInteger(1);
      if (!filho.CampoLigacao.isEmpty())
        dataSet.FieldByName(filho.CampoLigacao).SetAsString(qry_Dados->FieldByName(QStringLiteral("ID")).AsString());
    }
    dataSet.Post();
  }
  if (atual >= 0) dataSet.MoveTo(atual);
}

void TBRXGUIBasicoEdicao::AntesDeEditarFilho(const TBRXFilhoEdicao* filho) {
  // An entry no longer registered (its creator may have freed it) is none of the record's business.
  if (std::find(ListaFilhos.begin(), ListaFilhos.end(), filho) == ListaFilhos.end()) return;
  // A change of a child saved with the record is a change of the record: typed into while the record
  // is at rest, it puts the record in edit (its permission, audit columns and children with it) as
  // typing into the record's own controls does. Where those do not edit, neither do the child's, and
  // without a record a child row would belong to none.
  if (!filho->AoGravar || EmEdicao(*qry_Dados)) return;
  if (!ds_Dados->AutoEdit || !qry_Dados->Active() || qry_Dados->IsEmpty()) throw EAbort();
  const QScopedValueRollback<TSQLQuery*> emDigitacao(filhoEmDigitacao_, filho->DataSet);
  qry_Dados->Edit();
}

void TBRXGUIBasicoEdicao::CancelarFilhos() {
  for (TBRXFilhoEdicao* filho : ListaFilhos) {
    if (!filho->AoCancelar) continue;
    filho->DataSet->Cancel();
    filho->DataSet->CancelUpdates();
  }
}

// The deletions are posted to the child datasets only; Excluir checks and writes them with the
// record's, on the form's transaction, so that they are committed or rolled back together.
void TBRXGUIBasicoEdicao::ExcluirFilhos() {
  for (TBRXFilhoEdicao* filho : ListaFilhos) {
    if (!filho->AoExcluir) continue;
    TSQLQuery& dataSet = *filho->DataSet;
    // Enabled again also when a row fails: the child stays usable for the rest of the form's life.
    const TControlsHeld controles(dataSet.Links);
    dataSet.First();
    while (!dataSet.Eof()) {
      // A row added and never stored just goes: there is nothing stored to mark.
      if (ExclusaoLogica && dataSet.UpdateStatus() != TUpdateStatus::usInserted) {
        dataSet.Edit();
        MarcarFilhoExcluido(dataSet, ChaveHandle25());
        dataSet.Post();
        dataSet.Next();
      } else {
        dataSet.Delete();
      }
    }
  }
}
