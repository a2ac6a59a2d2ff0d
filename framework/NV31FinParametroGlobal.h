#pragma once

#include "framework/BRX_ParametroGlobal.h"

/// The finance module's shared settings in SYS_PARAMS.
class TNV31FinParametroGlobal : public TBRXParametroGlobal {
 public:
  /// Close a general cash register opened on an earlier day and open a new one (PR_FLAG, default true).
  bool GetFecharCaixaDiaAnterior();

  static constexpr const char* kFecharCaixaDiaAnterior = "2C289929-AA9D-4744-8C71-516CB229FBB1";
};
