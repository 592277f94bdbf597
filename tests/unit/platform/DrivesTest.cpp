/*
 * Checks how the drive calls spread lettered drives over mount points, find the drive that holds
 * the current directory, and move it when the drive changes. One fixture uses the machine's own
 * mounts; the other puts a made-up mount table over temporary directories. Both move the current
 * directory, which the whole process shares, so both put it back. Two numberings meet here:
 * DriveRoot, DriveHolding, getdisk and setdisk count C as 2, while getcurdir and getdfree count it
 * as 3 and take 0 for the current drive.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dos.h"

namespace fs = std::filesystem;

namespace {

std::string Cwd() {
    return fs::current_path().string();
}

class LiveDrivesTest : public ::testing::Test {
protected:
    void TearDown() override { fs::current_path(keep); }
    fs::path keep = fs::current_path();
};

TEST_F(LiveDrivesTest, CIsTheRootAndLettersEndAfterTheLastDrive) {
    EXPECT_EQ(dos::DriveRoot(2), "/");
    EXPECT_EQ(dos::DriveRoot(0), "");
    EXPECT_EQ(dos::DriveRoot(1), "");
    EXPECT_GE(dos::DriveCount(), 1);
    // Drives are numbered without gaps from 2, so with five of them 2 to 6 are in use and 7 is the
    // first to give nothing.
    EXPECT_EQ(dos::DriveRoot(2 + dos::DriveCount()), "");
    ASSERT_EQ(dos::chdir("/"), 0);
    EXPECT_EQ(dos::getdisk(), 2);
    char path[256];
    ASSERT_EQ(dos::getcurdir(0, path, sizeof path), 0);
    EXPECT_STREQ(path, "/");
    ASSERT_EQ(dos::getcurdir(3, path, sizeof path), 0);
    EXPECT_STREQ(path, "/");
    EXPECT_EQ(dos::getcurdir(1, path, sizeof path), -1);
    EXPECT_EQ(dos::getcurdir(0, path, 1), -1); // no room for the name
}

TEST_F(LiveDrivesTest, FreeSpaceOfTheRoot) {
    dos::dfree space;
    ASSERT_EQ(dos::getdfree(3, &space), 0);
    const auto info = fs::space("/");
    const std::uint64_t avail = space.df_avail * space.df_bsec * space.df_sclus;
    const std::uint64_t total = space.df_total * space.df_bsec * space.df_sclus;
    EXPECT_EQ(total, info.capacity);
    // Other programs may write meanwhile.
    EXPECT_NEAR(static_cast<double>(avail), static_cast<double>(info.available),
                64.0 * 1024 * 1024);

    dos::dfree a;
    dos::dfree b;
    // A and B have no root of their own, yet getdfree answers for them with the figures of C,
    // where getcurdir fails for A.
    ASSERT_EQ(dos::getdfree(1, &a), 0);
    ASSERT_EQ(dos::getdfree(2, &b), 0);
    EXPECT_EQ(a.df_total, space.df_total);
    EXPECT_EQ(b.df_total, space.df_total);
    ASSERT_EQ(dos::chdir("/"), 0);
    dos::dfree current;
    ASSERT_EQ(dos::getdfree(0, &current), 0);
    EXPECT_EQ(current.df_total, space.df_total);

    EXPECT_EQ(dos::getdfree(dos::DriveCount() + 3, &space), -1);
    EXPECT_EQ(dos::getdfree(27, &space), -1);
    EXPECT_EQ(dos::getdfree(-1, &space), -1);
}

// Mount points made of temporary directories, so the drive rules can be
// seen on any machine.
class FakeDrivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The current directory is reported with links resolved, so the root is resolved too;
        // otherwise a temporary directory reached through a link would not compare equal.
        root = fs::canonical(tmp.path()).string();
        for (const char* d : {"m1/sub", "m1x", "m2/x", "m2/inner/deep", "with blank"})
            fs::create_directories(root + "/" + d);
        // Five of these entries become drives. The proc and tmpfs lines fail the predicate because
        // their source is not under /dev/, gone because that directory was never made; the second
        // m2 line adds no drive, and the empty and broken lines are skipped. The \040 is the
        // table's octal form of a blank.
        const std::string table = "proc /proc proc rw 0 0\n"
                                  "/dev/vda / ext4 rw 0 0\n"
                                  "/dev/sda1 " +
                                  root +
                                  "/m1 ext4 rw 0 0\n"
                                  "tmpfs " +
                                  root +
                                  "/m1x tmpfs rw 0 0\n"
                                  "/dev/sdb1 " +
                                  root +
                                  "/m2 ext4 rw 0 0\n"
                                  "/dev/sdb1 " +
                                  root +
                                  "/m2 ext4 rw 0 0\n"
                                  "/dev/sdc1 " +
                                  root +
                                  "/m2/inner vfat rw 0 0\n"
                                  "/dev/sdd1 " +
                                  root +
                                  "/with\\040blank ext4 rw 0 0\n"
                                  "/dev/sde1 " +
                                  root +
                                  "/gone ext4 rw 0 0\n"
                                  "\n"
                                  "broken-line\n";
        dos::SetMountTableForTests(table, [](const std::string& source, const std::string& dir) {
            return source.rfind("/dev/", 0) == 0 && fs::is_directory(dir);
        });
    }
    void TearDown() override {
        dos::SetMountTableForTests("", nullptr);
        // Leaves the temporary directory before tmp is destroyed, which happens only after
        // TearDown.
        fs::current_path(keep);
    }
    std::string At(const std::string& rel) const { return root + "/" + rel; }

    fs::path keep = fs::current_path();
    testsupport::TempDir tmp;
    std::string root;
};

TEST_F(FakeDrivesTest, DrivesFollowTheMountTable) {
    EXPECT_EQ(dos::DriveCount(), 5);
    EXPECT_EQ(dos::DriveRoot(2), "/");
    EXPECT_EQ(dos::DriveRoot(3), At("m1"));
    EXPECT_EQ(dos::DriveRoot(4), At("m2"));
    EXPECT_EQ(dos::DriveRoot(5), At("m2/inner"));
    EXPECT_EQ(dos::DriveRoot(6), At("with blank"));
    EXPECT_EQ(dos::DriveRoot(7), "");
}

TEST_F(FakeDrivesTest, CurrentDriveHoldsTheCurrentDirectory) {
    // The deepest mount point wins: m2/inner/deep lies under both m2 and m2/inner and belongs to
    // 5. m1x only shares its first letters with m1 and is no drive itself, so it falls to the
    // root, 2.
    const struct {
        const char* dir;
        int drive;
    } cases[] = {
        {"m1", 3},       {"m1/sub", 3},        {"m1x", 2},        {"m2/x", 4},
        {"m2/inner", 5}, {"m2/inner/deep", 5}, {"with blank", 6}, {"", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        // Asked from the directory the case before left current.
        EXPECT_EQ(dos::DriveHolding(At(c.dir)), c.drive);
        ASSERT_EQ(dos::chdir(At(c.dir).c_str()), 0);
        EXPECT_EQ(dos::getdisk(), c.drive);
    }
}

TEST_F(FakeDrivesTest, SelectingADriveGoesBackToTheDirectoryLastUsedThere) {
    ASSERT_EQ(dos::chdir(At("m1/sub").c_str()), 0);
    // The 7 is the count of letters up to the last drive, A to G. It is the same for a drive that
    // does not exist, so success shows only in the current directory.
    EXPECT_EQ(dos::setdisk(4), 7);
    EXPECT_EQ(Cwd(), At("m2"));
    EXPECT_EQ(dos::getdisk(), 4);
    ASSERT_EQ(dos::chdir(At("m2/x").c_str()), 0);

    char path[256];
    ASSERT_EQ(dos::getcurdir(4, path, sizeof path), 0); // D, not current
    EXPECT_EQ(std::string(path), At("m1/sub"));
    ASSERT_EQ(dos::getcurdir(6, path, sizeof path), 0); // F, never used
    EXPECT_EQ(std::string(path), At("m2/inner"));

    dos::setdisk(3);
    EXPECT_EQ(Cwd(), At("m1/sub"));
    dos::setdisk(4);
    EXPECT_EQ(Cwd(), At("m2/x"));

    // The current drive again, or one that does not exist: nothing moves.
    dos::setdisk(4);
    EXPECT_EQ(Cwd(), At("m2/x"));
    EXPECT_EQ(dos::setdisk(20), 7);
    EXPECT_EQ(dos::setdisk(0), 7);
    EXPECT_EQ(dos::setdisk(-3), 7);
    EXPECT_EQ(Cwd(), At("m2/x"));
}

TEST_F(FakeDrivesTest, ALastDirectoryThatWentAwayFallsBackToTheMountPoint) {
    ASSERT_EQ(dos::chdir(At("m1/sub").c_str()), 0);
    dos::setdisk(4);
    // Removed only after the switch to 4, which is what left m1/sub as the directory to return to.
    fs::remove(At("m1/sub"));
    dos::setdisk(3);
    EXPECT_EQ(Cwd(), At("m1"));
}

TEST_F(FakeDrivesTest, FreeSpaceOfAnotherDrive) {
    dos::dfree space;
    EXPECT_EQ(dos::getdfree(4, &space), 0); // D
    EXPECT_GT(space.df_total, 0u);
    // The drives end at 7 in this numbering, so 8 is one too far.
    EXPECT_EQ(dos::getdfree(8, &space), -1); // G does not exist
}

} // namespace
