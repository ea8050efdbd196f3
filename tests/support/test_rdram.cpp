/*
 * Reserves the whole address range, commits only its start, and releases the reservation on
 * destruction.
 */
#include "support/test_rdram.hpp"

#include "platform/virtual_memory.hpp"
#include "recomp/rdram.hpp"

TestRdram::TestRdram() {
    base_ = static_cast<std::uint8_t*>(platform::reserve_memory(recomp::kRdramReservation));
    if (base_ == nullptr || !platform::commit_memory(base_, recomp::kRdramWindow)) {
        ADD_FAILURE() << "could not reserve the test RDRAM";
        std::abort();
    }
}

TestRdram::~TestRdram() { platform::release_memory(base_, recomp::kRdramReservation); }

// Relies on memory being declared before rdram, and so built first.
RdramTest::RdramTest() : rdram(memory.base()) {}
