#include "games/FrontProgramSources.h"

#include "settings/Languages.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// The reasons come as the sources write them for the log (a clause in lower
// case, or a whole sentence of a Wayland source); the line reads as two
// sentences either way.
TEST(SwitchingProblemLine, TheReasonIsASentenceOfItsOwn) {
    struct Row {
        const char* problem;
        const char* line;
    };
    const Row rows[] = {
        {"the window manager does not announce the active window (_NET_ACTIVE_WINDOW)",
         "Lead. The window manager does not announce the active window (_NET_ACTIVE_WINDOW)."},
        {"KWin refused the game switching script.",
         "Lead. KWin refused the game switching script."},
        {"sway's IPC socket /run/s does not answer (gone), so game switching cannot see it.",
         "Lead. Sway's IPC socket /run/s does not answer (gone), so game switching cannot see it."},
        {"  no X display to watch (:9)\n", "Lead. No X display to watch (:9)."},
        {"is it?", "Lead. Is it?"},
        {"", "Lead."},
        {"   ", "Lead."},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SwitchingProblemLine(QStringLiteral("Lead."), QString::fromUtf8(row.problem)),
                  QString::fromUtf8(row.line))
            << row.problem;
    }
}

// Every language's lead is a closed sentence, so the reason after it starts
// a new one in each.
TEST(SwitchingProblemLine, EveryLanguageLeadEndsBeforeTheReason) {
    const QString problem = QStringLiteral("the connection to the X server was lost");
    for (LanguageList list :
         {LanguageList::English, LanguageList::SimplifiedChinese, LanguageList::TraditionalChinese,
          LanguageList::German, LanguageList::Turkish}) {
        const QString lead = LanguageTextOf(list, Lang::SwitchingUnavailable);
        ASSERT_FALSE(lead.isEmpty());
        EXPECT_TRUE(lead.endsWith(u'.') || lead.endsWith(u'\u3002')) << lead.toStdString();
        EXPECT_EQ(SwitchingProblemLine(lead, problem),
                  lead + QStringLiteral(" The connection to the X server was lost."));
    }
}

} // namespace
} // namespace halvorn
