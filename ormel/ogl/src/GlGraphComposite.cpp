/*
 * Hands the graph it is given to the composite's rendering data.
 */
#include <ormel/GlGraphComposite.h>

namespace omx {

GlGraphComposite::GlGraphComposite(Graph* g) : inputData_(g) {}

GlGraphComposite::~GlGraphComposite() = default;

} // namespace omx
