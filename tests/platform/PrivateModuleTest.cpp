// The loader of the program's own modules: found beside the program, loaded
// once, and a missing one said plainly with every place it was looked for.

#include "platform/PrivateModule.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

TEST(PrivateModule, LoadsOnceFromBesideTheProgramAndNamesWhereAMissingOneWasLookedFor) {
    QString error;
    void* module = LoadPrivateModule(QStringLiteral("halvorn-test-module.so"), &error);
    ASSERT_NE(module, nullptr) << error.toStdString();
    using Answer = int();
    auto* answer =
        reinterpret_cast<Answer*>(PrivateModuleSymbol(module, "halvorn_test_module_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(PrivateModuleSymbol(module, "halvorn_no_such_function"), nullptr);
    EXPECT_EQ(LoadPrivateModule(QStringLiteral("halvorn-test-module.so"), &error), module);

    // The program's folder, then the installed private folder found from it.
    const QStringList folders = PrivateModuleFolders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_TRUE(folders[1].endsWith(QStringLiteral("/halvorn-mouse"))) << folders[1].toStdString();
    EXPECT_EQ(LoadPrivateModule(QStringLiteral("halvorn-missing.so"), &error), nullptr);
    for (const QString& folder : folders)
        EXPECT_TRUE(error.contains(folder + QStringLiteral("/halvorn-missing.so (missing)")))
            << error.toStdString();
}

} // namespace
} // namespace halvorn
