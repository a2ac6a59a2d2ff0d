/*
 * Checks the INI-file settings of the product and finance sets. It covers defaults on a missing
 * file and what gets written back, the parsing of booleans, money and printer names, and what
 * reaches the caller on bad text or an unreadable file. Each test owns an IniApp whose temporary
 * directory holds the application folder. The fixture reads and writes the sets' file, at
 * TBRXParametroLocal::CaminhoArquivo(), through the INI helpers, so the file's contents are
 * checked apart from the getters. A table of keys drives the defaults test; the other tests write
 * one value and read it back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "framework/BRX_App.h"
#include "framework/BRX_FuncoesINI.h"
#include "framework/NV31FinParametroLocal.h"
#include "framework/ZVRParametroLocal.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"

namespace {

/// An application object without a database or INI helper, as the kiosk's, with its folders in a
/// temporary directory.
class IniApp : public TBRX_App {
 public:
  // Passing false builds the application without its INI helper. The executable is placed in a bin
  // folder under the temporary directory, and SetApp makes this object the one App() returns.
  IniApp() : TBRX_App(/*withIniHelper=*/false) {
    ExecutablePath = dir.path() + "/bin/ZelvorRuroDar";
    SetApp(this);
  }
  ~IniApp() override {
    // Clears the global only if it still points here, so a later SetApp by another object is left
    // in place.
    if (App() == this) SetApp(nullptr);
  }
  QTemporaryDir dir;
};

class ParametroLocalTest : public testing::Test {
 protected:
  QString Path() const { return TBRXParametroLocal::CaminhoArquivo(); }
  QString FileText() const {
    QFile f(Path());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
  }
  void Write(const QString& section, const QString& key, const QString& value) {
    TBRX_FuncoesINI::GravarIni(Path(), section, key, value);
  }
  QString Read(const QString& section, const QString& key) const {
    return TIniFile(Path()).ReadString(section, key, "<missing>");
  }

  // Declared before local_ and fin_, so the application is built and registered before the two
  // sets and destroyed after them.
  IniApp app_;
  TZVRParametroLocal local_{"config.ini"};
  TNV31FinParametroLocal fin_{"config.ini"};
};

QString B(bool v) { return v ? "true" : "false"; }
// Renders money with two decimals, so the default 0 reads back as 0.00.
QString M(TMoney v) { return v.ToDecimalString(2); }

/// Every key of the two sets: section, key as terminals have it, default written back, and the
/// getter's value rendered as text.
struct Key {
  const char* section;
  const char* key;
  // Text stored when the key is missing, for example FALSE. The read field holds the getter's
  // value after B or M, for example false.
  const char* written;
  std::function<QString(const TZVRParametroLocal&, const TNV31FinParametroLocal&)> get;
  const char* read;
};

