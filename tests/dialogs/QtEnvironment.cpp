// One QApplication for the whole test program, made before the first test:
// the message box and menu tests each need one.

#include "support/TestApplication.h"

#include <QApplication>

namespace {

[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new halvorn::test::TestApplicationEnvironment<QApplication>);

} // namespace
