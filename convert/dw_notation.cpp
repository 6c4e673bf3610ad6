#include "convert/dw_notation.h"

// Straightforward reference form; to be replaced by the sized, table-driven writer.
std::string ConvertToDwNotation(const std::string& text)
{
    std::string out = ".data\r\nalign 4\r\n[rename me] \\\r\ndw ";
    int count = 0;
    for (unsigned char byte : text) {
        ++count;
        if (byte == 13 || byte == 10 || byte == 9 || byte == 0 || byte == 26 || byte == 34) {
            out += std::to_string(byte);
        } else {
            out += '"';
            out += static_cast<char>(byte);
            out += '"';
        }
        if (count == 24) {
            out += "\r\ndw ";
            count = 0;
        } else {
            out += ',';
        }
    }
    out += "0,0\r\n.code\r\n";
    return out;
}
