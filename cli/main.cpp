#include <cstdio>
#include <iterator>
#include <iostream>
#include <string>

#include "convert/dw_notation.h"

int main()
{
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::string out = ConvertToDwNotation(text);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
