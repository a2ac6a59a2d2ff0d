/*
 * Reads the kiosk terminal's CONFIG.INI settings through the base class's LerTexto, LerBoolean and
 * LerMoney. Each getter names its section, its key and a default given as text. Boolean defaults
 * are passed as the texts TRUE or FALSE, and money defaults as the text "0". Section names are
 * shared constants, so each one is spelled once. Only the simulated TEF script is altered after
 * reading: a relative path is turned into a full path under the application folder.
 */
#include "framework/ZVRParametroLocal.h"

#include <QDir>

#include "framework/BRX_App.h"

namespace {
// Section names; every getter below passes one of these, so renaming a section here moves all of
// its keys at once.
const QString kVevazav = QStringLiteral("VEVAZAV");
const QString kCashFlow = QStringLiteral("CASHFLOW");
const QString kCodBar = QStringLiteral("CODBAR");
const QString kUser = QStringLiteral("USER");
const QString kTef = QStringLiteral("TEF");
// Boolean defaults are handed to LerBoolean as text in the same spelling the file uses, not as C++
// bools.
const QString kFalse = QStringLiteral("FALSE");
const QString kTrue = QStringLiteral("TRUE");
}  // namespace

QString TZVRParametroLocal::GetUsuario() const { return LerTexto(kVevazav, "USUARIO", ""); }
QString TZVRParametroLocal::GetSenhaUsuario() const { return LerTexto(kVevazav, "SENHAUSUARIO", ""); }
bool TZVRParametroLocal::GetUsaTEF() const { return LerBoolean(kVevazav, "USATEF", kFalse); }
bool TZVRParametroLocal::GetAceitaCartaoCredito() const { return LerBoolean(kVevazav, "ACEITACARTAOCREDITO", kFalse); }
bool TZVRParametroLocal::GetAceitaCartaoDebito() const { return LerBoolean(kVevazav, "ACEITACARTAODEBITO", kFalse); }
bool TZVRParametroLocal::GetAceitaPix() const { return LerBoolean(kVevazav, "ACEITAPIX", kFalse); }
bool TZVRParametroLocal::GetAceitaDinheiro() const { return LerBoolean(kVevazav, "ACEITADINHEIRO", kFalse); }
bool TZVRParametroLocal::GetAceitaDinTeste() const { return LerBoolean(kVevazav, "ACEITADINTESTE", kFalse); }
QString TZVRParametroLocal::GetAdquirenteCartaoCredito() const {
  return LerTexto(kVevazav, "ADQUIRENTE_CARTAOCREDITO", "");
}
QString TZVRParametroLocal::GetAdquirenteCartaoDebito() const {
  return LerTexto(kVevazav, "ADQUIRENTE_CARTAODEBITO", "");
}
QString TZVRParametroLocal::GetAdquirentePix() const { return LerTexto(kVevazav, "ADQUIRENTE_PIX", ""); }
bool TZVRParametroLocal::GetOpcaoCartaoPerdido() const { return LerBoolean(kVevazav, "OPCAOCARTAOPERDIDO", kFalse); }
bool TZVRParametroLocal::GetPerguntaImprimirRecibo() const {
  return LerBoolean(kVevazav, "PERGUNTAIMPRIMIRRECIBO", kFalse);
}

