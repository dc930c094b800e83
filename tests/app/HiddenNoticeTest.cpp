// The program hidden where no tray shows its icon: the desktop says once, over
// a private session bus with a notification service of the test, that it
// runs and how to bring it back; with a tray, nothing is said.

#include "TestSupport.h"

#include "app/HiddenNotice.h"
#include "support/NotificationRecorder.h"
#include "support/PrivateSessionBus.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

TEST(HiddenNotice, SaidOnceWhenNoTrayShowsTheIcon) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.Start()) << qPrintable(bus.Error());
    test::App();
    NotificationRecorder recorder;
    ASSERT_TRUE(recorder.Register());

    bool trayShown = true;
    HiddenNotice notice([&trayShown] { return trayShown; });
    EXPECT_FALSE(notice.WindowHidden()) << "the tray icon leads back to the window";
    EXPECT_TRUE(recorder.Notices().isEmpty());

    trayShown = false; // the tray host went away
    EXPECT_TRUE(notice.WindowHidden());
    EXPECT_FALSE(notice.WindowHidden()) << "said once per run";
    ASSERT_EQ(recorder.Notices().size(), 1);
    const NotificationRecorder::Notice& said = recorder.Notices().first();
    EXPECT_TRUE(said.summary.contains(QStringLiteral("running")));
    EXPECT_TRUE(said.body.contains(QStringLiteral("again")));
    EXPECT_EQ(said.icon, QStringLiteral("halvorn-mouse"));
}

TEST(HiddenNotice, NoNotificationServiceCostsNothingButTheTry) {
    int tries = 0;
    HiddenNotice notice([] { return false; },
                        [&tries](const QString&, const QString&, const QString&) {
                            ++tries;
                            return false;
                        });
    EXPECT_FALSE(notice.WindowHidden());
    EXPECT_FALSE(notice.WindowHidden());
    EXPECT_EQ(tries, 1) << "a missing service is not asked at every hide";
}

} // namespace
} // namespace halvorn
