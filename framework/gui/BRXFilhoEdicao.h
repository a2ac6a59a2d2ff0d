#pragma once

#include <QString>

class TSQLQuery;

/// A dataset kept in step with the record of an editing form (the item rows of a document): loaded
/// with the record, appended to on insert, put in edit on edit, saved, cancelled and deleted with it.
/// Its statement selects the children through the parameter `cod`.
struct TBRXFilhoEdicao {
  /// "HANDLE25" or "ID": how a new child row gets its key; when set it also names the record's field
  /// whose value selects the children.
  QString CampoChaveFilho;
  /// The child's field that receives the record's ID when a new child row is saved (empty: none).
  QString CampoLigacao;
  /// The table name given to the HANDLE25 key generator, or the database generator of ID keys.
  QString TabelaOuGerador;
  bool AoCarregar = false;
  /// With AoCarregar, the child is only closed when the record is loaded.
  bool ApenasFechar = false;
  bool AoGravar = false;
  bool AoEditar = false;
  bool AoExcluir = false;
  bool AoCancelar = false;
  /// Not owned.
  TSQLQuery* DataSet = nullptr;
};
