/*
 * Throws the shared write failure, naming the device by Nome, with the reason.
 */
#include "platform/printer/PosDispositivo.h"

#include "platform/Exception.h"

void TPosDispositivo::FalhaEnvio(const QString& motivo) const {
  throw Exception(QStringLiteral("Erro ao enviar dados à impressora \"%1\": %2").arg(Nome(), motivo));
}
