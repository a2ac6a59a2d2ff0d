#include "platform/tef/TefDecisoes.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include "platform/tef/TefLinha.h"

namespace {

const QString kPrefixo = QStringLiteral("DecisaoTEF-");
const QString kSufixo = QStringLiteral(".txt");
const QString kPalavra = QStringLiteral("DECISION");
const QString kConfirmar = QStringLiteral("confirm");
const QString kDesfazer = QStringLiteral("undo");
// A decision is one short line; anything longer is not one of ours.
constexpr qint64 kTamanhoMaximo = 4096;

// The decision a file's text holds. Throws ETef saying what is wrong with it.
TTefDecisaoGravada Interpretar(const QByteArray& bytes) {
  const QString texto = QString::fromUtf8(bytes).trimmed();
  if (texto.isEmpty()) throw ETef(QStringLiteral("arquivo vazio"));
  if (texto.contains('\n')) throw ETef(QStringLiteral("mais de uma linha"));
  const TTefLinha linha = TTefLinha::Ler(texto);
  if (linha.Palavra() != kPalavra) throw ETef(QStringLiteral("\"%1\" não é %2").arg(linha.Palavra(), kPalavra));
  TTefDecisaoGravada d;
  d.NSU = linha.Campo("nsu");
  if (d.NSU.isEmpty()) throw ETef(QStringLiteral("sem nsu"));
  const QString decisao = linha.Campo("decision");
  if (decisao != kConfirmar && decisao != kDesfazer)
    throw ETef(QStringLiteral("decisão \"%1\"; esperado %2 ou %3").arg(decisao, kConfirmar, kDesfazer));
  d.Confirmar = decisao == kConfirmar;
  // An administrative transaction has no amount: 0.00.
  if (!TMoney::TryParse(linha.Campo("amount"), d.Valor) || d.Valor < TMoney())
    throw ETef(QStringLiteral("valor \"%1\" inválido").arg(linha.Campo("amount")));
  d.Rede = linha.Campo("acquirer");
  return d;
}

}  // namespace

QString TTefDecisoes::Arquivo(const QString& nsu) const {
  if (pasta_.isEmpty()) return {};
  return QDir(pasta_).filePath(kPrefixo + QString::fromLatin1(QUrl::toPercentEncoding(nsu)) + kSufixo);
}

void TTefDecisoes::Gravar(const TTefResposta& resposta, bool confirmar) const {
  const QString arquivo = Arquivo(resposta.NSU);
  if (arquivo.isEmpty()) return;
  const TTefLinha linha = TTefLinha(kPalavra)
                              .Com("nsu", resposta.NSU)
                              .Com("decision", confirmar ? kConfirmar : kDesfazer)
                              .Com("amount", resposta.ValorTotal.ToDecimalString(2))
                              .Com("acquirer", resposta.Rede);
  QSaveFile file(arquivo);
  // Flushed on its own: commit() takes a write that fails only on its way to the disk (a disk full)
  // for done, and puts an empty file in place of the earlier decision.
  if (!file.open(QIODevice::WriteOnly) || file.write((linha.Texto() + QLatin1Char('\n')).toUtf8()) < 0 ||
      !file.flush() || !file.commit())
    throw ETef(QStringLiteral("Não foi possível gravar a decisão da transação NSU %1 em \"%2\": %3.")
                   .arg(resposta.NSU, arquivo, file.errorString()));
}

void TTefDecisoes::Apagar(const QString& nsu) const {
  const QString arquivo = Arquivo(nsu);
  if (arquivo.isEmpty()) return;
  QFile file(arquivo);
  if (!file.exists() || file.remove()) return;
  throw ETef(QStringLiteral("Não foi possível apagar a decisão gravada \"%1\": %2.").arg(arquivo, file.errorString()));
}

TTefDecisoes::Leitura TTefDecisoes::Ler() const {
  Leitura leitura;
  if (pasta_.isEmpty()) return leitura;
  // Directories too: a name of ours that cannot be read is reported, never skipped in silence.
  const QFileInfoList arquivos = QDir(pasta_).entryInfoList(
      {kPrefixo + '*' + kSufixo}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  for (const QFileInfo& info : arquivos) {
    const QString arquivo = info.filePath();
    try {
      QFile file(arquivo);
      if (!file.open(QIODevice::ReadOnly)) throw ETef(file.errorString());
      const QByteArray bytes = file.read(kTamanhoMaximo + 1);
      if (bytes.size() > kTamanhoMaximo) throw ETef(QStringLiteral("mais de %1 bytes").arg(kTamanhoMaximo));
      if (file.error() != QFileDevice::NoError) throw ETef(file.errorString());
      TTefDecisaoGravada decisao = Interpretar(bytes);
      if (QFileInfo(Arquivo(decisao.NSU)).fileName() != info.fileName())
        throw ETef(QStringLiteral("a decisão é da transação NSU %1, de outro arquivo").arg(decisao.NSU));
      decisao.Arquivo = arquivo;
      leitura.decisoes.append(decisao);
    } catch (const ETef& e) {
      leitura.falhas.append({arquivo, e.Message()});
    }
  }
  return leitura;
}
