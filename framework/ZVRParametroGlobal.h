#pragma once

#include "framework/BRX_ParametroGlobal.h"

/// The product's shared settings in SYS_PARAMS. The getters a gate decision reads take its
/// transaction, optionally.
class TZVRParametroGlobal : public TBRXParametroGlobal {
 public:
  /// Exit time written for a paid movement and exit time and permanence printed on the receipt;
  /// when false, no exit time and the time until which the exit is allowed (PR_FLAG, default true).
  bool GetParam354E470A();
  /// Price table of a lost-ticket entry (PR_INT, default 1).
  qint32 GetCodCartaoPerdido(TSQLTransaction* transacao = nullptr);
  /// Price table of entry kind 2 and of entries by credentialed cards (PR_INT, default 1).
  qint32 GetParam43C0D69E(TSQLTransaction* transacao = nullptr);
  /// Price table of entry kind 3 (PR_INT, default 3).
  qint32 GetParam43C1F6B5(TSQLTransaction* transacao = nullptr);
  /// Price table of entry kind 1 (PR_INT, default 2).
  qint32 GetParam33D277C0(TSQLTransaction* transacao = nullptr);
  /// Server: minutes after the release time within which an exit is still accepted (PR_BIGINT, default 5).
  qint64 GetToleranciaSaida(TSQLTransaction* transacao = nullptr);
  /// Kiosk: when true, a found ticket does not go on to the payment screen (PR_FLAG, default false).
  /// Same row as GetToleranciaSaida, other column.
  bool GetUsaNFS();

  static constexpr const char* kParam354E470A = "354E470A-2700-4941-9BC1-E0514C132C10";
  static constexpr const char* kCodCartaoPerdido = "COD_CARTAO_PERDIDO";
  static constexpr const char* kParam43C0D69E = "43C0D69E-7A49-4552-A55F-6302883B6F2E";
  static constexpr const char* kParam43C1F6B5 = "43C1F6B5-84D3-4E28-8940-6029E12E7564";
  static constexpr const char* kParam33D277C0 = "33D277C0-31C2-4BE8-9B30-49297BB96D9D";
  /// Exit tolerance (PR_BIGINT) and the kiosk's switch (PR_FLAG) share this row.
  static constexpr const char* kParam85E1BC48 = "85E1BC48-0B2F-4843-9E33-1C6D880BA480";
};
