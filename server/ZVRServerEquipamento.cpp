#include "server/ZVRServerEquipamento.h"

#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"
#include "platform/Exception.h"
#include "platform/sql/SqlQuery.h"

namespace {
QString MessageOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return ExceptionMessage(e);
  } catch (...) {
    return QStringLiteral("exceção desconhecida");
  }
}
}  // namespace

TZVRServerEquipamento::TZVRServerEquipamento(TZVRDriverRegistry& drivers) : FDrivers(drivers) {}

TZVRServerEquipamento::~TZVRServerEquipamento() {
  Terminate();
  WaitFor();
  PararEquipamentos();
}

void TZVRServerEquipamento::Execute() {
  TBRX_Thread::Execute();
  PararEquipamentos();
}

void TZVRServerEquipamento::Processar() {
  try {
    CarregarEquipamentos();
  } catch (...) {
    // The device query failed (database away): the workers already running go on and the devices
    // are read again at the next pass.
    App()->GravarLog("Falha ao carregar equipamentos: " + MessageOf(std::current_exception()));
  }
  ++passagens_;
  Sleep(FIntervalo);
}

void TZVRServerEquipamento::CarregarEquipamentos() {
  // The query owns its transaction; both go on every path.
  std::unique_ptr<TSQLQuery> query = App()->Conexao->NewQuery(kSQLEquipamentos);
  query->Open();
  for (query->First(); !query->Eof() && !Terminated(); query->Next()) {
    const qint64 id = query->FieldByName("ID").AsLargeInt();
    if (TemEquipamento(id)) continue;
    const qint32 modelo = query->FieldByName("ACS_EQUIPMODELO_ID").AsInteger();
    const std::optional<TZVRDriverRegistry::TDriver> driver = FDrivers.Procurar(modelo);
    if (!driver) continue;  // no driver for the model: looked at again at the next pass
    const QString descricao = query->FieldByName("DE_EQUIPAMENTO").AsString();
    const bool debug = query->FieldByName("FL_DEBUG").AsBoolean();
    try {
      TBRX_ThreadPtr<TZVREquipService> worker = CriarEquipamento(*driver, id, descricao, modelo, debug);
      std::lock_guard<std::mutex> lock(mutex_);
      FEquipamentos.push_back(std::move(worker));
    } catch (...) {
      // One device that cannot start (its connection, its parameters) does not keep the others
      // from starting; it has no worker, so the next pass tries it again.
      App()->GravarLog("Falha ao iniciar serviço equipamento " + descricao + ": " +
                       MessageOf(std::current_exception()));
    }
  }
  query->Close();
}

TBRX_ThreadPtr<TZVREquipService> TZVRServerEquipamento::CriarEquipamento(const TZVRDriverRegistry::TDriver& driver,
                                                                         qint64 id, const QString& descricao,
                                                                         qint32 modelo, bool debug) {
  TBRX_ThreadPtr<TZVREquipService> worker = driver.Criar();
  if (!worker) throw Exception("O driver " + driver.NomeClasse + " não criou o serviço");
  worker->SetID(id);
  worker->FDescricao = descricao;
  worker->FModelo = modelo;
  worker->FDebug = debug;
  worker->CarregarParametros();
  if (worker->Suspended()) worker->Start();
  return worker;
}

bool TZVRServerEquipamento::TemEquipamento(qint64 id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& worker : FEquipamentos)
    if (worker->ID() == id) return true;
  return false;
}

std::vector<qint64> TZVRServerEquipamento::Equipamentos() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<qint64> ids;
  for (const auto& worker : FEquipamentos) ids.push_back(worker->ID());
  return ids;
}

void TZVRServerEquipamento::PararEquipamentos() {
  std::vector<TBRX_ThreadPtr<TZVREquipService>> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workers.swap(FEquipamentos);
  }
  // Tell them all first, so they wind down together; then each is joined as it is released.
  for (auto& worker : workers) worker->Terminate();
  workers.clear();
}
