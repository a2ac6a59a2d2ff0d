#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/tef/TefTipos.h"

// The words that name the component's kinds in the simulated network's scripts and in the journal
// ("client", "pin", "numeric"), one table per kind.

QString TefNome(TTefGerenciador gp);
QString TefNome(TTefTerminal terminal);
QString TefNome(TTefOperacaoPinPad operacao);

std::optional<TTefTerminal> TefTerminalDoNome(const QString& nome);
std::optional<TTefOperacaoPinPad> TefPinPadDoNome(const QString& nome);
std::optional<TTefVia> TefViaDoNome(const QString& nome);
std::optional<int> TefTipoDadoDoNome(const QString& nome);

/// The names of a kind, for "one of ..." messages.
QStringList TefNomesTerminal();
QStringList TefNomesPinPad();
QStringList TefNomesVia();
QStringList TefNomesTipoDado();
