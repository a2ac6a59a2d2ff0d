/*
 * Reads a simulated network's script. Each line is trimmed; blank lines and lines starting with
 * '#' are skipped, "[name]" lines open a section, and other lines are read by TTefLinha and
 * passed, by word, through Regras to a step reader. Leitor records the fields a reader asked for,
 * so Conferir can reject the others. Any ETef from a line comes back with the script's name and
 * line number. [start] takes only pending steps and the other sections only the rest; each [crt]
 * or [adm] section must end with approve, decline or error, with nothing after it.
 */
#include "platform/tef/TefRoteiro.h"

#include <QFile>
#include <QSet>
#include <functional>
#include <map>
#include <optional>

#include "platform/tef/TefLinha.h"
#include "platform/tef/TefNomes.h"

namespace {

// Passed to FalhaNaLinha for failures that belong to no line, such as a file that will not open.
constexpr int kSemLinha = 0;
// The longest the simulated network takes to answer: a day.
constexpr int kEsperaMaxima = 24 * 60 * 60;

// Reads the fields of one step, converting them and remembering which were read, so that a field the
// step does not know is reported rather than ignored.
class Leitor {
 public:
  explicit Leitor(const TTefLinha& linha) : linha_(linha) {}

  // The key is marked read even when absent, so Conferir reports only fields that are present and
  // never asked for.
  QString Texto(const QString& chave, const QString& padrao = {}) {
    lidos_.insert(chave);
    return linha_.Tem(chave) ? linha_.Campo(chave) : padrao;
  }

  QString Obrigatorio(const QString& chave) {
    if (!linha_.Tem(chave)) throw ETef(QStringLiteral("\"%1\" pede o campo \"%2\"").arg(linha_.Palavra(), chave));
    return Texto(chave);
  }

  // An absent field gives `padrao` unchecked; a present one must parse and lie in the range.
  // Example: with minimum -1, "ms=-2" is refused with "mínimo -1".
  int Inteiro(const QString& chave, int padrao, int minimo, std::optional<int> maximo = std::nullopt) {
    const QString texto = Texto(chave);
    if (!linha_.Tem(chave)) return padrao;
    bool ok = false;
    const int valor = texto.toInt(&ok);
    if (!ok || valor < minimo || (maximo && valor > *maximo)) {
      const QString limites =
          maximo ? QStringLiteral("de %1 a %2").arg(minimo).arg(*maximo) : QStringLiteral("mínimo %1").arg(minimo);
      throw ETef(
          QStringLiteral("\"%1\" não é um número válido para \"%2\" (%3)").arg(linha_.Campo(chave), chave, limites));
    }
    return valor;
  }

  // Absent means 0; only the exact texts "0" and "1" are accepted.
  bool Logico(const QString& chave) {
    const QString valor = Texto(chave, QStringLiteral("0"));
    if (valor == "0" || valor == "1") return valor == "1";
    throw ETef(QStringLiteral("\"%1\" não é 0 nem 1 em \"%2\"").arg(valor, chave));
  }

  template <typename T>
  T Nome(const QString& chave, std::optional<T> (*doNome)(const QString&), const QStringList& nomes,
         std::optional<T> padrao = std::nullopt) {
    // With a default the field is optional; without one Obrigatorio throws when it is absent.
    const QString valor = padrao ? Texto(chave) : Obrigatorio(chave);
    if (!linha_.Tem(chave)) return *padrao;
    if (auto v = doNome(valor)) return *v;
    throw ETef(QStringLiteral("\"%1\" não vale para \"%2\"; use um de: %3").arg(valor, chave, nomes.join(", ")));
  }

  /// Raises for a field the step did not read.
  void Conferir() const {
    for (const auto& campo : linha_.Campos())
      if (!lidos_.contains(campo.first))
        throw ETef(QStringLiteral("campo desconhecido \"%1\" em \"%2\"").arg(campo.first, linha_.Palavra()));
  }

