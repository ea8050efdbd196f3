#pragma once

#include "second/second.hpp"
