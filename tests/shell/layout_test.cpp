// Sizes by window width, the dock's rows and where popovers open.
#include "app/shell/ScreenLayout.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Calls the layout functions with plain sizes and rectangles and compares the numbers they return,
// so no widget is needed. Widths on both sides of each breakpoint pin down where sizes switch. The
// dock and popover cases then check positions that build on those sizes, since the dock's room
// depends on the button size.
TEST(ScreenLayout, SizesFollowTheWindowWidth) {
    const struct {
        int width;
        int button;
        bool word;
        int toastGap;
        int toastWidth;
    } rows[] = {
        {3840, 56, true, 104, 640}, {1920, 56, true, 104, 640}, {1801, 56, true, 104, 640}, {1800, 50, true, 104, 640},
        {1101, 50, true, 104, 640}, {1100, 46, false, 180, 640}, {900, 46, false, 180, 640},  {600, 46, false, 180, 568},
    };
    // 1801 and 1800 straddle one breakpoint, 1101 and 1100 the other. The toast is 640 wide until
    // the window is too narrow: 600 − 2 × 16 = 568.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(buttonSizeFor(row.width), row.button);
        EXPECT_EQ(brandWordShown(row.width), row.word);
        EXPECT_EQ(toastBottomGap(row.width), row.toastGap);
        EXPECT_EQ(toastMaxWidth(row.width), row.toastWidth);
    }
}

TEST(ScreenLayout, DockPanelsShareARowRightAlignedOrWrapUpwards) {
    // In the first case the right edge is 1920 − 16 = 1904, so c starts at 1654, b at 1654 − 12 −
    // 420 = 1222 and a at 1222 − 12 − 180 = 1030.
    const QSize a(180, 68), b(420, 68), c(250, 68);
    const struct {
        const char* name;
        QSize window;
        std::vector<QSize> panels;
        std::vector<QRect> expected;
    } rows[] = {
        {"all in one row, right- and bottom-aligned, 12 apart", {1920, 1080}, {a, b, c},
         {{1030, 996, 180, 68}, {1222, 996, 420, 68}, {1654, 996, 250, 68}}},
        {"lower panels bottom-aligned with the tallest", {1920, 1080}, {QSize(100, 40), QSize(100, 68)},
         {{1692, 1024, 100, 40}, {1804, 996, 100, 68}}},
        // Room: 1000 − 16 − (2 × 46 + 48) = 844; a + b fit (612), c does not.
        {"the panel that no longer fits moves up", {1000, 800}, {a, b, c},
         {{372, 716, 180, 68}, {564, 716, 420, 68}, {734, 636, 250, 68}}},
        // Room 560: a + b = 612 do not fit; b + c = 682 neither.
        {"one panel a row when nothing pairs", {756, 800}, {a, b, c},
         {{560, 716, 180, 68}, {320, 636, 420, 68}, {490, 556, 250, 68}}},
        {"a panel wider than the room still gets its row", {500, 800}, {b},
         {{64, 716, 420, 68}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(dockLayout(row.window, buttonSizeFor(row.window.width()), row.panels), row.expected);
    }
}

TEST(ScreenLayout, PopoversOpenBesideTheRailOrAboveTheirButton) {
    // The rail popover stands 14 from the rail and shares its bottom: 364 + 700 = 600 + 464.
    const QSize window(1920, 1080);
    // Rail from x 16 to 143 (128 wide), bottom at 1063.
    EXPECT_EQ(railPopoverRect(QRect(16, 600, 128, 464), QSize(560, 700), window), QRect(158, 364, 560, 700));
    const QRect button(1200, 1002, 56, 56);
    // Above the button by 14: 1002 − 14 − 300 = 688.
    EXPECT_EQ(dockPopoverRect(button, QSize(330, 300), PopoverAlign::LeftEdges, window), QRect(1200, 688, 330, 300));
    // Right alignment reaches 6 past the button: 1200 + 56 + 6 − 260 = 1002.
    EXPECT_EQ(dockPopoverRect(button, QSize(260, 150), PopoverAlign::RightEdges, window), QRect(1002, 838, 260, 150));
    // Near the right edge a left-aligned popover stays inside the window.
    EXPECT_EQ(dockPopoverRect(QRect(1800, 1002, 56, 56), QSize(330, 300), PopoverAlign::LeftEdges, window).right(), 1920 - 16 - 1);
}

}  // namespace
}  // namespace quorvel
