#pragma once
// The SWF writer in one include: file container, tag lists, shapes, display, media and text tags,
// the action assembler and the ADPCM encoder.

#include "tools/swfwriter/action_writer.h"
#include "tools/swfwriter/adpcm_encoder.h"
#include "tools/swfwriter/bit_writer.h"
#include "tools/swfwriter/filters.h"
#include "tools/swfwriter/shape_builder.h"
#include "tools/swfwriter/swf_writer.h"
#include "tools/swfwriter/tag_list.h"
#include "tools/swfwriter/tags.h"
#include "tools/swfwriter/tags_media.h"
#include "tools/swfwriter/tags_text.h"
#include "tools/swfwriter/types.h"
