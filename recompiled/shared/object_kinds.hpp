#pragma once

#include <cstdint>

// The object manager's kinds and the object types game code names: one name each.
//
// A kind is a range of slots of the object table (game::kGameObjectKindRanges, [first, end)): a
// spawn of a kind takes the first free slot of its range, and the manager walks the kinds in its
// order list. The slots below are the game's ranges.
namespace game::kinds {

inline constexpr std::uint32_t kCharacters = 0;  // slots 0-3: the player characters (the actors watch them); the scenes' first models
inline constexpr std::uint32_t kStageObjects = 1;  // slots 4-19: the stage's objects: items, rewards, figures, lights, rings
inline constexpr std::uint32_t kActors = 2;  // slots 20-39: the defeatable actors, their companions and the arenas' members
inline constexpr std::uint32_t kProjectiles = 4;  // slots 76-85: the players' projectiles, counted per owner and tested against the actors
inline constexpr std::uint32_t kShots = 5;  // slots 86-119: the actors' shots, and the effects that stay near them
inline constexpr std::uint32_t kEffects = 6;  // slots 120-199: effects, shadows and the scenes' models
inline constexpr std::uint32_t kLargeFigures = 7;  // slots 200-219: the scenes' large figures
inline constexpr std::uint32_t kSceneActors = 8;  // slots 220-239: the scene actors, cameras, controllers and helpers
inline constexpr std::uint32_t kGallery = 9;  // slots 240-255: the item gallery's pieces

}  // namespace game::kinds

