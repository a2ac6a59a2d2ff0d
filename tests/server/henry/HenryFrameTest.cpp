#include <gtest/gtest.h>

#include <QByteArray>

#include "server/equipment/henry/HenryFrame.h"
#include "server/equipment/henry/HenryMessages.h"

using henry::EncodeFrame;
using henry::FrameDecoder;
using henry::FrameError;
using henry::FrameEvent;

namespace {

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// Texts of the frames in the order decoded, and the errors seen, for compact assertions.
struct Decoded {
  QList<QByteArray> frames;
  QList<FrameError> errors;
};

Decoded Collect(const std::vector<FrameEvent>& events, Decoded acc = {}) {
  for (const auto& e : events) {
    if (e.IsFrame()) {
      acc.frames << e.bytes;
    } else {
      acc.errors << e.error;
    }
  }
  return acc;
}

Decoded FeedAll(FrameDecoder& decoder, const QList<QByteArray>& chunks) {
  Decoded acc;
  for (const auto& c : chunks) acc = Collect(decoder.Feed(c), acc);
  return acc;
}

const char* kReleaseText = "01+REON+00+1]3]L I B E R A D O]1";
const char* kReleaseFrame = "02200030312b52454f4e2b30302b315d335d4c204920422045205220412044204f5d314803";

}  // namespace

TEST(HenryFrameEncoder, GoldenVectors) {
  struct Case {
    QByteArray text;
    QByteArray frame;
  };
  const Case cases[] = {
      {QByteArray(), Hex("0200000003")},
      {"AB", Hex("0202004142"
                 "01"
                 "03")},
      {kReleaseText, Hex(kReleaseFrame)},
      // The clock frame: always 49 bytes, length 0x2C 0x00.
      {"01+EH+00+12/05/24 10:20:30]00/00/00]00/00/00",
       Hex("022c0030312b45482b30302b31322f30352f32342031303a32303a33305d30302f30302f30305d30302f30302f30302b03")},
      // The one non-ASCII text goes out in its UTF-8 form.
      {henry::TextoParaBytes(henry::TextoMensagem("01", QString::fromUtf8("Valide o cartão"), 1)),
       Hex("02220030312b52454f4e2b30302b33305d335d56616c696465206f2063617274c3a36f5d311503")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeFrame(c.text).toHex(), c.frame.toHex()) << c.text.constData();
  }
}

TEST(HenryFrameEncoder, LengthAboveSixteenBitsIsRefused) {
  const QByteArray longest(henry::kMaxEncodableText, 'x');
  const QByteArray frame = EncodeFrame(longest);
  EXPECT_EQ(frame.size(), longest.size() + henry::kFrameOverhead);
  EXPECT_EQ(static_cast<quint8>(frame[1]), 0xFF);
  EXPECT_EQ(static_cast<quint8>(frame[2]), 0xFF);
  EXPECT_THROW(EncodeFrame(QByteArray(henry::kMaxEncodableText + 1, 'x')), Exception);
}

TEST(HenryFrameEncoder, LongTextCarriesHighLengthByte) {
  const QByteArray text(300, 'A');  // 0x012C: low 0x2C, high 0x01
  const QByteArray frame = EncodeFrame(text);
  EXPECT_EQ(static_cast<quint8>(frame[1]), 0x2C);
  EXPECT_EQ(static_cast<quint8>(frame[2]), 0x01);
  // 300 x 'A' XOR to 0 (even count), leaving the length bytes.
  EXPECT_EQ(static_cast<quint8>(frame[frame.size() - 2]), 0x2C ^ 0x01);
  FrameDecoder decoder;
  EXPECT_EQ(FeedAll(decoder, {frame}).frames, QList<QByteArray>{text});
}

