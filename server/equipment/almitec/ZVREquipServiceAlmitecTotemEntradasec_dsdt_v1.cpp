/*
 * Runs one entry totem, driven by the worker's passes and by the board's input events. A button
 * press raised from a status frame prints a pay-per-use ticket through the decisions object. A
 * ticket-sensor event, or a print with no ticket sensor, moves the totem into waiting for removal.
 * Each pass then times out the print and removal waits and opens the gate once the ticket is
 * taken. The public flags AguardandoImpressao, AguardandoRetirada and LiberarCancela carry that
 * sequence from pass to pass. Card reads for credentialed entry are checked in the same pass.
 */
#include "server/equipment/almitec/ZVREquipServiceAlmitecTotemEntradasec_dsdt_v1.h"

#include "platform/Exception.h"
#include "server/equipment/almitec/AlmitecLeitura.h"
#include "server/equipment/almitec/AlmitecTextos.h"
#include "server/equipment/almitec/AlmitecTicket.h"

using namespace almitec;

TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1(
    std::unique_ptr<IZVRAlmitecEntradaDecisoes> decisoes)
    : TZVREquipServiceAlmitecSEC_DSDT_V1(std::make_unique<TZVREquipALMITEC_TOTEM_SEC_DSDT_ENTRADA_V1Params>()),
      FDecisoes(std::move(decisoes)) {}

TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::~TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1() {
  // The worker is stopped here, before this class's members such as FDecisoes are destroyed,
  // because its pass calls this class's overrides and uses them; the base destructor would only
  // stop it after they are gone.
  Terminate();
  WaitFor();
}

void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::CarregarParametros() {
  TZVREquipServiceAlmitecSEC_DSDT_V1::CarregarParametros();
  auto& p = Params<TZVREquipALMITEC_TOTEM_SEC_DSDT_ENTRADA_V1Params>();
  FTipoLeitoraAcesso = p.GetTipoLeitoraAcesso();
  FBotaoRotativo = p.GetBotaoRotativo();
  FPerifericoRotativo = p.GetPerifericoRotativo();
  FPerifericoCredenciado = p.GetPerifericoCredenciado();
  FSensorPresencaCarro = p.GetSensorPresencaCarro();
  FSensorPresencaMoto = p.GetSensorPresencaMoto();
  FSensorRetiraTicket = p.GetSensorRetiraTicket();
  FReleRotativo = p.GetReleRotativo();
  FReleCred = p.GetReleCred();
}

// ---- Sensors ----

bool TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::Entrada(int numero) const {
  // Out-of-range numbers, including 0, read as inactive; for example input 3 reads FEntradas[2].
  return numero >= 1 && numero <= kNumEntradas && FEntradas[numero - 1];
}

bool TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::SensorCarro() const {
  // A sensor number of 0 means no sensor is configured, and the vehicle then counts as present.
  return FSensorPresencaCarro == 0 || Entrada(FSensorPresencaCarro);
}

bool TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::SensorMoto() const {
  return FSensorPresencaMoto == 0 || Entrada(FSensorPresencaMoto);
}

bool TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::TicketRetirado() const {
  // An active input means the ticket is still in the mouth. With no sensor configured the ticket
  // always counts as taken. An out-of-range number never counts as taken, so the removal wait can
  // only end by timing out.
  if (FSensorRetiraTicket == 0) return true;
  if (FSensorRetiraTicket < 1 || FSensorRetiraTicket > kNumEntradas) return false;
  return !FEntradas[FSensorRetiraTicket - 1];
}

bool TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::DetectarVeiculo() const {
  // Without a motorcycle sensor only the car sensor decides.
  return FSensorPresencaMoto > 0 ? (SensorCarro() || SensorMoto()) : SensorCarro();
}

bool TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::PodeImprimir() const {
  return !AguardandoImpressao && DetectarVeiculo();
}

int TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::TipoVeiculo() const {
  // Car is the default and wins over motorcycle. For example, with moto sensor 3 active and car
  // sensor 4 inactive the result is 1. With no car sensor configured, SensorCarro() is always
  // true, so the result is always 2.
  int tipo = 2;
  if (FSensorPresencaMoto > 0 && SensorMoto() && !SensorCarro()) tipo = 1;
  if (FSensorPresencaCarro > 0 && SensorCarro()) tipo = 2;
  return tipo;
}

// ---- Input events ----

void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::ProcessarStatus(const QByteArray& status) {
  TZVREquipServiceAlmitecSEC_DSDT_V1::ProcessarStatus(status);
}

