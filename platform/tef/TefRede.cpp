/*
 * Picks the network from its kind name, trimmed and compared in upper case, so " simulada " also
 * gives the simulated network, built from its script read at once. PAYGOWEB and any other kind
 * throw ETef.
 */
#include "platform/tef/TefRede.h"

#include "platform/tef/TefRedeSimulada.h"

std::unique_ptr<TTefRede> CriarTefRede(const QString& tipo, const QString& roteiro, const QString& pastaBiblioteca) {
  const QString nome = tipo.trimmed().toUpper();
  if (nome == QLatin1String("SIMULADA")) return std::make_unique<TTefRedeSimulada>(TTefRoteiro::Ler(roteiro));
  if (nome == QLatin1String("PAYGOWEB"))
    throw ETef(QStringLiteral("A biblioteca da rede PayGo Web (pasta \"%1\") não existe nesta plataforma; "
                              "para pagamentos de teste use a rede SIMULADA.")
                   .arg(pastaBiblioteca));
  throw ETef(QStringLiteral("Rede de TEF desconhecida: \"%1\"; use PAYGOWEB ou SIMULADA.").arg(tipo));
}
