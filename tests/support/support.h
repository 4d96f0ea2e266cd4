// All the tools that tests share.
#pragma once

#include <gtest/gtest.h>
#include <zynvc.h>

#include "tests/support/allocator.h"
#include "tests/support/arguments.h"
#include "tests/support/arithmetic.h"
#include "tests/support/bit_string.h"
#include "tests/support/code_table.h"
#include "tests/support/plane.h"
#include "tests/support/random.h"