void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::Botao(int n) {
  // The number is padded to two digits, so 3 logs "Botão 03 pressionado ".
  LogDebug(QString("Botão %1 pressionado ").arg(n, 2, 10, QChar('0')) + FDescricao);
  // Both handlers run if one input is configured as both the ticket button and the ticket sensor;
  // a setting of 0 never matches, since n is 1 to 7.
  if (FBotaoRotativo == n) ProcessarAcessoRotativo();
  if (FSensorRetiraTicket == n) TicketNaBoca();
}

void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::Botao1() { Botao(1); }
void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::Botao2() { Botao(2); }
void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::Botao3() { Botao(3); }
void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::Botao4() { Botao(4); }
void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::Botao5() { Botao(5); }
void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::Botao6() { Botao(6); }
void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::Botao7() { Botao(7); }

// ---- Pay-per-use entry ----

void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::ProcessarAcessoRotativo() {
  LogDebug("Processando Acesso Rotativo " + FDescricao);
  // Only reader type 2 prints tickets on a button press.
  if (FTipoLeitoraAcesso == 2) ImprimirTicket();
}

void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::ImprimirTicket() {
  LogDebug("Imprimindo ticket " + FDescricao);
  // This refuses a second print while one is pending, so repeated presses of the button print one
  // ticket.
  if (!PodeImprimir()) return;
  AguardandoImpressao = true;
  std::unique_ptr<TZVRAlmitecEntradaRotativo> entrada;
  try {
    TZVRTcpLink* impressora = Periferico(FPerifericoRotativo);
    if (impressora != nullptr && impressora->Connected()) {
      LogDebug("Imprimindo 1 " + FDescricao);
      MostrarDisplay(textos::kImprimindoTicket);
      // The movement is created first, written in two parts, and confirmed only after both writes.
      // A failure in between reaches the catch, which undoes the entry.
      entrada = FDecisoes->NovaEntradaRotativo(TipoVeiculo());
      const TAlmitecTicketEntrada ticket = entrada->Ticket();
      const TAlmitecTicketPecas pecas = AlmitecTicketEntrada(ticket);
      LogDebug("Imprimindo 2 " + FDescricao);
      for (const QByteArray& peca : pecas.cabecalho) impressora->Write(peca);
      LogDebug("Imprimindo 3 " + FDescricao);
      for (const QByteArray& peca : pecas.rodape) impressora->Write(peca);
      entrada->Confirmar();
      LogDebug("Imprimindo 4 " + FDescricao);
      LogDebug("Ticket " + ticket.movimentoID + " impresso no " + FDescricao);
      // Without a ticket sensor nothing will report the ticket in the mouth: it counts as there
      // (and as taken) once printed.
      if (FSensorRetiraTicket == 0) TicketNaBoca();
    } else {
      // No printer is connected, so the attempt is abandoned: the message stays for 3 s after the
      // alert, and then the welcome is shown again.
      AguardandoRetirada = false;
      LiberarCancela = false;
      MostrarDisplay(textos::kSemImpressora);
      Sinalizar(3, ms(100), ms(100));
      Sleep(kPausaSemImpressora);
      BoasVindas();
      AguardandoImpressao = false;
    }
  } catch (const std::exception& e) {
    // Cleanup runs in its own try block; if even the undo or the display fails, Reset clears all
    // state and closes the links.
    try {
      LogDebug(ExceptionMessage(e));
      if (entrada) entrada->Desfazer();
      AguardandoRetirada = false;
      AguardandoImpressao = false;
      LiberarCancela = false;
      MostrarDisplay(textos::kErroGerarTicket);
      Sinalizar(3, ms(100), ms(500));
      BoasVindas();
    } catch (...) {
      Reset();
    }
  }
}

void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::TicketNaBoca() {
  // A ticket-sensor event with no print pending is ignored.
  if (!AguardandoImpressao) return;
  // With a sensor the gate waits until the ticket is taken; without one it counts as taken.
  LiberarCancela = FSensorRetiraTicket == 0;
  ContadorRetirada = 0;
  AguardandoRetirada = true;
  AguardandoImpressao = false;
  ContadorImpressao = 0;
  MostrarDisplay(textos::kRetireTicket);
}

void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::BoasVindas() {
  MostrarDisplay(textos::kBoasVindas);
  // The flag is cleared so the next pass does not redraw the welcome.
  MostrarBoasVindas = false;
}

void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::Reset() {
  // The welcome is re-armed for the next pass, and the links are closed with any error ignored.
  MostrarBoasVindas = true;
  AguardandoRetirada = false;
  AguardandoImpressao = false;
  ContadorImpressao = 0;
  ContadorRetirada = 0;
  LiberarCancela = false;
  try {
    DesconectarLinks();
  } catch (...) {
  }
}

