#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "domain/NV31FatProduto.h"
#include "domain/NV31FinMovto.h"
#include "platform/DateTime.h"

class TSQLQuery;

/// One hour band of a price table (VUVAV_TABPRECOHORARIO): the price of a stay that ends in it.
class TZVRTabPrecoHorario {
 public:
  /// End and start of the band as times of day, read as durations from the start of the stay.
  TDateTime HR_FIM;
  TDateTime HR_INICIO;
  QString ID;
  /// The plan-of-accounts entry last loaded by GetPlanoConta.
  std::unique_ptr<TNV31FinPlanoConta> PlanoConta;
  QString FIN_PLCONTA_ID;
  QString VUVAV_TABELAPRECO_ID;
  bool FL_TOLERANCIA = false;
  double VL_TABPRECOHORARIO = 0.0;

  /// The band with that ID; an empty record (empty ID) when no row has it.
  static std::unique_ptr<TZVRTabPrecoHorario> Carregar(const QString& ID);
  /// The band of the current row of an open "select *" of VUVAV_TABPRECOHORARIO.
  static std::unique_ptr<TZVRTabPrecoHorario> DaLinha(TSQLQuery& linha);
  /// Every band of a table, active or not, by start time (bands starting together by ID).
  static std::vector<std::unique_ptr<TZVRTabPrecoHorario>> CarregarHorarios(const QString& tabelaID);

  /// The plan-of-accounts entry of the band, loaded anew on each call; nullptr when the band names none.
  TNV31FinPlanoConta* GetPlanoConta();
};

/// A price table (VUVAV_TABELAPRECO) with its product and its hour bands.
class TZVRTabPreco {
 public:
  QString ID;
  qint32 NU_CONVENIO = 0;
  qint32 NU_VIASTICKETENTRADA = 0;
  qint32 NU_VIASTICKETSAIDA = 0;
  std::unique_ptr<TNV31FatProduto> Produto;
  std::vector<std::unique_ptr<TZVRTabPrecoHorario>> Horarios;
  qint32 NU_TEMPO_FIXO_APOS_PGTO = 0;
  bool FL_TEMPO_FIXO_APOS_PGTO = false;

  /// The table with that ID; an empty record (empty ID, no product, no bands) when no row has it.
  static std::unique_ptr<TZVRTabPreco> Carregar(const QString& ID);

  /// The product the stay is sold as; throws Exception when the table has none.
  TNV31FatProduto& ExigirProduto() const;
};
