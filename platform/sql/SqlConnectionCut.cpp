#include "platform/sql/SqlConnectionCut.h"

#include <dlfcn.h>

#include <QSqlDriver>
#include <QVariant>
#include <cstdint>

namespace {

// The Firebird client library's own types and constants for its cancel call. The library is the one
// the Qt driver has loaded already; it is looked up at run time, so nothing links against it.
using IscStatus = intptr_t;    // ISC_STATUS
using IscDbHandle = uint32_t;  // isc_db_handle (FB_API_HANDLE on 64-bit systems)
constexpr unsigned short kFbCancelAbort = 4;
constexpr int kStatusLength = 20;
using FbCancelOperation = IscStatus (*)(IscStatus* status, IscDbHandle* handle, unsigned short kind);

FbCancelOperation FirebirdCancel() {
  static const FbCancelOperation cancel = [] {
    void* library = ::dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) library = ::dlopen("libfbclient.so.2", RTLD_NOW);
    return library == nullptr ? nullptr : reinterpret_cast<FbCancelOperation>(::dlsym(library, "fb_cancel_operation"));
  }();
  return cancel;
}

TSqlWatchdog::Cutter FirebirdCutter(const QSqlDatabase& db) {
  // The driver hands the handle out as its own type, an unsigned 32-bit integer.
  const QVariant handle = db.driver()->handle();
  if (!handle.isValid() || handle.metaType().sizeOf() != sizeof(IscDbHandle)) return {};
  const IscDbHandle attachment = *static_cast<const IscDbHandle*>(handle.constData());
  const FbCancelOperation cancel = FirebirdCancel();
  if (attachment == 0 || cancel == nullptr) return {};
  return [cancel, attachment] {
    IscStatus status[kStatusLength] = {};
    IscDbHandle h = attachment;
    cancel(status, &h, kFbCancelAbort);
  };
}

}  // namespace

TSqlWatchdog::Cutter SessionCutter(const QSqlDatabase& db) {
  if (db.driverName() == "QIBASE") return FirebirdCutter(db);
  return {};
}