const std::vector<Key>& Keys() {
  // The printer entry compares the enum's number, 0 for the default ppTexto. Bools and money are
  // compared as text through B and M.
  static const std::vector<Key> kKeys = {
      {"VEVAZAV", "USUARIO", "", [](auto& p, auto&) { return p.GetUsuario(); }, ""},
      {"VEVAZAV", "SENHAUSUARIO", "", [](auto& p, auto&) { return p.GetSenhaUsuario(); }, ""},
      {"VEVAZAV", "USATEF", "FALSE", [](auto& p, auto&) { return B(p.GetUsaTEF()); }, "false"},
      {"VEVAZAV", "ACEITACARTAOCREDITO", "FALSE", [](auto& p, auto&) { return B(p.GetAceitaCartaoCredito()); },
       "false"},
      {"VEVAZAV", "ACEITACARTAODEBITO", "FALSE", [](auto& p, auto&) { return B(p.GetAceitaCartaoDebito()); }, "false"},
      {"VEVAZAV", "ACEITAPIX", "FALSE", [](auto& p, auto&) { return B(p.GetAceitaPix()); }, "false"},
      {"VEVAZAV", "ACEITADINHEIRO", "FALSE", [](auto& p, auto&) { return B(p.GetAceitaDinheiro()); }, "false"},
      {"VEVAZAV", "ACEITADINTESTE", "FALSE", [](auto& p, auto&) { return B(p.GetAceitaDinTeste()); }, "false"},
      {"VEVAZAV", "ADQUIRENTE_CARTAOCREDITO", "", [](auto& p, auto&) { return p.GetAdquirenteCartaoCredito(); }, ""},
      {"VEVAZAV", "ADQUIRENTE_CARTAODEBITO", "", [](auto& p, auto&) { return p.GetAdquirenteCartaoDebito(); }, ""},
      {"VEVAZAV", "ADQUIRENTE_PIX", "", [](auto& p, auto&) { return p.GetAdquirentePix(); }, ""},
      {"VEVAZAV", "OPCAOCARTAOPERDIDO", "FALSE", [](auto& p, auto&) { return B(p.GetOpcaoCartaoPerdido()); }, "false"},
      {"VEVAZAV", "PERGUNTAIMPRIMIRRECIBO", "FALSE", [](auto& p, auto&) { return B(p.GetPerguntaImprimirRecibo()); },
       "false"},
      {"CASHFLOW", "USACASHFLOW", "FALSE", [](auto& p, auto&) { return B(p.GetUsaCashFlow()); }, "false"},
      {"CASHFLOW", "CASHFLOWAUTORECOLHERNOTA", "FALSE",
       [](auto& p, auto&) { return B(p.GetCashFlowAutoRecolherNota()); }, "false"},
      {"CASHFLOW", "CASHFLOWACEITAMOEDA", "FALSE", [](auto& p, auto&) { return B(p.GetCashFlowAceitaMoeda()); },
       "false"},
      {"CASHFLOW", "CASHFLOWACEITANOTA", "FALSE", [](auto& p, auto&) { return B(p.GetCashFlowAceitaNota()); }, "false"},
      {"CASHFLOW", "MENORVALOR", "0", [](auto& p, auto&) { return M(p.GetMenorValor()); }, "0.00"},
      {"CASHFLOW", "PORTA", "COM1", [](auto& p, auto&) { return p.GetPorta(); }, "COM1"},
      {"CASHFLOW", "VALORMOEDA_A", "0", [](auto& p, auto&) { return M(p.GetValorMoedaA()); }, "0.00"},
      {"CASHFLOW", "VALORMOEDA_B", "0", [](auto& p, auto&) { return M(p.GetValorMoedaB()); }, "0.00"},
      {"CASHFLOW", "VALORMOEDA_C", "0", [](auto& p, auto&) { return M(p.GetValorMoedaC()); }, "0.00"},
      {"CASHFLOW", "VALORMOEDA_D", "0", [](auto& p, auto&) { return M(p.GetValorMoedaD()); }, "0.00"},
      {"CASHFLOW", "VALORMOEDA_E", "0", [](auto& p, auto&) { return M(p.GetValorMoedaE()); }, "0.00"},
      {"CASHFLOW", "VALORNOTA_A", "0", [](auto& p, auto&) { return M(p.GetValorNotaA()); }, "0.00"},
      {"CASHFLOW", "VALORNOTA_B", "0", [](auto& p, auto&) { return M(p.GetValorNotaB()); }, "0.00"},
      {"CASHFLOW", "VALORNOTA_C", "0", [](auto& p, auto&) { return M(p.GetValorNotaC()); }, "0.00"},
      {"CASHFLOW", "VALORNOTA_D", "0", [](auto& p, auto&) { return M(p.GetValorNotaD()); }, "0.00"},
      {"CASHFLOW", "VALORNOTA_E", "0", [](auto& p, auto&) { return M(p.GetValorNotaE()); }, "0.00"},
      {"CODBAR", "TIPOCODBAR", "CODE25", [](auto& p, auto&) { return p.GetTipoCodBar(); }, "CODE25"},
      {"CODBAR", "IGUINORADVCODBAR", "TRUE", [](auto& p, auto&) { return B(p.GetIgnorarDVCodBar()); }, "true"},
      {"CODBAR", "CODBARRASSAIDA", "TRUE", [](auto& p, auto&) { return B(p.GetCodBarrasSaida()); }, "true"},
      {"USER", "MODODEBUGER", "FALSE", [](auto& p, auto&) { return B(p.GetModoDebug()); }, "false"},
      {"PRINT", "MODELNAME", "ppTexto", [](auto&, auto& f) { return QString::number(static_cast<int>(f.GetModeloImpressora())); }, "0"},
      {"PRINT", "PORT", "", [](auto&, auto& f) { return f.GetPortaImpressora(); }, ""},
      {"PRINT", "GAVETA", "FALSE", [](auto&, auto& f) { return B(f.GetAbrirGaveta()); }, "false"},
      {"TEF", "REDE", "PAYGOWEB", [](auto& p, auto&) { return p.GetTefRede(); }, "PAYGOWEB"},
      {"TEF", "ROTEIROSIMULADO", "", [](auto& p, auto&) { return p.GetTefRoteiroSimulado(); }, ""},
      {"TEF", "SOFTWAREHOUSE", "NV31 Daruroride", [](auto& p, auto&) { return p.GetTefSoftwareHouse(); },
       "NV31 Daruroride"},
      {"TEF", "REGISTROCERTIFICACAO", "0000", [](auto& p, auto&) { return p.GetTefRegistroCertificacao(); }, "0000"},
  };
  return kKeys;
}

