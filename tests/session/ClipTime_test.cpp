#include "ClipTime.h"

#include <gtest/gtest.h>

namespace {

// Every text comes back exactly, however it is read: labels (drop-frame ';', three-digit frames)
// are packed, anything else is kept as it was.
TEST(ClipTime, EveryTextComesBackExactly) {
    const char* texts[] = {"",
                           "00:00:00:00",
                           "01:00:00:00",
                           "01:00:00;00",
                           "23:59:59:29",
                           "99:59:59:99",
                           "00:00:01:100",
                           "00:00:00:119",
                           "00:00:00;999",
                           // other shapes
                           "00:00:00:005",
                           "00:00:00:099",
                           "01:00:00:00.00",
                           "01:00:00:00.42",
                           "100:00:00:00",
                           "1:00:00:00",
                           "01:60:00:00",
                           "01:00:60:00",
                           "01;00;00;00",
                           "01:00:00:0x",
                           "-00:00:01:00",
                           "01:00:00:00 ",
                           "garbage",
                           "Ω"};
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        TClipTime time(text);
        EXPECT_EQ(time.Text(), text) << t;
        EXPECT_EQ(QString(time), text) << t;
        EXPECT_EQ(time.isEmpty(), text.isEmpty()) << t;
        EXPECT_EQ(time.Size(), text.size()) << t;
        EXPECT_TRUE(time == text) << t;
        QString appended = "[";
        time.AppendTo(appended);
        EXPECT_EQ(appended, "[" + text) << t;
        const QString built = u'<' % time % u'>';
        EXPECT_EQ(built, "<" + text + ">") << t;
        // The same text read twice is the same value; a different one is not.
        EXPECT_TRUE(TClipTime(text) == time) << t;
        EXPECT_FALSE(TClipTime(text + "1") == time) << t;
    }
}

} // namespace