TEST(HenryFrameDecoder, RoundTripWholeAndByteAtATime) {
  const QList<QByteArray> texts = {QByteArray(), "01+REON+000+0]12345]12/05/2024 10:20:30]1]0]3]", kReleaseText,
                                   QByteArray("\x02\x03\x00 binary", 11)};
  QByteArray stream;
  for (const auto& t : texts) stream += EncodeFrame(t);

  FrameDecoder whole;
  const Decoded all = FeedAll(whole, {stream});
  EXPECT_EQ(all.frames, texts);
  EXPECT_TRUE(all.errors.isEmpty());

  FrameDecoder single;
  QList<QByteArray> bytes;
  for (char c : stream) bytes << QByteArray(1, c);
  const Decoded one = FeedAll(single, bytes);
  EXPECT_EQ(one.frames, texts);
  EXPECT_TRUE(one.errors.isEmpty());
  EXPECT_FALSE(single.HasPartialFrame());
}

TEST(HenryFrameDecoder, EverySplitPointOfTwoFramesGivesBothFrames) {
  const QByteArray stream = EncodeFrame("01+REON+000+0]1]") + EncodeFrame(kReleaseText);
  for (int cut = 0; cut <= stream.size(); ++cut) {
    FrameDecoder decoder;
    const Decoded d = FeedAll(decoder, {stream.left(cut), stream.mid(cut)});
    EXPECT_EQ(d.frames, (QList<QByteArray>{"01+REON+000+0]1]", kReleaseText})) << "cut at " << cut;
    EXPECT_TRUE(d.errors.isEmpty()) << "cut at " << cut;
  }
}

TEST(HenryFrameDecoder, MalformedStreamsReportAndResync) {
  const QByteArray good = EncodeFrame("GOOD");
  // A frame cut short: its header promises 9 bytes, 3 came, then a whole frame follows.
  const QByteArray truncated = Hex("020900") + "abc";
  // Length field far above the limit.
  const QByteArray oversized = Hex("02ffff") + "zzz";

  struct Case {
    const char* name;
    QByteArray stream;
    QList<QByteArray> frames;
    QList<FrameError> errors;
  };
  const Case cases[] = {
      {"garbage before a start byte", "\r\nxx" + good, {"GOOD"}, {FrameError::StrayBytes}},
      {"garbage between frames", good + "??" + good, {"GOOD", "GOOD"}, {FrameError::StrayBytes}},
      {"truncated frame followed by a whole one", truncated + good, {"GOOD"}, {FrameError::MissingEndByte}},
      {"oversized length, then a good frame",
       oversized + good,
       {"GOOD"},
       {FrameError::Oversized, FrameError::StrayBytes}},
      {"end byte missing", Hex("02010041") + QByteArray(1, 0x40) + "X" + good, {"GOOD"}, {FrameError::MissingEndByte}},
  };
  for (const auto& c : cases) {
    // Whole, and one byte at a time: the outcome must not depend on how the bytes arrive.
    for (bool byteWise : {false, true}) {
      FrameDecoder decoder(64);
      QList<QByteArray> chunks;
      if (byteWise) {
        for (char b : c.stream) chunks << QByteArray(1, b);
      } else {
        chunks << c.stream;
      }
      const Decoded d = FeedAll(decoder, chunks);
      EXPECT_EQ(d.frames, c.frames) << c.name << (byteWise ? " (byte-wise)" : "");
      if (!byteWise) {
        EXPECT_EQ(d.errors, c.errors) << c.name;
      }
      EXPECT_FALSE(d.errors.isEmpty()) << c.name;
      EXPECT_FALSE(decoder.HasPartialFrame()) << c.name;
    }
  }
}

