// SPDX-License-Identifier: LicenseRef-Velvane

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "xmp/toolkit/source/XMP_LibUtils.hpp"

namespace {

// ---------------------------------------------------------------------------
// Namespace registry

TEST(NamespaceTable, CollidingPrefixesGetNumberedSuffixes) {
    XMP_NamespaceTable table;
    struct Case {
        const char* uri;
        const char* suggested;
        const char* expected;
        bool asSuggested;
    } cases[] = {
        {"urn:one", "ns", "ns:", true},
        {"urn:two", "ns", "ns_1_:", false},
        {"urn:three", "ns:", "ns_2_:", false},
        {"urn:one", "other", "ns:", false},  // already registered: prefix kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        XMP_StringPtr prefix = nullptr;
        XMP_StringLen len = 0;
        EXPECT_EQ(table.Define(c.uri, c.suggested, &prefix, &len), c.asSuggested);
        EXPECT_STREQ(prefix, c.expected);
        EXPECT_EQ(len, std::strlen(c.expected));
    }
    EXPECT_FALSE(table.GetURI("other"));
    XMP_StringPtr uri = nullptr;
    ASSERT_TRUE(table.GetURI("ns_2_", &uri, nullptr));
    EXPECT_STREQ(uri, "urn:three");
}

TEST(NamespaceTable, LookupsAcceptPrefixWithOrWithoutColon) {
    XMP_NamespaceTable table;
    table.Define(kXMP_NS_XML, "xml");
    for (const char* prefix : {"xml", "xml:"}) {
        XMP_StringPtr uri = nullptr;
        XMP_StringLen len = 0;
        ASSERT_TRUE(table.GetURI(prefix, &uri, &len)) << prefix;
        EXPECT_STREQ(uri, kXMP_NS_XML);
        EXPECT_EQ(len, std::strlen(kXMP_NS_XML));
    }
    XMP_StringPtr prefix = nullptr;
    ASSERT_TRUE(table.GetPrefix(kXMP_NS_XML, &prefix, nullptr));
    EXPECT_STREQ(prefix, "xml:");
    EXPECT_FALSE(table.GetPrefix("urn:missing"));
    EXPECT_FALSE(table.GetURI(""));
}

TEST(NamespaceTable, BadPrefixesAreRefusedAndRegisterNothing) {
    struct Case {
        const char* prefix;
        const char* message;
    } cases[] = {
        {"1ns", "Bad XML name"},
        {":", "Empty XML name"},
        {"", "Empty XML name"},
        {"a b", "Bad XML name"},
        {"a:b", "Bad XML name"},
        {"-x", "Bad XML name"},
        {"\xC3", "Bad XML name"},  // cut-off UTF-8
    };
    XMP_NamespaceTable table;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        try {
            table.Define("urn:bad", c.prefix);
            ADD_FAILURE() << "no error";
        } catch (const XMP_Error& e) {
            EXPECT_EQ(e.GetID(), kXMPErr_BadXPath);
            EXPECT_STREQ(e.GetErrMsg(), c.message);
        }
    }
    EXPECT_FALSE(table.GetPrefix("urn:bad"));
    // Non-ASCII name characters are fine.
    EXPECT_TRUE(table.Define("urn:utf8", "\xC3\xA9t\xC3\xA9"));
}

TEST(NamespaceTable, CopyIsIndependentOfSource) {
    XMP_NamespaceTable source;
    source.Define("urn:a", "a");
    XMP_NamespaceTable copy(source);
    copy.Define("urn:b", "b");
    EXPECT_TRUE(copy.GetPrefix("urn:a"));
    EXPECT_FALSE(source.GetPrefix("urn:b"));
}

// ---------------------------------------------------------------------------
// Shared lock. Every wait is bounded so that a broken lock fails the test
// instead of hanging it.

constexpr auto kSettle = std::chrono::milliseconds(100);
constexpr auto kBound = std::chrono::seconds(10);

TEST(SharedLock, ReadersShareTheLock) {
    XMP_SharedLock lock;
    lock.Acquire(false);
    auto second = std::async(std::launch::async, [&] {
        lock.Acquire(false);
        lock.Release();
    });
    EXPECT_EQ(second.wait_for(kBound), std::future_status::ready);
    lock.Release();
}

TEST(SharedLock, WaitingWriterBlocksNewReaders) {
    XMP_SharedLock lock;
    std::atomic<int> order{0};
    std::atomic<int> writerDoneAt{0};
    std::atomic<int> lateReaderAt{0};

    lock.Acquire(false);  // first reader holds the lock

    auto writer = std::async(std::launch::async, [&] {
        lock.Acquire(true);
        writerDoneAt = ++order;
        lock.Release();
    });
    std::this_thread::sleep_for(kSettle);  // let the writer start waiting

    auto lateReader = std::async(std::launch::async, [&] {
        lock.Acquire(false);
        lateReaderAt = ++order;
        lock.Release();
    });
    // Neither may get in while the first reader holds on.
    EXPECT_EQ(lateReader.wait_for(kSettle), std::future_status::timeout);
    EXPECT_EQ(writerDoneAt.load(), 0);

    lock.Release();
    ASSERT_EQ(writer.wait_for(kBound), std::future_status::ready);
    ASSERT_EQ(lateReader.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(writerDoneAt.load(), 1);
    EXPECT_EQ(lateReaderAt.load(), 2);
}

TEST(SharedLock, WriterExcludesReadersAndWriters) {
    XMP_SharedLock lock;
    lock.Acquire(true);
    auto reader = std::async(std::launch::async, [&] {
        lock.Acquire(false);
        lock.Release();
    });
    auto writer = std::async(std::launch::async, [&] {
        lock.Acquire(true);
        lock.Release();
    });
    EXPECT_EQ(reader.wait_for(kSettle), std::future_status::timeout);
    EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(1)), std::future_status::timeout);
    lock.Release();
    EXPECT_EQ(reader.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(writer.wait_for(kBound), std::future_status::ready);
}

