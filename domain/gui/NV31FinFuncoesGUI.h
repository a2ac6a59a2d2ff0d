#pragma once

#include <QString>
#include <QtGlobal>

#include "domain/NV31FinFuncoes.h"

/// The finance routines of a program with a screen (the kiosk): the register operations of
/// TNV31FinFuncoes, and the opening of the operator's register through its form, asked for or
/// done without asking.
class TNV31FinFuncoesGUI : public TNV31FinFuncoes {
 public:
  /// Asks whether to open the operator's register now; on Yes, opens it in the dialog under the
  /// general register in use. OperadorCaixaID := the register saved, or empty.
  void PerguntarAberturaCaixa(QString& OperadorCaixaID);
  /// Opens an operator register for the logged-in user under the general register in use (opened
  /// when there is none) with the given value, without showing anything. OperadorCaixaID := its ID.
  /// Raises with the reason when it cannot: the terminal must not take payments without one.
  void AbrirCaixaOperadorAutomatico(QString& OperadorCaixaID, qint64 UsuarioID, double ValorAbertura);
};
