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

std::uint64_t TNV31DeviceCashFlowBase::Sessao() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sessao_;
}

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
  std::optional<TCashFlowOcorrencia> desistencia;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (recolhendo_) {
      // A stacking the last session left unreported is neither dropped nor taken over: it is given
      // up now, as its time limit would give it up, and settled as a given-up note.
      desistencia = DesistirRecolhaLocked();
      nota = Nota::Devolver;
    } else if (valorEscrow_ > TMoney()) {
      // A note the last session could not hand back is not this session's money.
      nota = Nota::Devolver;
    }
    ++sessao_;
    referencia_ = referenciaProxima_;
    valorMoedas_ = valorNotas_ = valorEscrow_ = valorLiberado_ = emDevolucao_ = aDevolver_ = TMoney();
    concluido_ = trocoTomado_ = cancelado_ = recolhaAvulsa_ = false;
    // Open before the devices are switched on: money that comes in at once belongs to the session.
    ativo_ = true;
  }
  TratarNota(nota);
  if (desistencia) Relatar(*desistencia);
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
  std::uint64_t sessao = 0;
  bool recolher = false;
  bool devolverNota = false;
  std::optional<TCashFlowOcorrencia> ocorrencia;
  // Money given back is decided and set aside in this one step, against the session it came in for:
  // a session opened during the hand-overs below neither zeroes it nor lends it its ticket.
  std::optional<Reserva> devolucao;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sessao = sessao_;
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
          if (aposConclusao) ocorrencia = OcorrenciaLocked(TCashFlowOcorrencia::Tipo::NotaDevolvida, valor.Valor);
          break;
        case kNotaEmpilhada:
          dinheiro = EmpilhadaLocked(valor.Valor, ocorrencia, devolucao);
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
      devolucao = ReservarRecebidoLocked();
    } else if (dinheiro && aposConclusao && !trocoTomado_) {
      ocorrencia = OcorrenciaLocked(TCashFlowOcorrencia::Tipo::NoTroco, valor.Valor);
    } else if (dinheiro && aposConclusao) {
      aDevolver_ += valor.Valor;
      devolucao = ReservarAposTrocoLocked();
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
    // Checked on the GUI thread, where sessions are abandoned and opened: a payment given up
    // meanwhile (its money already going back) completes nothing.
    Synchronize([this, sessao] {
      if (ConclusaoEmVigor(sessao)) OnPagamentoConcluido();
    });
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
  if (devolucao) DevolverReportando(*devolucao);
}

bool TNV31DeviceCashFlowBase::EmpilhadaLocked(TMoney valor, std::optional<TCashFlowOcorrencia>& ocorrencia,
                                              std::optional<Reserva>& devolucao) {
  if (recolhendo_) {
    // The note the session sent to the stacker.
    valorNotas_ += valor;
    valorEscrow_ = Menos(valorEscrow_, valor);
    recolhendo_ = false;
    return true;
  }
  if (notaAbandonada_ > TMoney()) {
    // The note whose stacking was given up, stacked after all: no session's money, it goes back in
    // coins to the ticket it was offered for.
    devolucao = ReservarNotaAbandonadaLocked(valor);
    return false;
  }
  if (recolhaAvulsa_ && TClock::NominalSince(recolhaAvulsaEm_) < kPrazoNotaRecolhida) {
    // Stacked by a command the kiosk sent itself (start-up, cash test page): no payment's money.
    recolhaAvulsa_ = false;
    valorNotas_ += valor;
    valorEscrow_ = Menos(valorEscrow_, valor);
    return true;
  }
  // The validator stacks only on a stack command: a report no command waits for is no money.
  ocorrencia = OcorrenciaLocked(TCashFlowOcorrencia::Tipo::NotaNaoSolicitada, valor);
  return false;
}

bool TNV31DeviceCashFlowBase::ConclusaoEmVigor(std::uint64_t sessao) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sessao == sessao_ && !cancelado_;
}

TCashFlowOcorrencia TNV31DeviceCashFlowBase::OcorrenciaLocked(TCashFlowOcorrencia::Tipo tipo, TMoney valor) const {
  TCashFlowOcorrencia o;
  o.tipo = tipo;
  o.referencia = referencia_;
  o.valor = valor;
  o.sessao = sessao_;
  return o;
}

TCashFlowOcorrencia TNV31DeviceCashFlowBase::DesistirRecolhaLocked() {
  // Money not seen is not money received.
  recolhendo_ = false;
  TCashFlowOcorrencia ocorrencia = OcorrenciaLocked(TCashFlowOcorrencia::Tipo::NotaNaoConfirmada, valorEscrow_);
  notaAbandonada_ = valorEscrow_;
  referenciaAbandonada_ = referencia_;
  sessaoAbandonada_ = sessao_;
  valorEscrow_ = TMoney();
  return ocorrencia;
}

bool TNV31DeviceCashFlowBase::RecolhaVencidaLocked() const {
  return recolhendo_ && TClock::NominalSince(recolhidaEm_) >= kPrazoNotaRecolhida;
}

bool TNV31DeviceCashFlowBase::NotaRecolhidaVencida() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return RecolhaVencidaLocked();
}

void TNV31DeviceCashFlowBase::VerificarNotaRecolhida() {
  TCashFlowOcorrencia ocorrencia;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!RecolhaVencidaLocked()) return;
    ocorrencia = DesistirRecolhaLocked();
  }
  // Still in escrow, the note goes back to the customer; stacked after all, its late report is
  // money reported outside the session.
  Comandar(&TNV31DeviceCashFlowBase::RetornarNota);
  Relatar(ocorrencia);
}

void TNV31DeviceCashFlowBase::RecolherAvulsa(const std::function<void()>& enviar) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    recolhaAvulsa_ = true;
    recolhaAvulsaEm_ = TClock::Now();
  }
  try {
    enviar();
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    recolhaAvulsa_ = false;
    throw;
  }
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
  Reserva r{sessaoAbandonada_, referenciaAbandonada_, false, valor, menorValorDevolucao_, 0};
  r.foraDasSessoes = true;
  r.quantidade = Moedas(r.devido, r.menorValor);
  notaAbandonada_ = TMoney();
  return r;
}

TCashFlowOcorrencia TNV31DeviceCashFlowBase::Devolver(const Reserva& reserva) {
  TCashFlowOcorrencia resultado;
  resultado.tipo = TCashFlowOcorrencia::Tipo::MoedasDevolvidas;
  resultado.referencia = reserva.referencia;
  resultado.valor = reserva.devido;
  resultado.sessao = reserva.sessao;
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
