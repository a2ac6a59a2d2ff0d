/*
 * Drives one payment of the main form with nobody at the screen and reports it as lines on
 * standard output. Pagar clicks the chosen form's button and echoes every message the form shows,
 * while a 200 ms timer answers the card dialogs that would wait for a touch. A cash payment is
 * awaited until the form is idle on its start page; if the time runs out first, it is cancelled.
 * The printer's device is wrapped in a copy, so a text-model receipt can be printed here too.
 */
#include "kiosk/PagamentoLinhaComando.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <memory>

#include "domain/ZVRAcesso.h"
#include "framework/BRX_App.h"
#include "framework/gui/BRXMensagens.h"
#include "kiosk/ZVRGUIExibirMensagem.h"
#include "kiosk/ZVRGUITEFMenu.h"
#include "kiosk/ZVRGUITEFObtemCampos.h"
#include "kiosk/ZVRMain.h"
#include "platform/Sleeper.h"
#include "platform/printer/PosCopia.h"
#include "platform/printer/PosPrinter.h"

namespace pagamento_linha_comando {
namespace {

using namespace std::chrono_literals;

constexpr auto kVerificacao = 200ms;
const QString kFinalizada = QStringLiteral("OPERAÇÃO FINALIZADA");

void Imprimir(const QString& linha) {
  // Each line is written and flushed at once, so a reader of the pipe sees it as it happens.
  const QByteArray bytes = (linha + '\n').toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

QString UmaLinha(const QString& texto) {
  QString linha = texto;
  // Replacing \r\n first keeps it to one separator; a lone \n is left as it is.
  return linha.replace(QStringLiteral("\r\n"), QStringLiteral(" / ")).replace('\r', QStringLiteral(" / "));
}

QPushButton* Botao(TZVR_Main& principal, const QString& forma) {
  // Formas and the button array share one order: index 2, "pix", is PnlBtnPagarPIX. An unknown
  // form gives -1 and no button.
  const int i = static_cast<int>(Formas().indexOf(forma));
  QPushButton* const botoes[] = {principal.PnlBtnPagarCartaoDebito, principal.PnlBtnPagarCartaoCredito,
                                 principal.PnlBtnPagarPIX, principal.PnlBtnPagarDinheiro, principal.PnlBtnPagarDinTest};
  return i < 0 ? nullptr : botoes[i];
}

/// Answers what would wait for a touch, as nobody is at the screen: the card network's menus and
/// fields are cancelled, a message without a countdown is acknowledged.
void ResponderSemToque() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) return;
  if (auto* mensagem = qobject_cast<TZVRGUIExibirMensagem*>(modal)) {
    // A message with a countdown closes by itself, so it is left alone.
    if (mensagem->TempoEspera > 0) return;
    Imprimir("MENSAGEM " + UmaLinha(mensagem->lMensagem->text()));
    mensagem->SetModalResult(mrOk);
  } else if (auto* menu = qobject_cast<TZVRGUITEFMenu*>(modal)) {
    Imprimir(QStringLiteral("SEM RESPOSTA PARA MENU: CANCELADO"));
    menu->SetModalResult(mrCancel);
  } else if (auto* campo = qobject_cast<TZVRGUITEFObtemCampos*>(modal)) {
    Imprimir(QStringLiteral("SEM RESPOSTA PARA CAMPO: CANCELADO"));
    campo->SetModalResult(mrCancel);
  }
}

/// Waits, handling events, until the kiosk is idle again or the time is up; false then.
bool AguardarOcioso(TZVR_Main& principal, int segundos) {
  const TDeadline prazo{std::chrono::seconds(segundos)};
  // Both must hold: the Ocioso state alone is not taken as idle.
  while (!(principal.Estado == estado_kiosk::kOcioso && principal.pgGeral->currentWidget() == principal.tabInicio)) {
    if (prazo.Expired()) return false;
    // A short nested loop per check keeps timers and the payment's events running while it waits.
    QEventLoop laco;
    QTimer::singleShot(TClock::ToRealMs(kVerificacao), &laco, &QEventLoop::quit);
    laco.exec();
  }
  return true;
}

}  // namespace

const QStringList& Formas() {
  static const QStringList formas{"debito", "credito", "pix", "dinheiro", "teste"};
  return formas;
}

int Pagar(TZVR_Main& principal, const QString& forma, int esperaDinheiroSegundos) {
  QPushButton* botao = Botao(principal, forma);
  if (botao == nullptr || !botao->isVisible()) {
    Imprimir("FORMA DE PAGAMENTO INDISPONÍVEL: " + forma);
    return kNaoPago;
  }
  // The receipt goes to the configured printer as always, and is shown here too.
  TPosPrinter& impressora = *App()->Impressora;
  auto copia = std::make_shared<TPosCopia>(impressora.Dispositivo());
  impressora.SetDispositivo(copia);
  impressora.Ativar();

  bool finalizada = false;
  const QMetaObject::Connection mensagens =
      QObject::connect(&principal, &TZVR_Main::MensagemExibida, [&finalizada](const QString& texto) {
        if (texto.trimmed().isEmpty()) return;
        Imprimir("MENSAGEM " + UmaLinha(texto));
        // Only this exact text counts as a finished payment, and the return value rests on it
        // alone.
        if (texto == kFinalizada) finalizada = true;
      });
  QTimer vigia;
  QObject::connect(&vigia, &QTimer::timeout, &ResponderSemToque);
  vigia.start(TClock::ToRealMs(kVerificacao));

  botao->click();
  // Only a cash payment still on the payment page after the click has to wait here.
  if (principal.PagamentoDinheiro && principal.Estado == estado_kiosk::kFormaPagamento) {
    Imprimir("AGUARDANDO DINHEIRO " + FormatMoneyBR(TMoney::FromDouble(principal.Acesso->GetValorTotal())));
    if (!AguardarOcioso(principal, esperaDinheiroSegundos)) {
      Imprimir("TEMPO ESGOTADO: DINHEIRO DEVOLVIDO");
      principal.CancelarPagamento();
    }
  }
  vigia.stop();
  QObject::disconnect(mensagens);
  if (!finalizada) return kNaoPago;
  // The copy is printed only for the text model, and only when it holds something.
  if (impressora.Modelo() == TPosPrinterModelo::ppTexto && !copia->Copia().isEmpty()) {
    Imprimir("RECIBO");
    Imprimir(QString::fromUtf8(copia->Copia()));
  }
  return kPago;
}

}  // namespace pagamento_linha_comando
