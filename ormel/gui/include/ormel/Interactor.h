#pragma once

#include <ormel/GuiExport.h>

#include <string>

#include <QObject>

#include <ormel/Plugin.h>

class QAction;
class QWidget;

namespace omx {

class View;

// A way for the user to act on a view (category "Interactor"). The host
// creates it through the PluginLister, calls construct() once, shows action()
// in a toolbar and configurationWidget() beside the view, and on activation
// calls setView(view) then install(view's widget); on deactivation
// uninstall(), and setView(nullptr) when the view goes away.
class ORMEL_GUI_EXPORT Interactor : public QObject, public Plugin {
  Q_OBJECT

public:
  Interactor();
  ~Interactor() override;

  virtual bool isCompatible(const std::string& viewName) const = 0;
  // Null when the interactor has none; the host owns a widget it was handed.
  virtual QWidget* configurationWidget() const = 0;
  // Among compatible interactors, the host prefers a higher priority.
  virtual unsigned int priority() const = 0;
  virtual void construct() = 0;

  std::string category() const override;
  std::string icon() const override;

  // A checkable action with the interactor's icon and text, owned by it.
  virtual QAction* action() const = 0;
  virtual View* view() const = 0;
  virtual void setView(View* view) = 0;
  virtual void install(QObject* target) = 0;
  virtual void uninstall() = 0;

  bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace omx