 private:
  const TTefLinha& linha_;
  QSet<QString> lidos_;
};

// Defaults: text empty, sent to all terminals, ms -1, shown until replaced.
TTefPasso Mensagem(Leitor& l) {
  return TefPasso::Mensagem{l.Texto("text"),
                            l.Nome("to", &TefTerminalDoNome, TefNomesTerminal(), std::optional(TTefTerminal::tmTodas)),
                            l.Inteiro("ms", -1, -1)};
}

// "options" must be present but may be empty, which gives no options; "a|b|c" gives three. The
// preselected index defaults to 0 and may be -1.
TTefPasso Menu(Leitor& l) {
  const QString opcoes = l.Obrigatorio("options");
  return TefPasso::Menu{l.Texto("title"), opcoes.isEmpty() ? QStringList() : opcoes.split('|'),
                        l.Inteiro("selected", 0, -1)};
}

TTefPasso Campo(Leitor& l) {
  TTefDefinicaoCampo d;
  d.Titulo = l.Obrigatorio("title");
  d.TipoDeDados = l.Nome("type", &TefTipoDadoDoNome, TefNomesTipoDado(), std::optional(TefTipoDado::tdLivre));
  d.TamanhoMinimo = l.Inteiro("min", 0, 0);
  d.TamanhoMaximo = l.Inteiro("max", 0, 0);
  // Both limits at 0 mean none. min above max is refused only when max is set: min=5 max=3 throws,
  // min=5 max=0 is accepted.
  if (d.TamanhoMaximo > 0 && d.TamanhoMinimo > d.TamanhoMaximo)
    throw ETef(QStringLiteral("min %1 maior que max %2").arg(d.TamanhoMinimo).arg(d.TamanhoMaximo));
  d.MascaraDeCaptura = l.Texto("mask");
  d.ValorInicial = l.Texto("initial");
  d.OcultarDadosDigitados = l.Logico("hidden");
  return TefPasso::Campo{d};
}

TTefPasso PinPad(Leitor& l) { return TefPasso::PinPad{l.Nome("op", &TefPinPadDoNome, TefNomesPinPad())}; }

TTefPasso Espera(Leitor& l) {
  // Checked first because Inteiro alone would let an absent "seconds" default to 0.
  l.Obrigatorio("seconds");
  return TefPasso::Espera{l.Inteiro("seconds", 0, 0, kEsperaMaxima)};
}

TTefPasso Via(Leitor& l) { return TefPasso::Via{l.Nome("copy", &TefViaDoNome, TefNomesVia()), l.Texto("text")}; }

// Empty nsu and auth are filled in by the network when the step plays; both refusal counts are at
// least 0.
TTefPasso Aprovar(Leitor& l) {
  return TefPasso::Aprovar{l.Texto("nsu"),
                           l.Texto("auth"),
                           l.Texto("operator-text"),
                           l.Texto("client-text"),
                           l.Inteiro("refuse-confirm", 0, 0),
                           l.Inteiro("refuse-undo", 0, 0)};
}

TTefPasso Negar(Leitor& l) { return TefPasso::Negar{l.Texto("text", QStringLiteral("TRANSACAO NEGADA"))}; }

TTefPasso Erro(Leitor& l) { return TefPasso::Erro{l.Obrigatorio("text")}; }

TTefPasso Pendente(Leitor& l) {
  TefPasso::Pendente p{l.Obrigatorio("nsu"), {}, {}};
  const QString valor = l.Obrigatorio("amount");
  // Zero is accepted; a negative amount or text TMoney cannot parse is refused.
  if (!TMoney::TryParse(valor, p.valor) || p.valor < TMoney())
    throw ETef(QStringLiteral("\"%1\" não é um valor válido para \"amount\"").arg(valor));
  p.rede = l.Texto("acquirer");
  return p;
}

struct Regra {
  TTefPasso (*ler)(Leitor&);
  bool inicio;  // a step of [start]; the others belong to [crt] and [adm]
  bool fim;     // ends a transaction's section
};

// Keys are lowercase and LerLinha lowercases the word, so "APPROVE" and "Approve" also match. The
// map is built once, on first use.
const std::map<QString, Regra>& Regras() {
  static const std::map<QString, Regra> regras{
      {"message", {&Mensagem, false, false}}, {"menu", {&Menu, false, false}},    {"field", {&Campo, false, false}},
      {"pinpad", {&PinPad, false, false}},    {"wait", {&Espera, false, false}},  {"voucher", {&Via, false, false}},
      {"approve", {&Aprovar, false, true}},   {"decline", {&Negar, false, true}}, {"error", {&Erro, false, true}},
      {"pending", {&Pendente, true, false}},
  };
  return regras;
}

std::optional<TTefSecaoTipo> SecaoDoNome(const QString& nome) {
  if (nome.compare("start", Qt::CaseInsensitive) == 0) return TTefSecaoTipo::Inicio;
  if (nome.compare("crt", Qt::CaseInsensitive) == 0) return TTefSecaoTipo::CRT;
  if (nome.compare("adm", Qt::CaseInsensitive) == 0) return TTefSecaoTipo::ADM;
  return std::nullopt;
}

QString NomeSecao(TTefSecaoTipo tipo) {
  switch (tipo) {
    case TTefSecaoTipo::Inicio:
      return QStringLiteral("[start]");
    case TTefSecaoTipo::CRT:
      return QStringLiteral("[crt]");
    case TTefSecaoTipo::ADM:
      return QStringLiteral("[adm]");
  }
  return {};
}

bool Terminada(const TTefSecao& secao) {
  if (secao.passos.isEmpty()) return false;
  const TTefPasso& ultimo = secao.passos.last();
  return std::holds_alternative<TefPasso::Aprovar>(ultimo) || std::holds_alternative<TefPasso::Negar>(ultimo) ||
         std::holds_alternative<TefPasso::Erro>(ultimo);
}

// Reads the section header or step of one line into `secoes`.
void LerLinha(const QString& texto, int numero, QList<TTefSecao>& secoes) {
  // The name inside the brackets is trimmed and its case ignored, so "[ CRT ]" opens a [crt]
  // section. The section keeps its line number for the end check.
  if (texto.startsWith('[')) {
    if (!texto.endsWith(']')) throw ETef(QStringLiteral("seção sem \"]\": \"%1\"").arg(texto));
    const auto tipo = SecaoDoNome(texto.mid(1, texto.size() - 2).trimmed());
    if (!tipo) throw ETef(QStringLiteral("seção desconhecida %1; use [start], [crt] ou [adm]").arg(texto));
    secoes.append(TTefSecao{*tipo, numero, {}});
    return;
  }
  const TTefLinha linha = TTefLinha::Ler(texto);
  const auto regra = Regras().find(linha.Palavra().toLower());
  // An unknown word is reported before a step outside any section.
  if (regra == Regras().end()) throw ETef(QStringLiteral("passo desconhecido \"%1\"").arg(linha.Palavra()));
  if (secoes.isEmpty()) throw ETef(QStringLiteral("passo \"%1\" fora de uma seção").arg(linha.Palavra()));
  TTefSecao& secao = secoes.last();
  if (regra->second.inicio != (secao.tipo == TTefSecaoTipo::Inicio))
    throw ETef(QStringLiteral("passo \"%1\" não cabe na seção %2").arg(linha.Palavra(), NomeSecao(secao.tipo)));
  if (Terminada(secao)) throw ETef(QStringLiteral("passo \"%1\" depois do fim da transação").arg(linha.Palavra()));
  Leitor leitor(linha);
  secao.passos.append(regra->second.ler(leitor));
  // Runs after the step is read, so a field the step never asked for still fails the whole script.
  leitor.Conferir();
}

[[noreturn]] void FalhaNaLinha(const QString& nome, int numero, const QString& motivo) {
  if (numero == kSemLinha) throw ETef(QStringLiteral("Roteiro do TEF simulado \"%1\": %2").arg(nome, motivo));
  throw ETef(QStringLiteral("Roteiro do TEF simulado \"%1\", linha %2: %3").arg(nome).arg(numero).arg(motivo));
}

}  // namespace