// Every cash-acceptor switch defaults to FALSE, so a terminal whose file lacks the CASHFLOW
// section runs without the acceptor.
bool TZVRParametroLocal::GetUsaCashFlow() const { return LerBoolean(kCashFlow, "USACASHFLOW", kFalse); }
bool TZVRParametroLocal::GetCashFlowAutoRecolherNota() const {
  return LerBoolean(kCashFlow, "CASHFLOWAUTORECOLHERNOTA", kFalse);
}
bool TZVRParametroLocal::GetCashFlowAceitaMoeda() const { return LerBoolean(kCashFlow, "CASHFLOWACEITAMOEDA", kFalse); }
bool TZVRParametroLocal::GetCashFlowAceitaNota() const { return LerBoolean(kCashFlow, "CASHFLOWACEITANOTA", kFalse); }
// Money values are read from text; an absent key yields the value of "0".
TMoney TZVRParametroLocal::GetMenorValor() const { return LerMoney(kCashFlow, "MENORVALOR", "0"); }
// The acceptor's port defaults to "COM1" when the key is absent.
QString TZVRParametroLocal::GetPorta() const { return LerTexto(kCashFlow, "PORTA", "COM1"); }
TMoney TZVRParametroLocal::GetValorMoedaA() const { return LerMoney(kCashFlow, "VALORMOEDA_A", "0"); }
TMoney TZVRParametroLocal::GetValorMoedaB() const { return LerMoney(kCashFlow, "VALORMOEDA_B", "0"); }
TMoney TZVRParametroLocal::GetValorMoedaC() const { return LerMoney(kCashFlow, "VALORMOEDA_C", "0"); }
TMoney TZVRParametroLocal::GetValorMoedaD() const { return LerMoney(kCashFlow, "VALORMOEDA_D", "0"); }
TMoney TZVRParametroLocal::GetValorMoedaE() const { return LerMoney(kCashFlow, "VALORMOEDA_E", "0"); }
// The note values A to E are each read on their own, with a default of "0" for every one.
TMoney TZVRParametroLocal::GetValorNotaA() const { return LerMoney(kCashFlow, "VALORNOTA_A", "0"); }
TMoney TZVRParametroLocal::GetValorNotaB() const { return LerMoney(kCashFlow, "VALORNOTA_B", "0"); }
TMoney TZVRParametroLocal::GetValorNotaC() const { return LerMoney(kCashFlow, "VALORNOTA_C", "0"); }
TMoney TZVRParametroLocal::GetValorNotaD() const { return LerMoney(kCashFlow, "VALORNOTA_D", "0"); }
TMoney TZVRParametroLocal::GetValorNotaE() const { return LerMoney(kCashFlow, "VALORNOTA_E", "0"); }

QString TZVRParametroLocal::GetTipoCodBar() const { return LerTexto(kCodBar, "TIPOCODBAR", "CODE25"); }
// The key's spelling is the one terminals already have in their files.
bool TZVRParametroLocal::GetIgnorarDVCodBar() const { return LerBoolean(kCodBar, "IGUINORADVCODBAR", kTrue); }
// The barcode switches default to TRUE, unlike the kiosk's other flags.
bool TZVRParametroLocal::GetCodBarrasSaida() const { return LerBoolean(kCodBar, "CODBARRASSAIDA", kTrue); }

// The key is MODODEBUGER, in the USER section, not in VEVAZAV.
bool TZVRParametroLocal::GetModoDebug() const { return LerBoolean(kUser, "MODODEBUGER", kFalse); }

QString TZVRParametroLocal::GetTefRede() const { return LerTexto(kTef, "REDE", "PAYGOWEB"); }
QString TZVRParametroLocal::GetTefRoteiroSimulado() const {
  // The raw text is read first, so the emptiness test below sees the value as the file holds it.
  const QString roteiro = LerTexto(kTef, "ROTEIROSIMULADO", "");
  // An empty value stays empty, so that "no script" is not turned into the application folder
  // itself. QDir::absoluteFilePath leaves an absolute path unchanged and joins a relative one to
  // the folder: "roteiro.txt" with the application path "C:/App" gives "C:/App/roteiro.txt".
  return roteiro.isEmpty() ? roteiro : QDir(App()->GetAppPath()).absoluteFilePath(roteiro);
}
QString TZVRParametroLocal::GetTefSoftwareHouse() const { return LerTexto(kTef, "SOFTWAREHOUSE", "NV31 Daruroride"); }
QString TZVRParametroLocal::GetTefRegistroCertificacao() const {
  // The default is the four-character text "0000", kept as text so that leading zeros survive.
  return LerTexto(kTef, "REGISTROCERTIFICACAO", "0000");
}
