// Ends the library once all tests have run, so that what it holds (fonts,
// images, sounds) is released before the process exits and the leak checker
// of sanitizer builds sees only real leaks.
#include <gtest/gtest.h>

#include "platform/Window.h"

namespace {

class LibraryEnvironment : public ::testing::Environment {
public:
    void TearDown() override { plat::End(); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

}  // namespace
