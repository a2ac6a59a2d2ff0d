/*
 * Turns a receipt text into ESC/POS bytes: the tags from PosParseTags pass one by one through a
 * renderer that appends commands and text to one buffer. The renderer tracks whether the print
 * position is at a line start and the current barcode settings. This lets resets, rules, cuts and
 * barcodes finish an open line first, and lets barcodes carry the current GS H, w and h values.
 * PC850 conversion, drawer pulses and cuts are also available as separate helpers.
 */
#include "platform/printer/PosEscPos.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <optional>

#include "platform/Exception.h"
#include "platform/printer/PosTags.h"

namespace {

using namespace EscPos;

// Unicode characters of code page 850, bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kPC850Alto = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// A reverse lookup, built once: each Unicode character of the table maps to byte 0x80 plus its
// index.
const QHash<char16_t, char>& PC850() {
  static const QHash<char16_t, char> table = [] {
    QHash<char16_t, char> t;
    for (int i = 0; i < 128; ++i) t.insert(kPC850Alto[i], static_cast<char>(0x80 + i));
    return t;
  }();
  return table;
}

QByteArray Cmd(std::initializer_list<int> bytes) {
  QByteArray out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

// Surrounding blanks are trimmed: " 5 " gives 5, and "abc" gives nothing.
std::optional<int> Numero(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(v) : std::nullopt;
}

QByteArray SelecionarPagina() { return Cmd({ESC, 't', kPaginaPC850}); }

// Renders tags in order, keeping what the printer keeps: whether the print position is at the start
// of a line and the barcode settings.
class TEscPosRenderer {
 public:
  explicit TEscPosRenderer(const TPosLayout& layout) : layout_(layout) {}

  QByteArray Render(const std::vector<TPosTag>& tags) {
    // The page is selected before any text, so the converted bytes print as PC850.
    if (layout_.CodificarPagina) out_ += SelecionarPagina();
    for (const TPosTag& tag : tags) Add(tag);
    return out_;
  }

 private:
  void Add(const TPosTag& tag) {
    switch (tag.Tipo) {
      case TPosTagTipo::Texto:
        Texto(tag.Valor);
        break;
      case TPosTagTipo::Lf:
        NovaLinha();
        break;
      case TPosTagTipo::Zera:
        // The open line is finished before ESC @ so its text is not lost. The reset drops the code
        // page and the barcode settings, hence the reselection and the defaults below.
        TerminarLinha();
        out_ += Cmd({ESC, '@'});
        if (layout_.CodificarPagina) out_ += SelecionarPagina();
        mostrar_ = kBarraMostrarPadrao;
        largura_ = kBarraLarguraPadrao;
        altura_ = kBarraAlturaPadrao;
        break;
      case TPosTagTipo::AlinharEsquerda:
        out_ += Cmd({ESC, 'a', 0});
        break;
      case TPosTagTipo::AlinharCentro:
        out_ += Cmd({ESC, 'a', 1});
        break;
      case TPosTagTipo::AlinharDireita:
        out_ += Cmd({ESC, 'a', 2});
        break;
      case TPosTagTipo::LinhaSimples:
        TerminarLinha();
        // At least one dash, even when Colunas is zero or negative.
        out_ += QByteArray(std::max(layout_.Colunas, 1), '-');
        NovaLinha();
        break;
      case TPosTagTipo::CorteParcial:
      case TPosTagTipo::CorteTotal:
        TerminarLinha();
        out_ += PosEscPosCorte(tag.Tipo == TPosTagTipo::CorteParcial);
        break;
      case TPosTagTipo::BarraMostrar:
        // Any non-zero number shows the digits; a value that is not a number leaves the setting
        // unchanged.
        if (const auto v = Numero(tag.Valor)) mostrar_ = *v != 0;
        break;
      case TPosTagTipo::BarraLargura:
        // Out-of-range values are clamped: "9" gives 6 and "1" gives 2.
        if (const auto v = Numero(tag.Valor)) largura_ = std::clamp(*v, kBarraLarguraMin, kBarraLarguraMax);
        break;
      case TPosTagTipo::BarraAltura:
        if (const auto v = Numero(tag.Valor)) altura_ = std::clamp(*v, kBarraAlturaMin, kBarraAlturaMax);
        break;
      case TPosTagTipo::Ean13:
        Barras(PosEan13(tag.Valor), kBarrasEan13);
        break;
      case TPosTagTipo::Inter:
        Barras(PosInterleaved2de5(tag.Valor), kBarrasInterleaved);
        break;
    }
  }

  void Texto(const QString& text) {
    const QByteArray bytes = layout_.CodificarPagina ? PosEncodePC850(text) : text.toUtf8();
    // Empty output leaves the line state alone, so an empty text does not force a later line feed.
    if (bytes.isEmpty()) return;
    out_ += bytes;
    inicioLinha_ = false;
  }

  void NovaLinha() {
    out_ += LF;
    inicioLinha_ = true;
  }

  void TerminarLinha() {
    // Emits LF only when text is pending, so consecutive cuts or resets add no blank lines.
    if (!inicioLinha_) NovaLinha();
  }

  void Barras(const TPosBarcode& barcode, int symbology) {
    if (!barcode.Valido) {
      if (barcode.Legivel.isEmpty()) return;
      TerminarLinha();
      Texto(barcode.Legivel);
      NovaLinha();
      return;
    }
    TerminarLinha();
    // GS H 2 prints the digits below the bars and 0 hides them; the tracked width and height
    // follow.
    out_ += Cmd({GS, 'H', mostrar_ ? 2 : 0, GS, 'w', largura_, GS, 'h', altura_});
    // Function B: symbology, data length, then the data bytes with no terminator.
    out_ += Cmd({GS, 'k', symbology, static_cast<int>(barcode.Dados.size())});
    out_ += barcode.Dados.toLatin1();
    inicioLinha_ = true;  // after a barcode the printer starts a new line by itself
  }

  TPosLayout layout_;
  QByteArray out_;
  bool inicioLinha_ = true;
  bool mostrar_ = kBarraMostrarPadrao;
  int largura_ = kBarraLarguraPadrao;
  int altura_ = kBarraAlturaPadrao;
};

}  // namespace

QByteArray PosEncodePC850(const QString& texto) {
  QByteArray out;
  out.reserve(texto.size());
  for (QChar c : texto) {
    const char16_t u = c.unicode();
    if (c.isLowSurrogate()) continue;  // a character outside the BMP gives one "?", at its high half
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (auto it = PC850().constFind(u); it != PC850().constEnd()) {
      out += it.value();
    } else if (const QString base = QString(c).normalized(QString::NormalizationForm_D);
               !base.isEmpty() && base[0].unicode() < 0x80 && base[0].unicode() >= 0x20) {
      // NFD splits an accented letter into its base and combining marks: U+0107 (c with acute)
      // becomes c plus a mark, and the c is written. A base below 0x20 is not used.
      out += static_cast<char>(base[0].unicode());
    } else {
      out += '?';
    }
  }
  return out;
}

QByteArray PosEscPosGaveta(int gaveta) {
  if (gaveta != 1 && gaveta != 2) throw Exception(QStringLiteral("Gaveta inválida: %1").arg(gaveta));
  // Drawer 1 maps to m 0 and drawer 2 to m 1; the on and off pulse times follow.
  QByteArray out = Cmd({ESC, 'p', gaveta == 1 ? 0 : 1});
  out += kGavetaPulsoLigado;
  out += kGavetaPulsoDesligado;
  return out;
}

QByteArray PosEscPosCorte(bool parcial) { return Cmd({GS, 'V', parcial ? 66 : 65, 0}); }

QByteArray PosRenderEscPos(const QString& texto, const TPosLayout& layout) {
  // A fresh renderer per call, so each text starts at a line start with default barcode settings.
  return TEscPosRenderer(layout).Render(PosParseTags(texto, layout.DecodificarTags));
}
