#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "domain/BRXSituacao.h"
#include "platform/DateTime.h"

// Read-only records of the finance module, each loaded by its key. A record owns the records it
// loaded (situation, register, parent entry, payment form) and releases them with itself.

/// One opening of the general cash register (FIN_CAIXA).
class TZVRFinCaixa {
 public:
  QString ID;
  std::unique_ptr<TBRXSituacao> Situacao;

  /// The register with that ID, or nullptr when no row has it.
  static std::unique_ptr<TZVRFinCaixa> Carregar(const QString& ID);
};

/// One operator's cash register, opened inside a general register (FIN_CAIXAOPERADOR).
class TZVRFinCaixaOperador {
 public:
  std::unique_ptr<TZVRFinCaixa> Caixa;
  QString ID;
  std::unique_ptr<TBRXSituacao> Situacao;

  /// The operator register with that ID and its general register, or nullptr when no row has it.
  static std::unique_ptr<TZVRFinCaixaOperador> Carregar(const QString& ID);
};

/// A payment form (FIN_FORMA_PGTO).
class TZVRFinFormaPGTO {
 public:
  QString DE_FORMA_PGTO;
  QString DE_FORMA_PGTO_CUPOM;
  QString ID;
  qint16 NU_ORDEM = 0;
  std::unique_ptr<TBRXSituacao> Situacao;
  bool FL_TROCO = false;

  /// The payment form with that ID, or nullptr when no row has it.
  static std::unique_ptr<TZVRFinFormaPGTO> Carregar(const QString& ID);
};

/// A chart-of-accounts entry (FIN_PLCONTA) with the chain of its parent entries.
class TNV31FinPlanoConta {
 public:
  QString DE_PLCONTA;
  QString ID;
  QString NU_PLCONTA;
  std::unique_ptr<TNV31FinPlanoConta> PlanoContaPai;
  std::unique_ptr<TBRXSituacao> Situacao;

  /// The entry with that ID and its ancestors, or nullptr for an empty ID or a missing row. A chain
  /// that comes back to an entry already loaded ends there, so a looping chart still loads.
  static std::unique_ptr<TNV31FinPlanoConta> Carregar(const QString& ID);
};

/// One settlement (payment) of a financial movement (FIN_MOVTO_BAIXA).
class TZVRFinMovtoBaixa {
 public:
  QString FIN_MOVTO_ID;
  /// The payment form: set by the maker of a settlement built in memory, or loaded by GetFormaPgto.
  std::unique_ptr<TZVRFinFormaPGTO> FormaPgto;
  QString FIN_FORMA_PGTO_ID;
  QString ID;
  std::unique_ptr<TBRXSituacao> Situacao;
  QString GEN_SITUACAO_ID;
  double VL_BAIXA = 0.0;

  /// The settlement with that ID; an empty record (empty ID) when no row has it.
  static std::unique_ptr<TZVRFinMovtoBaixa> Carregar(const QString& ID);

  /// The payment form: loaded anew from FIN_FORMA_PGTO_ID when that is set, otherwise the one the
  /// maker stored (nullptr when none).
  TZVRFinFormaPGTO* GetFormaPgto();
  /// As GetFormaPgto, for callers that cannot go on without one: throws Exception when there is none.
  TZVRFinFormaPGTO& ExigirFormaPgto();
};

/// An apportionment of a financial movement (FIN_MOVTO_RATEIO); nothing loads one.
class TZVRFinMovtoRateio {};

/// A financial movement (FIN_MOVTO) with its settlements.
class TZVRFinMovto {
 public:
  TZVRFinMovto() = default;
  TZVRFinMovto(const TZVRFinMovto&) = delete;
  TZVRFinMovto& operator=(const TZVRFinMovto&) = delete;

  /// The settlements listed by CarregarBaixas; the list does not own them (the movement does).
  std::vector<TZVRFinMovtoBaixa*> Baixas;
  std::unique_ptr<TZVRFinCaixaOperador> CaixaOperador;
  TDateTime DH_MOVTO;
  QString DE_HISTORICO;
  QString ID;
  QString TX_MOVTO;
  /// Always empty: nothing loads apportionments into a movement.
  std::vector<TZVRFinMovtoRateio*> Rateios;
  std::unique_ptr<TBRXSituacao> Situacao;

  /// The movement with that ID; an empty record (empty ID, empty lists) when no row has it.
  static std::unique_ptr<TZVRFinMovto> Carregar(const QString& ID);

  /// Appends the stored settlements of the movement to Baixas (again on every call) and returns the
  /// list; a movement with an empty ID returns the list unchanged without reading.
  const std::vector<TZVRFinMovtoBaixa*>& CarregarBaixas();

 private:
  std::vector<std::unique_ptr<TZVRFinMovtoBaixa>> baixasCarregadas_;
};
