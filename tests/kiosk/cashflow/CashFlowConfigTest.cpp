/*
 * Checks that TCashFlowConfig::Ler reads the kiosk's cash settings from an INI file in a temporary
 * folder, and that Aplicar copies them onto the coin and note driver. The fixture is also the
 * running application: its constructor points ExecutablePath into the temporary folder and
 * registers itself with SetApp, and its destructor unregisters it. Gravar writes each key to the
 * file that TBRXParametroLocal::CaminhoArquivo names.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "framework/BRX_App.h"
#include "framework/BRX_FuncoesINI.h"
#include "framework/ZVRParametroLocal.h"
#include "kiosk/cashflow/CashFlowConfig.h"
#include "kiosk/cashflow/NV31DeviceCashFlowMDB2RS232WaferLife.h"
#include "platform/Exception.h"

namespace {

TMoney R(const char* valor) { return TMoney::Parse(valor); }

/// A kiosk terminal's CONFIG.INI in a temporary application folder.
class CashFlowConfigTest : public testing::Test, public TBRX_App {
 protected:
  CashFlowConfigTest() : TBRX_App(/*withIniHelper=*/false) {
    ExecutablePath = pasta_.path() + "/bin/ZelvorRuroDar";
    SetApp(this);
  }
  // Unregistering keeps later code from reaching a destroyed fixture as the application.
  ~CashFlowConfigTest() override { SetApp(nullptr); }

  void Gravar(const char* secao, const char* chave, const QString& valor) {
    TBRX_FuncoesINI::GravarIni(TBRXParametroLocal::CaminhoArquivo(), secao, chave, valor);
  }

  QTemporaryDir pasta_;
  TZVRParametroLocal parametros_{"config.ini"};
};

TEST_F(CashFlowConfigTest, Ler_TakesEveryCashFlowKeyAndAplicarGivesThemToTheDriver) {
  Gravar("USER", "MODODEBUGER", "TRUE");
  Gravar("CASHFLOW", "CASHFLOWAUTORECOLHERNOTA", "TRUE");
  // "1" must count as true, like "TRUE" above it.
  Gravar("CASHFLOW", "CASHFLOWACEITAMOEDA", "1");
  Gravar("CASHFLOW", "CASHFLOWACEITANOTA", "FALSE");
  Gravar("CASHFLOW", "MENORVALOR", "0,05");
  Gravar("CASHFLOW", "PORTA", "/dev/ttyUSB0");
  const char* letras[] = {"A", "B", "C", "D", "E"};
  const char* moedas[] = {"0,05", "0,10", "0,25", "0,50", "1"};
  const char* notas[] = {"2", "5", "10", "20", "50"};
  for (int i = 0; i < 5; ++i) {
    Gravar("CASHFLOW", QByteArray("VALORMOEDA_") + letras[i], moedas[i]);
    Gravar("CASHFLOW", QByteArray("VALORNOTA_") + letras[i], notas[i]);
  }

  const TCashFlowConfig c = TCashFlowConfig::Ler(parametros_);
  TNV31DeviceCashFlowMDB2RS232WaferLife d;
  c.Aplicar(d);
  EXPECT_TRUE(d.LogAtivo());
  EXPECT_TRUE(d.AutoRecolherNota);
  EXPECT_TRUE(d.AceitaMoeda);
  EXPECT_FALSE(d.AceitaNota);
  EXPECT_EQ(d.Porta(), "/dev/ttyUSB0");
  EXPECT_EQ(c.menorValor, R("0.05"));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(d.ValorMoeda[i], TMoney::Parse(moedas[i])) << letras[i];
    EXPECT_EQ(d.ValorNota[i], TMoney::Parse(notas[i])) << letras[i];
  }
}

TEST_F(CashFlowConfigTest, Ler_MenorValorNotAboveZero_IsAClearStartUpError) {
  for (const char* valor : {"", "0", "-0,05"}) {
    // The first pass writes nothing, so a missing MENORVALOR must fail like "0" and "-0,05". Later
    // passes overwrite the key.
    if (*valor != '\0') Gravar("CASHFLOW", "MENORVALOR", valor);
    try {
      TCashFlowConfig::Ler(parametros_);
      // ADD_FAILURE lets the loop go on to the remaining values.
      ADD_FAILURE() << "accepted MENORVALOR " << valor;
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains("MENORVALOR deve ser maior que zero")) << e.Message().toStdString();
    }
  }
}

}  // namespace
