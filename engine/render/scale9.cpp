#include "engine/render/render_context.h"

namespace sonavel::render {

void TRenderContext::DrawScale9(const TCachedShape& shape, const TRect& grid) { DrawShapeWith(shape, Matrix()); }

} // namespace sonavel::render
