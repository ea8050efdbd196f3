// The per-frame object manager: when it runs, the update pass in kind order, the distance pass
// with culling, and the billboard, root placement and split-height steps.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/sections.hpp"
#include "recompiled/objects/object_fixture.hpp"
#include "recompiled/world_records.hpp"
#include "support/child_process.hpp"
#include "support/game_fakes.hpp"

namespace {
namespace object_manager_test {

using game::GameObject;

// An object names its behaviour by address, so each fake needs an address of its own, which the
// fixture maps to a host function.
constexpr std::uint32_t kBehaviour = 0x80456000, kOtherBehaviour = 0x80456100;
std::uint8_t* g_rdram = nullptr;

// The first argument is logged as a signed number. For the routines logged this way it is the
// object's slot.
void log_call(const std::string& what, RegisterContext* c) {
    test::note(what + " " + std::to_string(static_cast<std::int32_t>(recomp::arg_u32(c, reg::a0))));
}
void behaviour(std::uint8_t*, RegisterContext* c) { log_call("behaviour", c); }
// A behaviour that frees its object (as the callback may) and tints it.
void freeing_behaviour(std::uint8_t* rdram, RegisterContext* c) {
    log_call("freeing", c);
    const GameObject o = GameObject::element(rdram, game::kGameObjects, recomp::arg_u32(c, reg::a0));
    // The flag set here tells the manager that the object went away during its own callback, and
    // the steps that would follow for it must be skipped.
    o.set_flags(o.flags() | 0x80000);
}
void animation_step(std::uint8_t*, RegisterContext* c) { log_call("animation", c); }
// Does more than log: it gives the object a run at position 0 and clears the culled flag 0x100.
// The manager's later work on the object then sees the state of one that is back in view.
void entries(std::uint8_t*, RegisterContext* c) {
    log_call("entries", c);
    const GameObject o = GameObject::element(g_rdram, game::kGameObjects, recomp::arg_u32(c, reg::a0));
    o.set_first_entry(0);
    o.set_flags(o.flags() & ~0x100u);
}
// Logs the first entry and the number of entries, so "release 0 2" is the two-entry run at
// position 0.
void release(std::uint8_t*, RegisterContext* c) {
    test::note("release " + std::to_string(recomp::arg_u32(c, reg::a0)) + " " + std::to_string(recomp::arg_u32(c, reg::a1)));
}
void shadow(std::uint8_t*, RegisterContext* c) { log_call("shadow", c); }
void contacts_reset(std::uint8_t*, RegisterContext*) { test::note("contacts reset"); }
void contacts(std::uint8_t*, RegisterContext*) { test::note("contacts"); }
void nothing(std::uint8_t*, RegisterContext*) {}

// Runs the whole manager with its heavier callees replaced by loggers. A test stages objects with
// live(), calls run() and compares fakes.notes, which shows both which routines were asked for and
// in what order.
class ObjectManagerTest : public test::ObjectTest {
protected:
    // What the manager asked of its callees, in order ("contacts reset", "behaviour 11", "free 2" ...).
    test::GameFakes fakes{test::Routine::kFreeObject};
    // The defeat switch, func_8001E2C0, is silenced because it has tests of its own and would only
    // add conditions on hit points here.
    test::GameOverrides callees{{"func_80074840", animation_step}, {"func_80023C04", entries},
                                {"func_8001F878", release},        {"func_80028D80", shadow},
                                {"func_8001CF5C", contacts_reset}, {"func_8001D400", contacts},
                                {"func_8001E2C0", nothing}};

