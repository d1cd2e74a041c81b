/*
 * Decides from environment variables alone and sets Qt's platform variable for this process, which
 * Qt reads when the application object is constructed.
 */
#include "HeadlessPlatform.h"

#include <QByteArray>
#include <QtGlobal>

namespace omx::viewer {

bool HeadlessPlatform::noDisplay() {
  return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool HeadlessPlatform::chooseWhenNoDisplay() {
  if (!noDisplay() || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    return false;
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  return true;
}

} // namespace omx::viewer