TEST_F(ParametroLocalTest, NoFile_EveryGetterGivesItsDefaultAndWritesItBack) {
  ASSERT_FALSE(QFile::exists(Path()));
  // The first pass triggers the write-backs. The second pass reads the raw file, so it checks the
  // spelling stored, not the parsed value.
  for (const Key& k : Keys()) EXPECT_EQ(k.get(local_, fin_), k.read) << k.section << "/" << k.key;

  for (const Key& k : Keys()) EXPECT_EQ(Read(k.section, k.key), k.written) << k.section << "/" << k.key;
  const QString text = FileText();
  for (const char* section : {"[VEVAZAV]", "[CASHFLOW]", "[CODBAR]", "[USER]", "[PRINT]"})
    EXPECT_TRUE(text.contains(section)) << section;
  // Terminals already carry these spellings in their files.
  EXPECT_TRUE(text.contains("IGUINORADVCODBAR=TRUE\n"));
  EXPECT_TRUE(text.contains("MODODEBUGER=FALSE\n"));
  EXPECT_TRUE(text.contains("[VEVAZAV]\n"));
}

TEST_F(ParametroLocalTest, SimulatedNetworkScript_RelativePathIsTakenFromTheApplicationFolder) {
  Write("TEF", "ROTEIROSIMULADO", "tools/sim/tef/approve-debit.txt");
  // A relative script path is resolved against the temporary directory, one level above the bin
  // folder of ExecutablePath. An absolute path is kept as it is.
  EXPECT_EQ(local_.GetTefRoteiroSimulado(), app_.dir.path() + "/tools/sim/tef/approve-debit.txt");
  Write("TEF", "ROTEIROSIMULADO", "/srv/tef/decline.txt");
  EXPECT_EQ(local_.GetTefRoteiroSimulado(), "/srv/tef/decline.txt");
}

