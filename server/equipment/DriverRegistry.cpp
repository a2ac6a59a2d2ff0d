/*
 * Keeps the model-to-driver map behind one mutex, held for the whole of each method, so
 * registering and looking up may run on different threads.
 */
#include "server/equipment/DriverRegistry.h"

TZVRDriverRegistry& TZVRDriverRegistry::Instance() {
  static TZVRDriverRegistry registry;
  return registry;
}

void TZVRDriverRegistry::Registrar(std::initializer_list<qint32> modelos, const QString& nomeClasse, Factory criar) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A model listed again, here or in a later call, keeps the last driver given for it.
  for (qint32 modelo : modelos) drivers_[modelo] = TDriver{nomeClasse, criar};
}

void TZVRDriverRegistry::Remover(qint32 modelo) {
  std::lock_guard<std::mutex> lock(mutex_);
  drivers_.erase(modelo);
}

void TZVRDriverRegistry::Limpar() {
  std::lock_guard<std::mutex> lock(mutex_);
  drivers_.clear();
}

std::optional<TZVRDriverRegistry::TDriver> TZVRDriverRegistry::Procurar(qint32 modelo) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = drivers_.find(modelo);
  if (it == drivers_.end()) return std::nullopt;
  return it->second;
}
