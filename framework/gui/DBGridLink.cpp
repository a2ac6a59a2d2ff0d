/*
 * Keeps a table view and a data source's current row in step. A TDataSetModel built on the source
 * lists the rows. Any dataset change other than RecordChanged moves the grid's current row to the
 * dataset's row, and a row the user picks moves the dataset there. While following_ is set,
 * selection changes come from the link itself and are not sent back to the dataset.
 */
#include "framework/gui/DBGridLink.h"

#include <QItemSelectionModel>
#include <QTableView>

#include "framework/gui/BRXMensagens.h"
#include "platform/Exception.h"
#include "platform/sql/DataSetModel.h"
#include "platform/sql/SqlQuery.h"

TDBGridLink::TDBGridLink(QTableView* grid, TDataSource* source)
    : QObject(grid), grid_(grid), source_(source), model_(new TDataSetModel(source, this)) {
  grid->setModel(model_);
  // The model is refreshed by the same signal before this link hears it, so the row exists by then.
  connect(source, &TDataSource::DataChanged, this, &TDBGridLink::DataChanged);
  connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { RowChosen(current.row()); });
  SelectCurrentRow();
}

void TDBGridLink::DataChanged(TDataEvent event) {
  if (event != TDataEvent::RecordChanged) SelectCurrentRow();
}

void TDBGridLink::SelectCurrentRow() {
  TSQLQuery* dataSet = source_ ? source_->DataSet() : nullptr;
  // -1 means there is no dataset or it is closed; then, or when the row lies beyond the model's
  // rows, the grid is left with no current row.
  const int row = dataSet != nullptr && dataSet->Active() ? dataSet->RowIndex() : -1;
  following_ = true;
  if (row >= 0 && row < model_->rowCount())
    grid_->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  else
    grid_->selectionModel()->clearCurrentIndex();
  following_ = false;
}

void TDBGridLink::RowChosen(int row) {
  TSQLQuery* dataSet = source_ ? source_->DataSet() : nullptr;
  // Ignored while the link moves the grid itself, with no open dataset, on a cleared index (-1),
  // or when the row already is the dataset's.
  if (following_ || dataSet == nullptr || !dataSet->Active() || row < 0 || row == dataSet->RowIndex()) return;
  try {
    dataSet->MoveTo(row);
  } catch (const std::exception& e) {
    // Leaving a row posts its pending edit, which may fail.
    MensagemErro(ExceptionMessage(e));
    // The grid goes back to the row the dataset stayed on.
    SelectCurrentRow();
  }
}
