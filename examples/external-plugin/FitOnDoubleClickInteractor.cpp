/*
 * Offers the interactor as a plug-in: a static factory registers itself with the PluginLister, and
 * createPluginObject() then makes a new interactor per call. That interactor gets its navigator
 * and double-click component from construct(), which has to run before it is installed on a view.
 */
#include "FitOnDoubleClickInteractor.h"

#include <QIcon>

#include <ormel/FactoryInterface.h>
#include <ormel/MouseNKeysNavigator.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/PluginLister.h>

#include "FitOnDoubleClickComponent.h"

FitOnDoubleClickInteractor::FitOnDoubleClickInteractor()
    : omx::GLInteractorComposite(QIcon(":/ormel/gui/icons/32/plugin_interactor.png"),
                                 "Fit on double-click") {}

FitOnDoubleClickInteractor::~FitOnDoubleClickInteractor() = default;

std::string FitOnDoubleClickInteractor::name() const {
  // check_plugin.cpp looks the plug-in up by this same text, so the two have to change together.
  return PLUGIN_NAME;
}

std::string FitOnDoubleClickInteractor::author() const {
  return "Example third party";
}

std::string FitOnDoubleClickInteractor::date() const {
  return "01/01/2025";
}

std::string FitOnDoubleClickInteractor::info() const {
  return "Pan and zoom; double-click to fit the whole graph into the view";
}

std::string FitOnDoubleClickInteractor::release() const {
  return "1.0";
}

std::string FitOnDoubleClickInteractor::group() const {
  return "Navigation";
}

bool FitOnDoubleClickInteractor::isCompatible(const std::string& viewName) const {
  return viewName == omx::NodeLinkDiagramComponent::VIEW_NAME;
}

QWidget* FitOnDoubleClickInteractor::configurationWidget() const {
  return nullptr;
}

unsigned int FitOnDoubleClickInteractor::priority() const {
  return 0;
}

// A second call would append another pair; check_plugin.cpp expects exactly two components after
// one call.
void FitOnDoubleClickInteractor::construct() {
  push_back(new omx::MouseNKeysNavigator);
  push_back(new FitOnDoubleClickComponent);
}

namespace {

// Registers itself while the library loads; loading it is all a host does.
class FitOnDoubleClickInteractorFactory : public omx::FactoryInterface {
public:
  FitOnDoubleClickInteractorFactory() { omx::PluginLister::registerPlugin(this); }

  omx::Plugin* createPluginObject(omx::PluginContext*) override {
    return new FitOnDoubleClickInteractor;
  }
};

// Static storage keeps the pointer given to registerPlugin() valid after the constructor returns.
FitOnDoubleClickInteractorFactory factoryInitializer;

} // namespace
