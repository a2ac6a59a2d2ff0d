/*
 * Turns the text of CONFIG.INI keys into typed values. Each read goes through LerTexto, which
 * writes a missing key's default back to the file. The conversions are static and raise
 * EConvertError on text they cannot read, so a bad value surfaces at the getter's caller.
 */
#include "framework/BRX_ParametroLocal.h"

#include <cmath>

#include "framework/BRX_App.h"
#include "framework/BRX_FuncoesINI.h"
#include "platform/Exception.h"

TBRXParametroLocal::TBRXParametroLocal(QString nomeArquivo) : FNomeArquivo(std::move(nomeArquivo)) {}

TBRXParametroLocal::~TBRXParametroLocal() = default;

QString TBRXParametroLocal::CaminhoArquivo() { return App()->GetConfPath() + "/CONFIG.INI"; }

bool TBRXParametroLocal::TextoParaBoolean(const QString& valor) {
  // The tests run in order: words, then money, then a double. For example " true " gives true,
  // "0,00" gives false, "1e30" gives true, and "abc" throws.
  const QString texto = valor.trimmed();
  if (texto.compare("TRUE", Qt::CaseInsensitive) == 0) return true;
  if (texto.compare("FALSE", Qt::CaseInsensitive) == 0) return false;
  // A number: 0 is false, any other number true.
  TMoney numero;
  if (TMoney::TryParse(texto, numero)) return !numero.IsZero();
  // A number in exponent form or too large for money ("1e30") is still a number.
  bool ok = false;
  const double grande = texto.toDouble(&ok);
  if (ok && std::isfinite(grande)) return grande != 0.0;
  throw EConvertError(QStringLiteral("\"%1\" não é um valor lógico válido").arg(valor));
}

TMoney TBRXParametroLocal::TextoParaMoney(const QString& valor) {
  TMoney numero;
  // Unlike TextoParaBoolean, the text is not trimmed before parsing.
  if (!TMoney::TryParse(valor, numero))
    throw EConvertError(QStringLiteral("\"%1\" não é um valor numérico válido").arg(valor));
  return numero;
}

QString TBRXParametroLocal::LerTexto(const QString& secao, const QString& chave, const QString& padrao) {
  return TBRX_FuncoesINI::LerIni(CaminhoArquivo(), secao, chave, padrao);
}

bool TBRXParametroLocal::LerBoolean(const QString& secao, const QString& chave, const QString& padrao) {
  // The default goes through the same parse as text read from the file.
  return TextoParaBoolean(LerTexto(secao, chave, padrao));
}

TMoney TBRXParametroLocal::LerMoney(const QString& secao, const QString& chave, const QString& padrao) {
  return TextoParaMoney(LerTexto(secao, chave, padrao));
}
