/*
 * Runs the worker of one Henry 8X controller. Processar drives each pass: it binds the command
 * port, connects the link, runs queued port commands, drops stale reads, hands one frame to
 * ProcessarRequisicao, sets the clock when due, and waits. Aguardar adds the time waited to
 * FContadorDataHora, which AtualizarDataHora checks. EnviarComando keeps device refusals and link
 * failures as distinct exception types under one message prefix.
 */
#include "server/equipment/henry/ZVREquipServiceHenry8x.h"

#include <algorithm>

#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"
#include "platform/Exception.h"

// The link's log callbacks go through this, so they use whatever FConn holds when they fire. The
// command port is made later, in CarregarParametros.
TZVREquipServiceHenry8x::TZVREquipServiceHenry8x()
    : TZVREquipService(std::make_unique<TZVREquipHenry8XParams>()),
      FClienteTCP(std::make_unique<henry::Link>(
          Sleeper(), [this](const QString& tipo, const QString& msg) { GravarLogLimitado(tipo, msg, FConn.get()); },
          [this](const QString& msg) { LogDebug(msg, FConn.get()); })) {}

TZVREquipServiceHenry8x::~TZVREquipServiceHenry8x() {
  // The body uses the link and the command port: it must have ended before they go.
  Terminate();
  WaitFor();
  if (FServidorComando) FServidorComando->Stop();
}

void TZVREquipServiceHenry8x::GravarLog(const QString& msg) { App()->GravarLog(msg, FConn.get()); }

void TZVREquipServiceHenry8x::CarregarParametros() {
  auto& params = Params<TZVREquipHenry8XParams>();
  FTipoExpedidorAcesso = params.GetTipoExpedidorAcesso();
  FLeitoraAcesso = params.GetLeitoraAcesso();
  FLeitoraCredenciado = params.GetLeitoraCredenciado();
  FIPEquipamento = params.GetIPEquipamento();
  FPorta = params.GetPorta();
  FPortaService = params.GetPortaService();
  FTempoValidade = params.GetTempoValidade();
  // With no command port, the address list and the server are left untouched, so a server made by
  // an earlier load stays.
  if (FPortaService <= 0) return;
  FIPsPortaService = params.GetIPsPortaService();

  // A reload on the same port keeps the running server, with the permitted addresses it was built
  // with.
  if (FServidorComando && FServidorComando->Porta() == FPortaService) return;
  if (FServidorComando) FServidorComando->Stop();
  henry::PortaComando::Config config;
  // Values above 65535 are clamped, so 70000 becomes 65535; positive values below that pass
  // unchanged.
  config.porta = static_cast<quint16>(std::min(FPortaService, 65535));
  QStringList invalidos;
  // Invalid addresses are collected and logged; they do not stop the port from being made.
  config.permitidos = henry::ListaEnderecos(FIPsPortaService, &invalidos);
  config.maxClientes = kMaxClientesComando;
  config.ocioso = kTempoOciosoComando;
  if (!invalidos.isEmpty()) {
    GravarLog("Endereços inválidos em TX_IPS_PORTASERVICE do equipamento " + FDescricao + ": " + invalidos.join(", "));
  }
  FServidorComando = std::make_unique<henry::PortaComando>(
      config, comandos_,
      [this](const QString& tipo, const QString& msg) {
        GravarLogLimitado(tipo, msg + " / " + FDescricao, FConn.get());
      },
      [this](const QString& msg) { LogDebug(msg + " / " + FDescricao, FConn.get()); });
  // Cleared so the new server is tried on the next pass without the 30 s wait.
  ultimaTentativaPorta_.reset();
}

void TZVREquipServiceHenry8x::AoEncerrar() {
  // The port's clients are told the worker has gone.
  if (FServidorComando) FServidorComando->Stop();
  FClienteTCP->Release();
  // Reads dropped since the last report are reported once more, now with the final flag set.
  RelatarLeiturasDescartadas(FClienteTCP->Descartadas(), true);
}

bool TZVREquipServiceHenry8x::Conectado() const { return FClienteTCP->Connected(); }

void TZVREquipServiceHenry8x::LimparEntrada() { FClienteTCP->ClearInput(); }

