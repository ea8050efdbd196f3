/*
 * Passes the arguments to the shared GPU test runner and returns its result.
 */
#include <gtest/gtest.h>

#include "support/gpu_device.hpp"

int main(int argc, char** argv) { return test::run_gpu_tests(argc, argv); }
