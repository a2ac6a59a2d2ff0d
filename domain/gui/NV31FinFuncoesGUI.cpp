/*
 * Links the finance routines to the operator register form. Both paths find the open general
 * register with GetCaixaAberto and hand it to the form, one after a confirmation dialog and the
 * other without asking.
 */
#include "domain/gui/NV31FinFuncoesGUI.h"

#include "domain/gui/ZVRGUICadCaixaOperador.h"
#include "framework/gui/BRXMensagens.h"

void TNV31FinFuncoesGUI::PerguntarAberturaCaixa(QString& OperadorCaixaID) {
  OperadorCaixaID.clear();
  if (MessageDlg(QStringLiteral("Abertura de Caixa"),
                 QStringLiteral("É necessário fazer a abertura do caixa.\rDeseja fazer agora?"), TMsgDlgType::mtWarning,
                 mbYes | mbNo) != mrYes)
    return;
  QString caixaID;
  GetCaixaAberto(caixaID);
  AbrirCaixaOperador(OperadorCaixaID, caixaID);
}

// The user ID is not used; the form's new record takes the current user.
void TNV31FinFuncoesGUI::AbrirCaixaOperadorAutomatico(QString& OperadorCaixaID, qint64, double ValorAbertura) {
  QString caixaID;
  GetCaixaAberto(caixaID);
  ::AbrirCaixaOperadorAutomatico(OperadorCaixaID, caixaID, ValorAbertura);
}
