#pragma once

#include "framework/BRX_ParametroLocal.h"

/// The kiosk terminal's settings in CONFIG.INI: user, payment methods, cash acceptor, barcode, debug mode.
class TZVRParametroLocal : public TBRXParametroLocal {
 public:
  using TBRXParametroLocal::TBRXParametroLocal;

  // [VEVAZAV]
  /// Login of the kiosk user at start-up (USUARIO, default empty).
  QString GetUsuario() const;
  /// Password of that login (SENHAUSUARIO, default empty).
  QString GetSenhaUsuario() const;
  /// Card and PIX payments in use (USATEF, default FALSE).
  bool GetUsaTEF() const;
  bool GetAceitaCartaoCredito() const;
  bool GetAceitaCartaoDebito() const;
  bool GetAceitaPix() const;
  bool GetAceitaDinheiro() const;
  bool GetAceitaDinTeste() const;
  /// Acquirer of credit payments; the credit button shows only when not empty.
  QString GetAdquirenteCartaoCredito() const;
  QString GetAdquirenteCartaoDebito() const;
  QString GetAdquirentePix() const;
  /// Lost-ticket button shown (OPCAOCARTAOPERDIDO, default FALSE).
  bool GetOpcaoCartaoPerdido() const;
  /// Ask the driver before printing the receipt (PERGUNTAIMPRIMIRRECIBO, default FALSE).
  bool GetPerguntaImprimirRecibo() const;

  // [CASHFLOW]
  bool GetUsaCashFlow() const;
  bool GetCashFlowAutoRecolherNota() const;
  bool GetCashFlowAceitaMoeda() const;
  bool GetCashFlowAceitaNota() const;
  /// Value of the coin in which change is paid out (MENORVALOR, default "0").
  TMoney GetMenorValor() const;
  /// Serial port of the cash acceptor (PORTA, default "COM1").
  QString GetPorta() const;
  TMoney GetValorMoedaA() const;
  TMoney GetValorMoedaB() const;
  TMoney GetValorMoedaC() const;
  TMoney GetValorMoedaD() const;
  TMoney GetValorMoedaE() const;
  TMoney GetValorNotaA() const;
  TMoney GetValorNotaB() const;
  TMoney GetValorNotaC() const;
  TMoney GetValorNotaD() const;
  TMoney GetValorNotaE() const;

  // [CODBAR]
  /// Barcode type of the tickets, "EAN13" or "CODE25" (TIPOCODBAR, default "CODE25").
  QString GetTipoCodBar() const;
  /// With TIPOCODBAR "EAN13", a 13-character ticket number loses its check digit (IGUINORADVCODBAR, default TRUE).
  bool GetIgnorarDVCodBar() const;
  /// The receipt prints the ticket's barcode (CODBARRASSAIDA, default TRUE).
  bool GetCodBarrasSaida() const;

  // [USER]
  /// Debug mode (MODODEBUGER, default FALSE).
  bool GetModoDebug() const;

  // [TEF]: the card-payment component's network and the kiosk's identification with it.
  /// The network behind the card-payment back-end: "PAYGOWEB" (the payment network's client library) or
  /// "SIMULADA" (a scripted network for tests and demonstrations) (REDE, default "PAYGOWEB").
  QString GetTefRede() const;
  /// The simulated network's script; a relative path is taken from the application folder
  /// (ROTEIROSIMULADO, default empty).
  QString GetTefRoteiroSimulado() const;
  /// The maker's name the kiosk gives the payment network (SOFTWAREHOUSE, default "NV31 Daruroride").
  QString GetTefSoftwareHouse() const;
  /// The kiosk's 4-digit certification registration with the payment network (REGISTROCERTIFICACAO,
  /// default "0000").
  QString GetTefRegistroCertificacao() const;
};
