/*
 * Starts the kiosk program and chooses its mode from the command line. After the splash,
 * IniciarQuiosque creates and connects the global application object, logs the terminal's user in
 * and creates the main form. The lookup modes send message boxes to standard error, type the
 * ticket number into the form as key events, print what the resulting page shows and end with an
 * exit code. Otherwise the form runs full screen or windowed under the Qt event loop until it
 * closes.
 */
#include "kiosk/ZelvorRuroDar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <cstdio>
#include <exception>

#include "framework/BRX_SecSistemaBase.h"
#include "framework/ZVRParametroLocal.h"
#include "framework/gui/BRXGUIBase.h"
#include "framework/gui/BRXMensagens.h"
#include "kiosk/App.h"
#include "kiosk/PagamentoLinhaComando.h"
#include "kiosk/PausaTela.h"
#include "kiosk/ZVRGUISplashRuroDar.h"
#include "kiosk/ZVRMain.h"
#include "platform/Exception.h"

namespace {

// Window size for --janela and for the lookup modes, which show the form without going full
// screen.
constexpr int kLarguraJanela = 1024;
constexpr int kAlturaJanela = 768;
// Seconds a payment from the command line waits for its cash.
constexpr int kEsperaDinheiro = 120;

// These are the lookup modes' exit codes; a payment run returns whatever
// pagamento_linha_comando::Pagar returns.
enum Saida { kOk = 0, kFalhaInicio = 1, kNaoLocalizado = 2, kInoperante = 3 };

// Writes the line as UTF-8 and flushes at once, so each line is out even when the process ends
// right after.
void Imprimir(FILE* saida, const QString& texto) {
  const QByteArray bytes = (texto + '\n').toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), saida);
  std::fflush(saida);
}

/// The boxes of a kiosk that nobody watches: their texts go to standard error and nothing waits for
/// an answer (questions are declined, input boxes cancelled).
class TMensagensNoTerminal : public TBRXMensagens {
 public:
  TModalResult MessageDlg(const TMensagem& mensagem) override {
    Imprimir(stderr, mensagem.Texto);
    // Only a box whose buttons are exactly OK gets mrOk; any other set of buttons gets mrCancel,
    // so a question is answered in the negative.
    return mensagem.Botoes == TMsgDlgButtons(mbOK) ? mrOk : mrCancel;
  }
  bool InputQuery(const QString& titulo, const QString&, QString&) override {
    Imprimir(stderr, titulo);
    return false;
  }
};

// sendEvent delivers synchronously, so the form's key handlers have run by the time this returns.
void Teclar(QWidget& janela, int tecla, const QString& texto) {
  QKeyEvent pressionada(QEvent::KeyPress, tecla, Qt::NoModifier, texto);
  QCoreApplication::sendEvent(&janela, &pressionada);
  QKeyEvent solta(QEvent::KeyRelease, tecla, Qt::NoModifier, texto);
  QCoreApplication::sendEvent(&janela, &solta);
}

/// Types the number and Enter into the idle page, as the barcode reader does, and prints the page the
/// lookup ends on.
int ConsultarTicket(TZVR_Main& principal, const QString& numero) {
  // A printable character's key code is its upper-case code.
  for (const QChar c : numero) Teclar(principal, c.toUpper().unicode(), QString(c));
  // The lookup runs inside this Enter, so the page checked next is the one it ended on.
  Teclar(principal, Qt::Key_Return, "\r");
  if (principal.pgGeral->currentWidget() == principal.tabFormaPGTO) {
    Imprimir(stdout, "TICKET " + principal.lblValorNumTicketFormaPGTO->text());
    Imprimir(stdout, "ENTRADA " + principal.lblDataHoraEntrada->text());
    Imprimir(stdout, "VALOR " + principal.lblValorFormaPGTO->text());
    return kOk;
  }
  // Off the payment page, an inoperative state prints the idle button's text and anything else
  // prints the read-ticket page's message.
  if (estado_kiosk::Inoperante(principal.Estado)) {
    Imprimir(stdout, principal.pnlBtnIniciar->text());
    return kInoperante;
  }
  Imprimir(stdout, principal.pnlMensagemLerTicket->text());
  return kNaoLocalizado;
}

}  // namespace