TTefRoteiro TTefRoteiro::Ler(const QString& arquivo) {
  QFile file(arquivo);
  // An empty or blank path is refused before any open is tried.
  if (arquivo.trimmed().isEmpty()) FalhaNaLinha(arquivo, kSemLinha, QStringLiteral("arquivo não informado"));
  if (!file.open(QIODevice::ReadOnly)) FalhaNaLinha(arquivo, kSemLinha, file.errorString());
  // The file is read as UTF-8.
  return Interpretar(QString::fromUtf8(file.readAll()), arquivo);
}

TTefRoteiro TTefRoteiro::Interpretar(const QString& texto, const QString& nome) {
  TTefRoteiro roteiro;
  roteiro.nome_ = nome;
  // Splitting on '\n' and trimming drops a trailing '\r', so files with CRLF endings read the
  // same.
  const QStringList linhas = texto.split('\n');
  for (int i = 0; i < linhas.size(); ++i) {
    const QString linha = linhas[i].trimmed();
    if (linha.isEmpty() || linha.startsWith('#')) continue;
    try {
      LerLinha(linha, i + 1, roteiro.secoes_);
    } catch (const ETef& e) {
      // Example: "campo desconhecido" on the seventh line becomes "Roteiro do TEF simulado "x",
      // linha 7: campo desconhecido ...".
      FalhaNaLinha(nome, i + 1, e.Message());
    }
  }
  // [start] sections are exempt; an empty [crt] or [adm] section fails, since Terminada is false
  // for no steps.
  for (const TTefSecao& secao : roteiro.secoes_)
    if (secao.tipo != TTefSecaoTipo::Inicio && !Terminada(secao))
      FalhaNaLinha(nome, secao.linha,
                   QStringLiteral("a seção %1 não termina com approve, decline ou error").arg(NomeSecao(secao.tipo)));
  return roteiro;
}

// Returns copies of the sections of one kind, in file order; ProximaSecao indexes them by play
// count.
QList<TTefSecao> TTefRoteiro::Secoes(TTefSecaoTipo tipo) const {
  QList<TTefSecao> secoes;
  for (const TTefSecao& secao : secoes_)
    if (secao.tipo == tipo) secoes.append(secao);
  return secoes;
}