void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::AbrirCancela(int rele, ms duracao) {
  // Any relay number other than 1 or 2, including the default -1, opens nothing. The flag is
  // cleared before the pulse so the gate opens once, and PulsarRele holds the pass for the whole
  // duration.
  if (rele != 1 && rele != 2) return;
  LiberarCancela = false;
  PulsarRele(rele, duracao);
}

// ---- Credentialed entry ----

void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::LerCredenciado() {
  // The read drains the link even when no vehicle is detected, so a card presented without a
  // vehicle is discarded.
  const QByteArray bytes = LerPeriferico(FPerifericoCredenciado);
  if (bytes.isEmpty() || !DetectarVeiculo()) return;

  // Only the first 10 characters of the filtered read are passed to HexParaDecimal.
  const QString numero = HexParaDecimal(FiltrarLeitura(bytes).left(10));
  const QString sufixo = " no equipamento " + FDescricao;
  LogDebug("Validando cartão " + numero + sufixo);
  if (!FDecisoes->SmartcardAtivo(numero)) {
    MostrarDisplay(textos::kCartaoInvalido);
    Sinalizar(3, ms(100), ms(100));
    Sleep(kPausaCartaoInvalido);
    return;
  }
  LogDebug("Validando(1) cartão " + numero + sufixo);
  const std::optional<qint64> smartcardID = FDecisoes->CredencialAtiva(numero);
  // With no active credential the pass returns silently, with nothing shown on the display.
  if (!smartcardID) return;
  LogDebug("Validando(2) cartão " + numero + sufixo);
  LogDebug("Validando(3) cartão " + numero + sufixo);
  LogDebug("Validando(4) cartão " + numero + sufixo);
  FDecisoes->RegistrarEntradaCredenciado(numero, *smartcardID);
  if (FReleCred >= 0) {
    AbrirCancela(FReleCred, kPulsoCredenciado);
    MostrarBoasVindas = true;
  }
  LogDebug("Validando(5) cartão " + numero + sufixo);
}

// ---- Work pass ----

void TZVREquipServiceAlmitecTotemEntradasec_dsdt_v1::Processar() {
  try {
    // The base pass handles the status frame and its button events, so any print started by a
    // button has already run and the sensors below read this pass's inputs.
    TZVREquipServiceAlmitecSEC_DSDT_V1::Processar();
    if (MostrarBoasVindas) BoasVindas();
    LerCredenciado();

    if (AguardandoImpressao) {
      LogDebug("Aguarndando Impressão Ticket " + FDescricao);
      Sleep(kPausaEspera);
      // Each waiting pass sleeps 100 ms, so the print wait gives up after 20 passes, at least 2 s.
      if (++ContadorImpressao >= kPassosImpressao) {
        LogDebug("Impressão ticket cancelado por por timeout. " + FDescricao);
        AguardandoRetirada = false;
        AguardandoImpressao = false;
        ContadorRetirada = 0;
        ContadorImpressao = 0;
        LiberarCancela = false;
        MostrarBoasVindas = true;
      }
    }

    if (AguardandoRetirada) {
      if (TicketRetirado()) {
        AguardandoRetirada = false;
        ContadorRetirada = 0;
        LiberarCancela = true;
        LogDebug("Ticket Retirado " + FDescricao);
      } else {
        LogDebug("Aguarndando Retirada Ticket " + FDescricao);
        Sleep(kPausaEspera);
        // The removal wait gives up after 100 passes, at least 10 s.
        if (++ContadorRetirada >= kPassosRetirada) {
          LogDebug("Ticket Cancelado Retirada Ticket " + FDescricao);
          AguardandoRetirada = false;
          ContadorRetirada = 0;
          LiberarCancela = false;
          // Otherwise "RETIRE 0 TICKET" would stay on the display for the next driver.
          MostrarBoasVindas = true;
        }
      }
    }

    // The gate opens only once the ticket is taken. Without a ticket sensor, TicketNaBoca has
    // already set LiberarCancela and the removal wait ends at once, so the gate opens in the same
    // pass.
    if (LiberarCancela && TicketRetirado() && FReleRotativo >= 0) {
      AbrirCancela(FReleRotativo, kPulsoRotativo);
      MostrarBoasVindas = true;
    }
  } catch (const std::exception& e) {
    try {
      // A failure while logging is swallowed so that Reset still runs.
      LogDebug("Erro: " + ExceptionMessage(e) + " " + FDescricao);
    } catch (...) {
    }
    Reset();
  }
}
