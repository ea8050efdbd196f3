/*
 * Runs display lists and raw RDP command buffers by passing commands to handler tables. Loading a
 * microcode selects the table that display lists go through, so it has to come before running one;
 * raw RDP commands use the table held by the RDP. Handlers share the graphics state and steer the
 * run through the cursor, setting it to null to stop. Alignment, memory bounds and a per-run
 * command budget are checked before a command is read, so a damaged or endless list ends with a
 * reported fault.
 */
#include "opal/display_list_interpreter.hpp"

#include <algorithm>
#include <cstring>

#include "opal/graphics_state.hpp"

namespace Opal {

namespace {

// Measures one run into the display-list timer, whichever way the run ends.
struct TimedRun {
    explicit TimedRun(ProfilingTimer& timer) : timer(timer) { timer.start(); }
    ~TimedRun() { timer.end(); }
    // A copy would end the timer a second time for a single start.
    TimedRun(const TimedRun&) = delete;
    TimedRun& operator=(const TimedRun&) = delete;
    ProfilingTimer& timer;
};

}  // namespace

DisplayListInterpreter::DisplayListInterpreter() : extendedHandler(GBIRegistry::extendedHandler()) {}

DisplayListInterpreter::DisplayListInterpreter(std::vector<UcodeHashEntry>& textDatabase,
                                               std::vector<UcodeHashEntry>& dataDatabase)
    : gbiRegistry(textDatabase, dataDatabase), extendedHandler(GBIRegistry::extendedHandler()) {}

// Has to be called with a valid state before anything is loaded or run, as the other methods use
// the pointer unchecked. It also gives the state its link back to this interpreter.
void DisplayListInterpreter::setGraphicsState(GraphicsState* graphicsState) {
    state = graphicsState;
    state->interpreter = this;
}

bool DisplayListInterpreter::isCommandReadable(const GfxCommand* command, std::uint32_t count) const {
    // Commands are read as words in place: one off a word boundary is as unreadable as one
    // outside memory.
    return (reinterpret_cast<std::uintptr_t>(command) & 3) == 0 &&
           state->isReadable(command, std::size_t{count} * sizeof(GfxCommand));
}

bool DisplayListInterpreter::mayInterpret(const GfxCommand* command, std::uint64_t& budget) const {
    if (!isCommandReadable(command, 1)) {
        state->reportDisplayListFault(DisplayListFault::OutsideMemory, addressOf(command));
        return false;
    }
    // A budget of N lets N commands through and refuses the next. The refused one wraps the
    // counter, so a caller must stop on false.
    if (budget-- == 0) {
        state->reportDisplayListFault(DisplayListFault::CommandBudget, addressOf(command));
        return false;
    }
    return true;
}

std::uint32_t DisplayListInterpreter::addressOf(const void* p) const {
    // Subtracts as integers because a faulting pointer may lie outside RDRAM.
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(state->rdram));
}

void DisplayListInterpreter::loadUcode(std::uint32_t textAddress, std::uint32_t dataAddress, bool taskStart) {
    // In mid-list, the pending draw call was built under the old microcode and has to be submitted
    // before the constants change.
    if (!taskStart) {
        state->submitPendingDrawCall();
    }
    // Keeps the low 24 bits and rounds down to 8 bytes: 0x80123457 becomes 0x123450.
    textAddress &= 0xFFFFF8u;
    dataAddress &= 0xFFFFF8u;
    // Detection runs only when an address changes. A failed detection is remembered too, so the
    // same pair is not tried again and the current table stays null.
    if (textAddress != lastUcodeText || dataAddress != lastUcodeData) {
        currentGBI = gbiRegistry.detect(state->rdram, textAddress, dataAddress, state->rdramSize);
        if (currentGBI != nullptr) {
            state->rsp.setGBIConstants(*currentGBI);
        }
        lastUcodeText = textAddress;
        lastUcodeData = dataAddress;
    }
    if (currentGBI != nullptr) {
        // The hook runs even if the microcode is the same as before.
        GBIFamilyHook hook = taskStart ? currentGBI->taskStartHook : currentGBI->ucodeSwitchHook;
        if (hook != nullptr) {
            hook(state);
        }
    }
}

