/*
 * Encodes the adapter's command bytes and decodes its reply lines through a fixed table of exact
 * texts, built once.
 */
#include "kiosk/cashflow/MdbWaferLife.h"

#include <QHash>

namespace mdb {
namespace {

QByteArray Bytes(std::initializer_list<quint8> bytes) {
  QByteArray out;
  for (const quint8 b : bytes) out.append(static_cast<char>(b));
  return out;
}

// Two upper-case hex digits, zero-padded, because the table keys must equal the received text
// exactly: 0xA1 gives "A1".
QString Hex(int byte) { return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper(); }

// The coin changer numbers coin types A to E as 0, 2, 8, 6 and 4.
constexpr int kTipoMoeda[5] = {0x0, 0x2, 0x8, 0x6, 0x4};

/// Every answer that carries a value, by its exact text.
QHash<QString, TCashFlowValor> MontarTabela() {
  using namespace cashflow_dispositivo;
  using namespace cashflow_destino;
  using namespace cashflow_tipo;
  QHash<QString, TCashFlowValor> tabela;
  for (int i = 0; i < 5; ++i) {
    // For i = 1 (type B), the keys are "30 81 09", "30 A2 09", "30 91 09", "08 52" and "08 42";
    // Valor is left empty.
    tabela.insert("30 " + Hex(0x80 + i) + " 09", {kNoteiro, i, kCaixa, kNotaEmpilhada, {}});
    // Returned notes are reported as A1 to A5 (not A0 to A4).
    tabela.insert("30 " + Hex(0xA1 + i) + " 09", {kNoteiro, i, kNenhum, kNotaDevolvida, {}});
    tabela.insert("30 " + Hex(0x90 + i) + " 09", {kNoteiro, i, kNenhum, kNotaEmEscrow, {}});
    tabela.insert("08 " + Hex(0x50 + kTipoMoeda[i]), {kMoedeiro, i, kTubos, kMoeda, {}});
    tabela.insert("08 " + Hex(0x40 + kTipoMoeda[i]), {kMoedeiro, i, kCaixa, kMoeda, {}});
  }
  return tabela;
}

}  // namespace

QByteArray ResetMoedeiro() { return Bytes({0x08}); }
QByteArray TiposMoeda(bool aceitar) {
  return aceitar ? Bytes({0x0C, 0xFF, 0xFF, 0xFF, 0xFF}) : Bytes({0x0C, 0x00, 0x00, 0x00, 0x00});
}
QByteArray PagarMoedas(quint8 quantidade) { return Bytes({0x0F, 0x02, quantidade}); }
QByteArray ResetNoteiro() { return Bytes({0x06}); }
QByteArray TiposNota(bool aceitar) {
  return aceitar ? Bytes({0x34, 0x00, 0x1F, 0x00, 0x1F}) : Bytes({0x34, 0x00, 0x00, 0x00, 0x00});
}
QByteArray Escrow(bool empilhar) { return Bytes({0x35, static_cast<quint8>(empilhar ? 0x01 : 0x00)}); }

TResposta LerResposta(const QString& recebida) {
  // A function-local static, built on the first call and shared by every later call.
  static const QHash<QString, TCashFlowValor> kTabela = MontarTabela();
  QString linha = recebida;
  // "08 52 07" is cut to "08 52", so it matches type B's tube key.
  if (linha.size() == 8 && linha.startsWith(QLatin1String("08"))) linha.truncate(5);
  // The idle answer carries no value, so it is not in the table.
  if (linha == QLatin1String("30 09")) return {TResposta::Tipo::NoteiroOcioso, {}};
  const auto valor = kTabela.constFind(linha);
  // Any other text, including different spacing or case, is Desconhecida.
  if (valor == kTabela.constEnd()) return {};
  return {TResposta::Tipo::Valor, *valor};
}

}  // namespace mdb
