/*
 * The base of the device workers: each clones the application's connection, keeps the device's
 * parameters keyed by its ID, and reruns the inherited loop until terminated, logging any
 * exception. Afterwards it runs AoEncerrar and flushes the held-back log lines; the destructor
 * waits for that body before the connection and parameters go.
 */
#include "server/equipment/ZVREquipService.h"

#include <utility>

#include "framework/BRX_App.h"
#include "framework/VekDBConnection.h"
#include "platform/Exception.h"

TZVREquipService::TZVREquipService(std::unique_ptr<TZVREquipParams> params) {
  FConn = App()->Conexao->CloneConnection();
  // With no set given the plain one is used, so FParams is never null for SetID and the queries.
  FParams = params ? std::move(params) : std::make_unique<TZVREquipParams>();
}

TZVREquipService::~TZVREquipService() {
  // The body uses FConn and FParams: it must have ended before they go.
  Terminate();
  WaitFor();
}

void TZVREquipService::SetID(qint64 id) {
  if (id == FID) return;
  FID = id;
  FParams->ACS_EQUIP_ID = id;
}

void TZVREquipService::CarregarParametros() {}

void TZVREquipService::Processar() { FLogLimitado.Descarregar(); }

void TZVREquipService::AoEncerrar() {}

void TZVREquipService::LogDebug(const QString& msg, TVekDBConnection* conn) {
  if (FDebug) App()->GravarLog(msg, conn);
}

void TZVREquipService::RelatarLeiturasDescartadas(TZVRLeiturasDescartadas& descartadas, bool tudo) {
  if (descartadas.quantidade == 0) return;
  // Unless tudo, the rate limit may hold the line back; the tally then keeps growing until a later
  // call.
  if (!tudo && !FLogLimitado.Liberado(QStringLiteral("Leituras descartadas"))) return;
  const TZVRLeiturasDescartadas d = std::exchange(descartadas, TZVRLeiturasDescartadas{});
  // E.g. 12 drops, the oldest after 7200 ms: "12 leituras ... por esperarem mais de 5 s ... (a
  // mais antiga esperou 7.2 s)".
  App()->GravarLog(QStringLiteral("%1 leituras do equipamento %2 descartadas sem resposta, por esperarem mais de %3 s "
                                  "ou não caberem na fila (a mais antiga esperou %4 s)")
                       .arg(d.quantidade)
                       .arg(FDescricao)
                       .arg(TZVRLeiturasDescartadas::kIdadeMaxima.count() / 1000)
                       .arg(QString::number(static_cast<double>(d.maisAntiga.count()) / 1000, 'f', 1)),
                   FConn.get());
}

void TZVREquipService::GravarLogLimitado(const QString& tipo, const QString& msg, TVekDBConnection* conn) {
  FLogLimitado.Registrar(tipo, msg, [conn](const QString& linha) { App()->GravarLog(linha, conn); });
}

void TZVREquipService::Execute() {
  App()->GravarLog("Iniciando serviço equipamento " + FDescricao, FConn.get());
  while (!Terminated()) {
    try {
      // An exception ends only this run of the inherited loop; it is logged and the while starts
      // the loop again.
      TBRX_Thread::Execute();
    } catch (const std::exception& e) {
      App()->GravarLog(ExceptionMessage(e));
    } catch (...) {
      App()->GravarLog(QStringLiteral("Exceção desconhecida"));
    }
  }
  try {
    AoEncerrar();
    // What was held back of the repeated faults is written before the worker goes.
    FLogLimitado.Descarregar(true);
  } catch (const std::exception& e) {
    App()->GravarLog(ExceptionMessage(e));
  } catch (...) {
    App()->GravarLog(QStringLiteral("Exceção desconhecida"));
  }
  App()->GravarLog("Encerrando serviço equipamento " + FDescricao, FConn.get());
}
