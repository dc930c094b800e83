/*
 * Checks which profile names ProfileNameProblem accepts, and that accepted names and game paths
 * come back unchanged from ProfileRecord.
 */
#include "profiles/ProfileIdentity.h"
#include "profiles/ProfileRecord.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

TEST(ProfileIdentityTest, NamesThatFitTheRecordAndThoseThatDoNot) {
    const QChar high(char16_t(0xD83C));
    const QChar low(char16_t(0xDFAE)); // with `high`: U+1F3AE, a game controller
    struct Row {
        QString name;
        const char* problem; // part of the message; empty when the name is taken
    };
    // Lengths count UTF-16 code units, and a surrogate pair counts as two: 18 letters plus the
    // pair fit in 20, while 19 plus the pair do not. A lone or reversed half and any control
    // character are refused, and an empty name is accepted.
    const Row rows[] = {
        {QString(), ""},
        {QStringLiteral("Sniper"), ""},
        {QString(20, u'x'), ""},
        {QString(21, u'x'), "at most 20"},
        {QString(18, u'x') + high + low, ""}, // 20 code units, the pair whole
        {QString(19, u'x') + high + low, "at most 20"},
        {QStringLiteral("ab") + high, "half of a character"},
        {QStringLiteral("ab") + low + high, "half of a character"},
        {QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), "control character"},
        {QStringLiteral("two\nlines"), "control character"},
        {QStringLiteral("Çığ ölçüsü 雪"), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const QString problem = ProfileNameProblem(row.name);
        // An empty problem string in the row marks a name that must be accepted and stored
        // unchanged.
        if (*row.problem == 0) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            ProfileRecord record;
            record.SetName(row.name);
            EXPECT_EQ(record.Name(), row.name) << "stored whole";
        } else {
            EXPECT_TRUE(problem.contains(QLatin1String(row.problem))) << problem.toStdString();
        }
    }
}

TEST(ProfileIdentityTest, GamePathIsStoredWhole) {
    ProfileRecord record;
    // A slash plus GamePathMaxUnits - 1 letters is exactly the longest path allowed.
    const QString longest = u'/' + QString(int(ProfileRecord::GamePathMaxUnits) - 1, u'g');
    record.SetGamePath(longest);
    EXPECT_EQ(record.GamePathText(), longest);
    EXPECT_EQ(record.Name(), QString()) << "the neighbouring field is untouched";
    record.SetGamePath({});
    EXPECT_EQ(record.GamePathText(), QString());
}

} // namespace
} // namespace halvorn
