// SPDX-License-Identifier: LicenseRef-Velvane
// The exchange of two files on a file system without an atomic exchange:
// the three-rename form must end with the two contents swapped, and a
// failure of any of its renames must put both names back as they were.
//
// This binary puts its own renameat2 in front of the C library's (the
// library under test is linked statically, so its calls land here), which
// lets a test refuse the exchange as such a file system does and fail the
// n-th rename.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "xmp/toolkit/source/Host_IO.hpp"

namespace {

bool gNoExchange = false;  // answer EINVAL to RENAME_EXCHANGE
int gFailRenameAt = -1;    // fail this rename (0-based) with EIO
int gRenames = 0;          // renames seen while gNoExchange is set
bool gCount = false;       // count every call and the exchanges among them
int gCalls = 0, gExchanges = 0;

}  // namespace

extern "C" int renameat2(int oldFolder, const char* from, int newFolder, const char* to, unsigned int flags) noexcept {
    if (gCount) {
        ++gCalls;
        if (flags & RENAME_EXCHANGE) ++gExchanges;
    }
    if (gNoExchange) {
        if (flags & RENAME_EXCHANGE) {
            errno = EINVAL;
            return -1;
        }
        if (gRenames++ == gFailRenameAt) {
            errno = EIO;
            return -1;
        }
    }
    const long rc = ::syscall(SYS_renameat2, oldFolder, from, newFolder, to, flags);
    return (int)rc;
}

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SwapDataFallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vv_swap_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        gNoExchange = false;
        gFailRenameAt = -1;
        gCount = false;
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    void Put(const char* name, const char* text) const { std::ofstream(Path(name), std::ios::binary) << text; }
    size_t Entries() const { return (size_t)std::distance(fs::directory_iterator(dir_), fs::directory_iterator()); }
    std::string dir_;
};

TEST_F(SwapDataFallbackTest, ThreeRenamesSwapTheContents) {
    Put("a", "first");
    Put("b", "second");
    gNoExchange = true;
    gRenames = 0;
    Host_IO::SwapData(Path("a").c_str(), Path("b").c_str());
    gNoExchange = false;
    EXPECT_EQ(gRenames, 3);
    EXPECT_EQ(ReadAll(Path("a")), "second");
    EXPECT_EQ(ReadAll(Path("b")), "first");
    EXPECT_EQ(Entries(), 2u);  // the middle name is gone again
}

// Renames 0, 1 and 2 are the three steps; a failure at any of them leaves
// each name with its own old content and no third file behind.
TEST_F(SwapDataFallbackTest, AFailedRenameAtAnyStepPutsBothNamesBack) {
    for (int failAt = 0; failAt < 3; ++failAt) {
        SCOPED_TRACE(failAt);
        Put("a", "first");
        Put("b", "second");
        gNoExchange = true;
        gRenames = 0;
        gFailRenameAt = failAt;
        bool threw = false;
        try {
            Host_IO::SwapData(Path("a").c_str(), Path("b").c_str());
        } catch (const XMP_Error& error) {
            threw = true;
            EXPECT_EQ(error.GetID(), kXMPErr_ExternalFailure);
        }
        gNoExchange = false;
        gFailRenameAt = -1;
        EXPECT_TRUE(threw);
        EXPECT_EQ(ReadAll(Path("a")), "first");
        EXPECT_EQ(ReadAll(Path("b")), "second");
        EXPECT_EQ(Entries(), 2u);
    }
}

// Where the exchange exists, it is the one call made: there is no moment
// at which either name is missing.
TEST_F(SwapDataFallbackTest, TheAtomicExchangeIsUsedWhereItExists) {
    Put("a", "first");
    Put("b", "second");
    gCalls = gExchanges = 0;
    gCount = true;
    Host_IO::SwapData(Path("a").c_str(), Path("b").c_str());
    gCount = false;
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(gExchanges, 1);
    EXPECT_EQ(ReadAll(Path("a")), "second");
    EXPECT_EQ(ReadAll(Path("b")), "first");
    EXPECT_EQ(Entries(), 2u);
}

}  // namespace
