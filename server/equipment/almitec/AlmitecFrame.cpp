/*
 * Builds and parses Almitec board frames: two sync bytes, a command byte, a data-length byte, then
 * the data. EncodeFrame is the single writer behind every Encode* function. TAlmitecFrameDecoder
 * finds frames in a byte stream one byte at a time, while DecodeDatagram requires a whole datagram
 * to be exactly one frame. TAlmitecSaidas holds the output bytes as most-significant-first bit
 * arrays plus two relay pulse times, and DecodeSaidas reads that layout back. The status helpers
 * map input bits to booleans, where a cleared bit reads as true.
 */
#include "server/equipment/almitec/AlmitecFrame.h"

namespace almitec {

QByteArray EncodeFrame(quint8 comando, QByteArrayView dados) {
  // The length goes out as a single byte, so an oversized payload is refused before any frame is
  // built.
  if (dados.size() > kMaxDataSize) {
    throw EAlmitecFrameError(QString("Almitec: %1 bytes de dados no comando %2 (máximo %3)")
                                 .arg(dados.size())
                                 .arg(comando)
                                 .arg(kMaxDataSize));
  }
  QByteArray frame;
  frame.reserve(kHeaderSize + dados.size());
  frame.append(static_cast<char>(kSync1));
  frame.append(static_cast<char>(kSync2));
  frame.append(static_cast<char>(comando));
  frame.append(static_cast<char>(dados.size()));
  frame.append(dados.data(), dados.size());
  return frame;
}

void TAlmitecFrameDecoder::Reset() {
  state_ = State::Sync1;
  frame_ = {};
  expected_ = 0;
}

// State persists across calls, so a frame split over several reads is completed by a later Feed.
// Each finished frame is appended to out, and bytes dropped while hunting for the sync pair are
// added to skipped_.
void TAlmitecFrameDecoder::Feed(QByteArrayView bytes, std::vector<TAlmitecFrame>& out) {
  for (const char c : bytes) {
    const auto b = static_cast<quint8>(c);
    switch (state_) {
      case State::Sync1:
        if (b == kSync1) {
          state_ = State::Sync2;
        } else {
          ++skipped_;
        }
        break;
      case State::Sync2:
        if (b == kSync2) {
          state_ = State::Comando;
        } else if (b == kSync1) {
          ++skipped_;  // the previous 0x55 was noise; this one may start the frame
        } else {
          // Both the earlier 0x55 and this byte are dropped: 55 31 adds 2 to skipped_, and hunting
          // restarts with the next byte.
          skipped_ += 2;
          state_ = State::Sync1;
        }
        break;
      case State::Comando:
        frame_ = {};
        frame_.comando = b;
        state_ = State::Tamanho;
        break;
      case State::Tamanho:
        expected_ = b;
        // A zero length completes the frame at once, without entering the Dados state.
        if (expected_ == 0) {
          out.push_back(std::move(frame_));
          Reset();
        } else {
          frame_.dados.reserve(expected_);
          state_ = State::Dados;
        }
        break;
      case State::Dados:
        frame_.dados.append(c);
        // The frame is emitted right after its announced count: a length byte of 3 emits it on the
        // third data byte, and the next byte is read as a new sync.
        if (frame_.dados.size() == expected_) {
          out.push_back(std::move(frame_));
          Reset();
        }
        break;
    }
  }
}

TAlmitecFrame DecodeDatagram(QByteArrayView datagram) {
  if (datagram.size() < kHeaderSize) {
    throw EAlmitecFrameError(QString("Almitec: datagrama de %1 bytes, menor que um quadro").arg(datagram.size()));
  }
  if (static_cast<quint8>(datagram[0]) != kSync1 || static_cast<quint8>(datagram[1]) != kSync2) {
    throw EAlmitecFrameError(QString("Almitec: datagrama sem 55 AA no início (%1)")
                                 .arg(QString::fromLatin1(datagram.first(2).toByteArray().toHex(' '))));
  }
  const int n = static_cast<quint8>(datagram[3]);
  // A length byte of 4 requires exactly kHeaderSize + 4 bytes. Leading noise or trailing bytes
  // raise instead of being skipped.
  if (datagram.size() != kHeaderSize + n) {
    throw EAlmitecFrameError(
        QString("Almitec: quadro anuncia %1 bytes de dados e traz %2").arg(n).arg(datagram.size() - kHeaderSize));
  }
  return TAlmitecFrame{static_cast<quint8>(datagram[2]), datagram.sliced(kHeaderSize).toByteArray()};
}

quint8 BitsParaByte(const TBits& bits) {
  quint8 valor = 0;
  // bits[0] becomes the most significant bit, and any non-zero element counts as 1:
  // {1,0,0,0,0,0,0,1} gives 0x81.
  for (const quint8 bit : bits) valor = static_cast<quint8>((valor << 1) | (bit != 0 ? 1 : 0));
  return valor;
}

TBits ByteParaBits(quint8 valor) {
  TBits bits{};
  for (int i = 0; i < 8; ++i) bits[i] = (valor >> (7 - i)) & 1;
  return bits;
}

namespace {
// Positions of a relay's bits in output byte 0, as indexes of the most-significant-first array.
struct TBitsRele {
  int pulso;
  int liga;
  int desliga;
};
// Converts a bit number (0 is least significant) into an array index, where index 0 is the most
// significant bit. Bit 2 becomes index 5.
constexpr int Indice(int bit) { return 7 - bit; }
// Relay 1 uses bit 2 for pulse, bit 1 for on and bit 0 for off in output byte 0. Relay 2 uses bits
// 5, 4 and 3 for the same roles.
constexpr TBitsRele kRele1{Indice(2), Indice(1), Indice(0)};
constexpr TBitsRele kRele2{Indice(5), Indice(4), Indice(3)};

const TBitsRele* BitsDoRele(int rele) {
  if (rele == 1) return &kRele1;
  if (rele == 2) return &kRele2;
  return nullptr;
}
}  // namespace

void TAlmitecSaidas::Reset() {
  bits_ = {};
  tempoRele1_ = 0;
  tempoRele2_ = 0;
}

// Relay numbers other than 1 and 2 are ignored. LigarRele(2, 300) sets bits 4 and 5, clears bit 3
// and stores 300, which Dados sends as 300 mod 256 = 44. A zero or negative time clears the pulse
// bit and keeps the stored time.
void TAlmitecSaidas::LigarRele(int rele, qint32 tempoMs) {
  const TBitsRele* b = BitsDoRele(rele);
  if (b == nullptr) return;
  TBits& byte0 = bits_[0];
  byte0[b->liga] = 1;
  byte0[b->desliga] = 0;
  if (tempoMs > 0) {
    byte0[b->pulso] = 1;
    (rele == 1 ? tempoRele1_ : tempoRele2_) = tempoMs;
  } else {
    byte0[b->pulso] = 0;
  }
}

void TAlmitecSaidas::DesligarRele(int rele) {
  const TBitsRele* b = BitsDoRele(rele);
  if (b == nullptr) return;
  TBits& byte0 = bits_[0];
  // The stored pulse time is left as it is; only the three bits change.
  byte0[b->pulso] = 0;
  byte0[b->liga] = 0;
  byte0[b->desliga] = 1;
}

QByteArray TAlmitecSaidas::Dados() const {
  QByteArray dados;
  dados.reserve(kSaidasDataSize);
  // The output bytes come first, then one byte per relay time, in the order DecodeSaidas reads
  // them back.
  for (const TBits& byte : bits_) dados.append(static_cast<char>(BitsParaByte(byte)));
  // The board takes one byte per pulse time: the time modulo 256 (as the low byte of the integer).
  dados.append(static_cast<char>(static_cast<quint32>(tempoRele1_) & 0xFF));
  dados.append(static_cast<char>(static_cast<quint32>(tempoRele2_) & 0xFF));
  return dados;
}

namespace {
AcaoRele LerAcao(const TBits& byte0, const TBitsRele& b) {
  const bool liga = byte0[b.liga] != 0;
  const bool desliga = byte0[b.desliga] != 0;
  // On and off both set is reported as Invalida rather than resolved to either action.
  if (liga && desliga) return AcaoRele::Invalida;
  if (liga) return AcaoRele::Ligar;
  if (desliga) return AcaoRele::Desligar;
  return AcaoRele::Nenhuma;
}
}  // namespace

TAlmitecSaidasLidas DecodeSaidas(QByteArrayView dados) {
  if (dados.size() != kSaidasDataSize) {
    throw EAlmitecFrameError(QString("Almitec: comando de saídas com %1 bytes de dados (esperados %2)")
                                 .arg(dados.size())
                                 .arg(kSaidasDataSize));
  }
  TAlmitecSaidasLidas lidas;
  for (int k = 0; k < 4; ++k) lidas.bytes[k] = static_cast<quint8>(dados[k]);
  lidas.tempoRele1 = static_cast<quint8>(dados[4]);
  lidas.tempoRele2 = static_cast<quint8>(dados[5]);
  const TBits byte0 = ByteParaBits(lidas.bytes[0]);
  lidas.rele1 = LerAcao(byte0, kRele1);
  lidas.rele2 = LerAcao(byte0, kRele2);
  // The pulse flags are read apart from the on/off action, so a pulse bit set with neither on nor
  // off set is still reported.
  lidas.pulsoRele1 = byte0[kRele1.pulso] != 0;
  lidas.pulsoRele2 = byte0[kRele2.pulso] != 0;
  return lidas;
}

QByteArray EncodeStatusRequest() { return EncodeFrame(Comando::Status, {}); }

QByteArray EncodeSaidas(const TAlmitecSaidas& saidas) { return EncodeFrame(Comando::Saidas, saidas.Dados()); }

QByteArray EncodeSinal(bool ligado) {
  // The first data byte is 1 for on and 0 for off; the second is zero.
  const char dados[kSinalDataSize] = {static_cast<char>(ligado ? 0x01 : 0x00), 0x00};
  return EncodeFrame(Comando::Sinal, QByteArrayView(dados, kSinalDataSize));
}

bool DecodeSinal(QByteArrayView dados) {
  // Only the two encodings EncodeSinal produces are accepted; anything else raises, with the data
  // shown in hex.
  if (dados.size() == kSinalDataSize && dados[1] == 0 && (dados[0] == 0 || dados[0] == 1)) return dados[0] == 1;
  throw EAlmitecFrameError(
      QString("Almitec: sinal com dados inesperados (%1)").arg(QString::fromLatin1(dados.toByteArray().toHex(' '))));
}

TEntradas EntradasDoByte(quint8 byte7) {
  TEntradas entradas{};
  // Input n is bit n. A byte of 0xFE makes input 0 true and every other input false.
  for (int n = 0; n < kNumEntradas; ++n) entradas[n] = ((byte7 >> n) & 1) == 0;
  return entradas;
}

quint8 ByteDasEntradas(const TEntradas& entradas) {
  // Starts with the top bit set, then sets bit n for each false input, the inverse of
  // EntradasDoByte over the input bits.
  quint8 byte7 = 0x80;
  for (int n = 0; n < kNumEntradas; ++n) {
    if (!entradas[n]) byte7 = static_cast<quint8>(byte7 | (1 << n));
  }
  return byte7;
}

TAlmitecStatusLido DecodeStatusDatagram(QByteArrayView datagram) {
  TAlmitecStatusLido lido;
  lido.tamanho = static_cast<int>(datagram.size());
  // An empty datagram returns with only tamanho filled in. A short datagram gives Curto, and a
  // different command byte gives NaoStatus.
  if (datagram.isEmpty()) return lido;
  if (datagram.size() < kStatusFrameSize) {
    lido.tipo = TAlmitecStatusLido::Tipo::Curto;
    return lido;
  }
  if (static_cast<quint8>(datagram[2]) != static_cast<quint8>(Comando::Status)) {
    lido.tipo = TAlmitecStatusLido::Tipo::NaoStatus;
    return lido;
  }
  lido.tipo = TAlmitecStatusLido::Tipo::Status;
  // Byte 7 is the fourth data byte after the four header bytes, which is the one EncodeStatusFrame
  // fills from the inputs.
  lido.entradas = EntradasDoByte(static_cast<quint8>(datagram[7]));
  return lido;
}

QByteArray EncodeStatusFrame(const TEntradas& entradas, quint8 byte5, quint8 byte6) {
  // The data are a zero byte, the two caller bytes, then the input byte, so in the full frame the
  // inputs sit at byte 7.
  const char dados[4] = {0x00, static_cast<char>(byte5), static_cast<char>(byte6),
                         static_cast<char>(ByteDasEntradas(entradas))};
  return EncodeFrame(Comando::Status, QByteArrayView(dados, 4));
}

}  // namespace almitec
