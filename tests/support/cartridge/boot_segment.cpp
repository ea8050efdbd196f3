// The initialised data of the code sections, which the boot copies with the code: the tables and
// constants the built game code and its SDK read by address. The values are the cartridge's own:
// textbook constants where the code computes with them (pi, microseconds per second, the cent
// ratio), small tables of its own choosing elsewhere (the object kinds, the reverb, the font).
#include <array>
#include <cmath>
#include <numbers>

#include "n64os/sdk_records.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/audio_records.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "support/cartridge/assets.hpp"
#include "support/cartridge/background.hpp"
#include "support/cartridge/creatures.hpp"
#include "support/cartridge/hud.hpp"
#include "support/cartridge/menu.hpp"
#include "support/cartridge/object_kinds.hpp"
#include "support/cartridge/pause.hpp"
#include "support/cartridge/player.hpp"
#include "support/cartridge/scenes.hpp"
#include "support/cartridge/stage.hpp"
#include "support/cartridge/test_stage.hpp"
#include "support/cartridge/text_bank.hpp"
#include "support/cartridge/writers.hpp"

namespace test::cartridge {

namespace {
namespace boot_segment_writer {

constexpr double kPi = std::numbers::pi;

// ---- the SDK ----

void write_trigonometry(std::uint8_t* rdram) {
    // sin x = x (1 - x^2/3! + x^4/5! - ...), x reduced by multiples of pi split in two parts.
    const double coefficients[5] = {1.0, -1.0 / 6.0, 1.0 / 120.0, -1.0 / 5040.0, 1.0 / 362880.0};
    const double pi_high = 3.1415926218032837;
    for (const auto& [table, inverse_pi, high, low, too_large] :
         {std::array<std::uint32_t, 5>{game::kSineCoefficients, game::kSineInversePi, game::kSinePiHigh, game::kSinePiLow,
                                       game::kSineTooLarge},
          std::array<std::uint32_t, 5>{game::kCosineCoefficients, game::kCosineInversePi, game::kCosinePiHigh,
                                       game::kCosinePiLow, game::kCosineTooLarge}}) {
        for (std::uint32_t i = 0; i < 5; i++) recomp::store_f64(rdram, table + 8 * i, coefficients[i]);
        recomp::store_f64(rdram, inverse_pi, 1.0 / kPi);
        recomp::store_f64(rdram, high, pi_high);
        recomp::store_f64(rdram, low, kPi - pi_high);
        recomp::store_f32(rdram, too_large, 0.0f);
    }
    recomp::store_u32(rdram, game::kMathNan, 0x7FBFFFFF);  // the library's quiet NaN
    recomp::store_f32(rdram, game::kRotationDegreesToRadians, static_cast<float>(kPi / 180.0));
    recomp::store_f64(rdram, game::kPerspectiveDegreesToRadians, kPi / 180.0);
    for (std::uint32_t offset : {game::kSpriteRoundingFirst, game::kSpriteRoundingPieces, game::kSpriteRoundingAfterDraw}) {
        recomp::store_f32(rdram, offset, 0.5f);
    }
}

void write_printf_tables(std::uint8_t* rdram) {
    store_text(rdram, game::kPrintfQualifiers, "hlL");
    store_text(rdram, game::kPrintfFlagCharacters, " +-#0");
    for (std::uint32_t i = 0; i < 5; i++) recomp::store_u32(rdram, game::kPrintfFlagBits + 4 * i, 1u << i);
    store_text(rdram, game::kPrintfDigits, "0123456789abcdef");
    store_text(rdram, game::kPrintfUpperDigits, "0123456789ABCDEF");
    store_text(rdram, game::kPrintfWidthFill, std::string(32, ' '));
    store_text(rdram, game::kPrintfZeroFill, std::string(32, '0'));
    double power = 10.0;
    for (std::uint32_t i = 0; i < game::kPowersOfTen.count(); i++, power *= power) {
        recomp::store_f64(rdram, game::kPowersOfTen + 8 * i, power);
    }
    recomp::store_f64(rdram, game::kEightDigitScale, 1e8);
    for (const auto& [address, text] : {std::pair{game::kNanText, "nan"}, std::pair{game::kInfinityText, "inf"},
                                         std::pair{game::kNoDigitsText, "0"}}) {
        const std::string_view t(text);
        for (std::size_t i = 0; i < t.size(); i++) recomp::store_u8(rdram, address + static_cast<std::uint32_t>(i), t[i]);
    }
}

// ---- the game core ----

// Video mode 0 of the table: the television's low-resolution, anti-aliased 16-bit mode (320 x 240).
constexpr std::uint8_t kViMode = 0;
constexpr std::uint32_t kViModeBytes = 80;
constexpr std::uint32_t kViModeOrigin = 320 * 2;  // the picture starts one line into the framebuffer

void write_video_mode(std::uint8_t* rdram) {
    recomp::store_u8(rdram, game::kViModeIndex, kViMode);
    using n64os::OSViMode;
    const std::uint32_t mode = game::kViModeTable + kViModeBytes * kViMode;
    recomp::store_u8(rdram, mode + OSViMode::kType, 2);
    recomp::store_u32(rdram, mode + OSViMode::kCtrl, 0x311E);  // 16-bit, gamma and dither, divot, resampling
    recomp::store_u32(rdram, mode + OSViMode::kWidth, 320);
    recomp::store_u32(rdram, mode + OSViMode::kBurst, 0x03E52239);
    recomp::store_u32(rdram, mode + OSViMode::kVSync, 0x20D);
    recomp::store_u32(rdram, mode + OSViMode::kHSync, 0xC15);
    recomp::store_u32(rdram, mode + OSViMode::kLeap, 0x0C150C15);
    recomp::store_u32(rdram, mode + OSViMode::kHStart, 0x006C02EC);
    recomp::store_u32(rdram, mode + OSViMode::kXScale, 0x200);
    recomp::store_u32(rdram, mode + OSViMode::kVCurrent, 0);
    for (std::uint32_t field : {OSViMode::kField0, OSViMode::kField1}) {
        recomp::store_u32(rdram, mode + field + OSViMode::kOrigin, kViModeOrigin);
        recomp::store_u32(rdram, mode + field + OSViMode::kYScale, 0x400);
        recomp::store_u32(rdram, mode + field + OSViMode::kVStart, 0x002501FF);
        recomp::store_u32(rdram, mode + field + OSViMode::kVBurst, 0x000E0204);
        recomp::store_u32(rdram, mode + field + OSViMode::kVIntr, 2);
    }
}

void write_core_constants(std::uint8_t* rdram) {
    // The screen stays blanked until the scheduler shows the first frame, which clears this word.
    recomp::store_u32(rdram, game::kEndBlankingWord, 1);
    // What the game starts with: no area's camera applied, no portrait and no background set loaded,
    // music in stereo, every interrupt enabled.
    recomp::store_u16(rdram, game::kAppliedCameraArea, 0xFFFF);
    recomp::store_u8(rdram, game::kLoadedPortrait, 0xFF);
    recomp::store_s32(rdram, game::kBackgroundSet, -1);
    recomp::store_u32(rdram, game::kMusicChannelsRestored, 1);
    recomp::store_u32(rdram, game::kInterruptMask, 0x003FFF01);
    store_text(rdram, game::kSaveSignature, kSaveSignatureText);
    // The four projection aspects: the picture is 320 x 240.
    for (std::uint32_t aspect : {game::kAspectButtonWait, game::kAspectScene, game::kAspectMenu, game::kAspectEnding}) {
        recomp::store_f32(rdram, aspect, 320.0f / 240.0f);
    }
    recomp::store_f32(rdram, game::kPlayRecordScale, 1.5f);
    // The arctangent's range offsets and the heading of a vector, in radians.
    recomp::store_f64(rdram, game::kAtanUpperOffset, kPi / 2);
    recomp::store_f64(rdram, game::kAtanLowerOffset, -kPi / 2);
    recomp::store_f32(rdram, game::kAngleStraightUp, static_cast<float>(kPi / 2));
    recomp::store_f32(rdram, game::kAngleStraightDown, static_cast<float>(3 * kPi / 2));
    recomp::store_f64(rdram, game::kAngleLeftHalf, kPi);
    recomp::store_f64(rdram, game::kAngleLowerRight, 2 * kPi);
    // A light's heading in degrees: times pi over 180.
    recomp::store_f64(rdram, game::kLightAngleScale, kPi);
    recomp::store_f64(rdram, game::kLightAngleDivisor, 180.0);
    recomp::store_f64(rdram, game::kFallScale, 100.0);  // the height an area's fall command covers
    // The play camera: the picture's aspect and its angles from degrees to radians.
    recomp::store_f32(rdram, game::kStageAspect, 320.0f / 240.0f);
    recomp::store_f64(rdram, game::kStageDegreesScale, kPi);
    recomp::store_f64(rdram, game::kStageDegreesDivisor, 180.0);
    recomp::store_f32(rdram, game::kCharacterStartWord, kPlayerGravity);  // each stage load copies it
    recomp::store_f32(rdram, game::kStage6ObjectZ, 1000.0f);
    write_save_messages(rdram);
}

// ---- the object system ----

// The manager's order: scene actors first, then the characters and actors, the shadows last (a
// shadow follows its parent's new position).
constexpr std::uint16_t kKindOrder[] = {8, 0, 2, 1, 3, 4, 5, 7, 9, 6, 0xFFFF};

void write_object_tables(std::uint8_t* rdram) {
    static_assert(std::size(kKindRanges) == game::kGameObjectKindRanges.count());
    for (std::uint32_t k = 0; k < game::kGameObjectKindRanges.count(); k++) {
        const game::GameObjectKindRange range = game::GameObjectKindRange::element(rdram, game::kGameObjectKindRanges, k);
        range.set_first(kKindRanges[k].first);
        range.set_end(kKindRanges[k].end);
    }
    for (std::uint32_t i = 0; i < std::size(kKindOrder); i++) recomp::store_u16(rdram, game::kObjectKindOrder + 2 * i, kKindOrder[i]);
    // The arctangent in whole degrees of i / 64.
    for (std::uint32_t i = 0; i < game::kArctangentTable.count(); i++) {
        recomp::store_u16(rdram, game::kArctangentTable + 2 * i,
                          static_cast<std::uint16_t>(std::lround(std::atan(i / 64.0) * 180.0 / kPi)));
    }
    // Degrees to radians, as a product and a quotient.
    for (std::uint32_t factors : {game::kHeadingCosFactors, game::kHeadingSinFactors, game::kClimbCosFactors,
                                  game::kClimbSinFactors}) {
        recomp::store_f64(rdram, factors, kPi);
        recomp::store_f64(rdram, factors + 8, 180.0);
    }
    recomp::store_f64(rdram, game::kCircleRadians, kPi / 180.0);
    // The distances beyond which objects are culled and no longer drawn (shorter for the flagged
    // ones), and the smallest scale still drawn.
    recomp::store_f32(rdram, game::kCullLimitFlagged, 1500.0f);
    recomp::store_f32(rdram, game::kCullLimitDefault, 3000.0f);
    recomp::store_f32(rdram, game::kDrawLimitFlagged, 1400.0f);
    recomp::store_f32(rdram, game::kDrawLimitDefault, 2800.0f);
    for (std::uint32_t i = 0; i < game::kSmallestDrawnScale.count(); i++) {
        recomp::store_f64(rdram, game::kSmallestDrawnScale + 8 * i, 0.001);
    }
    recomp::store_f64(rdram, game::kRaisedCircleRadians, kPi / 180.0);
    // A shadow's tilt: the slope angle from the vertical in degrees, and the turn of the normal.
    const double slope[4] = {kPi / 2, 180.0, kPi, 2 * kPi};
    for (std::uint32_t i = 0; i < 4; i++) recomp::store_f64(rdram, game::kShadowSlopeFactors + 8 * i, slope[i]);
}

// ---- the world services ----

// A light block of the microcode's light format: the colour twice, then the direction.
void write_light_block(std::uint8_t* rdram, std::uint32_t address, std::uint8_t grey, std::array<std::int8_t, 3> direction) {
    const game::LightData block(rdram, address);
    for (std::uint32_t i = 0; i < 3; i++) {
        block.set_colour(i, grey);
        block.set_colour_copy(i, grey);
        block.set_direction(i, direction[i]);
    }
}

void write_world_constants(std::uint8_t* rdram) {
    // The default lights: white from above, and a dim grey ambient.
    write_light_block(rdram, game::kDefaultLightBlock, 0xFF, {0, 0x7F, 0});
    write_light_block(rdram, game::kDefaultAmbientBlock, 0x50, {0, 0, 0});
    // An object light's heading in degrees to radians, as a product and a quotient; the fall-off
    // of a switched-on light.
    recomp::store_f64(rdram, game::kObjectLightAngleScale, kPi);
    recomp::store_f64(rdram, game::kObjectLightAngleDivisor, 180.0);
    recomp::store_f32(rdram, game::kSwitchedLightFallOff, 0.5f);
    // The camera's shake: its strengths in world units, and its random angles in degrees to
    // radians (product and quotient, three times).
    recomp::store_f64(rdram, game::kShakeHorizontalScale, 1.0);
    recomp::store_f64(rdram, game::kShakeVerticalScale, 1.0);
    for (std::uint32_t pair = 0; pair < 3; pair++) {
        const std::uint32_t at = pair < 2 ? game::kShakeRadians + 16 * pair : game::kShakeVerticalRadians;
        recomp::store_f64(rdram, at, kPi);
        recomp::store_f64(rdram, at + 8, 180.0);
    }
    // The opening view: its eye above and behind the start, and the height past which its target
    // rises faster.
    recomp::store_f32(rdram, game::kOpeningEyeY, 300.0f);
    recomp::store_f32(rdram, game::kOpeningEyeZ, 1500.0f);
    recomp::store_f32(rdram, game::kOpeningFastHeight, -500.0f);
    // The background: the camera's angles in radians to degrees (its elevation a quarter turn up,
    // its heading counted the other way round from a full turn), and degrees to screen pixels, a
    // quarter turn across the screen.
    recomp::store_f64(rdram, game::kBackgroundAngleScale, 180.0 / kPi);
    recomp::store_f64(rdram, game::kBackgroundPitchOffset, 90.0);
    recomp::store_f64(rdram, game::kBackgroundHeadingOffset, 360.0);
    recomp::store_f32(rdram, game::kBackgroundPixelsX, 320.0f / 90.0f);
    recomp::store_f32(rdram, game::kBackgroundPixelsY, 240.0f / 90.0f);
    // The HUD's numbers: five decimal digits.
    store_halves(rdram, game::kNumberDivisors, {10000, 1000, 100, 10, 1});
    // The motion routine's last leg toward a route's end rises at most this fast.
    recomp::store_f32(rdram, game::kWaypointFinalRise, 8.0f);
}

// ---- the attract scenes ----

// The scenes' constants (Parts 11.140 to 11.146): a whole turn where an angle added to starts again
// at 0; the logo viewer's turn; the steps of the sound-volume ramps (a level 0 to 7 over about
// the 180 frames of a fade); the start heading of mode 110's model; where mode 120's camera rise
// ends; mode 130's camera run from far down the view to close up; mode 140's marks: each group of
// figures scatters for 60 frames (its first figure from z 50 to past 110), the close view of the
// large model, the high view of the cuts' end, and the pull away from it, 80 a frame down to 200.
void write_scene_constants(std::uint8_t* rdram) {
    recomp::store_f64(rdram, game::kAngleWrapLimit, 360.0);
    recomp::store_f32(rdram, game::kViewerTurnSpeed, 1.0f);
    constexpr float kRampStep = 7.0f / 180.0f;
    recomp::store_f32(rdram, game::kMode110StartHeading, 30.0f);
    recomp::store_f32(rdram, game::kMode110SoundRise, kRampStep);
    recomp::store_f32(rdram, game::kMode110SecondSoundFall, kRampStep);
    recomp::store_f32(rdram, game::kMode110SecondSoundRise, kRampStep);
    recomp::store_f64(rdram, game::kMode120RiseLimit, 30.0);  // 120 frames of rising from -30
    recomp::store_f32(rdram, game::kMode120SoundFall, kRampStep);
    recomp::store_f32(rdram, game::kMode120SoundRise, kRampStep);
    recomp::store_f32(rdram, game::kMode130EyeZ, 700.0f);
    recomp::store_f32(rdram, game::kMode130RockStep, 0.2f);
    recomp::store_f64(rdram, game::kMode130EyeZStep, 1.0);
    recomp::store_f64(rdram, game::kMode130TargetYStep, 0.5);
    recomp::store_f64(rdram, game::kMode130EyeYStep, 0.5);
    recomp::store_f64(rdram, game::kMode130EndMark, 200.0);
    recomp::store_f64(rdram, game::kMode130SecondMark, 450.0);
    recomp::store_f32(rdram, game::kMode130SoundFall, kRampStep);
    recomp::store_f32(rdram, game::kMode130SoundRise, kRampStep);
    recomp::store_f64(rdram, game::kMode130EyeZBackStep, 1.0);
    for (std::uint32_t group = 0; group < 3; group++) recomp::store_f64(rdram, game::kMode140ScatterEnds + 8 * group, 110.0);
    recomp::store_f32(rdram, game::kMode140CloseEyeZ, 420.0f);
    recomp::store_f32(rdram, game::kMode140HighEyeZ, 1000.0f);
    recomp::store_f64(rdram, game::kMode140PullStep, 80.0);
    recomp::store_f64(rdram, game::kMode140PullEnd, 200.0);
}

// The title's (mode 100) and its scenery's constants: the clear colour's ramp towards a sky blue
// (64, 128, 240); the far large figures' depth; the scenery's headings to radians for their
// glides along z, and a fading glide's fade over its last 500 units (127 levels); the flyer's
// rise; the prompt's pulse over the whole alpha range.
void write_title_constants(std::uint8_t* rdram) {
    recomp::store_f64(rdram, game::kTitleRampRed, 64.0);
    recomp::store_f64(rdram, game::kTitleRampGreen, 128.0);
    recomp::store_f32(rdram, game::kTitleFigureZ, 900.0f);
    recomp::store_f32(rdram, game::kTitleFigureZ + 4, 950.0f);
    for (const std::uint32_t factors : {game::kStreamingSceneryCosFactors, game::kFadingSceneryCosFactors}) {
        recomp::store_f64(rdram, factors, kPi);
        recomp::store_f64(rdram, factors + 8, 180.0);
    }
    recomp::store_f64(rdram, game::kSceneryFadeFactor, 127.0 / 500.0);
    recomp::store_f32(rdram, game::kFlyerRiseStep, 0.1f);
    recomp::store_f64(rdram, game::kPromptPulseRange, 255.0);
}

// ---- sound ----

// The effect unit's room: three delay sections in a line of 2560 samples (the words of an
// EffectPreset: section count, line length, then per section input tap, output tap, feedback,
// feed-forward, output gain, chorus rate, chorus depth, low-pass cutoff).
constexpr std::uint32_t kRoomPreset[] = {3,    2560,

                                         0,    480,  9830, 0, 9830, 0, 0, 0,
                                         480,  1280, 6554, 0, 8192, 0, 0, 0x4000,
                                         1280, 2400, 4915, 0, 6554, 0, 0, 0x3000};

void write_sound_tables(std::uint8_t* rdram) {
    for (std::uint32_t i = 0; i < std::size(kRoomPreset); i++) {
        recomp::store_u32(rdram, game::kEffectPresetType1 + 4 * i, kRoomPreset[i]);
    }
    // The other presets hold no sections: a plain bus.
    for (std::uint32_t preset : {game::kEffectPresetType2, game::kEffectPresetType3, game::kEffectPresetType4,
                                 game::kEffectPresetType5, game::kEffectPresetOther}) {
        recomp::store_u32(rdram, preset, 0);
        recomp::store_u32(rdram, preset + 4, 0);
    }
    // Equal-power panning: the left gain of pan p is cos(p / 127 * pi / 2).
    for (std::uint32_t p = 0; p < game::kEqualPowerTable.count(); p++) {
        recomp::store_s16(rdram, game::kEqualPowerTable + 2 * p,
                          static_cast<std::int16_t>(std::lround(32767.0 * std::cos(p / 127.0 * kPi / 2))));
    }
    // The ramp rate: log2 of the mantissa bins' middles, ln 2 and the fraction's scale.
    for (std::uint32_t i = 0; i < game::kRampRateTable.count(); i++) {
        recomp::store_f64(rdram, game::kRampRateTable + 8 * i, std::log2((8.5 + i) / 16.0));
    }
    recomp::store_f64(rdram, game::kRampRateScale, std::numbers::ln2);
    recomp::store_f64(rdram, game::kRampFractionScale, 65536.0);
    recomp::store_f64(rdram, game::kPitchLimit, 1.99996);
    recomp::store_f32(rdram, game::kPitchLimitStored, 1.99996f);
    recomp::store_f64(rdram, game::kChorusDepthDivisor, 1000.0);
    recomp::store_f64(rdram, game::kChorusDepthDivisorLive, 1000.0);
    // Microseconds in a second, for every conversion between times and samples or ticks.
    for (std::uint32_t usec : {game::kRampUsecPerSecond, game::kFrameUsecPerSecond, game::kSecondsToTicksUsec,
                               game::kTicksToSecondsUsec, game::kCompactSecondsToTicksUsec,
                               game::kCompactTicksToSecondsUsec}) {
        recomp::store_f64(rdram, usec, 1000000.0);
    }
    recomp::store_f32(rdram, game::kDefaultQuarterNoteUsec, 500000.0f);  // 120 quarter notes a minute
    recomp::store_f32(rdram, game::kCentUpRatio, static_cast<float>(std::exp2(1.0 / 1200.0)));
    recomp::store_f32(rdram, game::kCentDownRatio, static_cast<float>(std::exp2(-1.0 / 1200.0)));
    recomp::store_f64(rdram, game::kSoundTimeLimit, 2147483647.0);
    recomp::store_f64(rdram, game::kSoundPitchMinimum, 0.0001);
    recomp::store_f32(rdram, game::kSoundPitchFloor, 0.0001f);
    recomp::store_f32(rdram, game::kOscillatorDepthBase, 1.04f);
    recomp::store_f64(rdram, game::kTremoloSinePhase, 2 * kPi);
    recomp::store_f64(rdram, game::kVibratoSinePhase, 2 * kPi);
    // A sound's direction: radians to degrees, degrees to a byte of a turn.
    recomp::store_f64(rdram, game::kSfxCameraHeadingScale, 180.0 / kPi);
    recomp::store_f64(rdram, game::kSfxSourceHeadingScale, 180.0 / kPi);
    recomp::store_f32(rdram, game::kSfxWrappedAngleScale, 256.0f / 360.0f);
    recomp::store_f32(rdram, game::kSfxAngleScale, 256.0f / 360.0f);
    write_sound_effect_table(rdram);
    write_audio_microcode_data(rdram);
}

}  // namespace boot_segment_writer
}  // namespace

void store_text(std::uint8_t* rdram, std::uint32_t address, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); i++) {
        recomp::store_u8(rdram, address + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(text[i]));
    }
    recomp::store_u8(rdram, address + static_cast<std::uint32_t>(text.size()), 0);
}

