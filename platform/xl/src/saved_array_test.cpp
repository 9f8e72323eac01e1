// The values saved for an array formula's members: held in one block where the members
// fill most of their extent, by their places where they are few, in any order given.

#include "src/store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xl::detail {
namespace {

TEST(SavedArray, MembersAreFoundWhereverTheyAreHeld)
{
    struct Member {
        int32_t row, col;
        formula::Value value;
    };
    struct Case {
        std::string name;
        std::vector<Member> members;
        bool block;  // held as one block after compact()
    };
    const Case cases[] = {
        {"a column, in order", {{1, 0, 2.0}, {2, 0, std::string("x")}, {3, 0, true}}, true},
        {"a block with a hole, out of order", {{1, 1, 4.0}, {0, 1, formula::ErrorValue::Div0}, {1, 0, 3.0}}, true},
        {"two far apart", {{5, 3, 1.0}, {1000000, 16000, 2.0}}, false},
        {"far apart, out of order", {{70000, 2, 2.0}, {3, 1, std::string("y")}, {9, 9, false}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SavedArray saved;
        for (const auto& m : c.members)
            saved.add(m.row, m.col, m.value);
        saved.compact();
        EXPECT_EQ(saved.places.empty(), c.block);
        for (const auto& m : c.members)
            EXPECT_EQ(saved.at(m.row, m.col), m.value) << m.row << "," << m.col;
        // Members the file saved nothing for, inside the extent and beyond it.
        EXPECT_TRUE(saved.at(0, 0).isEmpty());
        EXPECT_TRUE(saved.at(saved.rows, 0).isEmpty());
        EXPECT_TRUE(saved.at(0, saved.cols).isEmpty());
        EXPECT_TRUE(saved.at(-1, 0).isEmpty());
    }
}

}  // namespace
}  // namespace xl::detail
