#pragma once
// Draws laid-out text through the render context: each glyph's outline scaled to its size and
// filled like a shape, so text takes the object's matrix, masks and colour transform. UI thread.

#include <optional>

#include "engine/render/render_context.h"
#include "engine/text/text_layout.h"

namespace sonavel::text {

// Glyphs and underlines of `layout`, shifted by (dx, dy) twips (scrolling).
void DrawLayout(render::TRenderContext& ctx, const TTextLayout& layout, double dx, double dy);

// One glyph outline at (x, y) scaled by `scale`, in `color`.
void DrawGlyph(render::TRenderContext& ctx, const render::TPath& outline, double x, double y, double scale,
               TRgba color);

// The same with the origin moved to the nearest quarter of a device pixel when the current matrix is
// neither rotated nor skewed, as Flash Player places the glyphs of a text field.
void DrawGlyphOnGrid(render::TRenderContext& ctx, const render::TPath& outline, double x, double y, double scale,
                       TRgba color);

// A filled rectangle (twips, local coordinates).
void FillRect(render::TRenderContext& ctx, const TBounds& rect, TRgba color);
// A field's border: a one-pixel hairline along `rect`, on the pixel grid when the field is not
// rotated. `cornerPixel`: the far corner pixel is drawn half covered (newer movies).
void FrameRect(render::TRenderContext& ctx, const TBounds& rect, TRgba color, bool cornerPixel = false);
// A field's background, on the pixel grid when the field is not rotated.
void FillFieldBackground(render::TRenderContext& ctx, const TBounds& rect, TRgba color);

// The selection highlight of [begin, end) behind the text, and the caret at `caret`.
void DrawSelection(render::TRenderContext& ctx, const TTextLayout& layout, size_t begin, size_t end, double dx,
                   double dy, TRgba color);
void DrawCaret(render::TRenderContext& ctx, const TTextLayout& layout, size_t caret, double dx, double dy,
               TRgba color);

} // namespace sonavel::text