void store_halves(std::uint8_t* rdram, std::uint32_t address, std::initializer_list<std::int32_t> values) {
    for (std::int32_t v : values) {
        recomp::store_u16(rdram, address, static_cast<std::uint16_t>(v));
        address += 2;
    }
}

void store_radians_pair(std::uint8_t* rdram, std::uint32_t address) {
    using namespace boot_segment_writer;
    recomp::store_f64(rdram, address, kPi);
    recomp::store_f64(rdram, address + 8, 180.0);
}

void write_boot_segment(CartridgeImage& cartridge) {
    using namespace boot_segment_writer;
    cartridge.place(boot_segment(), [](std::uint8_t* rdram) {
        write_trigonometry(rdram);
        write_printf_tables(rdram);
        write_video_mode(rdram);
        write_core_constants(rdram);
        write_object_tables(rdram);
        write_world_constants(rdram);
        write_scene_constants(rdram);
        write_title_constants(rdram);
        write_sound_tables(rdram);
        write_font(rdram);
        write_stage_sound_and_placements(rdram);
        write_asset_tables(rdram);
        write_background_tables(rdram);
        write_menu_tables(rdram);
        write_player_constants(rdram);
        write_camera_mode_constants(rdram);
        write_hud_words(rdram);
        write_creature_constants(rdram);
        write_scene_scripts(rdram);
        write_pause_tables(rdram);
        write_test_stage_game_data(rdram);
    });
}

}  // namespace test::cartridge