// An object type is an entry of the type table (game::kGameObjectTypes): its model, its shadow, its
// behaviour. These are the types the code spawns or tests for, each named for what it is; the
// comment says what else the code uses it as.
namespace game::types {

inline constexpr std::uint32_t kSmallSceneActor = 5;  // the scenes' small actor: the second scene's leap, the opening pair's second
inline constexpr std::uint32_t kLeadSceneActor = 11;  // the opening pair's first actor; the command-list scene's seventh
inline constexpr std::uint32_t kPlainPickup = 21;  // also plain
inline constexpr std::uint32_t kHealPickup = 22;  // also heal
inline constexpr std::uint32_t kPairedItem = 28;  // also paired
inline constexpr std::uint32_t kCompanionItem = 29;  // also companion
inline constexpr std::uint32_t kStage13Item = 32;  // the item stage 13 places while its flag 32 holds; the third scene's extra
inline constexpr std::uint32_t kMusicPickup = 36;  // also music
inline constexpr std::uint32_t kDrifter = 39;
inline constexpr std::uint32_t kLesserReward = 40;  // also other reward
inline constexpr std::uint32_t kFirstPlacerFigure = 42;  // the first placer's figure, until flag 42
inline constexpr std::uint32_t kFlyer = 43;
inline constexpr std::uint32_t kSecondPlacerFigure = 44;  // the second placer's figure, until flag 44
inline constexpr std::uint32_t kTumbler = 47;
inline constexpr std::uint32_t kAreaGuard = 50;  // the eight-part area's guard before flag 50
inline constexpr std::uint32_t kFreezePickup = 51;  // also freeze
inline constexpr std::uint32_t kSpinnerPickup = 56;  // also spinner
inline constexpr std::uint32_t kBonusPickup = 62;  // also bonus, first reward
inline constexpr std::uint32_t kLifePickup = 66;  // also life, reward
inline constexpr std::uint32_t kOrbitFragment = 76;  // the brood eggs' burst
inline constexpr std::uint32_t kFollowingEffect = 78;  // the effect that follows a scene's carrier or guide; the brood pod's burst
inline constexpr std::uint32_t kGalleryFrame = 79;  // also frame
inline constexpr std::uint32_t kGalleryViewer = 80;  // also viewer
inline constexpr std::uint32_t kGalleryPanel = 81;  // also panel
inline constexpr std::uint32_t kGalleryArrow = 82;  // also arrow
inline constexpr std::uint32_t kArenaMember = 90;  // also member
inline constexpr std::uint32_t kSceneCarrier = 91;  // the second scene's carrier
inline constexpr std::uint32_t kPartner = 94;
inline constexpr std::uint32_t kGuideFigure = 96;  // the figures the guide's stage placement sets along its way
inline constexpr std::uint32_t kDoor = 98;
inline constexpr std::uint32_t kGateSwitch = 99;  // the switches and steps that open the stages' gates
inline constexpr std::uint32_t kFollower = 105;
inline constexpr std::uint32_t kRaceRival = 109;
inline constexpr std::uint32_t kPodShot = 112;  // also shot
inline constexpr std::uint32_t kGate = 126;
inline constexpr std::uint32_t kBlob = 128;  // also companion, egg
inline constexpr std::uint32_t kCarrier = 129;  // also reward, scene
inline constexpr std::uint32_t kShrunkMember = 178;  // also shrunk
inline constexpr std::uint32_t kWeapon = 300;
inline constexpr std::uint32_t kMissile = 320;
inline constexpr std::uint32_t kGlowShot = 321;  // also flash, glow, shot, spark, trail
inline constexpr std::uint32_t kShadow = 350;
inline constexpr std::uint32_t kGuide = 351;  // the guide of stages 13 and 14 and of the third scene
inline constexpr std::uint32_t kSparkle = 352;  // also burst, puff
inline constexpr std::uint32_t kHitPuff = 353;  // also burst, flash, hit
inline constexpr std::uint32_t kOrb = 354;  // also companion, part, sphere
inline constexpr std::uint32_t kBubble = 355;
inline constexpr std::uint32_t kRipple = 358;
inline constexpr std::uint32_t kTitleFigure = 361;
inline constexpr std::uint32_t kFirstOpeningModel = 362;
inline constexpr std::uint32_t kSecondOpeningModel = 363;
inline constexpr std::uint32_t kTitleTile = 364;  // also tile
inline constexpr std::uint32_t kTitleFlyer = 365;
inline constexpr std::uint32_t kFirstTitleStreamer = 366;  // the title's six streamers are types 366 to 371
inline constexpr std::uint32_t kTitleSwimmer = 372;
inline constexpr std::uint32_t kFadingTitleStreamer = 373;
inline constexpr std::uint32_t kFirstTitleLargeFigure = 374;  // the title's large figures are types 374 to 377
inline constexpr std::uint32_t kDust = 387;  // also drift, fragment, mote, smoke, spark
inline constexpr std::uint32_t kZone = 388;
inline constexpr std::uint32_t kRiser = 391;  // also rising
inline constexpr std::uint32_t kExplosion = 393;  // also child, fragment, puff, smoke
inline constexpr std::uint32_t kFlame = 394;  // also companion, fragment, smoke, spark, trail puff
inline constexpr std::uint32_t kRing = 395;  // also hand over
inline constexpr std::uint32_t kSkidPuff = 400;
inline constexpr std::uint32_t kSceneMain = 401;  // also main, viewer main
inline constexpr std::uint32_t kRocker = 403;
inline constexpr std::uint32_t kSplash = 408;
inline constexpr std::uint32_t kSpark = 410;  // also fragment
inline constexpr std::uint32_t kHoleRing = 411;  // also flash, ring
inline constexpr std::uint32_t kVictoryFigure = 412;  // also figure
inline constexpr std::uint32_t kEvasionShot = 415;  // also shot
inline constexpr std::uint32_t kTorpedoPuff = 416;  // also puff
inline constexpr std::uint32_t kGem = 417;  // also beam
inline constexpr std::uint32_t kContactArena = 440;  // also arena
inline constexpr std::uint32_t kSummoned = 441;
inline constexpr std::uint32_t kPartOneVisitor = 442;  // the visitor the part-one controller brings in
inline constexpr std::uint32_t kArenaSummoned = 443;  // what the zone streamer's arena summons
inline constexpr std::uint32_t kWaterSummoned = 444;  // what the water level summons
inline constexpr std::uint32_t kGuard = 445;
inline constexpr std::uint32_t kPlacedFigure = 446;  // also placed
inline constexpr std::uint32_t kRig = 450;  // also camera, spawner
inline constexpr std::uint32_t kChamberTrigger = 454;  // the lit chamber's proximity trigger
inline constexpr std::uint32_t kRay = 457;
inline constexpr std::uint32_t kAreaPart = 460;  // also part
inline constexpr std::uint32_t kPartOneTalker = 461;
inline constexpr std::uint32_t kMode153Controller = 466;  // the one object mode 153 sets up in place of the placement list
inline constexpr std::uint32_t kSceneHelper = 482;  // also character, controller, skip, walker, waypoint
inline constexpr std::uint32_t kBlade = 486;

}  // namespace game::types
