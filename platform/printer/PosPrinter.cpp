#include "platform/printer/PosPrinter.h"

#include <QFile>
#include <QFileInfo>
#include <array>

#include "platform/Exception.h"
#include "platform/printer/PosEscPos.h"
#include "platform/printer/PosTextLayout.h"

namespace {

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
  return i < kNomesModelo.size() ? QString::fromLatin1(kNomesModelo[i]) : QString();
}

TPosPrinter::TPosPrinter() = default;
TPosPrinter::~TPosPrinter() = default;

void TPosPrinter::SetModelo(TPosPrinterModelo modelo) {
  if (modelo == modelo_) return;
  Desativar();
  modelo_ = modelo;
}

void TPosPrinter::SetPorta(const QString& porta) {
  if (porta == porta_) return;
  Desativar();
  porta_ = porta;
}

void TPosPrinter::SetColunasFonteNormal(int colunas) {
  if (colunas < 1) throw Exception(QStringLiteral("Número de colunas da impressora inválido: %1").arg(colunas));
  colunas_ = colunas;
}

bool TPosPrinter::Ativo() const { return arquivo_ != nullptr; }

void TPosPrinter::Ativar() {
  if (Ativo()) return;
  if (porta_.trimmed().isEmpty()) throw Exception(QStringLiteral("Porta da impressora não informada."));
  auto arquivo = std::make_unique<QFile>(porta_);
  // A file gets the bytes appended; a device (printer, serial line) takes them as a stream and must exist:
  // a missing one below /dev fails rather than become a new plain file there.
  QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
  const QFileInfo info(porta_);
  const bool dispositivo = info.exists() ? !info.isFile() && !info.isDir() : porta_.startsWith(QLatin1String("/dev/"));
  mode |= dispositivo ? QIODevice::ExistingOnly : QIODevice::Append;
  if (!arquivo->open(mode))
    throw Exception(
        QStringLiteral("Não foi possível abrir a porta da impressora \"%1\": %2").arg(porta_, arquivo->errorString()));
  arquivo_ = std::move(arquivo);
}

void TPosPrinter::Desativar() { arquivo_.reset(); }

void TPosPrinter::ExigirAtivo() const {
  if (!Ativo()) throw Exception(QStringLiteral("Impressora não está ativa."));
}

void TPosPrinter::Enviar(const QByteArray& bytes) {
  ExigirAtivo();
  if (bytes.isEmpty()) return;
  if (arquivo_->write(bytes) != bytes.size())
    throw Exception(
        QStringLiteral("Erro ao enviar dados à impressora \"%1\": %2").arg(porta_, arquivo_->errorString()));
}

void TPosPrinter::Imprimir(const QString& texto, bool pulaLinha, bool decodificarTags, bool codificarPagina,
                           int copias) {
  ExigirAtivo();
  const TPosLayout layout{colunas_, decodificarTags, codificarPagina};
  QByteArray bytes;
  if (ModeloTexto()) {
    bytes = PosRenderTexto(texto, layout).toUtf8();
    if (pulaLinha) bytes += '\n';
  } else {
    bytes = PosRenderEscPos(texto, layout);
    if (pulaLinha) bytes += EscPos::LF;
  }
  for (int i = 0; i < copias; ++i) Enviar(bytes);
}

void TPosPrinter::PularLinhas(int numLinhas) {
  ExigirAtivo();
  if (numLinhas > 0) Enviar(QByteArray(numLinhas, '\n'));
}

void TPosPrinter::CortarPapel(bool parcial) {
  ExigirAtivo();
  if (!ModeloTexto()) Enviar(PosEscPosCorte(parcial));
}

void TPosPrinter::AbrirGaveta(int gaveta) {
  ExigirAtivo();
  const QByteArray bytes = PosEscPosGaveta(gaveta);  // validates the drawer number in every model
  if (!ModeloTexto()) Enviar(bytes);
}
