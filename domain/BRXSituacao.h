#pragma once

#include <memory>

#include <QString>

/// The situation of a row (GEN_SITUACAO): 1 is active.
class TBRXSituacao {
 public:
  QString NM_SITUACAO;
  QString ID;

  /// The situation with that ID, or nullptr when no row has it.
  static std::unique_ptr<TBRXSituacao> Carregar(const QString& ID);
};
