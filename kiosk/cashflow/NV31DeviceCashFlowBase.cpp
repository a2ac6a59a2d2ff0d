#include "kiosk/cashflow/NV31DeviceCashFlowBase.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "platform/Exception.h"

namespace {
using namespace cashflow_dispositivo;
using namespace cashflow_tipo;

TMoney Menos(TMoney de, TMoney valor) { return std::max(TMoney(), de - valor); }

/// Whole coins of `menorValor` in `valor`: 4.70 out of 5.00 leaves exactly 3 coins of 0.10.
std::int64_t Moedas(TMoney valor, TMoney menorValor) {
  if (valor <= TMoney()) return 0;
  if (menorValor <= TMoney()) {
    throw Exception(QStringLiteral("Valor da moeda do troco (MENORVALOR) deve ser maior que zero: %1")
                        .arg(FormatMoneyBR(menorValor)));
  }
  return valor.Raw() / menorValor.Raw();
}
}  // namespace

void TNV31DeviceCashFlowBase::SetValorAPagar(TMoney valor) {
  std::lock_guard<std::mutex> lock(mutex_);
  valorAPagar_ = valor;
}

TMoney TNV31DeviceCashFlowBase::Lido(const TMoney& total) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return total;
}

TMoney TNV31DeviceCashFlowBase::ValorRecebido() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return RecebidoLocked();
}

TMoney TNV31DeviceCashFlowBase::Troco() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const TMoney recebido = RecebidoLocked();
  return recebido > valorAPagar_ ? recebido - valorAPagar_ : TMoney();
}

bool TNV31DeviceCashFlowBase::SessaoAberta() const { return ativo_.load() && !concluido_; }

void TNV31DeviceCashFlowBase::SetReferencia(const QString& referencia) {
  std::lock_guard<std::mutex> lock(mutex_);
  referenciaProxima_ = referencia;
}

TNV31DeviceCashFlowBase::Nota TNV31DeviceCashFlowBase::DecidirNotaLocked() {
  if (valorEscrow_ <= TMoney() || recolhendo_) return Nota::Nada;
  if (!SessaoAberta()) return Nota::Nada;
  if (!AutoRecolherNota && RecebidoLocked() + valorEscrow_ < valorAPagar_) return Nota::Nada;
  recolhendo_ = true;
  recolhidaEm_ = TClock::Now();
  return Nota::Recolher;
}

TNV31DeviceCashFlowBase::Nota TNV31DeviceCashFlowBase::FecharLocked(const TMoney* menorValor) {
  ativo_ = false;
  if (menorValor != nullptr) {
    cancelado_ = true;
    menorValorDevolucao_ = *menorValor;
  }
  // A note whose stack command already went out is the device's now; its report settles it.
  return valorEscrow_ > TMoney() && !recolhendo_ ? Nota::Devolver : Nota::Nada;
}

bool TNV31DeviceCashFlowBase::Comandar(void (TNV31DeviceCashFlowBase::*hook)()) {
  try {
    (this->*hook)();
    return true;
  } catch (const std::exception&) {
    // The device logged the failure; the session's bookkeeping goes on.
    return false;
  }
}

void TNV31DeviceCashFlowBase::TratarNota(Nota nota) {
  if (nota == Nota::Devolver) {
    Comandar(&TNV31DeviceCashFlowBase::RetornarNota);
  } else if (nota == Nota::Recolher && !Comandar(&TNV31DeviceCashFlowBase::RecolherNota)) {
    std::lock_guard<std::mutex> lock(mutex_);
    recolhendo_ = false;
  }
}

void TNV31DeviceCashFlowBase::DispositivoLigado() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelado_ = false;
  // Outside a session (the cash test page) money taken from now on belongs to no completed payment;
  // inside one, the completion may already have switched the devices off again.
  if (!ativo_.load()) concluido_ = false;
}

void TNV31DeviceCashFlowBase::IniciarRecebimento() {
  Nota nota = Nota::Nada;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A note the last session could not hand back is not this session's money.
    if (valorEscrow_ > TMoney() && !recolhendo_) nota = Nota::Devolver;
    ++sessao_;
    referencia_ = referenciaProxima_;
    valorMoedas_ = valorNotas_ = valorEscrow_ = valorLiberado_ = emDevolucao_ = aDevolver_ = TMoney();
    concluido_ = trocoTomado_ = recolhendo_ = cancelado_ = false;
    // Open before the devices are switched on: money that comes in at once belongs to the session.
    ativo_ = true;
  }
  TratarNota(nota);
  if (AceitaMoeda) {
    Comandar(&TNV31DeviceCashFlowBase::HabilitarMoedeiro);
    Sleep(kPausaDispositivo);
  }
  if (AceitaNota) {
    Comandar(&TNV31DeviceCashFlowBase::HabilitarNoteiro);
    Sleep(kPausaDispositivo);
  }
}

void TNV31DeviceCashFlowBase::PararRecebimento() { Fechar(nullptr); }

void TNV31DeviceCashFlowBase::Fechar(const TMoney* menorValor) {
  Nota nota = Nota::Nada;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    nota = FecharLocked(menorValor);
  }
  TratarNota(nota);
  Desligar(true);
}

