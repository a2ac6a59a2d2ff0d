#pragma once

#include <QString>

class TSQLQuery;
class TSQLTransaction;

/// A set of shared settings read from a parameter table (SYS_PARAMS), one row per key (MM_PARAM),
/// the value in one typed column. Read only; a missing row gives the caller's default; nothing is
/// cached, so a changed row takes effect at the next read. A getter given a transaction reads in it
/// (a decision that reads its settings with its other lookups); without one, in a transaction of its own.
///
/// A set over another table (the device settings in ACS_EQUIP_PARAMS) derives from this class: its
/// constructor sets FTabela (and FGenerator), and it overrides GetSQLCampo / GetSQLRegistro to add
/// its own condition and SetParametros to bind that condition's parameters, each calling the
/// inherited operation first.
class TBRXParametroGlobal {
 public:
  /// FTabela = "SYS_PARAMS", FGenerator = "GEN_SYS_PARAMS_ID".
  TBRXParametroGlobal();
  virtual ~TBRXParametroGlobal();
  TBRXParametroGlobal(const TBRXParametroGlobal&) = delete;
  TBRXParametroGlobal& operator=(const TBRXParametroGlobal&) = delete;

  /// " select <campo> from <FTabela> where MM_PARAM = :MM_PARAM ".
  virtual QString GetSQLCampo(const QString& campo) const;
  /// " select * from <FTabela> where MM_PARAM = :MM_PARAM ".
  virtual QString GetSQLRegistro() const;
  /// Binds extra parameters of the statement before it is opened; MM_PARAM is already bound. Empty here.
  virtual void SetParametros(TSQLQuery& query);
  /// Fills extra fields of a new parameter row. Empty here.
  virtual void SetCampos(TSQLQuery& dataset);

  /// PR_CHAR_100 of the key's row; `padrao` when there is no row, the empty text when the column is null.
  QString GetString(const QString& param, const QString& padrao, TSQLTransaction* transacao = nullptr);
  /// PR_INT of the key's row; `padrao` when there is no row, 0 when the column is null.
  qint32 GetInteger(const QString& param, qint32 padrao, TSQLTransaction* transacao = nullptr);
  /// PR_BIGINT of the key's row; `padrao` when there is no row, 0 when the column is null.
  qint64 GetBigInt(const QString& param, qint64 padrao, TSQLTransaction* transacao = nullptr);
  /// PR_FLAG of the key's row (0 false, any other value true); `padrao` when there is no row,
  /// false when the column is null.
  bool GetFlag(const QString& param, bool padrao, TSQLTransaction* transacao = nullptr);

  const QString& Tabela() const { return FTabela; }
  const QString& Generator() const { return FGenerator; }

 protected:
  /// Generator of the parameter table's IDs; no operation uses it.
  QString FGenerator;
  /// The table the getters read.
  QString FTabela;

 private:
  /// Opens the key's row with the statement of `campo`; returns false when there is none. Otherwise
  /// calls `read` with the column of the first row.
  template <typename Read>
  bool LerCampo(const QString& param, const QString& campo, TSQLTransaction* transacao, Read&& read);
};
