// The Skiffline::Error that a call raises; fails the test when it raises none.
#pragma once

#include <Skiffline/Error.h>

#include <gtest/gtest.h>

namespace SkifflineTest {

template <class Call>
Skiffline::Error raisedBy(Call&& call)
{
    try {
        call();
    } catch (const Skiffline::Error& error) {
        return error;
    }
    ADD_FAILURE() << "no error was raised";
    return Skiffline::Error(0, {}, {});
}

} // namespace SkifflineTest
