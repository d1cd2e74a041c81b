#pragma once

#include <ormel/GuiExport.h>

#include <ormel/InteractorComposite.h>

namespace omx {

// The composite base of interactors of GL views.
class ORMEL_GUI_EXPORT GLInteractorComposite : public InteractorComposite {
  Q_OBJECT

public:
  explicit GLInteractorComposite(const QIcon& icon, const QString& text = "");
  ~GLInteractorComposite() override;
};

} // namespace omx
