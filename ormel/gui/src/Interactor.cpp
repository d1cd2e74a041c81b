/*
 * Supplies the defaults that concrete interactors inherit: the plugin category, a stock icon path
 * and an event filter that consumes nothing.
 */
#include <ormel/Interactor.h>

namespace omx {

Interactor::Interactor() = default;

Interactor::~Interactor() = default;

std::string Interactor::category() const {
  return "Interactor";
}

std::string Interactor::icon() const {
  return ":/ormel/gui/icons/32/plugin_interactor.png";
}

bool Interactor::eventFilter(QObject* watched, QEvent* event) {
  return QObject::eventFilter(watched, event);
}

} // namespace omx
