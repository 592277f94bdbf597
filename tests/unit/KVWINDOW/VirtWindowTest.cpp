#include "KVWINDOW/KVWINDOW.h"

#include "TestSupport.h"

using testsupport::ProgramTest;

namespace {

TEST_F(ProgramTest, CentresAndFitsToTheScreen) {
    struct Case {
        int width, height, shadow, x, y;
        int want_x, want_y, want_width;
    } cases[] = {
        {60, 22, 0, -1, -1, 10, 1, 60},
        {80, 5, 0, -1, -1, 1, 10, 80},
        {75, 5, 0, -1, -1, 3, 10, 75},
        {80, 5, 1, 1, 1, 1, 1, 79},
        {80, 5, 0, 1, 1, 1, 1, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " shadow " << c.shadow);
        VirtWindow w("", "", 15, 1, 15, 1, 15, 1, c.width, c.height, 0, c.shadow);
        w.Show(c.x, c.y);
        EXPECT_EQ(w.x_loc, c.want_x);
        EXPECT_EQ(w.y_loc, c.want_y);
        EXPECT_EQ(w.width, c.want_width);
    }
}

} // namespace
