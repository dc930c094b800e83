// Notifications over a private session bus: refused cleanly without a server,
// delivered with the program's icon and no sound with one.

#include "desktop/DesktopNotifications.h"
#include "support/NotificationRecorder.h"
#include "support/PrivateSessionBus.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

TEST(DesktopNotifications, ReachTheServerOrSayWhyNot) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.Start()) << qPrintable(bus.Error());

    QString error;
    EXPECT_FALSE(NotifyDesktop("Battery low", "15 %", "halvorn-mouse", &error));
    EXPECT_FALSE(error.isEmpty());

    NotificationRecorder recorder;
    ASSERT_TRUE(recorder.Register());
    EXPECT_TRUE(NotifyDesktop("Battery low", "15 % left", "halvorn-mouse", &error))
        << qPrintable(error);
    ASSERT_EQ(recorder.Notices().size(), 1);
    const NotificationRecorder::Notice& notice = recorder.Notices().first();
    EXPECT_EQ(notice.summary, "Battery low");
    EXPECT_EQ(notice.body, "15 % left");
    EXPECT_EQ(notice.icon, "halvorn-mouse");
    EXPECT_EQ(notice.hints.value("suppress-sound").toBool(), true);
}

} // namespace
} // namespace halvorn
