// DefineButton, DefineButton2 and DefineButtonCxform as the writer makes them, parsed back; and
// broken button tags that must fail cleanly.

#include <gtest/gtest.h>

#include "engine/swf/button_tags.h"
#include "tools/swfwriter/tags_media.h"

using namespace sonavel;
namespace sw = sonavel::swfwriter;

namespace {

swf::TTag AsTag(const sw::TTag& t) {
    // Every body copied here lives until the program ends, so bytes that a tag or a parsed result
    // may refer to outlive this call. When the outer vector grows, the inner vectors are moved and
    // their heap buffers stay put.
    static std::vector<std::vector<uint8_t>> keep;
    keep.push_back(t.Body);
    swf::TTag tag;
    tag.Code = t.Code;
    tag.Body = keep.back();
    // A non-zero start lets the offset check in the first test tell a file position from one
    // counted within the body.
    tag.BodyOffset = 100;
    return tag;
}

} // namespace

TEST(ButtonTags, DefineButton2RecordsAndConditions) {
    sw::TButtonRecord up;
    up.States = sw::bsUp | sw::bsHitTest;
    up.CharacterId = 3;
    up.Depth = 1;
    up.Matrix = sw::TSwfMatrix::Translate(40, 60);
    // Copying keeps the matrix, so both records carry the same translation.
    sw::TButtonRecord over = up;
    over.States = sw::bsOver | sw::bsDown;
    over.CharacterId = 4;
    over.Depth = 2;
    std::vector<sw::TButtonAction> actions(2);
    actions[0].Conditions = sw::bcOverUpToOverDown;
    actions[0].Actions.Trace("press");
    // The mouse condition and key 13 share one 16-bit word; the parser must split them, giving the
    // bare mouse flag in Conditions and 13 in KeyCode.
    actions[1].Conditions = uint16_t(sw::bcOverDownToOverUp | sw::ButtonKeyCondition(13));
    actions[1].Actions.Trace("release");
    auto parsed = swf::ParseDefineButton2(AsTag(sw::DefineButton2(7, {up, over}, actions, true)));
    ASSERT_TRUE(parsed.Ok()) << parsed.Error().Message;
    const swf::TButtonDefinition& b = parsed.Value();
    EXPECT_EQ(b.Id, 7);
    EXPECT_TRUE(b.TrackAsMenu);
    ASSERT_EQ(b.Records.size(), 2u);
    EXPECT_EQ(b.Records[0].States, swf::bsUp | swf::bsHit);
    EXPECT_EQ(b.Records[1].CharacterId, 4);
    EXPECT_DOUBLE_EQ(b.Records[0].Matrix.Tx, 40);
    ASSERT_EQ(b.Actions.size(), 2u);
    EXPECT_EQ(b.Actions[0].Conditions, swf::bcOverUpToOverDown);
    EXPECT_EQ(b.Actions[1].Conditions, swf::bcOverDownToOverUp);
    EXPECT_EQ(b.Actions[1].KeyCode, 13);
    // Action bytes end with the closing 0 and sit where the offset says.
    EXPECT_EQ(b.Actions[0].Actions.back(), 0);
    EXPECT_GE(b.Actions[0].Offset, 100u);
}

TEST(ButtonTags, DefineButtonActionsRunOnRelease) {
    sw::TButtonRecord rec;
    rec.CharacterId = 2;
    sw::TActionWriter w;
    w.Trace("clicked");
    auto parsed = swf::ParseDefineButton(AsTag(sw::DefineButton(5, {rec}, w)));
    ASSERT_TRUE(parsed.Ok());
    ASSERT_EQ(parsed->Actions.size(), 1u);
    // The test sets no condition for this tag, so the parser has to supply the release one itself.
    EXPECT_EQ(parsed->Actions[0].Conditions, swf::bcOverDownToOverUp);
}

TEST(ButtonTags, BrokenTagsFailWithoutReadingPastTheEnd) {
    sw::TButtonRecord rec;
    rec.CharacterId = 2;
    std::vector<sw::TButtonAction> actions(1);
    actions[0].Actions.Trace("x");
    sw::TTag good = sw::DefineButton2(9, {rec}, actions);
    // Cuts run from 3 bytes to two short of the full body: a 20-byte body is tried at 3 to 18.
    for (size_t cut = 3; cut + 1 < good.Body.size(); ++cut) {
        sw::TTag broken = good;
        broken.Body.resize(cut);
        auto parsed = swf::ParseDefineButton2(AsTag(broken));
        if (parsed.Ok()) {
            // A shortened tag may still parse; then no action block may be longer than the bytes
            // that were left.
            for (const auto& a : parsed->Actions) EXPECT_LE(a.Actions.size(), broken.Body.size());
        }
    }
    // One byte cannot hold the two-byte button id, so parsing must fail.
    auto cx = swf::ParseDefineButtonCxform(AsTag(sw::TTag{23, {1}}));
    EXPECT_FALSE(cx.Ok());
}
