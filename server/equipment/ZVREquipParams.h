#pragma once

#include <QString>

#include "framework/BRX_ParametroGlobal.h"

class TSQLQuery;

/// The settings of one access device: rows of ACS_EQUIP_PARAMS with the key (MM_PARAM) and the
/// device's ID (ACS_EQUIP_ID). Read only; a missing row gives the getter's default. Each device
/// model derives its own set from this one and adds getters built on GetString / GetInteger.
class TZVREquipParams : public TBRXParametroGlobal {
 public:
  /// FTabela = "ACS_EQUIP_PARAMS", FGenerator = "GEN_SYS_PARAMS_ID".
  TZVREquipParams();
  ~TZVREquipParams() override;

  /// The inherited statement followed by " and ACS_EQUIP_ID = :ACS_EQUIP_ID ".
  QString GetSQLCampo(const QString& campo) const override;
  /// The inherited statement followed by " and ACS_EQUIP_ID = :ACS_EQUIP_ID ".
  QString GetSQLRegistro() const override;
  /// Binds ACS_EQUIP_ID (64-bit) after the inherited hook.
  void SetParametros(TSQLQuery& query) override;
  /// Sets the field ACS_EQUIP_ID (64-bit) after the inherited hook.
  void SetCampos(TSQLQuery& dataset) override;

  /// The device whose settings are read.
  qint64 ACS_EQUIP_ID = 0;
};
