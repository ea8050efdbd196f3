// Messages put together at run time: the item message of three texts (the last one with an
// inserted count) and the message with two times. Both write message pages into the buffers named
// by the composed-page list; the objects that call them then run a conversation over those pages.
// Game-loop thread only.
//
// The translations are compiled in: begin_dialogue_hook may redirect the page buffers into the
// port's dialogue area (so the list is read after it), every source text passes a substitution
// hook, every digit code passes map_box_value_hook, and end_dialogue_hook clears the pages'
// portrait bytes.
#include <cstdint>

#include "port_hooks/localization_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "world/message_text.hpp"

namespace loc = zentorik::localization;
namespace text = game::message_text;

namespace {

// The item lists of substitute_message_hook and its prefix modes.
constexpr std::uint32_t kItemNames = 1;
constexpr std::uint32_t kItemNotifications = 2;
constexpr std::uint32_t kNoPrefix = 0;
constexpr std::uint32_t kFirstBytePrefix = 1;

// The count text of the item message gets the number of progress flags set.
constexpr std::uint32_t kCountText = 6;

// Separators of a time display: after the minutes and after the seconds.
constexpr std::uint8_t kMinutesMark = 188;
constexpr std::uint8_t kSecondsMark = 189;

// The largest composed page: the port's buffers hold 1,024 bytes each.
constexpr std::uint32_t kPageBytes = loc::kMaxDialogueText;

// Writes one composed page. Copies stop at the page's size and where RDRAM ends; a page cut short,
// and one whose source ran out before its terminator, ends with 255, so the window never reads
// past it. A page address outside RDRAM gets nothing.
class PageWriter {
public:
    PageWriter(std::uint8_t* rdram, std::uint32_t page)
        : rdram_(rdram), page_(page), written_(readable(page) && recomp::rdram_range_valid(page, kPageBytes) ? 0u : kPageBytes) {}

    void put(std::uint8_t byte) {
        if (written_ + 1 < kPageBytes) {
            recomp::store_u8(rdram_, page_ + written_++, byte);
            ended_ = byte == text::kEndOfPage;
        } else if (written_ + 1 == kPageBytes) {
            recomp::store_u8(rdram_, page_ + written_++, text::kEndOfPage);
            ended_ = true;
        }
    }

    // Ends the page with 255 unless its last byte is one already (a source that ran out of RDRAM
    // before its terminator leaves the page open).
    void finish() {
        if (!ended_ && written_ < kPageBytes) {
            put(text::kEndOfPage);
        }
    }

    // A digit 0 to 9 as its glyph code, in the current language's font.
    void digit(std::uint32_t d) { put(recomp::low_byte(loc::map_box_value_hook(d + 1))); }

    // The source's bytes up to and including the first terminator.
    void copy_through(std::uint32_t source, std::uint8_t terminator) {
        for (std::uint32_t at = source; readable(at) && written_ < kPageBytes; at++) {
            const std::uint8_t byte = recomp::load_u8(rdram_, at);
            put(byte);
            if (byte == terminator) {
                return;
            }
        }
    }

    // A time display of six digit bytes: minutes, 188, seconds, 189, hundredths.
    void time(std::uint32_t digits) {
        for (std::uint32_t i = 0; i < 6; i++) {
            digit(readable(digits + i) ? recomp::load_u8(rdram_, digits + i) : 0u);
            if (i == 1) {
                put(kMinutesMark);
            } else if (i == 3) {
                put(kSecondsMark);
            }
        }
    }

    static bool readable(std::uint32_t address) {
        return address >= recomp::kKseg0Base && recomp::rdram_range_valid(address, 1);
    }

private:
    std::uint8_t* rdram_;
    std::uint32_t page_;
    std::uint32_t written_;
    bool ended_ = false;
};

std::uint32_t composed_page(std::uint8_t* rdram, std::uint32_t i) {
    return game::kComposedTextBuffers.load(rdram, i);
}

std::uint32_t text_of(std::uint8_t* rdram, std::uint32_t table, std::uint32_t index) {
    return recomp::load_u32(rdram, table + 4 * index);
}

}  // namespace

// Item message: a0, a1, a2 = indexes i, j, k (low halfwords). Page 1 is the name text i from its
// byte 0 to its line end, then the notice text j from its byte 1; page 2 is the text k, with the
// count of progress flags set when k is 6.
void func_800778C0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, a1, a2] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const recomp::Frame frame(ctx, 0x28);
    const std::uint16_t i = recomp::low_half(a0);
    const std::uint16_t j = recomp::low_half(a1);
    const std::uint16_t k = recomp::low_half(a2);
    loc::begin_dialogue_hook(rdram);

    PageWriter first(rdram, composed_page(rdram, 0));
    first.copy_through(loc::substitute_message_hook(rdram, text_of(rdram, game::kComposedNameTexts, i), kItemNames,
                                                    kFirstBytePrefix),
                       text::kEndOfLine);
    first.copy_through(loc::substitute_message_hook(rdram, text_of(rdram, game::kComposedNoticeTexts, j) + 1,
                                                    kItemNotifications, kNoPrefix),
                       text::kEndOfPage);
    first.finish();

    PageWriter second(rdram, composed_page(rdram, 1));
    const std::uint32_t count_text = loc::substitute_message_hook(rdram, text_of(rdram, game::kComposedCountTexts, k),
                                                                  kItemNotifications, kFirstBytePrefix);
    second.put(PageWriter::readable(count_text) ? recomp::load_u8(rdram, count_text) : text::kEndOfPage);
    if (k == kCountText) {
        const std::uint32_t n = recomp::call<std::uint32_t>(rdram, ctx, func_80039110);
        if (n / 10 != 0) {
            second.digit(n / 10);
        }
        second.digit(n % 10);
    }
    second.copy_through(count_text + 1, text::kEndOfPage);
    second.finish();

    loc::end_dialogue_hook(rdram);
}

// Time message: a0, a1 = six digit bytes of the first and the second time, a2 = colour digit of
// the second time. Page 1: the first choice text, the first time, the second choice text from its
// byte 1, and the second time in its colour.
void func_8007A96C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [first_time, second_time, colour] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const recomp::Frame frame(ctx, 0x28);
    loc::begin_dialogue_hook(rdram);

    PageWriter page(rdram, composed_page(rdram, 0));
    page.copy_through(loc::substitute_choice_hook(rdram, text_of(rdram, game::kTimeMessageTexts, 0), 0), text::kEndOfLine);
    page.time(first_time);
    page.put(text::kEndOfLine);
    page.copy_through(loc::substitute_choice_hook(rdram, text_of(rdram, game::kTimeMessageTexts, 1) + 1, 1),
                      text::kEndOfLine);
    page.put(text::kStartColourSpan);
    page.put(recomp::low_byte(colour));
    page.time(second_time);
    page.put(text::kEndColourSpan);
    page.put(text::kEndOfPage);

    loc::end_dialogue_hook(rdram);
}