QByteArray TZVREquipServiceHenry8x::MontarPacote(const QString& texto) {
  return henry::EncodeFrame(henry::TextoParaBytes(texto));
}

void TZVREquipServiceHenry8x::Liberar() { EnviarLiberacao("01", 1); }

void TZVREquipServiceHenry8x::EnviarLiberacao(const QString& indice, int codigoLiberacao) {
  // A release while disconnected does nothing and raises nothing.
  if (!Conectado()) return;
  QString resposta;
  EnviarComando(henry::TextoLiberacao(indice, codigoLiberacao), resposta);
}

void TZVREquipServiceHenry8x::EnviarMensagem(const QString& indice, const QString& mensagem, int numero) {
  if (!Conectado()) return;
  // A display text is written without waiting for a reply.
  FClienteTCP->Write(MontarPacote(henry::TextoMensagem(indice, mensagem, numero)));
}

void TZVREquipServiceHenry8x::EnviarMensagem01(const QString& mensagem, int numero) {
  EnviarMensagem("01", mensagem, numero);
}

bool TZVREquipServiceHenry8x::EnviarComando(const QString& texto, QString& resposta) {
  const QString prefixo = QStringLiteral("Erro no envio de mensagem: \r");
  try {
    // Late replies to earlier commands are dropped so the wait below takes this command's reply.
    FClienteTCP->DropLateReplies();
    FClienteTCP->Write(MontarPacote(texto));
    if (const auto reply = FClienteTCP->WaitReply(kJanelaResposta)) resposta += *reply;
    // No reply leaves an empty resposta, which gives -1, below the error threshold, so the call
    // returns true. Text already in resposta is parsed along with the reply.
    const int codigo = GetCodigoRetorno(resposta);
    // Example: a third field of "12" gives code 12, which is 10 or more, so the error is raised.
    if (codigo >= henry::kPrimeiroCodigoErro) throw henry::EHenryDeviceError(resposta, codigo);
  } catch (const henry::EHenryDeviceError& e) {
    throw henry::EHenryDeviceError(prefixo + e.Message(), e.Code());
  } catch (const henry::EHenryLinkError& e) {
    throw henry::EHenryLinkError(prefixo + e.Message());
  } catch (const std::exception& e) {
    throw Exception(prefixo + ExceptionMessage(e));
  }
  return true;
}

void TZVREquipServiceHenry8x::AtualizarDataHora() {
  // The counter starts at the interval, so the first call after construction sets the clock.
  if (FContadorDataHora < kIntervaloDataHora) return;
  GravarLog("Atualizando data e hora equipamento " + FDescricao);
  if (Conectado()) {
    std::optional<TDateTime> agora;
    try {
      agora = FConn->GetServerDateTime();
    } catch (const std::exception& e) {
      // Without the database's time the clock waits; the link stays up, so the controller can
      // still be told that the database is down.
      GravarLog("Data e hora do servidor indisponível para o equipamento " + FDescricao + "\n" + ExceptionMessage(e));
      // 1 800 000 − 60 000 = 1 740 000, so the clock is due again after 60 s of waiting.
      FContadorDataHora = kIntervaloDataHora - kNovaTentativaDataHora;
    }
    if (agora) {
      FClienteTCP->Write(MontarPacote(henry::TextoDataHora(*agora)));
      // The counter resets only after a write. While disconnected it stays due, so the clock is
      // set right after the next connect.
      FContadorDataHora = 0;
    }
  }
  GravarLog("Atualizanda data e hora equipamento " + FDescricao);
}

void TZVREquipServiceHenry8x::AtivarServidorComando() {
  if (!FServidorComando || FServidorComando->Porta() == 0 || FServidorComando->Active()) return;
  const auto agora = TClock::Now();
  // After a failed bind, Start is not called again until 30 s have passed since that attempt.
  if (ultimaTentativaPorta_ && TClock::NominalSince(*ultimaTentativaPorta_) < kNovaTentativaPortaComando) return;
  ultimaTentativaPorta_ = agora;
  QString erro;
  if (!FServidorComando->Start(&erro)) {
    GravarLog("Porta de comando " + QString::number(FPortaService) + " do equipamento " + FDescricao +
              " não ativada: " + erro);
  }
}

