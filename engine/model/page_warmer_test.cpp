#include "engine/model/page_warmer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

using namespace klv;

namespace {

// How many pages of [begin, end) are in memory.
std::size_t residentPages(char* begin, std::size_t size, std::size_t page)
{
    std::vector<unsigned char> in(size / page);
    if (::mincore(begin, size, in.data()) != 0)
        return 0;
    std::size_t n = 0;
    for (unsigned char c : in)
        n += c & 1;
    return n;
}

}  // namespace

// Ranges asked for one after the other are in memory once settled, and nothing else is;
// their pages still read as fresh memory does.
TEST(PageWarmerTest, FaultsInTheRangesAskedFor)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t size = 64 * page;
    void* raw = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(raw, MAP_FAILED);
    char* base = static_cast<char*>(raw);
    ASSERT_EQ(residentPages(base, size, page), 0u);
    {
        PageWarmer warmer;
        warmer.warm(base + 8 * page, base + 16 * page);
        warmer.warm(base + 16 * page, base + 40 * page);
        warmer.settle();
        EXPECT_EQ(residentPages(base, size, page), 32u);
        EXPECT_EQ(residentPages(base + 8 * page, 32 * page, page), 32u);
        warmer.warm(base + 40 * page, base + 48 * page);
    }  // the warmer's end waits for the range in hand
    EXPECT_EQ(residentPages(base, size, page), 40u);
    for (std::size_t i = 0; i < size; i += page)
        EXPECT_EQ(base[i], 0);
    ::munmap(raw, size);
}
