#pragma once

#include <functional>
#include <vector>

#include "tools/sim/proxy/FaultProxy.h"

/// The blinks of the database link that the gates must get over alone.
struct DatabaseFault {
  const char* nome;
  std::function<void(FaultProxy&)> aplicar;
  /// The database stays away until the case brings it back (Pass); otherwise it answers all along.
  bool foraDoAr;
};

/// A reset of every open link (the database answers all along), and the database going away.
inline std::vector<DatabaseFault> DatabaseBlinks() {
  return {
      {"reset of the links", [](FaultProxy& p) { p.Reset(); }, false},
      {"database away", [](FaultProxy& p) { p.SetMode(FaultProxy::Mode::Cut); }, true},
  };
}
