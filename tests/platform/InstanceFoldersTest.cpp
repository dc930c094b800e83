// Where a command line looks for the running program: every private folder
// an instance of this user may have used, whatever this process's own
// XDG_RUNTIME_DIR and TMPDIR say.
#include "platform/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace halvorn {
namespace {

// Sets a variable (unset when nullopt) for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<QString>& value)
        : name_(name)
        , old_(qgetenv(name)) {
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }
    ~ScopedVariable() {
        if (old_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, old_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    QByteArray old_;
};

TEST(InstanceFolders, EveryPrivatePlaceOfThisUserIsListedWhateverTheEnvironment) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString uid = QString::number(static_cast<qulonglong>(getuid()));
    const QString base = root.path();
    const auto make = [&](const QString& relative, mode_t mode) {
        const QString path = base + u'/' + relative;
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
        return path + u'/';
    };
    // As a logind session has it, as the program without XDG_RUNTIME_DIR
    // makes it (in TMPDIR and in /tmp), and one XDG_RUNTIME_DIR of a test.
    const QString runUser = make("run/user/" + uid, 0700);
    const QString inTmpdir = make("tmpdir/halvorn-mouse-" + uid, 0700);
    const QString inTmp = make("tmp/halvorn-mouse-" + uid, 0700);
    const QString custom = make("custom", 0700);
    const QString open = make("open", 0755);

    struct Row {
        const char* what;
        std::optional<QString> runtime;
        QString runUserRoot;
        QStringList expected;
    };
    const Row rows[] = {
        {"no XDG_RUNTIME_DIR: the session's folder and both temporary ones",
         std::nullopt,
         base + "/run/user",
         {runUser, inTmpdir, inTmp}},
        {"XDG_RUNTIME_DIR of the session: listed once",
         runUser,
         base + "/run/user",
         {runUser, inTmpdir, inTmp}},
        {"another XDG_RUNTIME_DIR comes first",
         custom,
         base + "/run/user",
         {custom, runUser, inTmpdir, inTmp}},
        {"an XDG_RUNTIME_DIR others can enter is never used",
         open,
         base + "/run/user",
         {runUser, inTmpdir, inTmp}},
        {"no session folder: only what exists is listed",
         std::nullopt,
         base + "/nowhere",
         {inTmpdir, inTmp}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ScopedVariable runtime("XDG_RUNTIME_DIR", row.runtime);
        const ScopedVariable tmpdir("TMPDIR", base + "/tmpdir");
        EXPECT_EQ(InstanceFolderCandidates(row.runUserRoot, base + "/tmp"), row.expected);
    }
    // Someone else's folder in the temporary folder (open to others) is left out.
    ASSERT_EQ(chmod(QFile::encodeName(inTmp).constData(), 0777), 0);
    const ScopedVariable runtime("XDG_RUNTIME_DIR", std::nullopt);
    const ScopedVariable tmpdir("TMPDIR", base + "/tmpdir");
    EXPECT_EQ(InstanceFolderCandidates(base + "/run/user", base + "/tmp"),
              (QStringList{runUser, inTmpdir}));
}

} // namespace
} // namespace halvorn
