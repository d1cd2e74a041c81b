#pragma once

#include <ormel/GuiExport.h>

#include <ormel/GlMainView.h>

namespace omx {

// The node-link diagram view, "Node Link Diagram view". Works without a
// window being shown.
class ORMEL_GUI_EXPORT NodeLinkDiagramComponent : public GlMainView {
  Q_OBJECT

public:
  static constexpr const char* VIEW_NAME = "Node Link Diagram view";

  explicit NodeLinkDiagramComponent(const PluginContext* context = nullptr);
  ~NodeLinkDiagramComponent() override;

  std::string name() const override;
  std::string author() const override;
  std::string date() const override;
  std::string info() const override;
  std::string release() const override;
};

} // namespace omx
