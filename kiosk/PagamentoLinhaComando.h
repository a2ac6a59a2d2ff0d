#pragma once

#include <QString>
#include <QStringList>

class TZVR_Main;

/// Paying a looked-up ticket from the command line, with nobody at the screen (the demonstration):
/// the payment button of a choice is pressed and the payment runs as at the kiosk.
namespace pagamento_linha_comando {

/// The choices, as given on the command line.
const QStringList& Formas();

/// Exit codes of a payment from the command line.
enum Resultado { kPago = 0, kNaoPago = 4 };

/// Presses the button of `forma` ("debito", "credito", "pix", "dinheiro" or "teste") on the payment
/// page `principal` shows, and prints on standard output each message the kiosk shows ("MENSAGEM ..."),
/// "AGUARDANDO DINHEIRO <valor>" once the cash acceptor takes money, and, when the exit was recorded,
/// the receipt as printed ("RECIBO" and its lines; the text model's only). A card menu or field that
/// nobody can answer is cancelled, a message waiting for OK is acknowledged; cash not paid within
/// `esperaDinheiroSegundos` is given back.
/// Answers kPago when the exit was recorded, kNaoPago otherwise.
int Pagar(TZVR_Main& principal, const QString& forma, int esperaDinheiroSegundos);

}  // namespace pagamento_linha_comando
