/*
 * Renders parsed receipt pieces as wrapped, aligned plain text. PosRenderTexto parses the text and
 * hands the pieces to a fresh TTextRenderer. The renderer builds the open line in linha_ and
 * writes finished lines to out_ through Escrever. alinhamento_ is the alignment in force, and
 * alinhamentoLinha_ is the one taken when the open line got its first text, so an alignment tag in
 * mid-line only affects later lines.
 */
#include "platform/printer/PosTextLayout.h"

#include <algorithm>

#include "platform/printer/PosTags.h"

namespace {

enum class TAlinhamento { Esquerda, Centro, Direita };

class TTextRenderer {
 public:
  // At least one column, so the wrapping loop in Escrever always advances.
  explicit TTextRenderer(int colunas) : colunas_(std::max(colunas, 1)) {}

  QString Render(const std::vector<TPosTag>& tags) {
    for (const TPosTag& tag : tags) Add(tag);
    // Flushes text that no line feed followed, so a non-empty result always ends with a line
    // break.
    TerminarLinha();
    return out_;
  }

 private:
  void Add(const TPosTag& tag) {
    switch (tag.Tipo) {
      case TPosTagTipo::Texto:
        if (!linhaAberta_) alinhamentoLinha_ = alinhamento_;
        linhaAberta_ = true;
        linha_ += tag.Valor;
        break;
      case TPosTagTipo::Lf:
        if (!linhaAberta_) alinhamentoLinha_ = alinhamento_;
        // A line feed with no line open writes an empty line, which is a lone "\n".
        Escrever(linha_, alinhamentoLinha_);
        linha_.clear();
        linhaAberta_ = false;
        break;
      case TPosTagTipo::Zera:
        TerminarLinha();
        alinhamento_ = TAlinhamento::Esquerda;
        break;
      case TPosTagTipo::AlinharEsquerda:
        alinhamento_ = TAlinhamento::Esquerda;
        break;
      case TPosTagTipo::AlinharCentro:
        alinhamento_ = TAlinhamento::Centro;
        break;
      case TPosTagTipo::AlinharDireita:
        alinhamento_ = TAlinhamento::Direita;
        break;
      case TPosTagTipo::LinhaSimples:
        TerminarLinha();
        Escrever(QString(colunas_, '-'), TAlinhamento::Esquerda);
        break;
      case TPosTagTipo::CorteParcial:
      case TPosTagTipo::CorteTotal:
        TerminarLinha();
        break;
      case TPosTagTipo::BarraMostrar:
      case TPosTagTipo::BarraLargura:
      case TPosTagTipo::BarraAltura:
        break;
      case TPosTagTipo::Ean13:
        Barras(PosEan13(tag.Valor));
        break;
      case TPosTagTipo::Inter:
        Barras(PosInterleaved2de5(tag.Valor));
        break;
    }
  }

  void Barras(const TPosBarcode& barcode) {
    // An empty readable text (empty or blank data) prints nothing and leaves the open line as it
    // is.
    if (barcode.Legivel.isEmpty()) return;
    TerminarLinha();
    Escrever(barcode.Legivel, alinhamento_);
  }

  void TerminarLinha() {
    if (!linhaAberta_) return;
    Escrever(linha_, alinhamentoLinha_);
    linha_.clear();
    linhaAberta_ = false;
  }

  void Escrever(const QString& text, TAlinhamento alinhamento) {
    if (text.isEmpty()) {
      out_ += '\n';
      return;
    }
    // Cuts the text into chunks of colunas_ and pads each one on the left only. Example: with 10
    // columns, "abc" centred gets 3 spaces (7/2), and right-aligned it gets 7.
    for (qsizetype i = 0; i < text.size(); i += colunas_) {
      const QString part = text.mid(i, colunas_);
      const qsizetype livre = colunas_ - part.size();
      if (alinhamento == TAlinhamento::Centro) out_ += QString(livre / 2, ' ');
      if (alinhamento == TAlinhamento::Direita) out_ += QString(livre, ' ');
      out_ += part;
      out_ += '\n';
    }
  }

  int colunas_;
  QString out_;
  QString linha_;
  bool linhaAberta_ = false;
  TAlinhamento alinhamento_ = TAlinhamento::Esquerda;
  TAlinhamento alinhamentoLinha_ = TAlinhamento::Esquerda;
};

}  // namespace

QString PosRenderTexto(const QString& texto, const TPosLayout& layout) {
  return TTextRenderer(layout.Colunas).Render(PosParseTags(texto, layout.DecodificarTags));
}
