/*
 * Reads one typed column of a settings row by its key. Each getter starts from the caller's
 * default and hands LerCampo a lambda that overwrites it only when the row exists. LerCampo builds
 * the statement through the virtual GetSQLCampo, binds MM_PARAM, lets SetParametros bind a derived
 * set's own parameters, then opens the query on App()->Conexao.
 */
#include "framework/BRX_ParametroGlobal.h"

#include <memory>

#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"
#include "platform/sql/SqlQuery.h"

TBRXParametroGlobal::TBRXParametroGlobal() : FGenerator("GEN_SYS_PARAMS_ID"), FTabela("SYS_PARAMS") {}

TBRXParametroGlobal::~TBRXParametroGlobal() = default;

QString TBRXParametroGlobal::GetSQLCampo(const QString& campo) const {
  // Only the column name is written into the text; the key always travels as the bound MM_PARAM.
  return " select " + campo + " from " + FTabela + " where MM_PARAM = :MM_PARAM ";
}

QString TBRXParametroGlobal::GetSQLRegistro() const {
  return " select * from " + FTabela + " where MM_PARAM = :MM_PARAM ";
}

void TBRXParametroGlobal::SetParametros(TSQLQuery& /*query*/) {}

void TBRXParametroGlobal::SetCampos(TSQLQuery& /*dataset*/) {}

template <typename Read>
bool TBRXParametroGlobal::LerCampo(const QString& param, const QString& campo, TSQLTransaction* transacao,
                                   Read&& read) {
  // Without a transaction the query owns its own: both are released on every path, failures included.
  std::unique_ptr<TSQLQuery> query = App()->Conexao->NewQuery(GetSQLCampo(campo), transacao);
  query->ParamByName("MM_PARAM").SetAsString(param);
  // Runs after MM_PARAM is bound and before Open, so a derived condition's parameters are set in
  // time.
  SetParametros(*query);
  query->Open();
  // No row: the lambda never runs and the getter returns its default.
  if (query->IsEmpty()) return false;
  query->First();
  read(query->FieldByName(campo));
  query->Close();
  return true;
}

QString TBRXParametroGlobal::GetString(const QString& param, const QString& padrao, TSQLTransaction* transacao) {
  QString result = padrao;
  LerCampo(param, "PR_CHAR_100", transacao, [&](TField& f) { result = f.AsString(); });
  return result;
}

qint32 TBRXParametroGlobal::GetInteger(const QString& param, qint32 padrao, TSQLTransaction* transacao) {
  // GetInteger("K", 5) gives 5 when no row has MM_PARAM K, and that row's PR_INT otherwise.
  qint32 result = padrao;
  LerCampo(param, "PR_INT", transacao, [&](TField& f) { result = f.AsInteger(); });
  return result;
}

qint64 TBRXParametroGlobal::GetBigInt(const QString& param, qint64 padrao, TSQLTransaction* transacao) {
  qint64 result = padrao;
  LerCampo(param, "PR_BIGINT", transacao, [&](TField& f) { result = f.AsLargeInt(); });
  return result;
}

bool TBRXParametroGlobal::GetFlag(const QString& param, bool padrao, TSQLTransaction* transacao) {
  bool result = padrao;
  // 0 is false, any other value true; a null column reads as 0.
  LerCampo(param, "PR_FLAG", transacao, [&](TField& f) { result = f.AsLargeInt() != 0; });
  return result;
}