void DisplayListInterpreter::runDisplayList(std::uint32_t address, const GfxCommand* commands) {
    const TimedRun timed(state->displayListTimer);
    state->taskStart = address;
    ++state->dlCounter;
    state->beginDisplayList();
    const GfxCommand* cursor = commands;
    std::uint64_t budget = commandBudget;
    // A command on a word boundary inside RDRAM, within the budget, needs no further check.
    const auto base = reinterpret_cast<std::uintptr_t>(state->rdram);
    // The highest offset at which a whole command still fits. Memory smaller than one command
    // would make the subtraction wrap, so it is handled apart here and by the flag below.
    const std::uintptr_t last = state->rdramSize >= sizeof(GfxCommand) ? state->rdramSize - sizeof(GfxCommand) : 0;
    const bool roomy = state->rdramSize >= sizeof(GfxCommand);
    // Without a detected microcode there is no table to interpret through: the list is skipped.
    while (cursor != nullptr && currentGBI != nullptr) {
        const auto at = reinterpret_cast<std::uintptr_t>(cursor);
        // The unsigned difference also rejects a cursor below the base, which wraps to a huge
        // offset. Whatever fails here goes to the full check, which reports the fault.
        if (roomy && (at & 3) == 0 && at - base <= last && budget != 0) {
            --budget;
        } else if (!mayInterpret(cursor, budget)) {
            break;
        }
        const std::uint32_t opcode = cursor->w0 >> 24;
        // Zero means that no extended opcode is set; otherwise it takes precedence over the
        // microcode's own handler. Opcodes without a handler are skipped.
        if (extendedOpcode != 0 && extendedOpcode == opcode) {
            extendedHandler(state, &cursor);
        } else if (GBICommandHandler handler = currentGBI->handlers[opcode]) {
            handler(state, &cursor);
        }
        if (cursor == nullptr) {
            break;
        }
        // Also runs after a branch, which is why branch targets are stored one command early.
        ++cursor;
    }
}

// Runs the raw commands in [first, last), or without an end limit when last is null. A command cut
// off by the end is kept in the carry buffer and completed by the next call.
void DisplayListInterpreter::runRDPCommands(std::uint32_t address, const std::uint8_t* first,
                                            const std::uint8_t* last) {
    const TimedRun timed(state->displayListTimer);
    state->taskStart = address;
    ++state->dlCounter;
    state->beginDisplayList();
    RDP& rdp = state->rdp;
    const GBIFamilyTable* table = rdp.rawCommandTable;
    if (table == nullptr || first == nullptr || (last != nullptr && first >= last)) {
        return;
    }
    if (rdp.carryRemaining != 0) {
        // With no end given, exactly the missing bytes are taken.
        const std::size_t available =
            last != nullptr ? static_cast<std::size_t>(last - first) : static_cast<std::size_t>(rdp.carryRemaining);
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(available, rdp.carryRemaining));
        if (!state->isReadable(first, n)) {
            state->reportDisplayListFault(DisplayListFault::OutsideMemory, addressOf(first));
            return;
        }
        std::memcpy(rdp.carryBuffer.data() + rdp.carryFilled, first, n);
        first += n;
        // Still incomplete, so wait for more. A 32-byte command with 8 bytes carried has 24
        // remaining; another 16 bytes leave it at 24 filled and 8 remaining.
        if (n < rdp.carryRemaining) {
            rdp.carryFilled += n;
            rdp.carryRemaining -= n;
            return;
        }
        const auto* carried = reinterpret_cast<const GfxCommand*>(rdp.carryBuffer.data());
        // Cleared before the handler runs, as the carried command is now complete. Its bytes stay
        // in the buffer for the handler to read.
        rdp.carryFilled = 0;
        rdp.carryRemaining = 0;
        if (GBICommandHandler handler = table->handlers[(carried->w0 >> 24) & 0x3F]) {
            handler(state, &carried);
        }
    }
    const auto* cursor = reinterpret_cast<const GfxCommand*>(first);
    const auto* end = reinterpret_cast<const GfxCommand*>(last);
    std::uint64_t budget = commandBudget;
    while (cursor != nullptr && (end == nullptr || cursor < end)) {
        if (!mayInterpret(cursor, budget)) {
            break;
        }
        const std::uint32_t opcode = (cursor->w0 >> 24) & 0x3F;
        // Stays 1 for an extended command, whose handler moves the cursor itself over anything
        // further it takes.
        std::uint32_t length = 1;
        if (extendedOpcode != 0 && extendedOpcode == opcode) {
            extendedHandler(state, &cursor);
        } else {
            length = rdp.commandWordLengths[opcode];
            // The command's tail lies beyond this buffer: store what is here and note how many
            // bytes are due.
            if (end != nullptr && end - cursor < static_cast<std::ptrdiff_t>(length)) {
                const auto bytes = static_cast<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(end) -
                                                              reinterpret_cast<const std::uint8_t*>(cursor));
                if (!state->isReadable(cursor, bytes)) {
                    state->reportDisplayListFault(DisplayListFault::OutsideMemory, addressOf(cursor));
                    break;
                }
                std::memcpy(rdp.carryBuffer.data(), cursor, bytes);
                rdp.carryFilled = bytes;
                rdp.carryRemaining = length * 8 - bytes;
                break;
            }
            // The check at the top of the loop covered only the first 8 bytes; the handler may
            // read the full length.
            if (!isCommandReadable(cursor, length)) {
                state->reportDisplayListFault(DisplayListFault::OutsideMemory, addressOf(cursor));
                break;
            }
            if (GBICommandHandler handler = table->handlers[opcode]) {
                // The handler gets a copy of the cursor, so the step below depends on the length
                // table alone.
                const GfxCommand* copy = cursor;
                handler(state, &copy);
            }
        }
        if (cursor == nullptr) {
            break;
        }
        cursor += length;
    }
}

}  // namespace Opal
