// A test fixture for code that opens record files by name: each test runs with
// a scratch directory of its own as the current directory, and every unit is
// closed when it ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "records/fixed_column_io.hpp"
#include "tests/support/run_program.hpp"

namespace testsupport {

class InScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous_ = here;
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override {
    calc::close_all_files();
    ASSERT_EQ(chdir(previous_.c_str()), 0);
  }

  ScratchDir dir_;

 private:
  std::string previous_;
};

}  // namespace testsupport