void TNV31DeviceCashFlowBase::Desligar(bool pausar) {
  if (AceitaMoeda) {
    Comandar(&TNV31DeviceCashFlowBase::DesabilitarMoedeiro);
    if (pausar) Sleep(kPausaDispositivo);
  }
  if (AceitaNota) {
    Comandar(&TNV31DeviceCashFlowBase::DesabilitarNoteiro);
    if (pausar) Sleep(kPausaDispositivo);
  }
}

void TNV31DeviceCashFlowBase::RegistrarValor(const TCashFlowValor& valor) {
  bool concluir = false;
  bool recolher = false;
  bool devolverNota = false;
  bool devolverDinheiro = false;
  bool devolverAposTroco = false;
  bool abandonadaRecolhida = false;
  std::optional<TCashFlowOcorrencia> ocorrencia;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Reported once the amount due was reached, in a session that was not abandoned.
    const bool aposConclusao = concluido_ && !cancelado_;
    bool dinheiro = false;  // money taken: a coin or a stacked note
    if (valor.Dispositivo == kMoedeiro) {
      valorMoedas_ += valor.Valor;
      dinheiro = true;
    } else if (valor.Dispositivo == kNoteiro) {
      switch (valor.Tipo) {
        case kNotaEmEscrow:
          // The validator holds one note at a time: a given-up note went one way or the other.
          notaAbandonada_ = TMoney();
          valorEscrow_ += valor.Valor;
          // A closed payment takes no more money: the note goes back as it came.
          devolverNota = cancelado_ || aposConclusao;
          if (aposConclusao) ocorrencia = {TCashFlowOcorrencia::Tipo::NotaDevolvida, referencia_, valor.Valor, {}, {}};
          break;
        case kNotaEmpilhada:
          // Stacked without a stack command pending: the note whose stacking was given up, stacked
          // after all. It is no session's money and goes back in coins.
          if (!recolhendo_ && notaAbandonada_ > TMoney()) {
            abandonadaRecolhida = true;
            break;
          }
          valorNotas_ += valor.Valor;
          valorEscrow_ = Menos(valorEscrow_, valor.Valor);
          recolhendo_ = false;
          dinheiro = true;
          break;
        case kNotaDevolvida:
          if (valorEscrow_ <= TMoney()) notaAbandonada_ = TMoney();  // the given-up note came back
          valorEscrow_ = Menos(valorEscrow_, valor.Valor);
          recolhendo_ = false;
          break;
        default:
          break;
      }
    }
    if (dinheiro && cancelado_) {
      devolverDinheiro = true;
    } else if (dinheiro && aposConclusao && !trocoTomado_) {
      ocorrencia = {TCashFlowOcorrencia::Tipo::NoTroco, referencia_, valor.Valor, {}, {}};
    } else if (dinheiro && aposConclusao) {
      aDevolver_ += valor.Valor;
      devolverAposTroco = true;
    }
    // While a stacked note is on its way the payment waits for it, so that the change counts it.
    if (SessaoAberta() && !recolhendo_ && OnPagamentoConcluido && RecebidoLocked() >= valorAPagar_) {
      concluido_ = true;
      concluir = true;
    }
    // Decided again after the pause: the session may close meanwhile.
    recolher = SessaoAberta() && valorEscrow_ > TMoney() && !recolhendo_ &&
               (AutoRecolherNota || RecebidoLocked() + valorEscrow_ >= valorAPagar_);
  }
  // The amount is reached: the acceptors take nothing more, before any pause or hand-over.
  if (concluir) Desligar(false);
  try {
    ValorRegistrado(valor);
  } catch (const std::exception& e) {
    RegistrarFalha(QStringLiteral("Evento"),
                   QStringLiteral("Falha ao tratar o valor recebido: ") + ExceptionMessage(e));
  }
  if (concluir) {
    Sleep(kPausaDispositivo);
    Synchronize(OnPagamentoConcluido);
  }
  if (devolverNota) TratarNota(Nota::Devolver);
  if (ocorrencia) Relatar(*ocorrencia);
  if (recolher) {
    Sleep(kPausaDispositivo);
    Nota nota = Nota::Nada;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      nota = DecidirNotaLocked();
    }
    TratarNota(nota);
  }
  if (devolverDinheiro || devolverAposTroco || abandonadaRecolhida) {
    Reserva reserva;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (abandonadaRecolhida) {
        reserva = ReservarNotaAbandonadaLocked(valor.Valor);
      } else {
        reserva = devolverDinheiro ? ReservarRecebidoLocked() : ReservarAposTrocoLocked();
      }
    }
    DevolverReportando(reserva);
  }
}

void TNV31DeviceCashFlowBase::VerificarNotaRecolhida() {
  TCashFlowOcorrencia ocorrencia{TCashFlowOcorrencia::Tipo::NotaNaoConfirmada, {}, {}, {}, {}};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!recolhendo_ || TClock::NominalSince(recolhidaEm_) < kPrazoNotaRecolhida) return;
    // Money not seen is not money received.
    recolhendo_ = false;
    ocorrencia.referencia = referencia_;
    ocorrencia.valor = valorEscrow_;
    notaAbandonada_ = valorEscrow_;
    referenciaAbandonada_ = referencia_;
    valorEscrow_ = TMoney();
  }
  // Still in escrow, the note goes back to the customer; stacked after all, its late report is
  // money reported outside the session.
  Comandar(&TNV31DeviceCashFlowBase::RetornarNota);
  Relatar(ocorrencia);
}

