/*
 * Tests how a Variant tells a missing value from an empty one, and how it converts between numbers
 * and text.
 */
#include <Skiffline/Error.h>
#include <Skiffline/Variant.h>

#include <gtest/gtest.h>

using Skiffline::Variant;

TEST(Variant, MissingIsDistinctFromEveryValue)
{
    EXPECT_TRUE(Variant().IsMissing());
    EXPECT_FALSE(Variant(0).IsMissing());
    EXPECT_FALSE(Variant("").IsMissing());
    // Both give "" as text, yet they do not compare equal.
    EXPECT_NE(Variant(), Variant(""));
    EXPECT_EQ(Variant().ToText(), "");
}

TEST(Variant, NumbersAndTextsConvert)
{
    EXPECT_EQ(Variant("10000").ToInt32(), 10000);
    EXPECT_EQ(Variant(" -1 ").ToInt32(), -1);
    EXPECT_EQ(Variant(-1).ToText(), "-1");
    // A half is not rounded up here: 2.5 gives 2.
    EXPECT_EQ(Variant(2.5).ToInt32(), 2);
    EXPECT_EQ(Variant("text/html").ToText(), "text/html");
    EXPECT_TRUE(Variant(7).IsNumber());
}

TEST(Variant, BadConversionsRaiseTheRunTimeErrors)
{
    // 3000000000 is a proper number above the 32-bit limit of 2147483647, hence 6 (overflow). The
    // others are no numbers, hence 13; "12x" is not read as 12.
    const struct {
        Variant value;
        std::int32_t number;
    } cases[] = {{Variant(), 13}, {Variant("abc"), 13}, {Variant("12x"), 13},
                 {Variant("3000000000"), 6}, {Variant(""), 13}};
    for (const auto& c : cases) {
        try {
            (void)c.value.ToInt32();
            ADD_FAILURE() << "no error for " << c.value.ToText();
        } catch (const Skiffline::Error& e) {
            EXPECT_EQ(e.Number(), c.number) << c.value.ToText();
        }
    }
}
