// Pictures of the kiosk's payment screens on a 1024x768 screen: the payment page, the cash payment
// under way, and the card network's dialogs (menu, field capture, money field, message with its
// countdown) over the kiosk. Runs the real kiosk on a fresh database with a simulated MDB adapter;
// scripts/screenshot-pagamento runs it under Xvfb.
//
//   PagamentoScreenshot <folder>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "kiosk/App.h"
#include "kiosk/PausaTela.h"
#include "kiosk/ZVRGUIExibirMensagem.h"
#include "kiosk/ZVRGUITEFMenu.h"
#include "kiosk/ZVRGUITEFObtemCampos.h"
#include "kiosk/ZVRMain.h"
#include "kiosk/ZelvorRuroDar.h"
#include "platform/Exception.h"
#include "tests/kiosk/support/KioskFolder.h"
#include "tests/kiosk/support/PagamentoSetup.h"
#include "tools/sim/mdb/MdbAdapterSim.h"

namespace {

using namespace std::chrono_literals;

// The output folder, set by main from the first argument before Executar runs; Salvar joins each
// picture's name to it.
QString pasta;

// Grabs window 0, the whole primary screen, so any dialog shown over the kiosk is in the picture
// too; throws when the file cannot be written and prints its path otherwise.
void Salvar(const QString& nome) {
  AtualizarTela();
  // The 300 ms wait lets queued events run before the screen is grabbed.
  QTest::qWait(300);
  const QString arquivo = pasta + "/" + nome;
  if (!QGuiApplication::primaryScreen()->grabWindow(0).save(arquivo))
    throw Exception("Não foi possível salvar " + arquivo);
  std::printf("%s\n", qPrintable(arquivo));
}

/// Shows a card dialog over the kiosk as the payment would, takes the picture and closes it.
template <class T>
void Dialogo(TZVR_Main& principal, const QString& nome, const std::function<void(T&)>& preparar,
             const std::function<void(T&)>& digitar = {}) {
  // The dialog is parented to the main form, so it opens over the kiosk, as it would during a
  // payment.
  auto dialogo = CriarForm<T>(&principal);
  preparar(*dialogo);
  dialogo->show();
  // Typing only starts once the dialog is exposed, so the keys reach a window that is on screen.
  if (!QTest::qWaitForWindowExposed(dialogo.get())) throw Exception("O diálogo não apareceu: " + nome);
  // An empty `digitar` skips typing, and the dialog is pictured as prepared.
  if (digitar) digitar(*dialogo);
  Salvar(nome);
  dialogo->close();
}

int Executar() {
  // A fresh database seeded as for a kiosk, plus the payment settings.
  kiosk_fixture::KioskDatabase base("kiosk_screenshot");
  const kiosk_fixture::KioskSeed seed = base.SeedKiosk();
  pagamento_fixture::SeedPagamento(base, seed);
  // A ticket that came in 75 minutes before the database's clock and is priced by the car table,
  // so the payment page has an amount due.
  base.AddMovto({.numero = "250101120000", .entrada = base.Now().AddMinutes(-75), .tabelaID = seed.acesso.tabelaCarro});

  TMdbAdapterSim adaptador;
  // The adapter starts before the configuration is written, because ConfigurarDinheiro needs its
  // port.
  adaptador.Start({.periodoOcioso = 200ms});
  kiosk_fixture::KioskFolder folder;
  folder.WriteDatabaseIni(base.db);
  folder.SetConfig("VEVAZAV", "USUARIO", seed.login);
  folder.SetConfig("VEVAZAV", "SENHAUSUARIO", seed.senha);
  pagamento_fixture::ConfigurarCartao(folder, ZELVOR_SOURCE_DIR "/tools/sim/tef/approve-debit.txt");
  pagamento_fixture::ConfigurarDinheiro(folder, adaptador.Porta());

  TInicioQuiosque inicio = IniciarQuiosque(folder.ExecutablePath());
  // IniciarQuiosque gives no main form when the login is refused.
  if (!inicio.Main) throw Exception("O quiosque não iniciou: login recusado.");
  TZVR_Main& principal = *inicio.Main;
  principal.showFullScreen();
  if (!QTest::qWaitForWindowExposed(&principal)) throw Exception("O quiosque não apareceu na tela.");
  // Types the ticket the way the barcode reader does: each digit's code is its Qt key, and '\r'
  // becomes Return.
  for (const QChar c : QStringLiteral("250101120000\r"))
    QTest::keyClick(&principal, c == u'\r' ? Qt::Key_Return : Qt::Key(c.unicode()), {}, -1);
  Salvar("pagamento-formas.png");

  Dialogo<TZVRGUITEFMenu>(principal, "tef-menu.png", [](TZVRGUITEFMenu& m) {
    m.SetOpcoes({"1 - A VISTA", "2 - PARCELADO LOJA", "3 - PARCELADO ADMINISTRADORA"});
    m.MenuNumerado = true;
  });
  Dialogo<TZVRGUITEFObtemCampos>(
      principal, "tef-campo.png",
      [](TZVRGUITEFObtemCampos& c) {
        c.SetTitulo("DIGITE O CPF\rDO TITULAR DO CARTÃO");
        c.TipoCampo = tipo_campo::kNumerico;
        // Seven digits are typed against this eleven-place mask, so the field is shown partly
        // filled.
        c.SetMascara("@@@.@@@.@@@-@@");
      },
      [](TZVRGUITEFObtemCampos& c) { QTest::keyClicks(c.edtResposta, "1234567"); });
  Dialogo<TZVRGUITEFObtemCampos>(
      principal, "tef-campo-valor.png",
      [](TZVRGUITEFObtemCampos& c) {
        c.SetTitulo("VALOR DO SAQUE");
        c.TipoCampo = tipo_campo::kMonetario;
      },
      [](TZVRGUITEFObtemCampos& c) { QTest::keyClicks(c.edtResposta, "123456"); });
  Dialogo<TZVRGUIExibirMensagem>(
      principal, "tef-mensagem.png",
      [](TZVRGUIExibirMensagem& d) {
        d.SetMensagem("LEIA O QR CODE NO\rAPLICATIVO DO SEU BANCO");
        d.TempoEspera = 30000;
      },
      [](TZVRGUIExibirMensagem&) { QTest::qWait(TClock::ToRealMs(2000ms) + 100); });
  Dialogo<TZVRGUIExibirMensagem>(
      principal, "recibo-pergunta.png",
      [](TZVRGUIExibirMensagem& d) {
        d.SetMensagem("DESEJA IMPRIMIR O RECIBO DE PAGAMENTO?");
        // A cancel button captioned NÃO, chosen when the 10 s run out, beside an OK button
        // captioned SIM.
        d.ExibirCancelar = true;
        d.CancelarAoExpirar = true;
        d.TempoEspera = 10000;
        d.CaptionOK = "SIM";
        d.CaptionCancelar = "NÃO";
      },
      [](TZVRGUIExibirMensagem&) { QTest::qWait(TClock::ToRealMs(3000ms) + 100); });

  // The cash payment under way: a coin in, then a note of 5 on its way.
  principal.PnlBtnPagarDinheiro->click();
  // Waits up to 5 s for the kiosk to switch the coin acceptor on; a coin put in earlier would not
  // be taken.
  adaptador.Aguardar([&] { return adaptador.MoedeiroLigado(); }, 5s);
  // Coin type 4, as ConfigurarDinheiro sets the coins.
  adaptador.InserirMoeda(4);
  // Gives the driver a second to report the coin before the picture.
  QTest::qWait(1000);
  Salvar("pagamento-dinheiro.png");
  principal.pnlFormaPGTOPBtnCancelar->click();
  // The kiosk is closed before the adapter stops.
  inicio.Main.reset();
  adaptador.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The application must exist before Executar, because Salvar grabs the screen.
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: PagamentoScreenshot <folder>\n");
    return 2;
  }
  pasta = QString::fromLocal8Bit(argv[1]);
  // Creates the folder and any missing parents.
  QDir().mkpath(pasta);
  try {
    return Executar();
  } catch (const std::exception& e) {
    // Any failure is printed and ends the program with 1; a missing folder argument gives 2.
    std::fprintf(stderr, "%s\n", qPrintable(ExceptionMessage(e)));
    return 1;
  }
}
