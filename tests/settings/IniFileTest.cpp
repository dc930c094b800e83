/*
 * Checks IniFile against hand-made file contents in a temporary folder. The tests cover ReadString
 * lookups with a fallback, WriteString edits that must change only the targeted line, and failures
 * that must leave both the file and the object's values untouched. Each test writes the file with
 * Put, builds an IniFile on path_, then compares ReadString results or the raw bytes returned by
 * Contents. The table-driven tests reuse the same path_ for every case, so each case rewrites or
 * removes the file before its IniFile is built.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace halvorn {
namespace {

// path_ is initialised from dir_, and members are built in declaration order, so dir_ must stay
// declared before path_.
class IniFileTest : public ::testing::Test {
protected:
    QString Put(const QByteArray& content) {
        QFile file(path_);
        // This is EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in
        // functions returning void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path_;
    }
    QByteArray Contents() const {
        QFile file(path_);
        // The "<missing>" text lets a comparison tell a missing file from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir_;
    QString path_ = dir_.filePath(QStringLiteral("test.ini"));
};

struct ReadCase {
    const char* name;
    QByteArray content;
    const char* section;
    const char* key;
    const char* expected; // nullptr: the fallback
};

TEST_F(IniFileTest, ReadsLikeTheDesktopProfileFunctions) {
    // In "first section counts", a repeated section header hides the keys of the second copy, so
    // DPI=2 is never seen and the fallback comes back. In "quotes dropped", only the enclosing
    // pair of quotes is removed and the inner blanks survive, while a lone quote stays in the
    // value.
    const ReadCase cases[] = {
        {"plain", "[Setting]\nVID=1A2B\n", "Setting", "VID", "1A2B"},
        {"section and key ignore case", "[SETTING]\nvid=1a2b\n", "setting", "Vid", "1a2b"},
        {"value trimmed", "[Setting]\n  VID \t=  12 34 \t\n", "Setting", "VID", "12 34"},
        {"quotes dropped", "[Setting]\nWWW=\" spaced \"\n", "Setting", "WWW", " spaced "},
        {"lone quote kept", "[Setting]\nWWW=\"x\n", "Setting", "WWW", "\"x"},
        {"first key counts", "[Setting]\nDPI=1\nDPI=2\n", "Setting", "DPI", "1"},
        {"first section counts", "[Setting]\nA=1\n[Setting]\nDPI=2\n", "Setting", "DPI", nullptr},
        {"other section's key", "[Other]\nDPI=3\n[Setting]\n", "Setting", "DPI", nullptr},
        {"key before any section", "DPI=3\n[Setting]\n", "Setting", "DPI", nullptr},
        {"comment is no key", "[Setting]\n;DPI=3\n#DPI=4\n", "Setting", "DPI", nullptr},
        {"empty value", "[Setting]\nPID=\n", "Setting", "PID", ""},
        {"crlf", "[Setting]\r\nDPI=5\r\n", "Setting", "DPI", "5"},
        {"utf-8 bom", "\xEF\xBB\xBF[Setting]\nDPI=5\n", "Setting", "DPI", "5"},
        {"section name blanks", "[ Setting ]\nDPI=5", "Setting", "DPI", "5"},
        {"unicode value", "[Setting]\nWWW=https://ü.example/\n", "Setting", "WWW",
         "https://ü.example/"},
        {"odd lines skipped", "[Setting\n=5\nDPI\n[Setting]\nDPI=6\n", "Setting", "DPI", "6"},
        {"missing file", {}, "Setting", "DPI", nullptr},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A null QByteArray ({}) marks the missing-file case, as opposed to an empty one. Removing
        // the file keeps the previous case's contents from leaking into this one.
        if (c.content.isNull())
            QFile::remove(path_);
        else
            Put(c.content);
        const IniFile ini(path_);
        const QString expected =
            c.expected ? QString::fromUtf8(c.expected) : QStringLiteral("<fallback>");
        // The fallback text differs from every expected value, including the empty one in "empty
        // value", so a missing key can never pass as a found one.
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                 QStringLiteral("<fallback>")),
                  expected);
    }
}

struct WriteCase {
    const char* name;
    QByteArray before;
    const char* section;
    const char* key;
    const char* value;
    QByteArray after;
};

TEST_F(IniFileTest, WriteChangesOnlyItsLine) {
    // In the first case the whole tail of the line, "; note" included, is replaced, while the
    // key's spelling "vid" and the " = " spacing are kept. "section created at the end" shows that
    // a last line without a newline gets one, then a blank line, then the new section. In the last
    // case each of \n, \r and \n becomes one space, so "a\nb=c\r\n[x]" is written as "a b=c  [x]"
    // with two spaces.
    const WriteCase cases[] = {
        {"replaced in place, spelling and spacing kept",
         "; hand written\n[setting]\nvid = 1a2b ; note\nodd line\n\nunknown=x\n", "Setting", "VID",
         "1A2C", "; hand written\n[setting]\nvid = 1A2C\nodd line\n\nunknown=x\n"},
        {"only the first occurrence", "[Setting]\nDPI=1\nDPI=2\n[Setting]\nDPI=3\n", "Setting",
         "dpi", "4", "[Setting]\nDPI=4\nDPI=2\n[Setting]\nDPI=3\n"},
        {"appended to its section before the blank lines", "[Setting]\nA=1\n\n\n[Other]\nB=2\n",
         "Setting", "DPI", "0", "[Setting]\nA=1\nDPI=0\n\n\n[Other]\nB=2\n"},
        {"section created at the end", "[Other]\nB=2", "Setting", "DPI", "-1",
         "[Other]\nB=2\n\n[Setting]\nDPI=-1\n"},
        {"new file", {}, "Setting", "DPI", "-1", "[Setting]\nDPI=-1\n"},
        {"crlf, bom and foreign bytes kept", "\xEF\xBB\xBF[Setting]\r\nName=caf\xE9\r\nDPI=1\r\n",
         "Setting", "DPI", "2", "\xEF\xBB\xBF[Setting]\r\nName=caf\xE9\r\nDPI=2\r\n"},
        {"new line takes the file's line ending", "[Setting]\r\nA=1\r\n", "Setting", "B", "2",
         "[Setting]\r\nA=1\r\nB=2\r\n"},
        {"empty section at the end without newline", "[Setting]", "Setting", "B", "2",
         "[Setting]\nB=2\n"},
        {"line breaks in a value stay on one line", "[Setting]\n", "Setting", "WWW",
         "a\nb=c\r\n[x]", "[Setting]\nWWW=a b=c  [x]\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before.isNull())
            QFile::remove(path_);
        else
            Put(c.before);
        IniFile ini(path_);
        // ASSERT ends the whole loop on the first failed write, since the later checks would
        // compare against a file that was never changed.
        ASSERT_TRUE(ini.WriteString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                    QString::fromUtf8(c.value)));
        EXPECT_EQ(Contents(), c.after);
        // What was written reads back, through this object and a fresh one.
        EXPECT_EQ(
            ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key)),
            IniFile(path_).ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key)));
    }
}

TEST_F(IniFileTest, FailedWriteKeepsTheOldFileAndValues) {
    const QByteArray before = "[Setting]\nWWW=old\n";
    Put(before);
    IniFile ini(path_);

    // A file size limit below the new contents makes the write fail half way,
    // as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that exceeding RLIMIT_FSIZE makes the write return an error instead of
    // terminating the test process.
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // The old file is 18 bytes, under the 64-byte limit. The new contents carry a 200-character
    // value, so they cannot fit.
    limited.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = ini.WriteString(QStringLiteral("Setting"), QStringLiteral("WWW"),
                                         QString(200, QLatin1Char('x')));
    // The limit and signal handler are restored before any check, so Contents and later tests can
    // write files normally.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(Contents(), before);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Setting"), QStringLiteral("WWW")), "old");
    // Only test.ini may be left in the folder: no partial or temporary file may survive the failed
    // write.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("test.ini")});
}

TEST_F(IniFileTest, FileThatCannotBeReadIsNeverReplaced) {
    // Too large to be a settings file: read as empty, and left alone.
    QByteArray huge = "[Setting]\nDPI=1\n";
    // The shift adds 2 << 20 = 2,097,152 comment bytes. DPI=1 sits at the very top, so HasKey
    // returning false shows the whole file was treated as empty rather than partly parsed.
    huge += QByteArray(2 << 20, ';');
    Put(huge);
    IniFile oversized(path_);
    EXPECT_FALSE(oversized.HasKey(QStringLiteral("Setting"), QStringLiteral("DPI")));
    EXPECT_FALSE(oversized.WriteString(QStringLiteral("Setting"), QStringLiteral("DPI"), "2"));
    EXPECT_EQ(Contents(), huge);

    // A folder where the file should be.
    const QString folder = dir_.filePath(QStringLiteral("folder.ini"));
    // Creating "inside" makes folder.ini a non-empty directory. The check on the last line
    // confirms the directory's contents were not disturbed.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
    IniFile notAFile(folder);
    EXPECT_FALSE(notAFile.WriteString(QStringLiteral("Setting"), QStringLiteral("DPI"), "2"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inside")).isDir());
}

TEST_F(IniFileTest, WriteIntoMissingFolderFails) {
    IniFile ini(dir_.filePath(QStringLiteral("no/such/folder/test.ini")));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("Setting"), QStringLiteral("DPI"), "1"));
    // The failed write must not leave the value in memory either.
    EXPECT_FALSE(ini.HasKey(QStringLiteral("Setting"), QStringLiteral("DPI")));
}

} // namespace
} // namespace halvorn
