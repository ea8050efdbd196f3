#pragma once

#include <nlohmann/json.hpp>

#include "opal/workload.hpp"

namespace test {

// A published workload as JSON in a stable order: its framebuffer pairs with their projections and
// draw calls, the draw-data lists the interpreter fills on the host, and the warnings. Only the
// counted entries of each list are written.
nlohmann::ordered_json workloadToJson(const Opal::Workload& workload);

}  // namespace test
