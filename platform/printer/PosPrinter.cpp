/*
 * Picks the renderer by model and sends its bytes to the current device. Every output call first
 * checks that the device is open. Imprimir renders the whole text once and writes it for each
 * copy. Changing model or device first closes the old device, so the next Ativar opens the new
 * setting.
 */
#include "platform/printer/PosPrinter.h"

#include <array>

#include "platform/Exception.h"
#include "platform/printer/PosEscPos.h"
#include "platform/printer/PosPorta.h"
#include "platform/printer/PosTextLayout.h"

namespace {

// Index order matches the enum values, and the conversions below rely on it.
constexpr std::array<const char*, 13> kNomesModelo = {
    "ppTexto",     "ppEscPosEpson", "ppEscBematech", "ppEscDaruma",   "ppEscVox",    "ppEscDiebold", "ppEscEpsonP2",
    "ppCustomPos", "ppEscPosStar",  "ppEscZJiang",   "ppEscGPrinter", "ppEscDatecs", "ppExterno",
};

}  // namespace

TPosPrinterModelo PosPrinterModeloDoNome(const QString& nome) {
  for (size_t i = 0; i < kNomesModelo.size(); ++i)
    if (nome == QLatin1String(kNomesModelo[i])) return static_cast<TPosPrinterModelo>(i);
  return TPosPrinterModelo::ppTexto;
}

QString PosPrinterNomeDoModelo(TPosPrinterModelo modelo) {
  const auto i = static_cast<size_t>(modelo);
  // A value outside the enum gives an empty name.
  return i < kNomesModelo.size() ? QString::fromLatin1(kNomesModelo[i]) : QString();
}

// The device is never null: it starts as a port with an empty path, which Ativar rejects until a
// port is set.
TPosPrinter::TPosPrinter() : dispositivo_(std::make_shared<TPosPorta>(QString())) {}
TPosPrinter::~TPosPrinter() { Desativar(); }

void TPosPrinter::SetModelo(TPosPrinterModelo modelo) {
  if (modelo == modelo_) return;
  Desativar();
  modelo_ = modelo;
}

void TPosPrinter::SetPorta(const QString& porta) {
  // A device of another type that has the same name is still replaced by a port.
  if (porta == Porta() && dynamic_cast<const TPosPorta*>(dispositivo_.get()) != nullptr) return;
  SetDispositivo(std::make_shared<TPosPorta>(porta));
}

void TPosPrinter::SetDispositivo(std::shared_ptr<TPosDispositivo> dispositivo) {
  if (dispositivo == dispositivo_) return;
  Desativar();
  dispositivo_ = dispositivo ? std::move(dispositivo) : std::make_shared<TPosPorta>(QString());
}

void TPosPrinter::SetColunasFonteNormal(int colunas) {
  if (colunas < 1) throw Exception(QStringLiteral("Número de colunas da impressora inválido: %1").arg(colunas));
  colunas_ = colunas;
}

bool TPosPrinter::Ativo() const { return dispositivo_->Aberto(); }

void TPosPrinter::Ativar() { dispositivo_->Abrir(); }

void TPosPrinter::Desativar() { dispositivo_->Fechar(); }

void TPosPrinter::ExigirAtivo() const {
  if (!Ativo()) throw Exception(QStringLiteral("Impressora não está ativa."));
}

void TPosPrinter::Enviar(const QByteArray& bytes) {
  ExigirAtivo();
  if (!bytes.isEmpty()) dispositivo_->Escrever(bytes);
}

void TPosPrinter::Imprimir(const QString& texto, bool pulaLinha, bool decodificarTags, bool codificarPagina,
                           int copias) {
  ExigirAtivo();
  // Aggregate order of TPosLayout: Colunas, DecodificarTags, CodificarPagina.
  const TPosLayout layout{colunas_, decodificarTags, codificarPagina};
  QByteArray bytes;
  if (ModeloTexto()) {
    bytes = PosRenderTexto(texto, layout).toUtf8();
    if (pulaLinha) bytes += '\n';
  } else {
    bytes = PosRenderEscPos(texto, layout);
    if (pulaLinha) bytes += EscPos::LF;
  }
  // Each copy re-checks that the printer is active and writes the same bytes, so a refusal stops
  // the remaining copies.
  for (int i = 0; i < copias; ++i) Enviar(bytes);
}

void TPosPrinter::PularLinhas(int numLinhas) {
  ExigirAtivo();
  // A newline byte is LF in both models.
  if (numLinhas > 0) Enviar(QByteArray(numLinhas, '\n'));
}

void TPosPrinter::CortarPapel(bool parcial) {
  ExigirAtivo();
  // The activity check comes first, so an inactive text-model printer still raises.
  if (!ModeloTexto()) Enviar(PosEscPosCorte(parcial));
}

void TPosPrinter::AbrirGaveta(int gaveta) {
  // Inactivity is reported before an invalid drawer number.
  ExigirAtivo();
  const QByteArray bytes = PosEscPosGaveta(gaveta);  // validates the drawer number in every model
  if (!ModeloTexto()) Enviar(bytes);
}
