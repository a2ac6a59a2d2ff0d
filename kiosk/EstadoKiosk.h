#pragma once

/// The kiosk's operating states (the main form's `Estado`); 4, 5 and 8 are not used.
namespace estado_kiosk {
/// The automatic opening of the operator cash register failed.
constexpr int kSemCaixa = 0;
/// Idle, waiting for a touch or a ticket.
constexpr int kOcioso = 1;
constexpr int kLendoTicket = 2;
/// Ticket looked up; the payment page.
constexpr int kFormaPagamento = 3;
constexpr int kPagamentoRecusado = 6;
/// Card-payment terminal dialogue or administrative functions.
constexpr int kDialogoCartao = 7;
constexpr int kOperacaoFinalizada = 9;
/// No database.
constexpr int kSemBanco = 10;

/// The states in which the kiosk takes no ticket until a restart.
constexpr bool Inoperante(int estado) { return estado == kSemCaixa || estado == kSemBanco; }
/// The states in which typed characters and Enter make up and look up a ticket number.
constexpr bool AceitaTicket(int estado) { return estado == kOcioso || estado == kLendoTicket; }
}  // namespace estado_kiosk