TEST(HenryFrameDecoder, FrameCutIntoByAnotherLosesOnlyTheCutFrame) {
  const QByteArray a = EncodeFrame("01+REON+000+0]11]12/05/2024 10:20:30]1]0]3]");
  const QByteArray b = EncodeFrame("02+REON+000+0]22]12/05/2024 10:20:30]1]0]3]");
  const QByteArray c = EncodeFrame("03+REON+000+0]33]12/05/2024 10:20:30]1]0]3]");
  const QByteArray reply = EncodeFrame("01+REON+00");
  for (int cut = 1; cut < b.size(); ++cut) {
    FrameDecoder decoder;
    Decoded d = FeedAll(decoder, {a + b.left(cut) + reply + b.mid(cut) + c});
    // A length field hit by the cut may promise more bytes than will come: the transport gives up
    // on the stalled frame, and what it swallowed comes out.
    for (int i = 0; i < 4 && decoder.HasPartialFrame(); ++i) d = Collect(decoder.Abandon(), d);
    EXPECT_FALSE(decoder.HasPartialFrame()) << "cut at " << cut;
    ASSERT_GE(d.frames.size(), 2) << "cut at " << cut;
    EXPECT_EQ(d.frames.first(), a.mid(3, a.size() - 5)) << "cut at " << cut;
    EXPECT_EQ(d.frames.last(), c.mid(3, c.size() - 5)) << "cut at " << cut;
    EXPECT_FALSE(d.errors.isEmpty()) << "cut at " << cut;
    // The checksum is not verified: where the cut frame's promised end falls on the reply's end
    // byte, the two come out as one frame; otherwise the reply comes out on its own.
    const bool merged = cut == b.size() - reply.size();
    EXPECT_EQ(d.frames.contains("01+REON+00"), !merged) << "cut at " << cut;
  }
}

TEST(HenryFrameDecoder, ChecksumMismatchIsTakenAndFlagged) {
  // A controller whose firmware sums other bytes: every frame of it is still served.
  QByteArray other = EncodeFrame("01+REON+000+0]12]12/05/2024 10:20:30]1]0]3]");
  other[other.size() - 2] = static_cast<char>(other[other.size() - 2] ^ 0x55);
  const QByteArray good = EncodeFrame("GOOD");
  for (bool byteWise : {false, true}) {
    FrameDecoder decoder;
    std::vector<FrameEvent> events;
    const QByteArray stream = other + good;
    if (byteWise) {
      for (char b : stream)
        for (auto& e : decoder.Feed(QByteArray(1, b))) events.push_back(e);
    } else {
      events = decoder.Feed(stream);
    }
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].IsFrame());
    EXPECT_EQ(events[0].bytes, other.mid(3, other.size() - 5));
    EXPECT_TRUE(events[0].checksumMismatch);
    EXPECT_EQ(events[0].receivedChecksum, static_cast<std::uint8_t>(other[other.size() - 2]));
    EXPECT_TRUE(events[1].IsFrame());
    EXPECT_FALSE(events[1].checksumMismatch);
  }
}

TEST(HenryFrameDecoder, ErrorCarriesTheDroppedFrame) {
  QByteArray bad = EncodeFrame("BAD!");
  bad[bad.size() - 1] = 0;
  FrameDecoder decoder;
  const auto events = decoder.Feed(bad);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].error, FrameError::MissingEndByte);
  EXPECT_EQ(events[0].bytes, bad);
}

TEST(HenryFrameDecoder, PartialFrameWaitsAndResetDropsIt) {
  const QByteArray frame = EncodeFrame(kReleaseText);
  FrameDecoder decoder;
  EXPECT_TRUE(decoder.Feed(frame.left(10)).empty());
  EXPECT_TRUE(decoder.HasPartialFrame());
  EXPECT_EQ(decoder.Reset(), frame.left(10));
  EXPECT_FALSE(decoder.HasPartialFrame());
  // After the reset the rest of the old frame is stray, and the next frame decodes.
  const Decoded d = FeedAll(decoder, {frame.mid(10) + frame});
  EXPECT_EQ(d.frames, QList<QByteArray>{kReleaseText});
  EXPECT_EQ(d.errors, QList<FrameError>{FrameError::StrayBytes});
}

TEST(HenryFrameDecoder, LimitIsInclusive) {
  FrameDecoder decoder(4);
  const Decoded d = FeedAll(decoder, {EncodeFrame("1234") + EncodeFrame("12345") + EncodeFrame("ok")});
  EXPECT_EQ(d.frames, (QList<QByteArray>{"1234", "ok"}));
  ASSERT_FALSE(d.errors.isEmpty());
  EXPECT_EQ(d.errors.first(), FrameError::Oversized);
}
