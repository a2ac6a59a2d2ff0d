#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <variant>

#include "platform/Money.h"
#include "platform/tef/TefTipos.h"

// The script of the simulated payment network: the dialogue it plays with the kiosk, one step a line.
//
//   # a comment; blank lines are skipped
//   [start]                         played once by Inicializar: transactions left pending
//   pending nsu=000120 amount=8.00 acquirer=REDE
//   [crt]                           played by a payment (CRT)
//   message text="INSIRA O CARTAO" to=client ms=-1
//   menu title="TIPO" options="1 - A VISTA|2 - PARCELADO" selected=0
//   field title="CPF" type=numeric min=11 max=11 mask="@@@.@@@.@@@-@@" initial="" hidden=0
//   pinpad op=pin
//   wait seconds=2
//   voucher copy=client text="VALOR: R$ {AMOUNT}"
//   approve nsu=000123 auth=A1B2C3 operator-text="" client-text="APROVADA" refuse-confirm=0 refuse-undo=0
//   [adm]                           played by the administrative functions (ADM)
//   voucher copy=merchant text="RELATORIO"
//   approve
//
// Each line is a step word and `key=value` fields (TTefLinha: values with blanks in double quotes,
// \r \n \" \\ inside them). Words and section names are case-insensitive; keys are not.
//
// Steps of [crt] and [adm], played in order:
//   message  text (empty clears the screen), to = operator | client | all (all), ms (-1: shown
//            without waiting; 0 or more: shown in a dialog for that long)
//   menu     options: the choices separated by "|" (empty: no choices), title, selected (0): the
//            kiosk chooses; a cancelled menu cancels the transaction
//   field    title, type = display | numeric | alpha | alphanumeric | free (free), min, max (0: no
//            limit), mask, initial, hidden (0 | 1): the kiosk captures a value; a cancel cancels the
//            transaction; an answer outside min..max is asked again, three times at most
//   pinpad   op = card | pin | remove-card | confirm: the pin pad waits; the kiosk may cancel
//   wait     seconds (0 to 86400): the network takes that long to answer (the component gives up
//            after its EsperaSTS seconds); the kiosk may interrupt the wait, which cancels
//   voucher  copy = client | merchant | client-reduced, text: one line of that copy of the voucher;
//            {AMOUNT}, {NSU}, {AUTH} and {ACQUIRER} stand for the transaction's values
//   approve  nsu, auth, operator-text, client-text, refuse-confirm, refuse-undo (all optional): the
//            transaction is approved; the network refuses its first `refuse-confirm` (0)
//            confirmations and its first `refuse-undo` (0) undoings (it stays pending)
//   decline  text ("TRANSACAO NEGADA"): the network declines it
//   error    text: the network fails (the component raises ETef with the text)
// Every [crt] and [adm] section ends with exactly one of approve, decline and error, as its last step.
// Steps of [start]:
//   pending  nsu, amount ("8.00"; 0 for an administrative one), acquirer: a transaction an earlier run
//            left unconfirmed
//
// A script may hold several sections of one kind: each operation plays the next one, and the last
// one again once all were played.

namespace TefPasso {
struct Mensagem {
  QString texto;
  TTefTerminal terminal = TTefTerminal::tmTodas;
  int ms = -1;
};
struct Menu {
  QString titulo;
  QStringList opcoes;
  int selecionado = 0;
};
struct Campo {
  TTefDefinicaoCampo definicao;
};
struct PinPad {
  TTefOperacaoPinPad operacao = TTefOperacaoPinPad::ppLeituraCartao;
};
struct Espera {
  int segundos = 0;
};
struct Via {
  TTefVia via = TTefVia::Cliente;
  QString linha;
};
struct Aprovar {
  QString nsu;
  QString autorizacao;
  QString textoOperador;
  QString textoCliente;
  int confirmacoesRecusadas = 0;
  int desfazimentosRecusados = 0;
};
struct Negar {
  QString texto;
};
struct Erro {
  QString texto;
};
struct Pendente {
  QString nsu;
  TMoney valor;
  QString rede;
};
}  // namespace TefPasso

using TTefPasso = std::variant<TefPasso::Mensagem, TefPasso::Menu, TefPasso::Campo, TefPasso::PinPad, TefPasso::Espera,
                               TefPasso::Via, TefPasso::Aprovar, TefPasso::Negar, TefPasso::Erro, TefPasso::Pendente>;

enum class TTefSecaoTipo { Inicio, CRT, ADM };

struct TTefSecao {
  TTefSecaoTipo tipo = TTefSecaoTipo::CRT;
  int linha = 0;  ///< the line of its header
  QList<TTefPasso> passos;
};

/// A script of the simulated network, read and checked whole before it is played.
class TTefRoteiro {
 public:
  /// Reads the file. Throws ETef "Roteiro do TEF simulado "<file>", linha <n>: <reason>" for the first
  /// bad line, or without a line when the file cannot be read.
  static TTefRoteiro Ler(const QString& arquivo);
  /// Reads a script's text; `nome` names it in the errors.
  static TTefRoteiro Interpretar(const QString& texto, const QString& nome);

  const QString& Nome() const { return nome_; }
  /// The sections of one kind, in the order of the file.
  QList<TTefSecao> Secoes(TTefSecaoTipo tipo) const;

 private:
  QString nome_;
  QList<TTefSecao> secoes_;
};
