/*
 * Checks the Almitec board's wire format. Each frame is a 55 AA sync pair, a command byte, a
 * one-byte data length and the data. The encoders build frames, and either a streaming decoder or
 * a single-datagram reader splits them back. Further cases pin three things: the relay-output
 * block of six data bytes, the MSB-first bit helpers, and the status datagram whose byte 7 carries
 * seven active-low inputs. Golden hex strings are the reference, and round trips go back through
 * the matching decoder.
 */
#include <gtest/gtest.h>

#include <functional>

#include "server/equipment/almitec/AlmitecFrame.h"

namespace almitec {
namespace {

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

TEST(AlmitecFrame, Encode_GoldenBytesOfEachServerCommand) {
  // The status request is command 02 with length 00 and no data; the signal frame is command 08
  // carrying two bytes, the first 01 or 00.
  EXPECT_EQ(EncodeStatusRequest(), Hex("55AA0200"));
  EXPECT_EQ(EncodeSinal(true), Hex("55AA08020100"));
  EXPECT_EQ(EncodeSinal(false), Hex("55AA08020000"));
  TAlmitecSaidas zeros;
  EXPECT_EQ(EncodeSaidas(zeros), Hex("55AA0306000000000000"));
}

TEST(AlmitecFrame, Encode_RefusesMoreThan255DataBytes) {
  // The length field is one byte, so 255 data bytes is the limit: 4 header bytes plus 255 gives
  // 259, and 256 throws instead of wrapping to 0.
  EXPECT_EQ(EncodeFrame(0x05, QByteArray(255, 'x')).size(), 259);
  EXPECT_THROW(EncodeFrame(0x05, QByteArray(256, 'x')), EAlmitecFrameError);
}

TEST(AlmitecFrameDecoder, RoundTrip_FedOneByteAtATime) {
  const TAlmitecFrame sent{0x05, QByteArray("ABC\0\xFF", 5)};
  TAlmitecFrameDecoder decoder;
  std::vector<TAlmitecFrame> got;
  // Feeding one byte per call checks that the decoder keeps partial state across calls; the
  // payload holds a NUL and 0xFF, so data is taken by length, not by any terminator.
  for (const char b : EncodeFrame(sent.comando, sent.dados)) decoder.Feed(QByteArrayView(&b, 1), got);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], sent);
  EXPECT_FALSE(decoder.Pendente());
}

TEST(AlmitecFrameDecoder, SeveralFramesInOneChunk_WithNoiseBetween) {
  // The last frame's 255 data bytes are all 0x55, so once a header is read the decoder must follow
  // the length field rather than resync on payload bytes.
  const QByteArray chunk = Hex("0155") + EncodeStatusRequest() + Hex("55 55") + EncodeSinal(true) + Hex("AA") +
                           EncodeFrame(0x09, QByteArray(255, '\x55'));
  TAlmitecFrameDecoder decoder;
  const auto frames = decoder.Feed(chunk);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], (TAlmitecFrame{2, {}}));
  EXPECT_EQ(frames[1], (TAlmitecFrame{8, Hex("0100")}));
  EXPECT_EQ(frames[2].dados, QByteArray(255, '\x55'));
  EXPECT_EQ(decoder.Descartados(), 5);  // 01, a lone 55 before each sync pair (three), the stray AA
}

TEST(AlmitecFrameDecoder, PartialFrame_WaitsForTheRest) {
  TAlmitecFrameDecoder decoder;
  const QByteArray frame = EncodeSinal(false);
  // These four bytes form a complete header announcing two data bytes, so nothing is emitted and
  // Pendente stays true until the rest arrives.
  EXPECT_TRUE(decoder.Feed(frame.first(4)).empty());
  EXPECT_TRUE(decoder.Pendente());
  EXPECT_EQ(decoder.Feed(frame.sliced(4)).size(), 1u);
}

TEST(AlmitecFrame, DecodeDatagram_RefusesWhatIsNotExactlyOneFrame) {
  EXPECT_EQ(DecodeDatagram(Hex("55AA0302ABCD")), (TAlmitecFrame{3, Hex("ABCD")}));
  // Rejected in order: a truncated header, a wrong second sync byte, the sync pair swapped, one
  // data byte short of the declared two, and one byte past them.
  for (const char* bad : {"55AA03", "55AB0300", "AA550300", "55AA0302AB", "55AA0302ABCDEF"}) {
    EXPECT_THROW(DecodeDatagram(Hex(bad)), EAlmitecFrameError) << bad;
  }
}

