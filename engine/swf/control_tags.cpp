#include "engine/swf/control_tags.h"

#include "engine/swf/tag_codes.h"

namespace sonavel::swf {

namespace {

TError Cut(const TTag& tag) { return TagError(tag, Corrupt("tag cut short")); }

// Strings at the end of a tag are sometimes not NUL-terminated; Flash Player takes them anyway.
// String() keeps the characters up to the end and only marks the reader failed.
std::string TailString(TBitReader& r) { return r.String(); }

} // namespace

TResult<TRgba> ParseSetBackgroundColor(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TRgba c = r.Rgb();
    if (r.Failed()) return Cut(tag);
    return c;
}

TResult<TFrameLabel> ParseFrameLabel(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TFrameLabel l;
    l.Name = TailString(r);
    if (!r.AtEnd()) l.NamedAnchor = r.U8() == 1;
    return l;
}

TResult<uint32_t> ParseFileAttributes(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    // Some files carry fewer than four bytes; the flags are in the first.
    uint32_t flags = 0;
    for (int i = 0; i < 4 && !r.AtEnd(); ++i) flags |= uint32_t(r.U8()) << (8 * i);
    if (tag.Body.empty()) return Cut(tag);
    return flags;
}

TResult<std::string> ParseMetadata(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    return TailString(r);
}

TResult<TScriptLimits> ParseScriptLimits(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TScriptLimits l;
    l.MaxRecursionDepth = r.U16();
    l.ScriptTimeoutSeconds = r.U16();
    if (r.Failed()) return Cut(tag);
    return l;
}

TResult<std::string> ParsePassword(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    // EnableDebugger2 has a reserved word first; Protect tags written by Flash carry one as well
    // (a password never starts with NUL, so two zero bytes are that word).
    if (tag.Code == tcEnableDebugger2 || (tag.Body.size() > 2 && tag.Body[0] == 0 && tag.Body[1] == 0)) r.U16();
    if (r.AtEnd()) return std::string();
    return TailString(r);
}

TResult<TExportAssets> ParseExportAssets(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TExportAssets e;
    uint16_t n = r.U16();
    for (uint16_t i = 0; i < n && !r.Failed() && !r.AtEnd(); ++i) {
        uint16_t id = r.U16();
        std::string name = r.String();
        if (r.Failed()) break;
        e.Assets.emplace_back(id, std::move(name));
    }
    if (r.Failed() && e.Assets.empty()) return Cut(tag);
    return e;
}

TResult<TProductInfo> ParseProductInfo(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TProductInfo p;
    p.ProductId = r.U32();
    p.Edition = r.U32();
    p.MajorVersion = r.U8();
    p.MinorVersion = r.U8();
    p.Build = r.U64();
    p.CompileDate = r.U64();
    if (r.Failed()) return Cut(tag);
    return p;
}

TResult<TScalingGrid> ParseDefineScalingGrid(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TScalingGrid g;
    g.CharacterId = r.U16();
    g.Splitter = r.Rect();
    if (r.Failed()) return Cut(tag);
    return g;
}

TResult<TSceneAndFrameLabels> ParseSceneAndFrameLabelData(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TSceneAndFrameLabels d;
    uint32_t scenes = r.EncodedU32();
    for (uint32_t i = 0; i < scenes && !r.Failed() && !r.AtEnd(); ++i) {
        uint32_t offset = r.EncodedU32();
        d.Scenes.emplace_back(offset, r.String());
    }
    uint32_t labels = r.EncodedU32();
    for (uint32_t i = 0; i < labels && !r.Failed() && !r.AtEnd(); ++i) {
        uint32_t frame = r.EncodedU32();
        d.Labels.emplace_back(frame, r.String());
    }
    if (r.Failed()) return Cut(tag);
    return d;
}

TResult<TSpriteHeader> ParseDefineSpriteHeader(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TSpriteHeader s;
    s.CharacterId = r.U16();
    s.FrameCount = r.U16();
    if (r.Failed()) return Cut(tag);
    s.TagsOffset = r.Offset();
    s.Tags = r.Rest();
    return s;
}

} // namespace sonavel::swf