TEST(SharedLock, CounterStaysConsistentUnderContention) {
    XMP_SharedLock lock;
    long counter = 0;
    std::atomic<bool> torn{false};
    auto work = [&](int id) {
        for (int i = 0; i < 2000; ++i) {
            if ((i + id) % 4 == 0) {
                XMP_AutoLock guard(&lock, true);
                long before = counter;
                counter = before + 1;
            } else {
                XMP_AutoLock guard(&lock, false);
                long a = counter;
                std::this_thread::yield();
                if (counter != a) torn = true;
            }
        }
    };
    std::thread t1(work, 0), t2(work, 1), t3(work, 2), t4(work, 3);
    t1.join();
    t2.join();
    t3.join();
    t4.join();
    EXPECT_FALSE(torn.load());
    EXPECT_EQ(counter, 2000);  // each thread writes on a quarter of its rounds
}

// ---------------------------------------------------------------------------
// Enforcement

TEST(Enforce, FailureThrowsIdSevenWithConditionText) {
    try {
        XMP_Enforce(1 + 1 == 3);
        FAIL() << "no error";
    } catch (const XMP_Error& e) {
        EXPECT_EQ(e.GetID(), kXMPErr_EnforceFailure);
        const std::string message = e.GetErrMsg();
        EXPECT_EQ(message.rfind("XMP_Enforce failed: (1 + 1 == 3) in ", 0), 0u) << message;
        EXPECT_NE(message.find("LibUtilsTests.cpp at line "), std::string::npos) << message;
    }
}

// ---------------------------------------------------------------------------
// Clear text and patterns

XMP_Int32 Collect(void* context, XMP_StringPtr buffer, XMP_StringLen size) {
    static_cast<std::string*>(context)->append(buffer, size);
    return 0;
}

TEST(WriteClearText, EscapesRunsOfUnclearBytes) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text", "plain text"},
        {"a\tb\nc", "a\tb\nc"},
        {"line\r", "line<0D>"},
        {"caf\xC3\xA9!", "caf<C3 A9>!"},
        {std::string("\x01\x00\xFF", 3), "<01 00 FF>"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(WriteClearText(c.in, Collect, &out), 0);
        EXPECT_EQ(out, c.out);
    }
}

TEST(WriteClearText, StopsAtFirstNonZeroStatus) {
    int calls = 0;
    auto failSecond = [](void* context, XMP_StringPtr, XMP_StringLen) -> XMP_Int32 {
        return ++*static_cast<int*>(context) == 2 ? 42 : 0;
    };
    EXPECT_EQ(WriteClearText("ab\rcd\ref", failSecond, &calls), 42);
    EXPECT_EQ(calls, 2);
}

TEST(MatchSimplePattern, Table) {
    struct Case {
        const char* pattern;
        const char* candidate;
        bool match;
    } cases[] = {
        {"^\\d\\d$", "42", true},      {"^\\d\\d$", "421", false}, {"\\W\\w", "xAb", true},
        {"\\W\\w", "xab", false},      {"", "", true},             {"", nullptr, true},
        {"a", nullptr, false},         {"^abc", "xabc", false},    {"abc", "xabc", true},
        {"$", "abc", true},            {"c$", "abcd", false},      {"c$", "abc", true},
        {"a\\x", "a\\x", true},        {"^x", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchSimplePattern(c.pattern, c.candidate), c.match)
            << c.pattern << " vs " << (c.candidate ? c.candidate : "(null)");
    }
}

// ---------------------------------------------------------------------------
// Error ids

TEST(MapErrorToDomainCode, Table) {
    struct Case {
        XMP_Int32 id;
        XMP_Uns32 domain;
        XMP_Uns32 code;
    } cases[] = {
        {0, 1, 9},      {1, 1, 9},      {4, 1, 1},       {7, 1, 3},       {8, 1, 10000},  {9, 1, 6},
        {11, 1, 8},     {13, 1, 101},   {14, 1, 200},    {15, 2, 1},      {16, 1, 10},    {102, 100, 102},
        {104, 1, 5},    {105, 100, 104}, {106, 101, 3},  {107, 102, 1},   {201, 101, 1},  {202, 101, 2},
        {203, 101, 3},  {204, 100, 107}, {205, 100, 105}, {300, 1, 10000}, {-1, 1, 10000},
    };
    for (const Case& c : cases) {
        XMP_Uns32 domain = 0;
        XMP_Uns32 code = 0;
        MapErrorToDomainCode(c.id, &domain, &code);
        EXPECT_EQ(domain, c.domain) << c.id;
        EXPECT_EQ(code, c.code) << c.id;
    }
}

TEST(XMPError, CarriesIdMessageAndNotificationFlag) {
    XMP_Error error(kXMPErr_BadXML, "XML parsing failure");
    EXPECT_FALSE(error.IsNotified());
    error.SetNotified();
    XMP_Error copy = error;
    EXPECT_TRUE(copy.IsNotified());
    EXPECT_EQ(copy.GetID(), 201);
    EXPECT_STREQ(copy.what(), "XML parsing failure");
    EXPECT_STREQ(XMP_Error(4, nullptr).what(), "");
}

}  // namespace
