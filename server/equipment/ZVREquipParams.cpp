/*
 * Restricts the inherited parameter statements to one device by appending an ACS_EQUIP_ID
 * condition, and supplies that ID as query parameter and field value after each base hook has run.
 */
#include "server/equipment/ZVREquipParams.h"

#include "platform/sql/SqlQuery.h"

namespace {
// Begins with "and", so it extends a condition the inherited statement already has.
const QString kCondicaoEquipamento = QStringLiteral(" and ACS_EQUIP_ID = :ACS_EQUIP_ID ");
}

TZVREquipParams::TZVREquipParams() {
  FTabela = QStringLiteral("ACS_EQUIP_PARAMS");
  FGenerator = QStringLiteral("GEN_SYS_PARAMS_ID");
}

TZVREquipParams::~TZVREquipParams() = default;

QString TZVREquipParams::GetSQLCampo(const QString& campo) const {
  return TBRXParametroGlobal::GetSQLCampo(campo) + kCondicaoEquipamento;
}

QString TZVREquipParams::GetSQLRegistro() const { return TBRXParametroGlobal::GetSQLRegistro() + kCondicaoEquipamento; }

void TZVREquipParams::SetParametros(TSQLQuery& query) {
  TBRXParametroGlobal::SetParametros(query);
  query.ParamByName("ACS_EQUIP_ID").SetAsInteger(ACS_EQUIP_ID);
}

void TZVREquipParams::SetCampos(TSQLQuery& dataset) {
  TBRXParametroGlobal::SetCampos(dataset);
  dataset.FieldByName("ACS_EQUIP_ID").SetAsInteger(ACS_EQUIP_ID);
}
