#pragma once

#include <QString>

#include "platform/Money.h"

/// A set of terminal settings read from CONFIG.INI in the configuration folder. Every read goes
/// through TBRX_FuncoesINI::LerIni, so a missing or empty key is written back with its default;
/// nothing is cached, so an edit of the file takes effect at the next read.
class TBRXParametroLocal {
 public:
  /// Stores the file name; the getters do not use it: they read App()->GetConfPath() + "/CONFIG.INI".
  explicit TBRXParametroLocal(QString nomeArquivo);
  virtual ~TBRXParametroLocal();
  TBRXParametroLocal(const TBRXParametroLocal&) = delete;
  TBRXParametroLocal& operator=(const TBRXParametroLocal&) = delete;

  const QString& NomeArquivo() const { return FNomeArquivo; }

  /// The full path of the settings file read by the getters.
  static QString CaminhoArquivo();

  /// "TRUE" / "FALSE" in any letter case, or a number (0 false, any other number true).
  /// Throws EConvertError on any other text.
  static bool TextoParaBoolean(const QString& valor);
  /// A decimal number with "," or "." as the decimal separator ("0,50" and "0.50" are fifty cents).
  /// Throws EConvertError on any other text.
  static TMoney TextoParaMoney(const QString& valor);

 protected:
  /// The key's value as text (LerIni with write-back of the default).
  static QString LerTexto(const QString& secao, const QString& chave, const QString& padrao);
  static bool LerBoolean(const QString& secao, const QString& chave, const QString& padrao);
  static TMoney LerMoney(const QString& secao, const QString& chave, const QString& padrao);

 private:
  QString FNomeArquivo;
};
