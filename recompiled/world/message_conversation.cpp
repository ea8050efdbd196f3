// A message conversation: an object talks, the world stands still, the current character's
// controls are locked, the portrait and companion pictures go into the 2-D element pool and the
// pages of one message entry are shown one after another in the message window, each waiting for
// the advance button to be released and pressed again. A framed conversation runs a screen-layout
// transition before and after its pages, and waits a start delay before its first page.
//
// Callers (event controllers, event objects, actors) call the step once per frame on the game-loop
// thread with the same arguments until it returns 0. The window it drives is stepped on the
// scheduler thread; game threads run one at a time, so no lock guards the records. The step calls
// none of the translation hooks: the pages it opens are read by the window's text step, which does.
#include <array>
#include <optional>

#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/character_input.hpp"
#include "shared/routines.hpp"

using game::CharacterRecord;
using game::GameObject;
using game::GameState;
using game::ImageElement;
using game::MessageConversation;
using game::MessageEntry;
using game::MessageWindow;
using game::PlayerInput;
using game::PlayState;
using game::RetraceTimer;
using game::ScreenWindow;

namespace {

// The advance button is the current character's action 15; a conversation locks actions 0 to 5
// and 14 (not 15, which it reads) and leaves the finished press counted for 10 frames.
constexpr std::uint32_t kAdvanceAction = 15;
constexpr std::array<std::uint32_t, 7> kLockedActions{0, 1, 2, 3, 4, 5, 14};
constexpr std::int32_t kAdvanceHoldAfterEnd = 10;

constexpr std::uint8_t kRunningFlags = MessageWindow::kShowsCompanion | MessageWindow::kResetScissor;
constexpr std::uint32_t kStopsCharacter = 0x4000;  // the character's GameObject flag
constexpr std::uint8_t kForceStartNibble = 0xF0;
constexpr std::uint8_t kFramedNibble = 0x0F;

constexpr std::uint32_t kPoolCapacity = 88;
constexpr std::uint8_t kPortraitOrder = 200;
constexpr std::uint8_t kCompanionOrder = 10;
constexpr std::uint16_t kCompanionLeft = 16;
constexpr std::uint16_t kCompanionTop = 180;

constexpr std::uint16_t kDefaultStartDelay = 60;
constexpr std::uint32_t kRetraceTimerEntries = 16;
constexpr std::uint32_t kStartTimerPeriod = 60;
constexpr std::uint32_t kScreenLayout = 2;  // the layout func_8000B120 selects around framed pages
constexpr std::uint16_t kTransitionFrames = 10;

// Where the window stands between conversations.
constexpr std::uint16_t kRestingX = 75;
constexpr std::uint16_t kRestingY = 183;

// A word of the message data, or 0 where a damaged address leaves RDRAM (the window then refuses
// the page, which ends the conversation).
std::uint32_t message_word(std::uint8_t* rdram, std::uint32_t address) {
    return recomp::rdram_range_valid(address, 4) ? recomp::load_u32(rdram, address) : 0;
}

// Everything one step works on: the conversation, the window, the game state and the current
// character's input and object.
struct Conversation {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    MessageConversation talk{rdram, game::kMessageConversation};
    MessageWindow window{rdram, game::kMessageWindow};
    GameState state{rdram, game::kGameState};
    PlayState play{rdram, game::kPlayState};
    ScreenWindow screen{rdram, game::kScreenWindow};
    std::optional<PlayerInput> input = game::current_character_input(rdram);  // nothing: read as released

    std::uint32_t shown_page() const { return std::uint32_t{talk.page()} + 1; }
    bool advance_held() const { return input && input->hold(kAdvanceAction) != 0; }
    bool advance_pressed() const { return talk.released() == 1 && talk.pressed() == 1; }

    void set_locks(std::uint8_t value) const {
        if (input) {
            for (std::uint32_t action : kLockedActions) input->set_lock(action, value);
        }
    }

    // The pool element of slot s, when a slot was taken and its record lies in RDRAM.
    std::optional<ImageElement> element(std::int32_t slot) const {
        if (slot < 0) return std::nullopt;
        const std::uint32_t address =
            recomp::load_u32(rdram, game::kImagePoolElements + 4 * static_cast<std::uint32_t>(slot));
        if (!recomp::rdram_range_valid(address, ImageElement::kVisible + 1)) return std::nullopt;
        return ImageElement(rdram, address);
    }
    std::int32_t take_slot(std::uint32_t record) const {
        return game::take_pool_handle(rdram, ctx, game::kImagePool.address, record);
    }
    void release_slots() const {
        game::release_pool_handle(rdram, ctx, game::kImagePool.address,
                                  static_cast<std::uint32_t>(talk.portrait_slot()));
        game::release_pool_handle(rdram, ctx, game::kImagePool.address,
                                  static_cast<std::uint32_t>(talk.companion_slot()));
    }

