#pragma once

#include <cstdint>

#include "opal/gbi_registry.hpp"
#include "opal/gfx_command.hpp"

namespace Opal {

class GraphicsState;

// Walks the game's display lists and raw RDP command buffers, handing each command to the
// handler of the current microcode family. One per application, driven on the Gfx Thread; it
// takes no lock. A walk is bounded: it ends with one report when a command lies outside readable
// memory or off a word boundary, when calls nest past the graphics state's depth limit or when a
// task runs more commands than commandBudget.
class DisplayListInterpreter {
public:
    static constexpr std::uint64_t kDefaultCommandBudget = 1ull << 22;

    DisplayListInterpreter();
    // An interpreter that detects with the given microcode databases (tests); see GBIRegistry.
    DisplayListInterpreter(std::vector<UcodeHashEntry>& textDatabase, std::vector<UcodeHashEntry>& dataDatabase);

    void setGraphicsState(GraphicsState* graphicsState);
    void loadUcode(std::uint32_t textAddress, std::uint32_t dataAddress, bool taskStart);
    void runDisplayList(std::uint32_t address, const GfxCommand* commands);
    void runRDPCommands(std::uint32_t address, const std::uint8_t* first, const std::uint8_t* last);

    GraphicsState* state = nullptr;
    GBIRegistry gbiRegistry;
    GBIFamilyTable* currentGBI = nullptr;
    std::uint8_t extendedOpcode = 0;
    GBICommandHandler extendedHandler;
    std::uint32_t lastUcodeText = 0;
    std::uint32_t lastUcodeData = 0;
    std::uint64_t commandBudget = kDefaultCommandBudget;

private:
    bool isCommandReadable(const GfxCommand* command, std::uint32_t count) const;
    // False, with the fault reported, when the walk must end before this command.
    bool mayInterpret(const GfxCommand* command, std::uint64_t& budget) const;
    std::uint32_t addressOf(const void* p) const;
};

}  // namespace Opal
