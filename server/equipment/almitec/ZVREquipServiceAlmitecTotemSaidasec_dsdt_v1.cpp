/*
 * Runs one exit totem. Each pass runs the board's pass, redraws the prompt when it is armed, and
 * collects every peripheral link's read. Each read is filtered and then validated as a pay-per-use
 * exit, a credentialed exit, or both, according to which links the settings name. An allowed exit
 * is recorded through the decisions object before the relay is pulsed. A refusal shows its
 * message, sounds an alert and pauses 1 s. Failures go through TratarErro, once for the collecting
 * step and once for each read.
 */
#include "server/equipment/almitec/ZVREquipServiceAlmitecTotemSaidasec_dsdt_v1.h"

#include "platform/Exception.h"
#include "server/equipment/almitec/AlmitecLeitura.h"
#include "server/equipment/almitec/AlmitecTextos.h"

using namespace almitec;

TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1(
    std::unique_ptr<IZVRAlmitecSaidaDecisoes> decisoes)
    : TZVREquipServiceAlmitecSEC_DSDT_V1(std::make_unique<TZVREquipALMITEC_TOTEM_SEC_DSDT_SAIDA_V1Params>()),
      FDecisoes(std::move(decisoes)) {}

TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::~TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1() {
  // The worker stops before FDecisoes is destroyed, because its pass uses it.
  Terminate();
  WaitFor();
}

void TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::CarregarParametros() {
  TZVREquipServiceAlmitecSEC_DSDT_V1::CarregarParametros();
  auto& p = Params<TZVREquipALMITEC_TOTEM_SEC_DSDT_SAIDA_V1Params>();
  FPerifericoRotativo = p.GetPerifericoRotativo();
  FPerifericoCredenciado = p.GetPerifericoCredenciado();
  FTipoLeitoraAcesso = p.GetTipoLeitoraAcesso();
  FTipoLeitoraCredenciado = p.GetTipoLeitoraCredenciado();
  FReleRotativo = p.GetReleRotativo();
  FReleCred = p.GetReleCred();
}

// The board's inputs only produce the base log lines at the exit.
void TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::ProcessarStatus(const QByteArray& status) {
  TZVREquipServiceAlmitecSEC_DSDT_V1::ProcessarStatus(status);
}
void TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::Botao1() { TZVREquipServiceAlmitecSEC_DSDT_V1::Botao1(); }
void TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::Botao2() { TZVREquipServiceAlmitecSEC_DSDT_V1::Botao2(); }
void TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::Botao3() { TZVREquipServiceAlmitecSEC_DSDT_V1::Botao3(); }
void TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::Botao4() { TZVREquipServiceAlmitecSEC_DSDT_V1::Botao4(); }
void TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::Botao5() { TZVREquipServiceAlmitecSEC_DSDT_V1::Botao5(); }
void TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::Botao6() { TZVREquipServiceAlmitecSEC_DSDT_V1::Botao6(); }
void TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::Botao7() { TZVREquipServiceAlmitecSEC_DSDT_V1::Botao7(); }

void TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::MostrarAproxime() {
  MostrarDisplay(textos::kAproximeTicket);
  // Cleared so the prompt is drawn once, until a validation or error re-arms it.
  MostrarAproximacao = false;
}

void TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::validarRotativo(const QString& texto) {
  QString mensagem;
  QString numero;
  bool valido = false;
  // Reader types 0 and 1 treat the text as a card, passing its first 10 characters to
  // HexParaDecimal. Type 2 treats the first 12 characters as a ticket number. For any other type
  // valido stays false and the refusal is shown with an empty message.
  if (FTipoLeitoraAcesso == 0 || FTipoLeitoraAcesso == 1) {
    MostrarDisplay(textos::kValidandoCartao);
    numero = HexParaDecimal(texto.left(10));
    const TZVRAlmitecSituacaoSaida situacao = FDecisoes->VerificarCartaoRotativo(numero);
    valido = situacao == TZVRAlmitecSituacaoSaida::Liberado;
    if (!valido) {
      // An open movement asks the driver to validate the card; any other refusal means a card
      // without an entry.
      mensagem =
          situacao == TZVRAlmitecSituacaoSaida::MovimentoAberto ? textos::kValideCartao : textos::kCartaoSemEntrada;
    }
  } else if (FTipoLeitoraAcesso == 2) {
    MostrarDisplay(textos::kValidandoTicket);
    numero = texto.left(12);
    LogDebug("Validando ticket: " + numero);
    const TZVRAlmitecSituacaoSaida situacao = FDecisoes->VerificarTicket(numero);
    valido = situacao == TZVRAlmitecSituacaoSaida::Liberado;
    if (valido) {
      LogDebug("Ticket " + numero + " liberado " + FDescricao);
    } else {
      mensagem =
          situacao == TZVRAlmitecSituacaoSaida::MovimentoAberto ? textos::kValideTicket : textos::kTicketInvalido;
    }
  }

  if (valido) {
    MostrarDisplay(textos::kSaidaLiberada);
    try {
      // The exit is recorded before the relay pulse, so a recording failure opens no gate and
      // shows the error text instead.
      FDecisoes->RegistrarSaidaRotativo(numero);
      if (FDebug) Log("Núm. relé rotativo: " + QString::number(FReleRotativo));
      PulsarRele(FReleRotativo, kPulso);
      MostrarAproximacao = true;
    } catch (const std::exception& e) {
      MostrarDisplay(textos::kErroValidarRotativo);
      LogDebug("Erro: " + ExceptionMessage(e));
    }
    return;
  }
  // The prompt is re-armed, so it returns on the next pass after the refusal pause.
  MostrarAproximacao = true;
  MostrarDisplay(mensagem);
  Sinalizar(3, ms(400), ms(200));
  Sleep(kPausaRecusa);
}

void TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::ValidarCredenciado(const QString& texto) {
  // Card reader types 0 and 1 pass the first 10 trimmed characters to HexParaDecimal; other types
  // use the read text as it is.
  const QString numero =
      (FTipoLeitoraCredenciado == 0 || FTipoLeitoraCredenciado == 1) ? HexParaDecimal(texto.left(10).trimmed()) : texto;
  LogDebug("Validando cartão: " + numero + " " + FDescricao);
  using R = TZVRAlmitecCredencialSaida::Resultado;
  const TZVRAlmitecCredencialSaida credencial = FDecisoes->VerificarCredenciado(numero);
  QString mensagem;
  switch (credencial.resultado) {
    case R::Liberado:
      break;
    case R::CartaoInvalido:
      mensagem = textos::kCartaoInvalido;
      break;
    case R::CredencialInativa:
      mensagem = textos::kCartaoCredInativo;
      break;
    case R::Bloqueado:
      break;  // refused with an empty message
    case R::SemEntrada:
      mensagem = textos::kSemEntrada;
      break;
    case R::SemCredito:
      mensagem = textos::kSemCredito;
      break;
  }

  if (credencial.resultado == R::Liberado) {
    try {
      // A failure in recording or in the pulse is rethrown as one fixed message, and the caller's
      // handler shows the error.
      FDecisoes->RegistrarSaidaCredenciado(numero, credencial.smartcardID);
      PulsarRele(FReleCred, kPulso);
      LogDebug("Credenciado liberado " + FDescricao);
      MostrarAproximacao = true;
    } catch (const std::exception&) {
      throw Exception("ERRO LIBERAR CREDENCIADO");
    }
    return;
  }
  MostrarDisplay(mensagem);
  Sinalizar(3, ms(400), ms(200));
  Sleep(kPausaRecusa);
  MostrarAproximacao = true;
  LogDebug("Credenciado bloqueado(" + mensagem + ") " + FDescricao);
}

void TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::TratarLeitura(const TAlmitecLeituraPeriferico& leitura) {
  // Only link 01 logs that data arrived.
  if (leitura.periferico == 0) LogDebug("Dados TCP 01  equipamento " + FDescricao);
  const QString texto = FiltrarLeitura(leitura.bytes);
  // A read that filters down to nothing is dropped.
  if (texto.isEmpty()) return;
  // A read on a link named by neither setting is ignored; a link named by both is validated both
  // ways.
  if (FPerifericoRotativo == leitura.periferico) validarRotativo(texto);
  if (FPerifericoCredenciado == leitura.periferico) ValidarCredenciado(texto);
}

void TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::TratarErro(const std::exception& e) {
  try {
    LogDebug(ExceptionMessage(e));
  } catch (...) {
  }
  // If even the error display or alert fails, the links are closed and the pass pauses 500 ms
  // before the next pass.
  try {
    MostrarDisplay(textos::kErroInternalExecute);
    Sinalizar(3, ms(100), ms(500));
    MostrarAproximacao = true;
  } catch (...) {
    MostrarAproximacao = true;
    DesconectarLinks();
    Sleep(kPausaAposFalha);
  }
}

void TZVREquipServiceAlmitecTotemSaidasec_dsdt_v1::Processar() {
  std::vector<TAlmitecLeituraPeriferico> leituras;
  try {
    TZVREquipServiceAlmitecSEC_DSDT_V1::Processar();
    if (MostrarAproximacao) MostrarAproxime();
    // Both links are read before any read is handled; a failure up to here skips validation for
    // the whole pass.
    leituras = LerPerifericos();
  } catch (const std::exception& e) {
    TratarErro(e);
    return;
  }
  // Each link's read on its own: a failure handling one does not lose the other's.
  for (const TAlmitecLeituraPeriferico& leitura : leituras) {
    try {
      TratarLeitura(leitura);
    } catch (const std::exception& e) {
      TratarErro(e);
    }
  }
}
