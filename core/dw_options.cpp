/*
 * Range checks for the closing zeros and alignment that DwOptions holds.
 */
#include "core/dw_options.h"

bool IsDwZeros(int zeros)
{
    return zeros >= 0 && zeros <= 2;
}

bool IsDwAlignment(int align)
{
    return align == 1 || align == 2 || align == 4 || align == 8 || align == 16;
}