void TZVREquipServiceHenry8x::ExecutarComandos() {
  while (const auto item = comandos_.Pop()) {
    // A command sent while the link was down does nothing, as it would have then: it is not
    // carried out on a link made afterwards.
    if (!Conectado() || item->recebido < conectadoEm_) {
      LogDebug("Comando da porta de comando descartado (equipamento desconectado): " + FDescricao, FConn.get());
      continue;
    }
    try {
      switch (item->comando) {
        case henry::ComandoPorta::Liberar:
          Liberar();
          break;
        case henry::ComandoPorta::Negar:
          EnviarMensagem01("Acesso negado", 1);
          break;
        case henry::ComandoPorta::AtualizarDataHora:
          AtualizarDataHora();
          break;
      }
    } catch (const henry::EHenryDeviceError& e) {
      // The controller refused the command: the link is sound, so only the command fails.
      GravarLog("Erro no comando de " + item->origem + " ao equipamento " + FDescricao + "\n" + e.Message());
    }
  }
}

void TZVREquipServiceHenry8x::Aguardar(std::chrono::milliseconds janela) {
  const auto inicio = TClock::Now();
  if (Conectado()) {
    auto pronto = [this] { return FClienteTCP->HasFrame() || !comandos_.Empty(); };
    if (!pronto()) {
      // The wait ends early once a frame or a command is ready; each slice also receives from the
      // link.
      Sleeper().WaitInSlices(janela, [&](int realMs) {
        FClienteTCP->Receive(realMs);
        return pronto();
      });
    }
  } else {
    Sleep(janela);
  }
  // Only the part of the wait inside the window counts, so a 100 ms window adds at most 100.
  const auto esperado = std::clamp<qint64>(TClock::NominalSince(inicio).count(), 0, janela.count());
  // Capped at twice the interval (3 600 000) so long waits cannot overflow qint32.
  FContadorDataHora = static_cast<qint32>(std::min<qint64>(FContadorDataHora + esperado, kIntervaloDataHora * 2LL));
}

void TZVREquipServiceHenry8x::Processar() {
  TZVREquipService::Processar();
  // The port range is checked here, so the quint16 cast below is exact.
  if (FIPEquipamento.isEmpty() || FPorta <= 0 || FPorta > 65535) {
    // Nothing to connect to (the settings are read once): wait instead of spinning.
    Sleep(kPausaSemEndereco);
    return;
  }
  try {
    AtivarServidorComando();

    if (!Conectado()) {
      FClienteTCP->Disconnect();
      if (FClienteTCP->Connect(FIPEquipamento, static_cast<quint16>(FPorta), kTempoConexao)) {
        // Recorded so ExecutarComandos drops commands queued before this link.
        conectadoEm_ = TClock::Now();
        GravarLog("Equipamento conectado com sucesso." + FDescricao + " / " + FIPEquipamento);
        // Sets the clock on connect only when it is due.
        AtualizarDataHora();
      } else {
        GravarLog("Equipamento não conectado: " + FDescricao + " / " + FIPEquipamento);
        Sleep(kPausaSemConexao);
      }
    }

    if (Conectado()) {
      ExecutarComandos();
      // A read that waited too long is not decided: the gate must not open for a car long gone.
      FClienteTCP->DescartarAntigas();
      RelatarLeiturasDescartadas(FClienteTCP->Descartadas());
      // One frame per pass; the rest stay queued, and Aguardar returns at once while a frame
      // waits.
      if (const auto texto = FClienteTCP->TakeFrame()) ProcessarRequisicao(henry::THenryRequisicao(*texto));
      AtualizarDataHora();
    } else {
      ExecutarComandos();  // drops them: nothing is sent while the link is down
    }

    Aguardar(kPausaPasso);
  } catch (const std::exception& e) {
    GravarLog("Erro no Equipamento " + FDescricao + " / " + FIPEquipamento + "\n" + ExceptionMessage(e));
    // Any failure in the pass, including one from ProcessarRequisicao, closes the link; the next
    // pass reconnects.
    FClienteTCP->Disconnect();
    Sleep(kPausaErro);
  }
}
