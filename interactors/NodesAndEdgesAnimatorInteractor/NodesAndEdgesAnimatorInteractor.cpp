/*
 * Ties the animator into the host: a factory object registers itself at load time and later makes
 * interactors, and construct() gives each one its panel, a navigator and the animating component.
 * The panel is the link between the parts: the component reads its controls, while the interactor
 * only greys out those that the chosen speed mode does not use.
 */
#include "NodesAndEdgesAnimatorInteractor.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QRadioButton>

#include <ormel/MouseNKeysNavigator.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/PluginLister.h>

#include "NodesAndEdgesAnimatorConfigWidget.h"

NodesAndEdgesAnimatorInteractor::NodesAndEdgesAnimatorInteractor(const omx::PluginContext*)
    : omx::GLInteractorComposite(QIcon(":/i_nodesandedgesanimator.png"), "NodesAndEdgesAnimator") {}

bool NodesAndEdgesAnimatorInteractor::isCompatible(const std::string& viewName) const {
  return viewName == omx::NodeLinkDiagramComponent::VIEW_NAME;
}

QWidget* NodesAndEdgesAnimatorInteractor::configurationWidget() const { return configWidget; }

unsigned int NodesAndEdgesAnimatorInteractor::priority() const { return 0; }

void NodesAndEdgesAnimatorInteractor::construct() {
  // The panel comes first because both the connection and the component below need its pointer.
  configWidget = new NodesAndEdgesAnimatorConfigWidget(nullptr);
  // QButtonGroup emits buttonClicked for a user's click, not for setChecked() in code, so a mode
  // set by code would leave the metric controls as they were.
  connect(configWidget->buttonGroup, SIGNAL(buttonClicked( QAbstractButton *)), this,
          SLOT(buttonGroupClicked(QAbstractButton *)));
  push_back(new omx::MouseNKeysNavigator);
  nodesAndEdgesAnimatorInteractorComponent = new NodesAndEdgesAnimatorInteractorComponent(configWidget);
  push_back(nodesAndEdgesAnimatorInteractorComponent);
}

std::string NodesAndEdgesAnimatorInteractor::name() const { return "NodesAndEdgesAnimatorInteractor"; }
std::string NodesAndEdgesAnimatorInteractor::author() const { return "Ormel Team"; }
std::string NodesAndEdgesAnimatorInteractor::date() const { return "08/02/2010"; }
std::string NodesAndEdgesAnimatorInteractor::info() const { return "Nodes and Edges Animator Interactor"; }
std::string NodesAndEdgesAnimatorInteractor::release() const { return "1.0"; }
std::string NodesAndEdgesAnimatorInteractor::ormelRelease() const { return "5.2.0"; }
std::string NodesAndEdgesAnimatorInteractor::group() const { return "Visualization"; }

void NodesAndEdgesAnimatorInteractor::buttonGroupClicked(QAbstractButton* button) {
  // Any button but metricRadioButton disables the five controls. The speeds themselves are
  // recomputed separately, through the panel's changeSpeedProperty() signal.
  const bool enabled = button == configWidget->metricRadioButton;
  configWidget->nodesMetricLabel->setEnabled(enabled);
  configWidget->edgesMetricLabel->setEnabled(enabled);
  configWidget->nodesMetricComboBox->setEnabled(enabled);
  configWidget->edgesMetricComboBox->setEnabled(enabled);
  configWidget->useDiffCheckBox->setEnabled(enabled);
}

NodesAndEdgesAnimatorInteractorFactory::NodesAndEdgesAnimatorInteractorFactory() {
  omx::PluginLister::registerPlugin(this);
}

NodesAndEdgesAnimatorInteractorFactory::~NodesAndEdgesAnimatorInteractorFactory() = default;

omx::Plugin* NodesAndEdgesAnimatorInteractorFactory::createPluginObject(omx::PluginContext* context) {
  return new NodesAndEdgesAnimatorInteractor(context);
}

extern "C" {
// Constructing this object is what runs the registration; C linkage keeps its symbol name free of
// C++ mangling.
NodesAndEdgesAnimatorInteractorFactory NodesAndEdgesAnimatorInteractorFactoryInitializer;
}
