/*
 * Keeps, per fault kind, when its last row went out and what was held back since, in one map under
 * one mutex; Registrar, Liberado and Descarregar decide under the lock, but every write runs after
 * the lock is released, so a slow writer never holds up other reporters.
 */
#include "framework/LogLimitado.h"

#include <vector>

TZVRLogLimitado::TZVRLogLimitado(TClock::Nominal intervalo, AgoraFn agora)
    : intervalo_(intervalo), agora_(std::move(agora)) {}

bool TZVRLogLimitado::Vencido(const Tipo& tipo) const {
  if (!tipo.escrito) return true;
  // Elapsed real time is divided by TClock::Scale() before the nominal comparison: with a Scale()
  // of 2, 20000 real ms count as 10000 nominal, just enough for a 10000 ms interval.
  const auto real = std::chrono::duration<double, std::milli>(agora_() - tipo.ultimaEscrita).count();
  return real / TClock::Scale() >= static_cast<double>(intervalo_.count());
}

QString TZVRLogLimitado::ComContagem(const QString& texto, qint64 retidas) {
  if (retidas <= 0) return texto;
  return texto + QStringLiteral(" (mais %1 ocorrências não registradas)").arg(retidas);
}

void TZVRLogLimitado::Registrar(const QString& tipo, const QString& texto, const EscreverFn& escrever) {
  qint64 retidas = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unseen kind gets a fresh entry with escrito false, so its first fault is always written.
    Tipo& t = tipos_[tipo];
    if (!Vencido(t)) {
      ++t.retidas;
      t.ultimoTexto = texto;
      // The latest writer is kept so that Descarregar can write the held-back row later.
      t.escrever = escrever;
      return;
    }
    retidas = t.retidas;
    // A new interval starts now, with no faults held back.
    t = Tipo{agora_(), true, 0, {}, {}};
  }
  escrever(ComContagem(texto, retidas));
}

bool TZVRLogLimitado::Liberado(const QString& tipo) {
  std::lock_guard<std::mutex> lock(mutex_);
  Tipo& t = tipos_[tipo];
  if (!Vencido(t)) return false;
  t.ultimaEscrita = agora_();
  t.escrito = true;
  return true;
}

void TZVRLogLimitado::Descarregar(bool tudo) {
  struct Linha {
    QString texto;
    EscreverFn escrever;
  };
  std::vector<Linha> linhas;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [nome, t] : tipos_) {
      if (t.retidas == 0 || (!tudo && !Vencido(t))) continue;
      // The last fault held back is written; the count is of those before it.
      linhas.push_back({ComContagem(t.ultimoTexto, t.retidas - 1), std::move(t.escrever)});
      t = Tipo{agora_(), true, 0, {}, {}};
    }
  }
  // These writes run outside the lock.
  for (const Linha& l : linhas) l.escrever(l.texto);
}