TEST(AlmitecBits, ByteAndBits_MostSignificantFirst) {
  // Index 0 of the bit array is bit 7 of the byte, so 0x05 sets indices 5 and 7.
  EXPECT_EQ(ByteParaBits(0x80), (TBits{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ByteParaBits(0x05), (TBits{0, 0, 0, 0, 0, 1, 0, 1}));
  for (int v = 0; v < 256; ++v) EXPECT_EQ(BitsParaByte(ByteParaBits(static_cast<quint8>(v))), v);
}

struct RelayCase {
  const char* name;
  std::function<void(TAlmitecSaidas&)> prepare;
  const char* frame;
};

class AlmitecOutputs : public testing::TestWithParam<RelayCase> {};

TEST_P(AlmitecOutputs, GoldenOutputsFrame) {
  TAlmitecSaidas saidas;
  GetParam().prepare(saidas);
  EXPECT_EQ(EncodeSaidas(saidas).toHex(' '), Hex(GetParam().frame).toHex(' '));
}

// In the first data byte relay 1 uses 0x02 for on, 0x01 for off and 0x04 for the pulse-time flag;
// relay 2 uses 0x10, 0x08 and 0x20. The time goes in the fifth data byte for relay 1 and the sixth
// for relay 2, so a 300 ms pulse on relay 1 gives 0x02|0x04 = 06 and 2C in the fifth byte.
INSTANTIATE_TEST_SUITE_P(
    Relays, AlmitecOutputs,
    testing::Values(RelayCase{"Relay1On", [](TAlmitecSaidas& s) { s.LigarRele(1, 0); }, "55AA0306020000000000"},
                    RelayCase{"Relay1Off", [](TAlmitecSaidas& s) { s.DesligarRele(1); }, "55AA0306010000000000"},
                    RelayCase{"Relay2On", [](TAlmitecSaidas& s) { s.LigarRele(2, 0); }, "55AA0306100000000000"},
                    RelayCase{"Relay2Off", [](TAlmitecSaidas& s) { s.DesligarRele(2); }, "55AA0306080000000000"},
                    // 300 ms: pulse-time flag set, 300 mod 256 = 44 (0x2C) in the relay's time byte.
                    RelayCase{"Relay1Pulse300", [](TAlmitecSaidas& s) { s.LigarRele(1, 300); }, "55AA0306060000002C00"},
                    RelayCase{"Relay2Pulse300", [](TAlmitecSaidas& s) { s.LigarRele(2, 300); }, "55AA030630000000002C"},
                    // Switching on again without a time clears the flag and keeps the stored time.
                    RelayCase{"PulseThenPlainOn",
                              [](TAlmitecSaidas& s) {
                                s.LigarRele(1, 300);
                                s.LigarRele(1, 0);
                              },
                              "55AA0306020000002C00"},
                    // Switching off after a pulse-time switch-on clears flag and on bit.
                    RelayCase{"PulseThenOff",
                              [](TAlmitecSaidas& s) {
                                s.LigarRele(2, 300);
                                s.DesligarRele(2);
                              },
                              "55AA030608000000002C"},
                    RelayCase{"BothOn",
                              [](TAlmitecSaidas& s) {
                                s.LigarRele(1, 0);
                                s.LigarRele(2, 0);
                              },
                              "55AA0306120000000000"},
                    RelayCase{"OffThenOn",
                              [](TAlmitecSaidas& s) {
                                s.DesligarRele(1);
                                // Switching on clears the off bit set just before, leaving only
                                // 0x02.
                                s.LigarRele(1, 0);
                              },
                              "55AA0306020000000000"},
                    RelayCase{"UnknownRelayIgnored",
                              [](TAlmitecSaidas& s) {
                                s.LigarRele(3, 100);
                                // Relay numbers other than 1 and 2 change nothing, with or without
                                // a time.
                                s.DesligarRele(0);
                              },
                              "55AA0306000000000000"},
                    RelayCase{"ResetClearsAll",
                              [](TAlmitecSaidas& s) {
                                s.LigarRele(1, 300);
                                s.LigarRele(2, 5);
                                // Reset also zeroes the stored time bytes, not just the action
                                // bits.
                                s.Reset();
                              },
                              "55AA0306000000000000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlmitecOutputs, DecodeSaidas_ReadsBackRelayActions) {
  TAlmitecSaidas s;
  s.LigarRele(1, 300);
  s.DesligarRele(2);
  const TAlmitecSaidasLidas lidas = DecodeSaidas(s.Dados());
  EXPECT_EQ(lidas.rele1, AcaoRele::Ligar);
  EXPECT_TRUE(lidas.pulsoRele1);
  EXPECT_EQ(lidas.tempoRele1, 44);
  EXPECT_EQ(lidas.rele2, AcaoRele::Desligar);
  EXPECT_FALSE(lidas.pulsoRele2);
  // A first byte of 03 sets both relay 1's on and off bits, which reads back as Invalida rather
  // than either action.
  EXPECT_EQ(DecodeSaidas(Hex("030000000000")).rele1, AcaoRele::Invalida);
  // Five data bytes are refused; the outputs block needs six.
  EXPECT_THROW(DecodeSaidas(Hex("0200000000")), EAlmitecFrameError);
}

TEST(AlmitecStatus, InputsOfByte7_ActiveLow) {
  struct Case {
    quint8 byte7;
    TEntradas entradas;
  };
  const Case cases[] = {
      {0x7E, {true, false, false, false, false, false, false}},  // only input 1
      {0x00, {true, true, true, true, true, true, true}},
      {0x80, {true, true, true, true, true, true, true}},  // bit 7 is not an input
      {0xFF, {false, false, false, false, false, false, false}},
      {0x3F, {false, false, false, false, false, false, true}},  // only input 7
      {0x5A, {true, false, true, false, false, true, false}},
  };
  for (const Case& c : cases) {
    // Input n is bit n-1 of byte 7 and is active when that bit is clear; bit 7 is ignored.
    // Example: 0x5A = 0101 1010 leaves bits 0, 2 and 5 clear, so inputs 1, 3 and 6 are active.
    EXPECT_EQ(EntradasDoByte(c.byte7), c.entradas) << int(c.byte7);
    // The round trip goes through the inputs rather than the byte, because 0x00 and 0x80 decode
    // alike and bit 7 cannot be recovered.
    EXPECT_EQ(EntradasDoByte(ByteDasEntradas(c.entradas)), c.entradas) << int(c.byte7);
  }
}

TEST(AlmitecStatus, DecodeStatusDatagram_KindsOfDatagram) {
  using Tipo = TAlmitecStatusLido::Tipo;
  EXPECT_EQ(DecodeStatusDatagram({}).tipo, Tipo::Nada);
  // Shorter than a status frame: ignored, not read as "every input active".
  EXPECT_EQ(DecodeStatusDatagram(Hex("55AA02")).tipo, Tipo::Curto);
  // Seven bytes stop one short of byte 7, so even with command 02 this is Curto.
  EXPECT_EQ(DecodeStatusDatagram(Hex("55AA020400FFFF")).tipo, Tipo::Curto);
  // Eight bytes whose command byte is 03 give NaoStatus.
  EXPECT_EQ(DecodeStatusDatagram(Hex("55AA030400FFFF00")).tipo, Tipo::NaoStatus);
  // Only byte 2 and byte 7 are examined.
  const auto lido = DecodeStatusDatagram(Hex("0000020000000077"));
  EXPECT_EQ(lido.tipo, Tipo::Status);
  // 0x77 = 0111 0111 has only bit 3 clear, so only input 4 is active, while the zero sync bytes go
  // unchecked.
  EXPECT_EQ(lido.entradas, (TEntradas{false, false, false, true, false, false, false}));
  // The simulator's status frame is read back.
  const TEntradas e{false, true, false, false, false, false, true};
  // Inputs 2 and 7 clear bits 1 and 6 of 0xFF, giving 0xBD; the frame declares four data bytes, 00
  // FF FF and then that byte.
  EXPECT_EQ(EncodeStatusFrame(e), Hex("55AA020400FFFFBD"));
  EXPECT_EQ(DecodeStatusDatagram(EncodeStatusFrame(e)).entradas, e);
}

}  // namespace
}  // namespace almitec
