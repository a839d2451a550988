#include "dng/dng_string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dng/dng_exceptions.h"

namespace
{

dng_string S(const char* text)
{
    dng_string s;
    s.Set(text);
    return s;
}

std::vector<std::string> Items(const dng_string_list& list)
{
    std::vector<std::string> out;
    for (uint32 i = 0; i < list.Count(); ++i)
        out.emplace_back(list[i].Get());
    return out;
}

void Fill(dng_string_list& list, std::initializer_list<const char*> items)
{
    for (const char* item : items)
        list.Insert(list.Count(), S(item));
}

TEST(DngStringList, InsertPlacesCopiesInOrder)
{
    struct Case
    {
        uint32 index;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, {"s", "a", "b"}},
        {1, {"a", "s", "b"}},
        {2, {"a", "b", "s"}},
    };
    for (const Case& c : cases)
    {
        // Both with spare capacity and with a full list that must grow.
        for (bool reserved : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "index " << c.index << " reserved " << reserved);
            dng_string_list list;
            if (reserved)
                list.Reserve(8);
            Fill(list, {"a", "b"});
            list.Insert(c.index, S("s"));
            EXPECT_EQ(Items(list), c.expected);
        }
    }
}

TEST(DngStringList, InsertingItsOwnStringIsSafe)
{
    for (uint32 reserve : {0u, 2u, 8u})
    {
        SCOPED_TRACE(reserve);
        dng_string_list list;
        list.Reserve(reserve);
        Fill(list, {"a", "b"});
        list.Insert(0, list[0]);
        EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "a", "b"}));
        list.Insert(1, list[3 - 1]);
        EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "a", "b"}));
    }
}

TEST(DngStringList, ReserveNeverShrinksOrMovesNeedlessly)
{
    dng_string_list list;
    list.Reserve(4);
    Fill(list, {"a", "b"});
    const dng_string* block = &list[0];

    list.Reserve(1);
    list.Reserve(4);
    EXPECT_EQ(&list[0], block);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b"}));

    // Filling the reserved room keeps the block; one more string moves it.
    Fill(list, {"c", "d"});
    EXPECT_EQ(&list[0], block);
    Fill(list, {"e"});
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST(DngStringList, ClearKeepsTheBlockAndReleasesStrings)
{
    dng_string_list list;
    dng_string shared = S("shared text");
    for (int i = 0; i < 100; ++i)
        list.Insert(list.Count() / 2, shared);
    EXPECT_EQ(list.Count(), 100u);
    const dng_string* block = &list[0];

    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    list.Insert(0, S("again"));
    EXPECT_EQ(&list[0], block);
    EXPECT_STREQ(shared.Get(), "shared text");
}

TEST(DngStringList, InsertBeyondTheEndIsRefused)
{
    dng_string_list list;
    Fill(list, {"a"});
    EXPECT_THROW(list.Insert(2, S("x")), dng_exception);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a"}));
}

} // namespace