    void open_current_page() const {
        window.set_text(message_word(rdram, talk.page_slot()));
        window.set_state(MessageWindow::kPageRequested);
    }
    void note_release_state() const { talk.set_released(advance_held() ? 0 : 1); }
    void rest_window() const {
        window.set_x(kRestingX);
        window.set_y(kRestingY);
    }
    void resume_character() const {
        const auto slot = CharacterRecord::element(rdram, game::kCharacterRecords, play.current_character()).object_slot();
        const GameObject object = GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(std::int32_t{slot}));
        object.set_flags(object.flags() & ~kStopsCharacter);
        set_locks(0);
    }
    void restore_game_state() const {
        window.set_conversation_flags(0);
        state.set_frame_clear_bits(talk.saved_clear_bits());
        state.set_callback_bits(state.callback_bits() | GameState::kUpdateOn);
    }

    void start(std::uint32_t group_number, std::uint32_t entry_index, std::uint8_t options) const;
    // The normal end; a plain conversation still holds its pool slots and its window position.
    void finish(bool plain) const {
        game::kConversationRunning.store(rdram, 0);
        if (input) input->set_hold(kAdvanceAction, kAdvanceHoldAfterEnd);
        if (plain) release_slots();
        restore_game_state();
        screen.set_flags(screen.flags() & ~ScreenWindow::kLeaveGameState);
        if (plain) rest_window();
        resume_character();
    }
    // The window was reset or refused the page under the conversation: it ends at once.
    void abandon() const {
        window.set_state(MessageWindow::kClosed);
        game::kConversationRunning.store(rdram, 0);
        release_slots();
        restore_game_state();
        rest_window();
        resume_character();
    }
    std::uint32_t step() const;
    std::uint32_t next_page() const;
};

void Conversation::start(std::uint32_t group_number, std::uint32_t entry_index, std::uint8_t options) const {
    set_locks(1);
    talk.set_delay_counter(0);
    if (talk.start_delay() == 0) talk.set_start_delay(kDefaultStartDelay);
    window.set_conversation_flags(window.conversation_flags() | kRunningFlags);

    const std::uint32_t group = recomp::load_u32(rdram, game::kMessageGroupTable + 4 * group_number);
    const std::uint32_t entry = group + entry_index * MessageEntry::kSize;
    talk.set_group(group);
    talk.set_entry(entry);
    if (recomp::rdram_range_valid(entry, MessageEntry::kSize)) {
        const MessageEntry message(rdram, entry);
        talk.set_page_count(message.page_count());
        talk.set_page_slot(message.pages());
    } else {
        talk.set_page_count(0);
        talk.set_page_slot(0);
    }

    window.set_speed(play.reveal_speed());
    talk.set_page(0);
    talk.set_mode(MessageConversation::kPlain);
    talk.set_end_pending(0);

    state.set_callback_bits(state.callback_bits() & ~GameState::kUpdateOn);
    talk.set_saved_clear_bits(state.frame_clear_bits());
    state.set_frame_clear_bits(state.frame_clear_bits() | GameState::kClearWhole);
    talk.set_pressed(0);
    talk.set_unknown_0x13(0);
    screen.set_flags(screen.flags() | ScreenWindow::kLeaveGameState);

    if ((window.conversation_flags() & MessageWindow::kPoolReady) == 0) {
        game::init_pool(rdram, ctx, game::kImagePool.address, game::kImagePoolElements.address,
                        game::kImagePoolHandles.address, kPoolCapacity);
    }
    talk.set_portrait_slot(take_slot(game::kPortraitElement));
    if (const auto portrait = element(talk.portrait_slot())) {
        portrait->set_sort_key(kPortraitOrder);
        portrait->set_visible(0);
    }
    talk.set_companion_slot(take_slot(game::kCompanionElement.load(rdram)));
    if (const auto companion = element(talk.companion_slot())) {
        companion->set_x(kCompanionLeft);
        companion->set_y(kCompanionTop);
        companion->set_right(static_cast<std::uint16_t>(companion->width() + kCompanionLeft));
        companion->set_bottom(static_cast<std::uint16_t>(companion->height() + kCompanionTop));
        companion->set_sort_key(kCompanionOrder);
        companion->set_visible(0);
    }

    if ((options & kFramedNibble) == 0) {
        note_release_state();
        open_current_page();
    } else {
        recomp::call(rdram, ctx, func_8000B120, kScreenLayout);
        screen.set_kind(ScreenWindow::kTowardsB);
        screen.set_duration(kTransitionFrames);
        talk.set_mode(MessageConversation::kFramedWaiting);
        const auto index = recomp::call<std::uint32_t>(rdram, ctx, func_80013DDC, game::kRetraceTimers.address, kRetraceTimerEntries);
        talk.set_timer(index);
        const RetraceTimer timer = RetraceTimer::element(rdram, game::kRetraceTimers, index);
        timer.set_period(kStartTimerPeriod);
        timer.set_kind(RetraceTimer::kStartFromZero);
        timer.set_step(1);
        timer.set_value(0);
    }
    game::kConversationRunning.store(rdram, 1);
}

