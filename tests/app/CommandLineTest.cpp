/*
 * Tests for parsing the command line: a lone parameter, matched by exact case, sets end mode or
 * hiding, while more than one is ignored; options consume their values, either as the next word or
 * after an equals sign, and those words never count as parameters; a missing, empty or unknown
 * option makes the result fail Ok().
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// Prepends the program name so each list looks like the one the program receives.
QStringList Args(std::initializer_list<const char*> words) {
    QStringList list{QStringLiteral("halvorn-mouse")};
    for (const char* w : words) {
        list.append(QString::fromUtf8(w));
    }
    return list;
}

struct ParameterCase {
    std::initializer_list<const char*> words;
    bool endMode;
    bool hide;
};

TEST(CommandLine, OnlyOneExactParameterCounts) {
    const ParameterCase cases[] = {
        {{}, false, false},
        {{"Destroy"}, true, false},
        {{"Hide"}, false, true},
        {{"destroy"}, false, false}, // case-sensitive
        {{"HIDE"}, false, false},
        {{"Destroy", "Hide"}, false, false}, // more than one: ignored
        {{"Hide", "extra"}, false, false},
        {{"--simulate", "Hide"}, false, true}, // our options are no parameters
        {{"--home", "/tmp/x", "Destroy"}, true, false},
        {{"--device-log=/tmp/log", "--sim-control", "/tmp/s", "Hide"}, false, true},
        {{"--home", "Hide"}, false, false}, // "Hide" is the value of --home here
    };
    // Each row parses without an error; only the two flags differ from row to row.
    for (const ParameterCase& c : cases) {
        const CommandLine line = ParseCommandLine(Args(c.words));
        // Names the kept parameters in any failure message, telling the rows apart.
        SCOPED_TRACE(line.parameters.join(QLatin1Char(' ')).toStdString());
        EXPECT_TRUE(line.Ok()) << line.error.toStdString();
        EXPECT_EQ(line.endMode, c.endMode);
        EXPECT_EQ(line.hide, c.hide);
    }
}

TEST(CommandLine, OptionsTakeTheirValues) {
    const CommandLine line = ParseCommandLine(
        Args({"--simulate", "--home", "/h", "--device-log=/d.log", "--sim-control", "/run/s"}));
    ASSERT_TRUE(line.Ok());
    EXPECT_TRUE(line.simulate);
    EXPECT_EQ(line.home, QStringLiteral("/h"));
    EXPECT_EQ(line.deviceLog, QStringLiteral("/d.log"));
    EXPECT_EQ(line.simControl, QStringLiteral("/run/s"));
    EXPECT_TRUE(line.parameters.isEmpty());
}

TEST(CommandLine, BadOptionsAreErrors) {
    // An empty folder name (an unset variable in a script) is no default.
    for (auto words :
         {Args({"--home"}), Args({"--home", ""}), Args({"--home="}), Args({"--device-log="}),
          Args({"--simulat"}), Args({"Hide", "--sim-control"})}) {
        // Each list fails: a value-taking option at the end or with an empty value, or a truncated
        // option name.
        EXPECT_FALSE(ParseCommandLine(words).Ok()) << words.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
} // namespace halvorn
