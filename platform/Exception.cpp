/*
 * Returns the operator's message, preferring Exception's own text over what().
 */
#include "platform/Exception.h"

QString ExceptionMessage(const std::exception& e) {
  if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
  return QString::fromUtf8(e.what());
}
