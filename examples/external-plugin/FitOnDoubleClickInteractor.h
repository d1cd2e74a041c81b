#pragma once

#include <ormel/GLInteractorComposite.h>

// An interactor for the node-link diagram view: the stock pan and zoom, and a
// double-click that brings the whole graph back into view.
class FitOnDoubleClickInteractor : public omx::GLInteractorComposite {
  Q_OBJECT

public:
  static constexpr const char* PLUGIN_NAME = "FitOnDoubleClick";

  FitOnDoubleClickInteractor();
  ~FitOnDoubleClickInteractor() override;

  std::string name() const override;
  std::string author() const override;
  std::string date() const override;
  std::string info() const override;
  std::string release() const override;
  std::string group() const override;

  bool isCompatible(const std::string& viewName) const override;
  // This interactor has no settings.
  QWidget* configurationWidget() const override;
  unsigned int priority() const override;
  // Adds the navigator and the fitting component, in that order.
  void construct() override;
};
