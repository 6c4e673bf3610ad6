/*
 * Pins the exact MASM-style notation written for "Hi" followed by CR LF.
 */
#include "convert/dw_notation.h"

#include <gtest/gtest.h>

TEST(ConvertToDwNotation, HiWithLineEnd)
{
    EXPECT_EQ(ConvertToDwNotation("Hi\r\n"),
              ".data\r\nalign 4\r\n[rename me] \\\r\ndw \"H\",\"i\",13,10,0,0\r\n.code\r\n");
}