    ObjectManagerTest() {
        g_rdram = rdram;
        // Must happen before run(), since the update pass looks the callback up by its address.
        // The cast gives the sign-extended form in which the mapping takes addresses.
        recomp::map_function_at_vram(static_cast<std::int32_t>(kBehaviour), behaviour);
        recomp::map_function_at_vram(static_cast<std::int32_t>(kOtherBehaviour), freeing_behaviour);
        // With both values at 1 the manager works on every call, so a test that is not about the
        // interval needs a single run().
        recomp::store_s16(rdram, game::kObjectUpdateInterval, 1);
        recomp::store_s16(rdram, game::kObjectUpdateCountdown, 1);
        // The two limits are far apart, so an object at 300 is culled under the flagged limit and
        // kept under the default one.
        recomp::store_f32(rdram, game::kCullLimitDefault, 1000.0f);
        recomp::store_f32(rdram, game::kCullLimitFlagged, 200.0f);
        // Kinds 2 then 0; kind 1 is not listed.
        test::stage_words(rdram, game::kObjectKindOrder, {0x00020000, 0xFFFF0000});
        // The end of a range is exclusive: kind 0 owns slots 0 to 3, kind 2 owns slots 10 and 11,
        // and slots 8 and 9 belong to no kind.
        set_kind(0, 0, 4);
        set_kind(1, 4, 8);
        set_kind(2, 10, 12);
        // Moves the target away from the eye so that the view has a direction. Distances are still
        // measured from the eye, which stays at the origin, so an object's distance equals its z.
        game::CameraState(rdram, game::kCameraState).set_target(2, 1.0f);
    }
    void run() { recomp::call<void>(rdram, &ctx, func_8001DAC8); }
    // An object in use with a run of two entries at position 0.
    GameObject live(std::uint32_t slot, float z, std::uint32_t callback = kBehaviour) const {
        const GameObject o = place(slot, 1, 0.0f, 0.0f, z);
        o.set_first_entry(0);
        o.set_part_count(1);
        o.set_root_count(1);
        o.set_callback(callback);
        // Full alpha makes the object opaque, so the manager gives it its type's render mode; the
        // render mode test lowers it for the other path.
        for (std::uint32_t i = 0; i < 4; i++) o.set_colour(i, 255);
        return o;
    }
};

TEST_F(ObjectManagerTest, TheManagerRunsOnEveryIntervalthFrameAndNotWhileFrozen) {
    live(0, 10.0f);
    recomp::store_s16(rdram, game::kObjectFreeze, 1);
    // Slot 1 is not in use, and its cooldown drops by one for each frame on which the manager
    // really works. That makes it a counter of updates that does not depend on the notes.
    object(1).set_reuse_cooldown(3);
    run();
    EXPECT_TRUE(fakes.notes.empty());
    EXPECT_EQ(object(1).reuse_cooldown(), 3);
    EXPECT_EQ(object(0).camera_distance(), 0.0f);

    recomp::store_s16(rdram, game::kObjectFreeze, 0);
    // The countdown still stands at 1, so the first frame works and reloads it with 3. The next
    // two frames only count down to 2 and 1, and the fourth works again.
    recomp::store_s16(rdram, game::kObjectUpdateInterval, 3);
    std::vector<std::int16_t> countdowns;
    std::vector<std::size_t> updates;
    for (int frame = 0; frame < 6; frame++) {
        run();
        countdowns.push_back(recomp::load_s16(rdram, game::kObjectUpdateCountdown));
        updates.push_back(fakes.notes.size());
    }
    EXPECT_EQ(countdowns, (std::vector<std::int16_t>{3, 2, 1, 3, 2, 1}));
    EXPECT_EQ(updates, (std::vector<std::size_t>{3, 3, 3, 6, 6, 6}));  // contacts reset, contacts, behaviour
    // Two of the six frames did work, which takes the cooldown from 3 to 1.
    EXPECT_EQ(object(1).reuse_cooldown(), 1);
}

TEST_F(ObjectManagerTest, TheUpdatePassFollowsTheKindOrderAndSkipsCulledAndUnlistedObjects) {
    live(2, 10.0f);
    live(11, 10.0f);
    live(5, 10.0f);  // kind 1 is not listed
    // Culled and without entries: its behaviour still runs, so it can move back into view, but its
    // animation step does not, as there is no run to animate.
    const GameObject culled = live(1, 10.0f);
    culled.set_flags(0x100);
    culled.set_first_entry(GameObject::kNoEntries);
    culled.set_anim_mode(2);
    const GameObject stale = live(3, 10.0f);
    stale.set_flags(0x100);  // culled while still holding a run: no update, only the distance pass
    // Its behaviour sets 0x80000 during the call. The lack of an "animation 10" note shows that
    // the manager reads the flags again after the callback.
    const GameObject animated = live(10, 10.0f, kOtherBehaviour);
    animated.set_anim_mode(2);
    // Groups compare as signed numbers: 0xFFFE is -2, which is below the threshold of -1 set next.
    live(0, 10.0f).set_group(0xFFFE);  // below the threshold: neither updated nor measured
    recomp::store_s16(rdram, game::kObjectGroupThreshold, -1);
    run();
    // Kind 2 comes before kind 0, and slots run upwards within a kind. Both "entries" notes come
    // last because the distance pass starts only after all updates are done.
    EXPECT_EQ(fakes.notes, (std::vector<std::string>{"contacts reset", "contacts", "freeing 10", "behaviour 11", "behaviour 1",
                                               "behaviour 2", "entries 1", "entries 3"}));
    EXPECT_EQ(object(0).camera_distance(), 0.0f);
    // The previous position is saved for an object that is updated; slot 5, whose kind is not
    // listed, keeps its zero.
    EXPECT_EQ(object(2).previous_pos(2), 10.0f);
    EXPECT_EQ(object(5).previous_pos(2), 0.0f);
}

// Damaged kind numbers change from frame to frame: the fault is reported once, with the first number.
// (In a child: the reports seen are process-wide.)
TEST_F(ObjectManagerTest, KindsWithoutASlotRangeAreReportedOnceWhateverTheirNumbers) {
    test::expect_in_child_process([&] {
        ::testing::internal::CaptureStderr();
        // The words hold kinds 32 and 33, then 34 and 35. Four bad kinds over two runs must still
        // give a single line, naming 32.
        for (const std::uint32_t kinds : {0x00200021u, 0x00220023u}) {
            test::stage_words(rdram, game::kObjectKindOrder, {kinds, 0xFFFF0000});
            run();
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "func_8001DAC8: object kind 32 has no slot range; skipped\n");
    });
}

TEST_F(ObjectManagerTest, RenderModesFollowTheColourUnlessTheTypeKeepsItsOwn) {
    struct Case {
        std::uint8_t alpha;
        std::int16_t type_mode, mode_after;
    };
    // An opaque object takes its type's mode. With alpha 254, type mode 7 turns into 20, while
    // type mode 21 leaves the object's current mode alone, which is why that case ends on the 3
    // set beforehand.
    const Case cases[] = {{255, 7, 7}, {254, 7, 20}, {254, 21, 3}, {255, 21, 21}};
    // The split-height step also writes render modes and would hide the result of the colour rule.
    test::GameOverrides no_split{{"func_8001E4B4", nothing}};
    for (const Case& c : cases) {
        const GameObject o = live(2, 10.0f);
        o.set_colour(3, c.alpha);
        o.set_default_render_mode(c.type_mode);
        o.set_render_mode(3);
        run();
        EXPECT_EQ(o.render_mode(), c.mode_after) << int{c.alpha} << " " << c.type_mode;
    }
}

TEST_F(ObjectManagerTest, TheDistancePassCullsBeyondTheLimitAndGivesTheEntriesBack) {
    game::CameraState(rdram, game::kCameraState).set_eye(0, 0.0f);
    struct Case {
        float z;
        std::uint32_t flags;
        std::uint32_t callback;
        std::vector<std::string> log;
        // The faked free changes nothing in the object, so the freed case keeps its flags and its
        // run. First entry 0xFFFF marks an object that holds no run.
        std::uint32_t flags_after, first_after;
    };
    const Case cases[] = {
        {1000.0f, 0, kBehaviour, {}, 0, 0},                                   // exactly at the limit: within
        {1000.5f, 0, kBehaviour, {"release 0 2"}, 0x100, 0xFFFF},             // beyond: culled
        {1000.5f, 0x1000, kBehaviour, {"free 2"}, 0x1000, 0},                 // freed instead
        {300.0f, 0x20, kBehaviour, {"release 0 2"}, 0x120, 0xFFFF},           // the other limit
        {5000.0f, 0x40000, kBehaviour, {}, 0x40000, 0},                       // never culled
        {10.0f, 0x100, kBehaviour, {"entries 2"}, 0, 0},                      // back within
        {10.0f, 0x100, game::address_of::func_80028D80, {"entries 2", "shadow 2"}, 0, 0},
        {5000.0f, 0x100000, kBehaviour, {}, 0x100000, 0},                     // no model
    };
    // Silences the two contact steps, so that the log holds nothing but what a case causes.
    test::GameOverrides quiet{{"func_8001CF5C", nothing}, {"func_8001D400", nothing}};
    // The update pass reaches this routine through the callback address, which is mapped to
    // nothing here. The single "shadow 2" note therefore comes from the distance pass, which calls
    // the routine once more after the entries are back.
    recomp::map_function_at_vram(static_cast<std::int32_t>(game::address_of::func_80028D80), nothing);
    for (const Case& c : cases) {
        fakes.notes.clear();
        const GameObject o = live(2, c.z, c.callback);
        o.set_callback(0);
        o.set_flags(c.flags);
        // Flag 0x100 and an absent run belong together; with a run still held, the object would
        // count as stale and miss its update.
        if ((c.flags & 0x100) != 0) o.set_first_entry(GameObject::kNoEntries);
        // Plain cases run without a callback, which keeps "behaviour 2" out of the expected logs.
        o.set_callback(c.callback == kBehaviour ? 0 : c.callback);
        run();
        EXPECT_EQ(fakes.notes, c.log) << c.z << " " << c.flags;
        EXPECT_EQ(std::make_pair(o.flags(), o.first_entry()), std::make_pair(c.flags_after, c.first_after)) << c.z;
        // The distance is stored in every case, including objects that are never culled or have no
        // model.
        EXPECT_EQ(o.camera_distance(), c.z);
    }
    // The override switches culling off altogether: even at 99999 nothing is released.
    recomp::store_s16(rdram, game::kCullOverride, 1);
    fakes.notes.clear();
    live(2, 99999.0f).set_callback(0);
    run();
    EXPECT_TRUE(fakes.notes.empty());
}

TEST_F(ObjectManagerTest, BillboardAnglesFollowTheViewQuadrant) {
    const game::CameraState camera(rdram, game::kCameraState);
    struct Case {
        float eye[3], target[3];
        std::int16_t yaw, pitch;
    };
    // Angles are whole degrees from 0 up to 359, so the downward 45 of the first case is stored as
    // 315. The yaw tells on which side of the target the eye stands: +z is 0, +x is 90 and -z is
    // 180.
    const Case cases[] = {
        {{0, 100, 100}, {0, 0, 0}, 0, 315},     // looking down from +z: the pitch of (100, -100)
        {{100, 0, 0}, {0, 0, 0}, 90, 0},        // along x
        {{0, 0, -100}, {0, 100, 0}, 180, 45},   // from -z, looking up: target z minus eye z
    };
    for (const Case& c : cases) {
        for (std::uint32_t i = 0; i < 3; i++) {
            camera.set_eye(i, c.eye[i]);
            camera.set_target(i, c.target[i]);
        }
        recomp::call<void>(rdram, &ctx, func_8001E6D4);
        EXPECT_EQ(recomp::load_s16(rdram, game::kBillboardYaw), c.yaw);
        EXPECT_EQ(recomp::load_s16(rdram, game::kBillboardPitch), c.pitch) << c.yaw;
    }
}

TEST_F(ObjectManagerTest, RootPlacementAndSplitHeightRenderModes) {
    const GameObject o = live(2, 30.0f);
    o.set_rotation(1, 45.0f);
    // Its run would begin at record 1, so a placement that ignored the culled flag would write 40
    // into that record.
    const GameObject culled = live(3, 40.0f);
    culled.set_flags(0x100);
    culled.set_first_entry(1);
    recomp::call<void>(rdram, &ctx, func_8001E8A8);
    EXPECT_EQ(std::make_pair(pool_record(0).anim_translation(2), pool_record(0).anim_rotation(1)),
              std::make_pair(30.0f, 45.0f));
    EXPECT_EQ(pool_record(1).anim_translation(2), 0.0f);

    game::PlayState(rdram, game::kPlayState).set_stage(4);
    game::StageEnvironment::element(rdram, game::kStageEnvironments, 4).set_split_height(84.0f);  // level 100
    struct Case {
        float eye_y, object_y;
        std::int16_t type_mode, mode_after;
    };
    // Object and eye on the same side of the level add 8 to the type's mode, 15 to 23; on opposite
    // sides 15 is used unchanged. The accepted range depends on the side: 30 becomes 38 below but
    // is refused above, where 22 is refused too. A refused mode leaves the 9 set before each call.
    const Case cases[] = {
        {150.0f, 150.0f, 15, 23}, {150.0f, 50.0f, 15, 15},  {150.0f, 150.0f, 30, 9},  // 30: out of range above
        {150.0f, 150.0f, 22, 9},  {100.0f, 150.0f, 15, 15}, {100.0f, 50.0f, 15, 23},  // eye at the level: below
        {50.0f, 50.0f, 31, 9},    {50.0f, 50.0f, 30, 38},   {50.0f, 50.0f, 14, 9},
    };
    for (const Case& c : cases) {
        game::CameraState(rdram, game::kCameraState).set_eye(1, c.eye_y);
        o.set_pos(1, c.object_y);
        o.set_default_render_mode(c.type_mode);
        o.set_render_mode(9);
        recomp::call<void>(rdram, &ctx, func_8001E4B4);
        EXPECT_EQ(o.render_mode(), c.mode_after) << c.eye_y << " " << c.object_y << " " << c.type_mode;
    }
}

}  // namespace object_manager_test
}  // namespace