// The page complete and the button pressed again: the next page, or the end of the entry.
std::uint32_t Conversation::next_page() const {
    talk.set_page(static_cast<std::uint16_t>(talk.page() + 1));
    if (talk.page() < talk.page_count()) {
        window.set_speed(play.reveal_speed());
        talk.set_page_slot(talk.page_slot() + 4);
        open_current_page();
        talk.set_released(0);
        return shown_page();
    }
    window.set_state(MessageWindow::kClosed);
    if (talk.mode() == MessageConversation::kPlain) {
        finish(true);
        return 0;
    }
    recomp::call(rdram, ctx, func_8000B120, kScreenLayout);
    screen.set_kind(ScreenWindow::kTowardsA);
    screen.set_duration(kTransitionFrames);
    talk.set_end_pending(1);
    talk.set_mode(MessageConversation::kPlain);
    release_slots();
    rest_window();
    talk.set_start_delay(kDefaultStartDelay);
    return shown_page();
}

std::uint32_t Conversation::step() const {
    if (talk.mode() == MessageConversation::kFramedWaiting) {
        if (screen.kind() != ScreenWindow::kIdle) return shown_page();
        talk.set_delay_counter(static_cast<std::uint16_t>(talk.delay_counter() + 1));
        if (talk.delay_counter() < talk.start_delay()) return shown_page();
        const RetraceTimer timer = RetraceTimer::element(rdram, game::kRetraceTimers, talk.timer());
        timer.set_kind(RetraceTimer::kStopped);
        recomp::call(rdram, ctx, func_80013ECC, game::kRetraceTimers.address, talk.timer());
        note_release_state();
        talk.set_mode(MessageConversation::kFramedRunning);
        open_current_page();
        return shown_page();
    }

    if (talk.released() == 1 && advance_held()) {
        talk.set_pressed(1);
    }
    if (talk.released() != 1 && !advance_held()) {
        talk.set_released(1);
        talk.set_pressed(0);
    }

    if (talk.end_pending() != 0) {
        if (screen.kind() != ScreenWindow::kIdle) return shown_page();
        talk.set_end_pending(0);
        finish(false);
        return 0;
    }

    switch (window.state()) {
        case MessageWindow::kClosed:
            abandon();
            return 0;
        case MessageWindow::kComplete:
            if (advance_pressed()) return next_page();
            break;
        case MessageWindow::kRevealing:
            if (advance_pressed()) {
                window.set_speed(1);  // the rest of the page runs out one glyph per retrace
                talk.set_released(0);
            }
            break;
        default:
            break;
    }
    return shown_page();
}

}  // namespace

// Conversation step: a0 message group, a1 entry of the group, a2 options (high nibble: start even
// when the character cannot be stopped; low nibble: framed). v0 = 1 while it cannot start, 0 in
// the frame it ends, otherwise the number of the page on show (from 1).
void func_80012D40(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [group, entry, options_word] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const recomp::Frame frame(ctx, 0x28);
    const Conversation conversation{rdram, ctx};
    if (game::kConversationRunning.load(rdram) != 0) {
        recomp::set_result(ctx, conversation.step());
        return;
    }
    const std::uint8_t options = recomp::low_byte(options_word);
    if ((options & kForceStartNibble) == 0 && !game::stop_character(rdram, ctx)) {
        recomp::set_result(ctx, 1u);
        return;
    }
    conversation.start(group, entry, options);
    recomp::set_result(ctx, conversation.shown_page());
}
