#pragma once

#include "first/first.hpp"
