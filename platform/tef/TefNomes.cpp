/*
 * Maps the component's enums to the lowercase English words of scripts and journal, one constexpr
 * table per kind. Nome turns a value into its word and DoNome turns a word into its value,
 * ignoring case. Nomes lists the words in table order for the "use one of" messages. A value
 * missing from its table gives an empty name, and an unknown word gives nullopt. Via and data type
 * are only read by name; terminal and pin-pad operation go both ways.
 */
#include "platform/tef/TefNomes.h"

#include <array>
#include <utility>

namespace {

template <typename E, size_t N>
using Tabela = std::array<std::pair<E, const char*>, N>;

constexpr Tabela<TTefTerminal, 3> kTerminais{{
    {TTefTerminal::tmOperador, "operator"},
    {TTefTerminal::tmCliente, "client"},
    {TTefTerminal::tmTodas, "all"},
}};

constexpr Tabela<TTefOperacaoPinPad, 4> kPinPad{{
    {TTefOperacaoPinPad::ppLeituraCartao, "card"},
    {TTefOperacaoPinPad::ppDigitacaoSenha, "pin"},
    {TTefOperacaoPinPad::ppRemocaoCartao, "remove-card"},
    {TTefOperacaoPinPad::ppConfirmacaoDados, "confirm"},
}};

constexpr Tabela<TTefVia, 3> kVias{{
    {TTefVia::Cliente, "client"},
    {TTefVia::Estabelecimento, "merchant"},
    {TTefVia::ClienteReduzida, "client-reduced"},
}};

// Keyed by int because the TefTipoDado constants are ints, not an enum class.
constexpr Tabela<int, 5> kTiposDado{{
    {TefTipoDado::tdVisualizacao, "display"},
    {TefTipoDado::tdNumerico, "numeric"},
    {TefTipoDado::tdAlfabetico, "alpha"},
    {TefTipoDado::tdAlfanumerico, "alphanumeric"},
    {TefTipoDado::tdLivre, "free"},
}};

template <typename E, size_t N>
QString Nome(const Tabela<E, N>& tabela, E valor) {
  // Linear search over a few entries; the first match wins.
  for (const auto& [v, nome] : tabela)
    if (v == valor) return QString::fromLatin1(nome);
  return {};
}

template <typename E, size_t N>
std::optional<E> DoNome(const Tabela<E, N>& tabela, const QString& nome) {
  // Case is ignored, so "PIN", "Pin" and "pin" all give ppDigitacaoSenha.
  for (const auto& [v, n] : tabela)
    if (nome.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return v;
  return std::nullopt;
}

template <typename E, size_t N>
QStringList Nomes(const Tabela<E, N>& tabela) {
  QStringList nomes;
  for (const auto& entrada : tabela) nomes << QString::fromLatin1(entrada.second);
  return nomes;
}

}  // namespace

// The manager has no table: gpPayGoWeb is "PAYGOWEB" and every other value is "NENHUM".
QString TefNome(TTefGerenciador gp) {
  return gp == TTefGerenciador::gpPayGoWeb ? QStringLiteral("PAYGOWEB") : QStringLiteral("NENHUM");
}
QString TefNome(TTefTerminal terminal) { return Nome(kTerminais, terminal); }
QString TefNome(TTefOperacaoPinPad operacao) { return Nome(kPinPad, operacao); }

std::optional<TTefTerminal> TefTerminalDoNome(const QString& nome) { return DoNome(kTerminais, nome); }
std::optional<TTefOperacaoPinPad> TefPinPadDoNome(const QString& nome) { return DoNome(kPinPad, nome); }
std::optional<TTefVia> TefViaDoNome(const QString& nome) { return DoNome(kVias, nome); }
std::optional<int> TefTipoDadoDoNome(const QString& nome) { return DoNome(kTiposDado, nome); }

QStringList TefNomesTerminal() { return Nomes(kTerminais); }
QStringList TefNomesPinPad() { return Nomes(kPinPad); }
QStringList TefNomesVia() { return Nomes(kVias); }
QStringList TefNomesTipoDado() { return Nomes(kTiposDado); }