void TNV31DeviceCashFlowBase::Relatar(const TCashFlowOcorrencia& ocorrencia) {
  if (!OnOcorrencia) return;
  try {
    Synchronize([this, ocorrencia] { OnOcorrencia(ocorrencia); });
  } catch (const std::exception& e) {
    RegistrarFalha(QStringLiteral("Ocorrencia"),
                   QStringLiteral("Falha ao registrar o dinheiro devolvido: ") + ExceptionMessage(e));
  }
}

void TNV31DeviceCashFlowBase::ContarLiberado(std::uint64_t sessao, TMoney pago) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (sessao == sessao_) valorLiberado_ += pago;
}

std::int64_t TNV31DeviceCashFlowBase::LiberarValorEmMoedas(TMoney valor, TMoney menorValor) {
  const std::int64_t quantidade = Moedas(valor, menorValor);
  if (quantidade <= 0) return 0;
  const std::uint64_t sessao = [this] {
    std::lock_guard<std::mutex> lock(mutex_);
    return sessao_;
  }();
  std::int64_t pagas = 0;
  try {
    PagarMoedas(quantidade, pagas);
  } catch (...) {
    // Paid is what went out: the coins of the payout commands written before the failure.
    ContarLiberado(sessao, menorValor * pagas);
    throw;
  }
  ContarLiberado(sessao, menorValor * pagas);
  return quantidade;
}

TMoney TNV31DeviceCashFlowBase::TomarTroco(TMoney menorValor) {
  std::lock_guard<std::mutex> lock(mutex_);
  trocoTomado_ = true;
  menorValorDevolucao_ = menorValor;
  const TMoney recebido = RecebidoLocked();
  return recebido > valorAPagar_ ? recebido - valorAPagar_ : TMoney();
}

TNV31DeviceCashFlowBase::Reserva TNV31DeviceCashFlowBase::ReservarRecebidoLocked() {
  Reserva r{sessao_, referencia_, false, {}, menorValorDevolucao_, 0};
  // What another payback is paying right now is not paid twice.
  r.devido = Menos(RecebidoLocked() - valorLiberado_, emDevolucao_);
  r.quantidade = Moedas(r.devido, r.menorValor);
  emDevolucao_ += r.menorValor * r.quantidade;
  return r;
}

TNV31DeviceCashFlowBase::Reserva TNV31DeviceCashFlowBase::ReservarAposTrocoLocked() {
  Reserva r{sessao_, referencia_, true, aDevolver_, menorValorDevolucao_, 0};
  r.quantidade = Moedas(r.devido, r.menorValor);
  // The remainder below one coin waits for the next money reported.
  aDevolver_ -= r.menorValor * r.quantidade;
  return r;
}

TNV31DeviceCashFlowBase::Reserva TNV31DeviceCashFlowBase::ReservarNotaAbandonadaLocked(TMoney valor) {
  Reserva r{sessao_, referenciaAbandonada_, false, valor, menorValorDevolucao_, 0};
  r.foraDasSessoes = true;
  r.quantidade = Moedas(r.devido, r.menorValor);
  notaAbandonada_ = TMoney();
  return r;
}

TCashFlowOcorrencia TNV31DeviceCashFlowBase::Devolver(const Reserva& reserva) {
  TCashFlowOcorrencia resultado{
      TCashFlowOcorrencia::Tipo::MoedasDevolvidas, reserva.referencia, reserva.devido, {}, {}};
  std::int64_t pagas = 0;
  if (reserva.quantidade > 0) {
    try {
      PagarMoedas(reserva.quantidade, pagas);
    } catch (const std::exception& e) {
      resultado.falha = ExceptionMessage(e);
    }
  }
  resultado.pago = reserva.menorValor * pagas;
  const TMoney reservado = reserva.menorValor * reserva.quantidade;
  std::lock_guard<std::mutex> lock(mutex_);
  // A new session has its own bookkeeping: this payback settles only its own.
  if (reserva.foraDasSessoes || reserva.sessao != sessao_) return resultado;
  valorLiberado_ += resultado.pago;
  if (reserva.aposTroco) {
    aDevolver_ += reservado - resultado.pago;  // not paid, still owed
  } else {
    emDevolucao_ -= reservado;
  }
  return resultado;
}

void TNV31DeviceCashFlowBase::DevolverReportando(const Reserva& reserva) {
  if (reserva.devido <= TMoney()) return;
  Relatar(Devolver(reserva));
}

TCashFlowOcorrencia TNV31DeviceCashFlowBase::CancelarRecebimento(TMoney menorValor) {
  Fechar(&menorValor);
  Reserva reserva;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reserva = ReservarRecebidoLocked();
  }
  return Devolver(reserva);
}
