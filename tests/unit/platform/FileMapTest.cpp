#include "platform/FileMap.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/DosFile.h"

namespace {

// A file of three pages: page k holds the byte 'a' + k throughout.
std::string ThreePages() {
    const std::size_t page = dos::PageSize();
    std::string text;
    for (char c : {'a', 'b', 'c'})
        text.append(page, c);
    return text;
}

TEST(FileMapTest, MapsTheBytesFromAnOffset) {
    const std::size_t page = dos::PageSize();
    testsupport::TempFile file(ThreePages());
    const int fd = dos::open(file.path().c_str(), dos::O_READONLY);
    ASSERT_GE(fd, 0);
    dos::FileMap map;
    ASSERT_TRUE(map.Map(fd, page, page + 10));
    EXPECT_EQ(map.offset(), page);
    EXPECT_EQ(map.length(), page + 10);
    EXPECT_EQ(std::string(map.data(), map.data() + 2), "bb");
    EXPECT_EQ(map.data()[page + 9], 'c');
    map.Unmap();
    EXPECT_FALSE(map.Mapped());
    EXPECT_FALSE(map.Map(-1, 0, page)) << "no file";
    EXPECT_FALSE(map.Mapped());
    dos::close(fd);
}

// A window moving through the file: a mapping of the same size in place of
// the old one shows the new bytes, one of another size too.
TEST(FileMapTest, MappingAgainShowsTheNewPlace) {
    const std::size_t page = dos::PageSize();
    testsupport::TempFile file(ThreePages());
    const int fd = dos::open(file.path().c_str(), dos::O_READONLY);
    ASSERT_GE(fd, 0);
    dos::FileMap map;
    ASSERT_TRUE(map.Map(fd, 0, page));
    EXPECT_EQ(map.data()[page - 1], 'a');
    ASSERT_TRUE(map.Map(fd, 2 * page, page));
    EXPECT_EQ(map.offset(), 2 * page);
    EXPECT_EQ(map.data()[0], 'c');
    EXPECT_EQ(map.data()[page - 1], 'c');
    ASSERT_TRUE(map.Map(fd, page, 2 * page));
    EXPECT_EQ(map.data()[0], 'b');
    EXPECT_EQ(map.data()[2 * page - 1], 'c');
    EXPECT_FALSE(map.Map(fd, page, 0)) << "nothing to map";
    EXPECT_FALSE(map.Mapped());
    dos::close(fd);
}

// Pages the file no longer has stop the read that touches them, the inner
// one of two; the program goes on.
TEST(FileMapTest, AReadPastACutStopsInsteadOfEndingTheProgram) {
    const std::size_t page = dos::PageSize();
    testsupport::TempFile file(ThreePages());
    const int fd = dos::open(file.path().c_str(), dos::O_READONLY);
    ASSERT_GE(fd, 0);
    dos::FileMap map;
    ASSERT_TRUE(map.Map(fd, 0, 3 * page));
    std::filesystem::resize_file(file.path(), page);

    const dos::MappedReadGuard guard;
    char first = 0, third = 0;
    bool inner = true;
    auto outer = [&] {
        first = static_cast<char>(map.data()[0]);
        auto past = [&] { third = static_cast<char>(map.data()[2 * page]); };
        inner = dos::ReadMapped(past);
    };
    EXPECT_TRUE(dos::ReadMapped(outer));
    EXPECT_EQ(first, 'a');
    EXPECT_FALSE(inner);
    EXPECT_EQ(third, 0);
    auto again = [&] { third = static_cast<char>(map.data()[page]); };
    EXPECT_FALSE(dos::ReadMapped(again)) << "and again";
    dos::close(fd);
}

} // namespace
