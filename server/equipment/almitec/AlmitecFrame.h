#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Exception.h"

/// The Almitec SEC-DSDT V1 board's UDP frames: 0x55 0xAA, command, data length, data. No checksum,
/// no terminator. Everything here is pure: bytes in, typed values out (and back), no socket.
namespace almitec {

inline constexpr quint8 kSync1 = 0x55;
inline constexpr quint8 kSync2 = 0xAA;
inline constexpr int kHeaderSize = 4;
/// The length byte caps the data of one frame.
inline constexpr int kMaxDataSize = 255;
inline constexpr int kMaxFrameSize = kHeaderSize + kMaxDataSize;

/// The board's commands.
enum class Comando : quint8 {
  Status = 2,   ///< status request (server) and status frame (board)
  Saidas = 3,   ///< outputs: four output bytes and the two relays' pulse times
  Display = 5,  ///< display text: 32 bytes, two lines of 16
  Sinal = 8,    ///< alert signal on or off
};

inline constexpr int kStatusFrameSize = 8;
inline constexpr int kSaidasDataSize = 6;
inline constexpr int kDisplayDataSize = 32;
inline constexpr int kDisplayLineSize = 16;
inline constexpr int kSinalDataSize = 2;
inline constexpr int kNumEntradas = 7;

/// A malformed frame or a value that does not fit in one.
class EAlmitecFrameError : public Exception {
 public:
  using Exception::Exception;
};

/// One frame as it travels: the command byte and its data.
struct TAlmitecFrame {
  quint8 comando = 0;
  QByteArray dados;
  bool operator==(const TAlmitecFrame&) const = default;
};

/// 0x55 0xAA, command, data length, data. Raises EAlmitecFrameError for more than 255 data bytes.
QByteArray EncodeFrame(quint8 comando, QByteArrayView dados);
inline QByteArray EncodeFrame(Comando comando, QByteArrayView dados) {
  return EncodeFrame(static_cast<quint8>(comando), dados);
}

/// Reads frames from a byte stream, driven by the length it expects next: hunts for 0x55 0xAA,
/// then command, length and exactly that many data bytes. Bytes before a sync pair are skipped and
/// counted. Keeps a partial frame between calls.
class TAlmitecFrameDecoder {
 public:
  /// Appends the frames completed by these bytes.
  void Feed(QByteArrayView bytes, std::vector<TAlmitecFrame>& out);
  std::vector<TAlmitecFrame> Feed(QByteArrayView bytes) {
    std::vector<TAlmitecFrame> out;
    Feed(bytes, out);
    return out;
  }
  /// True while a frame has been started and not completed.
  bool Pendente() const { return state_ != State::Sync1; }
  /// Bytes skipped while hunting for a frame start.
  int Descartados() const { return skipped_; }
  void Reset();

 private:
  enum class State { Sync1, Sync2, Comando, Tamanho, Dados };
  State state_ = State::Sync1;
  TAlmitecFrame frame_;
  int expected_ = 0;
  int skipped_ = 0;
};

/// Exactly one complete frame with nothing before or after it, as one datagram carries it.
/// Raises EAlmitecFrameError saying what is wrong otherwise.
TAlmitecFrame DecodeDatagram(QByteArrayView datagram);

// ---- Bits of the output bytes ----

/// Eight bit values 0 or 1, most significant bit first.
using TBits = std::array<quint8, 8>;

/// The byte of eight bit values (most significant first); any non-zero value counts as 1.
quint8 BitsParaByte(const TBits& bits);
/// The eight bit values of a byte, most significant first.
TBits ByteParaBits(quint8 valor);

/// The contents of the next outputs frame: four output bytes of eight bits and the two relays'
/// pulse times. Relay 1 uses bits 2 (pulse-time flag), 1 (on) and 0 (off) of output byte 0,
/// relay 2 bits 5, 4 and 3.
class TAlmitecSaidas {
 public:
  /// All 32 bits and both pulse times to 0.
  void Reset();
  /// Sets the relay's switch-on bit and clears its switch-off bit; a time above 0 also sets the
  /// pulse-time flag and stores the time, otherwise the flag is cleared and the stored time kept.
  /// Relays other than 1 and 2 are ignored.
  void LigarRele(int rele, qint32 tempoMs);
  /// Clears the relay's pulse-time flag and switch-on bit and sets its switch-off bit.
  void DesligarRele(int rele);

  /// The six data bytes of the outputs command: output bytes 0 to 3, then each pulse time modulo 256.
  QByteArray Dados() const;

  const std::array<TBits, 4>& Bits() const { return bits_; }
  qint32 TempoRele1() const { return tempoRele1_; }
  qint32 TempoRele2() const { return tempoRele2_; }

 private:
  std::array<TBits, 4> bits_{};
  qint32 tempoRele1_ = 0;
  qint32 tempoRele2_ = 0;
};

/// What one relay is told in an outputs frame.
enum class AcaoRele { Nenhuma, Ligar, Desligar, Invalida };

/// An outputs frame read back (by the board simulator).
struct TAlmitecSaidasLidas {
  std::array<quint8, 4> bytes{};
  quint8 tempoRele1 = 0;
  quint8 tempoRele2 = 0;
  AcaoRele rele1 = AcaoRele::Nenhuma;
  AcaoRele rele2 = AcaoRele::Nenhuma;
  bool pulsoRele1 = false;
  bool pulsoRele2 = false;
};
/// Decodes the six data bytes of an outputs frame; raises EAlmitecFrameError for another length.
TAlmitecSaidasLidas DecodeSaidas(QByteArrayView dados);

// ---- Commands sent by the server ----

/// Status request: 55 AA 02 00.
QByteArray EncodeStatusRequest();
/// Outputs: 55 AA 03 06 and the six data bytes.
QByteArray EncodeSaidas(const TAlmitecSaidas& saidas);
/// Alert signal: 55 AA 08 02 01 00 (on) or 55 AA 08 02 00 00 (off).
QByteArray EncodeSinal(bool ligado);
/// Reads the data of an alert frame: true = on. Raises EAlmitecFrameError unless it is 01 00 or 00 00.
bool DecodeSinal(QByteArrayView dados);

// ---- Status frame (board to server) ----

/// Inputs 1 to 7 (index 0 to 6); true = active.
using TEntradas = std::array<bool, kNumEntradas>;

/// Byte 7 of a status frame: input N in bit N-1, active low; bit 7 unused.
TEntradas EntradasDoByte(quint8 byte7);
/// The byte 7 that reports these inputs (bit 7 left at 1, as an unused line idles high).
quint8 ByteDasEntradas(const TEntradas& entradas);

/// What a datagram received on the board link turned out to be.
struct TAlmitecStatusLido {
  enum class Tipo {
    Nada,       ///< no byte arrived
    Curto,      ///< fewer bytes than a status frame: ignored rather than read as inputs
    NaoStatus,  ///< byte 2 is not the status command
    Status,     ///< a status frame; `entradas` holds its inputs
  };
  Tipo tipo = Tipo::Nada;
  TEntradas entradas{};
  int tamanho = 0;
};
/// Reads a datagram received on the board link. Only byte 2 (the command) and byte 7 (inputs 1 to 7)
/// are examined; bytes past the eighth are not read.
TAlmitecStatusLido DecodeStatusDatagram(QByteArrayView datagram);

/// A status frame reporting these inputs (the simulator's): 55 AA 02 04, byte 4, bytes 5 and 6, byte 7.
QByteArray EncodeStatusFrame(const TEntradas& entradas, quint8 byte5 = 0xFF, quint8 byte6 = 0xFF);

}  // namespace almitec