TEST_F(ParametroLocalTest, NewFile_IsReadableByItsOwnerOnly) {
  // The first getter call creates the missing file. Its mode must give read and write to the owner
  // and nothing to group or others.
  local_.GetUsuario();
  struct stat st {};
  ASSERT_EQ(stat(Path().toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
}

TEST_F(ParametroLocalTest, ValuesInFile_AreReadAndKeptAsWritten) {
  QFile f(Path());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      "; terminal 3\n[vevazav]\nusuario=quiosque3\nSENHAUSUARIO=s3nh'a\nUSATEF=true\n"
      "[CODBAR]\nTIPOCODBAR=EAN13\n[CASHFLOW]\nPORTA=/dev/ttyUSB0\n[PRINT]\nPORT=\\\\.\\COM7\n");
  f.close();

  EXPECT_EQ(local_.GetUsuario(), "quiosque3");
  EXPECT_EQ(local_.GetSenhaUsuario(), "s3nh'a");
  EXPECT_TRUE(local_.GetUsaTEF());
  EXPECT_EQ(local_.GetTipoCodBar(), "EAN13");
  EXPECT_EQ(local_.GetPorta(), "/dev/ttyUSB0");
  EXPECT_EQ(fin_.GetPortaImpressora(), "\\\\.\\COM7");
  // Reading keys that are present leaves the file's opening lines untouched, the comment and the
  // lower-case spelling included.
  EXPECT_TRUE(FileText().startsWith("; terminal 3\n[vevazav]\nusuario=quiosque3\n"));
}

TEST_F(ParametroLocalTest, Boolean_AcceptsTrueFalseInAnyCaseAndNumbers) {
  const std::vector<std::pair<QString, bool>> cases = {
      {"TRUE", true}, {"true", true}, {"True", true}, {"FALSE", false}, {"false", false}, {"1", true},
      {"0", false},   {"-1", true},   {"2", true},    {"0,0", false},   {"0.5", true},    {" TRUE ", true}};
  for (const auto& [text, expected] : cases) {
    Write("VEVAZAV", "USATEF", text);
    EXPECT_EQ(local_.GetUsaTEF(), expected) << text.toStdString();
  }
}

TEST_F(ParametroLocalTest, Boolean_OtherTextRaisesConversionErrorAndFileIsNotCorrected) {
  for (const QString text : {"sim", "yes", "T", "verdadeiro", "1a", "TRUE FALSE"}) {
    Write("CASHFLOW", "USACASHFLOW", text);
    // Bad text, unlike an empty value, is not replaced by the default: the error reaches the
    // caller and the file keeps the text.
    EXPECT_THROW(local_.GetUsaCashFlow(), EConvertError) << text.toStdString();
    EXPECT_EQ(Read("CASHFLOW", "USACASHFLOW"), text);
  }
}

TEST_F(ParametroLocalTest, Money_AcceptsCommaOrPointAsDecimalSeparator) {
  const std::vector<std::pair<QString, int64_t>> cases = {{"0,50", 50}, {"0.50", 50},  {"0,5", 50},
                                                          {"1", 100},   {"2.00", 200}, {"100", 10000},
                                                          {",25", 25},  {"0,05", 5},   {"0", 0}};
  for (const auto& [text, cents] : cases) {
    Write("CASHFLOW", "MENORVALOR", text);
    Write("CASHFLOW", "VALORMOEDA_C", text);
    Write("CASHFLOW", "VALORNOTA_E", text);
    EXPECT_EQ(local_.GetMenorValor(), TMoney::FromCents(cents)) << text.toStdString();
    EXPECT_EQ(local_.GetValorMoedaC(), TMoney::FromCents(cents)) << text.toStdString();
    EXPECT_EQ(local_.GetValorNotaE(), TMoney::FromCents(cents)) << text.toStdString();
  }
}

TEST_F(ParametroLocalTest, Money_OtherTextRaisesConversionError) {
  // A currency sign, a thousands separator, two separators, trailing letters or a lone point each
  // raise EConvertError, and the file keeps the text.
  for (const QString text : {"abc", "R$ 0,50", "1.234,50", "0,5,0", "0.50c", "."}) {
    Write("CASHFLOW", "MENORVALOR", text);
    EXPECT_THROW(local_.GetMenorValor(), EConvertError) << text.toStdString();
    EXPECT_EQ(Read("CASHFLOW", "MENORVALOR"), text);
  }
}

TEST_F(ParametroLocalTest, EmptyValue_IsReplacedByDefault) {
  Write("VEVAZAV", "USATEF", "");
  Write("CASHFLOW", "MENORVALOR", "");
  EXPECT_FALSE(local_.GetUsaTEF());
  // An empty value counts as missing: the default is returned and written back in its stored
  // spelling.
  EXPECT_EQ(local_.GetMenorValor(), TMoney());
  EXPECT_EQ(Read("VEVAZAV", "USATEF"), "FALSE");
  EXPECT_EQ(Read("CASHFLOW", "MENORVALOR"), "0");
}

TEST_F(ParametroLocalTest, PrinterModel_ExactNameGivesItsNumber_AnythingElseTheTextModel) {
  const std::vector<std::pair<QString, int>> cases = {
      {"ppTexto", 0},        {"ppEscPosEpson", 1}, {"ppEscBematech", 2}, {"ppEscDaruma", 3},   {"ppEscVox", 4},
      {"ppEscDiebold", 5},   {"ppEscEpsonP2", 6},  {"ppCustomPos", 7},   {"ppEscPosStar", 8},  {"ppEscZJiang", 9},
      {"ppEscGPrinter", 10}, {"ppEscDatecs", 11},  {"ppExterno", 12},    {"ppescposepson", 0}, {"EPSON", 0}};
  for (const auto& [name, model] : cases) {
    Write("PRINT", "MODELNAME", name);
    EXPECT_EQ(static_cast<int>(fin_.GetModeloImpressora()), model) << name.toStdString();
  }
}

TEST_F(ParametroLocalTest, UnreadableFile_ReachesTheCaller) {
  // A folder where the file should be cannot be read, whatever the rights of the test.
  ASSERT_TRUE(QDir().mkpath(Path()));
  // Opening a directory as the file fails, and both sets let the exception out rather than falling
  // back to defaults.
  EXPECT_THROW(local_.GetUsuario(), Exception);
  EXPECT_THROW(fin_.GetAbrirGaveta(), Exception);
}

}  // namespace