TInicioQuiosque IniciarQuiosque(const QString& executablePath) {
  TInicioQuiosque inicio;
  inicio.App = std::make_unique<TApp>(executablePath);
  SetApp(inicio.App.get());
  inicio.App->Conectar();
  QGuiApplication::setApplicationDisplayName(inicio.App->GetNomeAplicacao());
  const QString usuario = inicio.App->ParametroLocal->GetUsuario();
  const QString senha = inicio.App->ParametroLocal->GetSenhaUsuario();
  if (usuario.isEmpty() || senha.isEmpty()) {
    MensagemErro("Usuáro VevaZav não definido.");
    return inicio;
  }
  if (!inicio.App->Seguranca->Login(usuario, senha)) {
    MensagemErro("Usuáro ou senha inválido.");
    return inicio;
  }
  inicio.Main = CriarForm<TZVR_Main>();
  return inicio;
}

int ZelvorRuroDarMain(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  const QStringList argumentos = QCoreApplication::arguments();
  const bool janela = argumentos.contains("--janela");
  qsizetype consulta = argumentos.indexOf("--consultar-ticket");
  // "--consultar-ticket" given as the last argument has no number to read.
  if (consulta >= 0 && consulta + 1 >= argumentos.size()) {
    Imprimir(stderr, "--consultar-ticket precisa do número do ticket");
    return kFalhaInicio;
  }
  // --pagar-ticket: the lookup of --consultar-ticket, then the payment.
  const qsizetype pagamento = argumentos.indexOf("--pagar-ticket");
  // With "prog --pagar-ticket 123 pix", pagamento is 1 and forma is argument 3, "pix"; value()
  // gives an empty string past the end, which no payment choice matches.
  const QString forma = argumentos.value(pagamento + 2);
  if (pagamento >= 0) {
    if (!pagamento_linha_comando::Formas().contains(forma)) {
      Imprimir(stderr, "--pagar-ticket precisa do número do ticket e da forma de pagamento: " +
                           pagamento_linha_comando::Formas().join(" | "));
      return kFalhaInicio;
    }
    // The number is then read right after --pagar-ticket, taking the place of any
    // --consultar-ticket position.
    consulta = pagamento;
  }
  TMensagensNoTerminal noTerminal;
  // Reset at the end, before noTerminal goes out of scope.
  if (consulta >= 0) SetMensagens(&noTerminal);

  auto splash = std::make_unique<TZVRGUISplashRuroDar>();
  splash->show();
  // No event loop runs yet, so the splash is painted now, before the blocking start-up.
  splash->repaint();
  AtualizarTela();

  TInicioQuiosque inicio;
  try {
    inicio = IniciarQuiosque();
  } catch (const std::exception& e) {
    // The kiosk cannot work without its database: it says why and ends, without retrying.
    Imprimir(stderr, ExceptionMessage(e));
    MensagemErro(ExceptionMessage(e));
    return kFalhaInicio;
  }
  splash->close();
  splash.reset();
  // No form means the login failed, and its message was already shown.
  if (!inicio.Main) return kFalhaInicio;

  int resultado = kOk;
  if (consulta >= 0) {
    inicio.Main->resize(kLarguraJanela, kAlturaJanela);
    inicio.Main->show();
    resultado = ConsultarTicket(*inicio.Main, argumentos.at(consulta + 1));
    // A payment is tried only when the lookup reached the payment page.
    if (pagamento >= 0 && resultado == kOk) resultado = pagamento_linha_comando::Pagar(*inicio.Main, forma, kEsperaDinheiro);
  } else {
    if (janela) {
      inicio.Main->setWindowFlag(Qt::FramelessWindowHint, false);
      inicio.Main->resize(kLarguraJanela, kAlturaJanela);
      inicio.Main->show();
    } else {
      inicio.Main->ExibirTelaCheia();
    }
    resultado = aplicacao.exec();
  }
  // The form is released first, while the application object held in inicio still exists.
  inicio.Main.reset();
  SetMensagens(nullptr);
  return resultado;
}
