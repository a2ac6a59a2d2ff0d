#pragma once

#include <QByteArray>
#include <vector>

/// Cuts the bytes a vending controller writes to the MDB adapter into commands, by the length each
/// command byte implies (the adapter adds no framing): 08 and 06 alone, 35 with one byte, 0F with
/// two, 0C and 34 with four. An unknown byte is a command of its own. Bytes of a command not yet
/// complete wait for the rest.
class TMdbComandoDecoder {
 public:
  std::vector<QByteArray> Feed(const QByteArray& bytes);

 private:
  QByteArray pendente_;
};
